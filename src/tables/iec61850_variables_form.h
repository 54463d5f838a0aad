#pragma once

#include "lang/lang_window.h"
#include "tables/iec61850_variables_file.h"
#include "widgets/csv_file_dialog_ui.h"
#include "widgets/table_form_ui.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>

struct TApp_State;
struct TIEC61850_Variable_Row;
class TGrid_Model;
class TGrid_View;

// The list of variables the converter's IEC 61850 server offers (IEC61850_Variables.xml
// of the open configuration). Loaded at every showing; OK validates and saves.
class TFIEC61850_Variables : public QDialog, public TLang_Window {
    Q_OBJECT

public:
    explicit TFIEC61850_Variables(TApp_State& app, QWidget* parent = nullptr);

    void Set_Lang() override;
    // Resets every row and loads the file; problems with the file are reported once the
    // window shows.
    void Form_Show();
    // Checks the rows; shows the first failing check's message.
    bool Controllo_dati();

    // The table rows as the grid holds them, rows 1 to 50.
    QVector<TIEC61850_Variable_Row> Table_Rows() const;

    void Btn_OKClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    // Fills the table from a CSV file (asking first when it holds data); OK saves it.
    void Btn_ImportClick();
    // Writes the rows OK would save to a CSV file (asking first when they are not saved).
    void Btn_ExportClick();

    // The CSV file dialogs; tests replace them.
    std::function<QString()> Choose_Import_File;
    std::function<TCsv_Export_Choice(QChar default_separator)> Choose_Export_File;

    TGrid_Model* Grid() const { return Grid_Data; }
    TGrid_View* ACG = nullptr;
    QStringList Hint_List;
    bool Do_Copy = false;
    int NByte_IN = 0;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Report_Load_Problems();
    void Show_Rows(const QVector<TIEC61850_Variable_Row>& rows);

    TApp_State& App;
    TGrid_Model* Grid_Data = nullptr;
    TTable_Form_Widgets W;
    QString Load_Error;
    TTable_Save_Loss Load_Loss; // what OK would drop from the file just loaded
    // The table as loaded, to tell unsaved edits.
    QVector<TIEC61850_Variable_Row> Loaded_Rows;
};
