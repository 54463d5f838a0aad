#pragma once

#include "lang/language_change.h"
#include "tables/data_array_map.h"
#include "tables/iec61850_variables_file.h"
#include "tables/table_file.h"
#include "widgets/csv_file_dialog_ui.h"
#include "widgets/table_form_ui.h"

#include <QDialog>
#include <QStringList>
#include <QVector>
#include <functional>

struct TApp_State;
struct TIEC61850_Variable_Row;
class QPushButton;
class QTimer;
class TFData_Array_Map;
class TGrid_Model;
class TGrid_Undo;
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

    // True when the rows differ from those the opening loaded.
    bool Is_Change() const;

    void Btn_OKClick();
    void Btn_DelRowClick();
    void Btn_InsRowClick();
    void Btn_CopyRowClick();
    void Btn_PasteRowClick();
    // Shows the data-array map beside the table.
    void Btn_MapClick();

    // Where the enabled rows that OK would save lie in the data array; rows with a
    // layout problem, an Enable neither "Y" nor "N" or a Name the bank stores otherwise
    // get a warning mark. Runs on its own after every edit.
    void Update_Map();
    const TData_Array_Map& Data_Map() const { return Map; }
    // Fills the table from a CSV file (asking first when it holds data); OK saves it.
    void Btn_ImportClick();
    // Writes the rows OK would save to a CSV file (asking first when they are not saved).
    void Btn_ExportClick();

    // The CSV file dialogs; tests replace them.
    std::function<QString()> Choose_Import_File;
    std::function<TCsv_Export_Choice(QChar default_separator)> Choose_Export_File;

    TGrid_Model* Grid() const { return Grid_Data; }
    // The edits since the opening, to undo and redo.
    TGrid_Undo* Undo = nullptr;
    TGrid_View* ACG = nullptr;
    QStringList Hint_List;
    bool Do_Copy = false;
    int NByte_IN = 0;
    QPushButton* Btn_Map = nullptr;
    TFData_Array_Map* FData_Array_Map = nullptr;

public slots:
    // Cancel, Escape and the close box: with changes, the user is asked first.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void Report_Load_Problems();
    void Show_Rows(const QVector<TIEC61850_Variable_Row>& rows);

    TApp_State& App;
    TGrid_Model* Grid_Data = nullptr;
    TTable_Form_Widgets W;
    QString Load_Error;
    TTable_Save_Loss Load_Loss; // what OK would drop from the file just loaded
    QVector<TIEC61850_Variable_Row> Loaded_Rows;
    TData_Array_Map Map;
    QTimer* Map_Timer = nullptr; // gathers the cell changes of one edit into one update
};
