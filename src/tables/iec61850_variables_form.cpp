#include "tables/iec61850_variables_form.h"

#include "common/messages.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "tables/data_array_map_window.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/row_operations.h"
#include "tables/table_csv.h"
#include "tables/table_import_ui.h"
#include "widgets/grid_undo_ui.h"
#include "widgets/grid_view_ui.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

constexpr int Client_Width = 1155;
constexpr int Client_Height = 337;

// Header text and hint of columns 1 to 12.
constexpr Txt::Id Header_Texts[IEC61850_Col::Count] = {
    Txt::Vars_Col_Number,     Txt::Vars_Col_Enable,    Txt::Vars_Col_Name,     Txt::Vars_Col_Type,
    Txt::Vars_Col_Length,     Txt::Vars_Col_Read_Only, Txt::Vars_Col_Position, Txt::Vars_Col_Start_Bit,
    Txt::Vars_Col_Conversion, Txt::Vars_Col_Factor,    Txt::Vars_Col_Swap,     Txt::Vars_Col_Swap_Word,
    Txt::Vars_Col_Mnemonic,
};
// Column 0 has no hint, so the entry for column c is c - 1, whereas Header_Texts is indexed by the
// column itself.
constexpr Txt::Id Hint_Texts[IEC61850_Col::Count - 1] = {
    Txt::Vars_Enable_Hint,    Txt::Vars_Name_Hint,     Txt::Vars_Type_Hint,      Txt::Vars_Length_Hint,
    Txt::Vars_Read_Only_Hint, Txt::Vars_Position_Hint, Txt::Vars_Start_Bit_Hint, Txt::Vars_Conversion_Hint,
    Txt::Vars_Factor_Hint,    Txt::Vars_Swap_Hint,     Txt::Vars_Swap_Word_Hint, Txt::Vars_Mnemonic_Hint,
};
// The last column stretches over the room the others leave.
constexpr int Column_Widths[IEC61850_Col::Count] = {34, 52, 170, 100, 56, 72, 68, 68, 100, 90, 48, 72, 100};

} // namespace

TFIEC61850_Variables::TFIEC61850_Variables(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FIEC61850_Variables"));
    Grid_Data = new TGrid_Model(IEC61850_Table_Rows + 1, IEC61850_Col::Count, this);
    using namespace IEC61850_Col;
    const auto column = [](TColumn_Editor editor, const QStringList& items = {}) {
        TGrid_Column c;
        c.Editor = editor;
        c.Items = items;
        return c;
    };
    Grid_Data->Set_Column(Enable, column(TColumn_Editor::Yes_No_Check));
    Grid_Data->Set_Column(Name, column(TColumn_Editor::Text));
    Grid_Data->Set_Column(Type, column(TColumn_Editor::List, IEC61850_Type_Items()));
    Grid_Data->Set_Column(Length, column(TColumn_Editor::Text));
    Grid_Data->Set_Column(Read_Only, column(TColumn_Editor::Yes_No_Check));
    Grid_Data->Set_Column(Position, column(TColumn_Editor::Text));
    Grid_Data->Set_Column(Start_Bit, column(TColumn_Editor::List, IEC61850_Start_Bit_Items()));
    Grid_Data->Set_Column(Conversion, column(TColumn_Editor::List, IEC61850_Conversion_Items()));
    Grid_Data->Set_Column(Multiplication_Factor,
                          column(TColumn_Editor::List_Or_Text, IEC61850_Factor_Items()));
    Grid_Data->Set_Column(Swap, column(TColumn_Editor::Yes_No_Check));
    Grid_Data->Set_Column(Swap_Word, column(TColumn_Editor::Yes_No_Check));
    Grid_Data->Set_Column(Mnemonic, column(TColumn_Editor::Text));

    ACG = new TGrid_View(Grid_Data, App.Settings, this);
    ACG->setObjectName(QStringLiteral("ACG"));
    ACG->horizontalHeader()->setStretchLastSection(true);

    W = Build_Table_Form(this, ACG, Client_Width, Client_Height);
    connect(W.Btn_OK, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_OKClick);
    connect(W.Btn_Cancel, &QPushButton::clicked, this, &TFIEC61850_Variables::reject);
    connect(W.Btn_DelRow, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_DelRowClick);
    connect(W.Btn_InsRow, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_InsRowClick);
    connect(W.Btn_CopyRow, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_CopyRowClick);
    connect(W.Btn_PasteRow, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_PasteRowClick);
    Undo = new TGrid_Undo(Grid_Data, this);
    ACG->Set_Undo_Actions(Undo->Undo_Action(), Undo->Redo_Action());
    connect(ACG, &TGrid_View::Copy_Rows_Requested, this, &TFIEC61850_Variables::Btn_CopyRowClick);
    connect(ACG, &TGrid_View::Paste_Rows_Requested, this, &TFIEC61850_Variables::Btn_PasteRowClick);
    connect(W.Btn_Import, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_ImportClick);
    connect(W.Btn_Export, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_ExportClick);

    Choose_Import_File = [this] {
        QString folder = App.Csv_Folder.isEmpty() ? App.Project_Dir : App.Csv_Folder;
        const QString path = Ask_Csv_Import_File(this, App.Lang, App.Lang[Txt::Vars_Import_Title], folder,
                                                 App.Csv_Formulas_As_Text);
        if (!path.isEmpty())
            App.Csv_Folder = folder;
        return path;
    };
    Choose_Export_File = [this](QChar separator) {
        QString folder = App.Csv_Folder.isEmpty() ? App.Project_Dir : App.Csv_Folder;
        QString name = QFileInfo(App.Files.IEC61850_Variables).completeBaseName() + QStringLiteral(".csv");
        if (!App.Active_Config_Name.isEmpty())
            name = App.Active_Config_Name + u'_' + name;
        const TCsv_Export_Choice choice =
            Ask_Csv_Export_File(this, App.Lang, App.Lang[Txt::Vars_Export_Title], folder, name, separator,
                                App.Csv_Formulas_As_Text);
        if (!choice.Path.isEmpty())
            App.Csv_Folder = folder;
        return choice;
    };

    // The map button sits after the row operations.
    Btn_Map = new QPushButton(W.P_Button);
    Btn_Map->setObjectName(QStringLiteral("Btn_Map"));
    Btn_Map->setAutoDefault(false);
    Btn_Map->setMinimumSize(100, 28);
    Add_Table_Row_Button(W, Btn_Map);
    connect(Btn_Map, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_MapClick);
    FData_Array_Map = new TFData_Array_Map(App, this);
    connect(FData_Array_Map, &TFData_Array_Map::Row_Clicked, this, [this](int row) {
        ACG->selectRow(row - 1);
        ACG->scrollTo(Grid_Data->index(row - 1, 0));
    });
    Map_Timer = new QTimer(this);
    Map_Timer->setSingleShot(true);
    Map_Timer->setInterval(0);
    connect(Map_Timer, &QTimer::timeout, this, &TFIEC61850_Variables::Update_Map);
    connect(Grid_Data, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top_left, const QModelIndex& bottom_right) {
                // The number column carries the marks themselves.
                if (bottom_right.column() > 0 || top_left.column() > 0)
                    Map_Timer->start();
            });

    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::IEC61850_Variables);
}

void TFIEC61850_Variables::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    Undo->Set_Texts(t[Txt::Msg_Undo], t[Txt::Msg_Redo]);
    setWindowTitle(t[Txt::Vars_Title]);
    W.L_SW_Desc->setText(t[Txt::Vars_Description]);
    W.Btn_OK->setText(t[Txt::Vars_OK]);
    W.Btn_Cancel->setText(t[Txt::Vars_Cancel]);
    W.Btn_DelRow->setText(t[Txt::Vars_Delete_Row]);
    W.Btn_InsRow->setText(t[Txt::Vars_Insert_Row]);
    W.Btn_CopyRow->setText(t[Txt::Vars_Copy_Row]);
    W.Btn_PasteRow->setText(t[Txt::Vars_Paste_Row]);
    W.Btn_OK->setToolTip(t[Txt::Vars_OK_Hint]);
    W.Btn_Cancel->setToolTip(t[Txt::Vars_Cancel_Hint]);
    W.Btn_DelRow->setToolTip(t[Txt::Vars_Delete_Row_Hint]);
    W.Btn_InsRow->setToolTip(t[Txt::Vars_Insert_Row_Hint]);
    W.Btn_CopyRow->setToolTip(t[Txt::Vars_Copy_Row_Hint]);
    W.Btn_PasteRow->setToolTip(t[Txt::Vars_Paste_Row_Hint]);
    Btn_Map->setText(t[Txt::Vars_Map]);
    Btn_Map->setToolTip(t[Txt::Vars_Map_Hint]);
    FData_Array_Map->Set_Lang();
    W.Btn_Import->setText(t[Txt::Vars_Import]);
    W.Btn_Export->setText(t[Txt::Vars_Export]);
    W.Btn_Import->setToolTip(t[Txt::Vars_Import_Hint]);
    W.Btn_Export->setToolTip(t[Txt::Vars_Export_Hint]);
    Hint_List.clear();
    for (int c = 0; c < IEC61850_Col::Count; ++c) {
        Grid_Data->Set_Text(0, c, t[Header_Texts[c]]);
        // A translated header ("Byte-Tausch") never shows cut.
        ACG->Set_Column_Width_For_Header(c, Column_Widths[c]);
        if (c == 0)
            continue;
        Hint_List << t[Hint_Texts[c - 1]];
        TGrid_Column column = Grid_Data->Column(c);
        column.Hint = Hint_List.last();
        Grid_Data->Set_Column(c, column);
    }
    Update_Map(); // the marks' texts
    Assign_Mnemonics(this);
}

void TFIEC61850_Variables::Form_Show()
{
    NByte_IN = IEC61850_NByte_IN;
    Do_Copy = false;

    const TIEC61850_Variables_Read file =
        Read_IEC61850_Variables(App.Files.IEC61850_Variables, IEC61850_Table_Rows);
    Load_Error = file.Error;
    Load_Loss = IEC61850_Save_Loss(file);
    Show_Rows(IEC61850_Form_Rows(file));
    // The baseline of "changed" is the file as loaded; an import later is an edit.
    Loaded_Rows = Table_Rows();
    Undo->Reset();
}

void TFIEC61850_Variables::Show_Rows(const QVector<TIEC61850_Variable_Row>& rows)
{
    Grid_Data->Hold_Changes();
    for (int r = 1; r <= IEC61850_Table_Rows; ++r) {
        Grid_Data->Set_Text(r, 0, QString::number(r));
        for (int c = 1; c < IEC61850_Col::Count; ++c)
            Grid_Data->Set_Text(r, c, rows[r - 1][c]);
    }
    Grid_Data->Release_Changes();
    ACG->Set_Current(1, 1);
    Update_Map();
}

// Compares the texts cell by cell, so a value typed in and then put back does not count as a
// change.
bool TFIEC61850_Variables::Is_Change() const
{
    return Table_Rows() != Loaded_Rows;
}

// QDialog also comes here for Escape and the window's close button, so those ask the same question
// as Cancel. Without a message service a changed table keeps the window open.
void TFIEC61850_Variables::reject()
{
    if (Is_Change() && !(App.Messages && App.Messages->Question(App.Lang[Txt::ParGen_Exit_Question])))
        return;
    QDialog::reject();
}

void TFIEC61850_Variables::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    Form_Show();
    Place_On_Show(this, App.Settings, ACG->horizontalHeader());
    // Told once the window is on screen, so the user sees which list it is about.
    QMetaObject::invokeMethod(this, &TFIEC61850_Variables::Report_Load_Problems, Qt::QueuedConnection);
}

void TFIEC61850_Variables::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // The map goes away with a real hide only, not when the window system hides the window.
    if (!event->spontaneous())
        FData_Array_Map->hide();
}

void TFIEC61850_Variables::Update_Map()
{
    Map_Timer->stop();
    const QVector<TIEC61850_Variable_Row> rows = Table_Rows();
    Map = Analyse_Data_Array(Map_Inputs_From_Table(rows));
    QVector<QStringList> warnings(Grid_Data->Row_Count());
    const auto add = [&](int row, QString text) {
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        if (row > 0 && row < warnings.size())
            warnings[row] << text;
    };
    // What the compile leaves out or stores otherwise first: a row it leaves out is on no map.
    for (const TCompile_Finding& finding : IEC61850_Compile_Findings(rows))
        add(finding.Row, Compile_Finding_Text(finding, App.Lang));
    for (const TMap_Problem& problem : Map.Problems) {
        const QString text = Map_Problem_Text(problem, App.Lang);
        for (const int row : problem.Rows)
            add(row, text);
    }
    for (int r = 1; r < Grid_Data->Row_Count(); ++r)
        Grid_Data->Set_Row_Warning(r, warnings[r].join(u'\n'));
    FData_Array_Map->Set_Map(Map);
}

void TFIEC61850_Variables::Btn_MapClick()
{
    // Does not wait for the timer, so the map opens with the cells as they are now.
    Update_Map();
    FData_Array_Map->Show_Beside(this);
}

void TFIEC61850_Variables::Report_Load_Problems()
{
    if (!App.Messages)
        return;
    // A file error comes first; the row count is reported only when there was none.
    if (!Load_Error.isEmpty())
        App.Messages->Error(Load_Error + QStringLiteral("\n\n") + App.Lang[Txt::Vars_Unusable_File]);
    else if (Load_Loss.Beyond_Table > 0)
        App.Messages->Warning(
            App.Lang[Txt::Vars_Too_Many_Rows].arg(Load_Loss.File_Rows).arg(IEC61850_Table_Rows));
    // Cleared once told, so the same load is not reported twice.
    Load_Error.clear();
    Load_Loss = {};
}

// Gives the grid's data rows in order, blank ones included. Cell 0 stays empty, so row numbers
// play no part when two tables are compared.
QVector<TIEC61850_Variable_Row> TFIEC61850_Variables::Table_Rows() const
{
    QVector<TIEC61850_Variable_Row> rows;
    for (int r = 1; r < Grid_Data->Row_Count(); ++r) {
        TIEC61850_Variable_Row row;
        for (int c = 1; c < IEC61850_Col::Count; ++c)
            row[c] = Grid_Data->Text(r, c);
        rows << row;
    }
    return rows;
}

// Returns true when the rows may be saved. Otherwise it shows the message and moves to the refused
// cell; its row and column already are grid coordinates.
bool TFIEC61850_Variables::Controllo_dati()
{
    const std::optional<TIEC61850_Refusal> refusal = IEC61850_First_Refusal(Table_Rows(), App.Lang, NByte_IN);
    if (!refusal)
        return true;
    if (App.Messages)
        App.Messages->Error(refusal->Message);
    // The cell to correct, in view and current.
    ACG->Set_Current(refusal->Row, refusal->Col);
    ACG->scrollTo(ACG->currentIndex());
    ACG->setFocus(Qt::OtherFocusReason);
    return false;
}

void TFIEC61850_Variables::Btn_OKClick()
{
    if (!Controllo_dati())
        return;
    // Taken once, so the question about lost rows and the save work on the same contents.
    const QVector<TIEC61850_Variable_Row> rows = Table_Rows();
    // Rows below an empty Name are never dropped without a word; No keeps the window open.
    if (const QVector<int> lost = IEC61850_Rows_Lost_On_Save(rows); !lost.isEmpty()) {
        // The first number is the row whose empty Name ends the list: with two used rows it is 3.
        // The second is the list of rows that would go.
        const QString question =
            App.Lang[Txt::Vars_Rows_Lost].arg(IEC61850_Used_Rows(rows) + 1).arg(Row_Numbers_Text(lost));
        if (!App.Messages || !App.Messages->Question_Default_No(question))
            return;
    }
    const QString error = Save_IEC61850_Variables(App.Files.IEC61850_Variables, rows);
    if (!error.isEmpty()) {
        // The edits stay in the window; nothing was half-written.
        if (App.Messages)
            App.Messages->Error(error);
        return;
    }
    // Reached only after a successful save; every earlier way out leaves the window open with its
    // contents.
    accept();
}

void TFIEC61850_Variables::Btn_DelRowClick()
{
    const int row = ACG->Current_Row();
    // Nothing is deleted without a confirmed question, and so nothing at all without a message
    // service.
    if (App.Messages && App.Messages->Question(App.Lang[Txt::Vars_Delete_Question] + QString::number(row)))
        Delete_Row(*Grid_Data, row);
}

void TFIEC61850_Variables::Btn_InsRowClick()
{
    Insert_Row(*Grid_Data, ACG->Current_Row(), true);
}

// The row goes to the clipboard in App, while Do_Copy notes that this window has copied one;
// Btn_PasteRowClick hands both on.
void TFIEC61850_Variables::Btn_CopyRowClick()
{
    Copy_Row(*Grid_Data, ACG->Current_Row(), App.Row_Clipboard);
    Do_Copy = true;
}

void TFIEC61850_Variables::Btn_PasteRowClick()
{
    if (App.Messages)
        Paste_Row(*Grid_Data, ACG->Current_Row(), Do_Copy, {App.Row_Clipboard, *App.Messages, App.Lang});
}

void TFIEC61850_Variables::Btn_ImportClick()
{
    if (!Choose_Import_File || !App.Messages)
        return;
    const QString path = Choose_Import_File();
    if (path.isEmpty())
        return;
    const TIEC61850_Variables_Read file =
        Read_IEC61850_Csv_File(path, App.Lang, {}, Csv_Formulas(App.Csv_Formulas_As_Text));
    if (!file.Error.isEmpty()) {
        App.Messages->Error(file.Error);
        return;
    }
    const QVector<TIEC61850_Variable_Row> fresh = IEC61850_Form_Rows({});
    QVector<TIEC61850_Variable_Row> rows = Table_Rows();
    switch (Choose_Import_Way(*App.Messages, App.Lang, rows, fresh, file.Rows, IEC61850_Table_Rows)) {
    case TImport_Way::Cancelled:
        return;
    case TImport_Way::Append:
        Show_Rows(rows);
        return;
    case TImport_Way::Replace:
        break;
    }
    Show_Rows(IEC61850_Form_Rows(file));
    // Saving stops at the first empty key; say so before OK drops the rows after it.
    const TTable_Save_Loss loss = IEC61850_Save_Loss(file);
    if (loss.First_Empty_Key > 0)
        App.Messages->Warning(
            App.Lang[Txt::Msg_Csv_Row_Loss].arg(loss.First_Empty_Key).arg(App.Lang[Txt::Vars_Col_Name]));
}

void TFIEC61850_Variables::Btn_ExportClick()
{
    if (!Choose_Export_File || !App.Messages)
        return;
    const QVector<TIEC61850_Variable_Row> rows = Table_Rows();
    if (rows != Loaded_Rows && !App.Messages->Question(App.Lang[Txt::Msg_Csv_Unsaved_Question]))
        return;
    const TCsv_Export_Choice choice = Choose_Export_File(Csv_Default_Separator());
    if (choice.Path.isEmpty())
        return;
    const TCsv_Formulas formulas = Csv_Formulas(App.Csv_Formulas_As_Text);
    if (const QString error = Save_IEC61850_Csv_File(choice.Path, rows, choice.Separator, formulas);
        !error.isEmpty()) {
        App.Messages->Error(error);
        return;
    }
    if (formulas == TCsv_Formulas::As_Text)
        return;
    if (const QVector<TCsv_Cell> cells = IEC61850_Csv_Formula_Cells(rows); !cells.isEmpty())
        App.Messages->Warning(App.Lang[Txt::Msg_Csv_Formulas_Exported].arg(
            QDir::toNativeSeparators(choice.Path),
            Csv_Cells_Text(cells, IEC61850_Csv_Layout(), App.Lang, Csv_Formula_Cells_Shown)));
}
