#pragma once

#include <QChar>
#include <QString>

class QWidget;
class TLang_Strings;

// The file dialogs of the table windows' Import and Export. folder is the folder they
// open in; a chosen file's folder replaces it, so the next dialog starts there. Both
// have a check box "Formulas as text" that starts as formulas_as_text and, when the
// user chooses a file, leaves its state there for the next dialog.

struct TCsv_Export_Choice {
    QString Path; // empty: the user cancelled
    QChar Separator;
};

// Asks where to export; the file type list offers "," and ";", default_separator first
// selected.
TCsv_Export_Choice Ask_Csv_Export_File(QWidget* parent, const TLang_Strings& lang, const QString& title,
                                       QString& folder, const QString& file_name, QChar default_separator,
                                       bool& formulas_as_text);

// Asks for the file to import; empty when the user cancels.
QString Ask_Csv_Import_File(QWidget* parent, const TLang_Strings& lang, const QString& title, QString& folder,
                            bool& formulas_as_text);
