#include "widgets/csv_file_dialog_ui.h"

#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>

namespace {

// The dialog's own widgets, so that a check box can sit below them.
QCheckBox* Add_Formulas_Check(QFileDialog& dialog, const QString& text, bool checked)
{
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    auto* check = new QCheckBox(text, &dialog);
    check->setObjectName(QStringLiteral("Chk_Formulas_As_Text"));
    check->setChecked(checked);
    // The dialog's own captions keep their letters; the box takes a free one.
    Add_Mnemonic(check);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout()))
        grid->addWidget(check, grid->rowCount(), 0, 1, grid->columnCount());
    else if (dialog.layout())
        dialog.layout()->addWidget(check);
    return check;
}

} // namespace

namespace {

// At the size it asks for, within the screen.
void Fit_File_Dialog(QFileDialog& dialog)
{
    dialog.adjustSize();
    Fit_To_Screen(&dialog);
}

} // namespace

TCsv_Export_Choice Ask_Csv_Export_File(QWidget* parent, const TLang_Strings& lang, const QString& title,
                                       QString& folder, const QString& file_name, QChar default_separator,
                                       bool& formulas_as_text)
{
    const QString semicolon = lang[Txt::Msg_Csv_Filter_Semicolon];
    const QString comma = lang[Txt::Msg_Csv_Filter_Comma];
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QCheckBox* formulas =
        Add_Formulas_Check(dialog, lang[Txt::Msg_Csv_Formulas_Export], formulas_as_text);
    dialog.setNameFilters({semicolon, comma});
    dialog.selectNameFilter(default_separator == u';' ? semicolon : comma);
    dialog.setDefaultSuffix(QStringLiteral("csv"));
    dialog.selectFile(file_name);
    Fit_File_Dialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    TCsv_Export_Choice choice;
    choice.Path = dialog.selectedFiles().first();
    choice.Separator = dialog.selectedNameFilter() == semicolon ? QChar(u';') : QChar(u',');
    folder = QFileInfo(choice.Path).absolutePath();
    formulas_as_text = formulas->isChecked();
    return choice;
}

QString Ask_Csv_Import_File(QWidget* parent, const TLang_Strings& lang, const QString& title, QString& folder,
                            bool& formulas_as_text)
{
    QFileDialog dialog(parent, title, folder);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    const QCheckBox* formulas =
        Add_Formulas_Check(dialog, lang[Txt::Msg_Csv_Formulas_Import], formulas_as_text);
    dialog.setNameFilters(lang[Txt::Msg_Csv_Filter_Import].split(QStringLiteral(";;")));
    Fit_File_Dialog(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    const QString path = dialog.selectedFiles().first();
    folder = QFileInfo(path).absolutePath();
    formulas_as_text = formulas->isChecked();
    return path;
}
