#include "tables/iec61850_variables_form.h"

#include "session/app_state.h"
#include "common/messages.h"
#include "tables/grid_model.h"
#include "widgets/grid_view_ui.h"
#include "tables/iec61850_variables_file.h"
#include "tables/row_operations.h"
#include "lang/text_ids.h"

#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr int Client_Width = 1155;
constexpr int Client_Height = 337;

constexpr int Text_Too_Many_Rows = 946;
constexpr int Text_Delete_Question = 931;

// Header text and hint of columns 1 to 12.
constexpr int Header_Texts[IEC61850_Col::Count] = {914, 915, 916, 917, 918, 919, 920,
                                                   932, 933, 934, 942, 943, 921};
constexpr int Hint_Texts[IEC61850_Col::Count - 1] = {922, 923, 924, 925, 926, 927,
                                                     935, 936, 937, 944, 945, 928};
constexpr int Column_Widths[IEC61850_Col::Count] = {34, 52, 170, 100, 56, 72, 68, 68, 100, 90, 48, 72, 180};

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
    for (int c = 0; c < Count; ++c)
        ACG->setColumnWidth(c, Column_Widths[c]);
    ACG->horizontalHeader()->setStretchLastSection(true);

    W = Build_Table_Form(this, ACG, Client_Width, Client_Height);
    connect(W.Btn_OK, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_OKClick);
    connect(W.Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(W.Btn_DelRow, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_DelRowClick);
    connect(W.Btn_InsRow, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_InsRowClick);
    connect(W.Btn_CopyRow, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_CopyRowClick);
    connect(W.Btn_PasteRow, &QPushButton::clicked, this, &TFIEC61850_Variables::Btn_PasteRowClick);

    Set_Lang();
}

void TFIEC61850_Variables::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[900]);
    W.L_SW_Desc->setText(t[901]);
    W.Btn_OK->setText(t[902]);
    W.Btn_Cancel->setText(t[903]);
    W.Btn_DelRow->setText(t[904]);
    W.Btn_InsRow->setText(t[905]);
    W.Btn_CopyRow->setText(t[906]);
    W.Btn_PasteRow->setText(t[907]);
    W.Btn_OK->setToolTip(t[908]);
    W.Btn_Cancel->setToolTip(t[909]);
    W.Btn_DelRow->setToolTip(t[910]);
    W.Btn_InsRow->setToolTip(t[911]);
    W.Btn_CopyRow->setToolTip(t[912]);
    W.Btn_PasteRow->setToolTip(t[913]);
    Hint_List.clear();
    for (int c = 0; c < IEC61850_Col::Count; ++c) {
        Grid_Data->Set_Text(0, c, t[Header_Texts[c]]);
        if (c == 0)
            continue;
        Hint_List << t[Hint_Texts[c - 1]];
        TGrid_Column column = Grid_Data->Column(c);
        column.Hint = Hint_List.last();
        Grid_Data->Set_Column(c, column);
    }
}

void TFIEC61850_Variables::Form_Show()
{
    NByte_IN = IEC61850_NByte_IN;
    Do_Copy = false;

    const TIEC61850_Variables_Read file =
        Read_IEC61850_Variables(App.Files.IEC61850_Variables, IEC61850_Table_Rows);
    Load_Error = file.Error;
    Load_Loss = IEC61850_Save_Loss(file);
    const QVector<TIEC61850_Variable_Row> rows = IEC61850_Form_Rows(file);
    for (int r = 1; r <= IEC61850_Table_Rows; ++r) {
        Grid_Data->Set_Text(r, 0, QString::number(r));
        for (int c = 1; c < IEC61850_Col::Count; ++c)
            Grid_Data->Set_Text(r, c, rows[r - 1][c]);
    }
    ACG->Set_Current(1, 1);
}

void TFIEC61850_Variables::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    Form_Show();
    // Told once the window is on screen, so the user sees which list it is about.
    QMetaObject::invokeMethod(this, &TFIEC61850_Variables::Report_Load_Problems, Qt::QueuedConnection);
}

void TFIEC61850_Variables::Report_Load_Problems()
{
    if (!App.Messages)
        return;
    if (!Load_Error.isEmpty())
        App.Messages->Error(Load_Error + QStringLiteral("\n\n") + App.Lang[Txt::Vars_Unusable_File]);
    else if (Load_Loss.Beyond_Table > 0)
        App.Messages->Warning(App.Lang[Text_Too_Many_Rows].arg(Load_Loss.File_Rows).arg(IEC61850_Table_Rows));
    Load_Error.clear();
    Load_Loss = {};
}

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

bool TFIEC61850_Variables::Controllo_dati()
{
    const QString message = Controllo_Dati(Table_Rows(), App.Lang, NByte_IN);
    if (message.isEmpty())
        return true;
    if (App.Messages)
        App.Messages->Error(message);
    return false;
}

void TFIEC61850_Variables::Btn_OKClick()
{
    if (!Controllo_dati())
        return;
    const QVector<TIEC61850_Variable_Row> rows = Table_Rows();
    // Rows below an empty Name are never dropped without a word; No keeps the window open.
    if (const QVector<int> lost = IEC61850_Rows_Lost_On_Save(rows); !lost.isEmpty()) {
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
    accept();
}

void TFIEC61850_Variables::Btn_DelRowClick()
{
    const int row = ACG->Current_Row();
    if (App.Messages && App.Messages->Question(App.Lang[Text_Delete_Question] + QString::number(row)))
        Delete_Row(*Grid_Data, row);
}

void TFIEC61850_Variables::Btn_InsRowClick()
{
    Insert_Row(*Grid_Data, ACG->Current_Row(), true);
}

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
