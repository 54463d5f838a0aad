/*
 * Runs the CSV save and open dialogs and derives the separator from the file type the user picked,
 * since the chosen path alone does not tell it.
 */
#include "widgets/csv_file_dialog_ui.h"

#include "lang/lang_strings.h"
#include "lang/text_ids.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

TCsv_Export_Choice Ask_Csv_Export_File(QWidget* parent, const TLang_Strings& lang, const QString& title,
                                       QString& folder, const QString& file_name, QChar default_separator)
{
    const QString semicolon = lang[Txt::Msg_Csv_Filter_Semicolon];
    const QString comma = lang[Txt::Msg_Csv_Filter_Comma];
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({semicolon, comma});
    // Any default other than a semicolon preselects the comma type.
    dialog.selectNameFilter(default_separator == u';' ? semicolon : comma);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(file_name);
    // Cancelling returns an empty Path and leaves folder as it was.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    TCsv_Export_Choice choice;
    choice.Path = dialog.selectedFiles().first();
    // The type is recognised by its translated text, so the two filter texts must differ;
    // otherwise the result would be a semicolon every time.
    choice.Separator = dialog.selectedNameFilter() == semicolon ? QChar(u';') : QChar(u',');
    folder = QFileInfo(choice.Path).absolutePath();
    return choice;
}

QString Ask_Csv_Import_File(QWidget* parent, const TLang_Strings& lang, const QString& title, QString& folder)
{
    const QString path =
        QFileDialog::getOpenFileName(parent, title, folder, lang[Txt::Msg_Csv_Filter_Import]);
    if (!path.isEmpty())
        folder = QFileInfo(path).absolutePath();
    return path;
}
