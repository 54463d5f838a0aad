#include "tables/tls_server_known_cert_form.h"

#include "session/app_state.h"
#include "common/messages.h"
#include "tables/grid_model.h"
#include "widgets/grid_view_ui.h"
#include "tables/row_operations.h"
#include "lang/text_ids.h"
#include "tables/tls_known_cert_file.h"

#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>

namespace {

constexpr int Client_Width = 800;
constexpr int Client_Height = 337;
constexpr int Row_Height = 60;

enum : int { Col_Enable = 1, Col_Certificate, Col_Mnemonic, Col_Count };
constexpr int Column_Widths[Col_Count] = {40, 50, 500, 160};

constexpr int Text_Delete_Question = 821;
constexpr int Text_Too_Many_Rows = 822;
constexpr int Text_Load_Pem = 823;
constexpr int Text_Choose_Pem = 824;
constexpr int Text_Pem_Filter = 825;
constexpr int Text_No_Certificate = 826;

} // namespace

TFTLS_Server_Known_Cert::TFTLS_Server_Known_Cert(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FTLS_Server_Known_Cert"));
    Grid_Data = new TGrid_Model(TLS_Known_Cert_Table_Rows + 1, Col_Count, this);
    ASG = new TGrid_View(Grid_Data, App.Settings, this);
    ASG->setObjectName(QStringLiteral("ASG"));
    Init_Table();

    W = Build_Table_Form(this, ASG, Client_Width, Client_Height);
    connect(W.Btn_OK, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_OKClick);
    connect(W.Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(W.Btn_DelRow, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_DelRowClick);
    connect(W.Btn_InsRow, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_InsRowClick);
    connect(W.Btn_CopyRow, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_CopyRowClick);
    connect(W.Btn_PasteRow, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_PasteRowClick);
    connect(ASG, &TGrid_View::Load_File_Requested, this,
            [this](int row, int) { Load_Certificate_File(row); });

    Choose_Pem_File = [this] {
        return QFileDialog::getOpenFileName(this, App.Lang[Text_Choose_Pem], App.Project_Dir,
                                            App.Lang[Text_Pem_Filter]);
    };
    Set_Lang();
}

void TFTLS_Server_Known_Cert::Init_Table()
{
    TGrid_Column enable;
    enable.Editor = TColumn_Editor::Check_Cell;
    Grid_Data->Set_Column(Col_Enable, enable);
    TGrid_Column certificate;
    certificate.Editor = TColumn_Editor::Multi_Line_Text;
    Grid_Data->Set_Column(Col_Certificate, certificate);
    Grid_Data->Set_Column(Col_Mnemonic, TGrid_Column{});
    for (int c = 0; c < Col_Count; ++c) {
        Grid_Data->Set_Text(0, c, App.Lang[814 + c]);
        ASG->setColumnWidth(c, Column_Widths[c]);
    }
    ASG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ASG->verticalHeader()->setDefaultSectionSize(Row_Height);
    Grid_Data->Number_Rows();
    ASG->Set_Column_Background(Col_Enable, QColor(255, 216, 176));
    ASG->Set_Column_Background(Col_Certificate, QColor(224, 250, 254));
    ASG->Set_Column_Background(Col_Mnemonic, QColor(255, 255, 255));
    ASG->horizontalHeader()->setStretchLastSection(true);
}

void TFTLS_Server_Known_Cert::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[800]);
    W.L_SW_Desc->setText(t[801]);
    W.Btn_OK->setText(t[802]);
    W.Btn_Cancel->setText(t[803]);
    W.Btn_DelRow->setText(t[804]);
    W.Btn_InsRow->setText(t[805]);
    W.Btn_CopyRow->setText(t[806]);
    W.Btn_PasteRow->setText(t[807]);
    W.Btn_OK->setToolTip(t[808]);
    W.Btn_Cancel->setToolTip(t[809]);
    W.Btn_DelRow->setToolTip(t[810]);
    W.Btn_InsRow->setToolTip(t[811]);
    W.Btn_CopyRow->setToolTip(t[812]);
    W.Btn_PasteRow->setToolTip(t[813]);
    Hint_List = {t[818], t[819], t[820]};
    for (int c = 0; c < Col_Count; ++c) {
        Grid_Data->Set_Text(0, c, t[814 + c]);
        if (c == 0)
            continue;
        TGrid_Column column = Grid_Data->Column(c);
        column.Hint = Hint_List[c - 1];
        Grid_Data->Set_Column(c, column);
    }
    ASG->Set_Load_File_Text(t[Text_Load_Pem]);
}

void TFTLS_Server_Known_Cert::Form_Show()
{
    Do_Copy = false;

    const TTLS_Known_Cert_Read file =
        Read_TLS_Known_Cert(App.Files.TLS_Known_Cert, TLS_Known_Cert_Table_Rows);
    Load_Error = file.Error;
    Load_Loss = TLS_Known_Cert_Save_Loss(file);
    const QVector<TTLS_Known_Cert_Row> rows = TLS_Known_Cert_Form_Rows(file);
    for (int r = 1; r <= TLS_Known_Cert_Table_Rows; ++r) {
        Grid_Data->Set_Text(r, 0, QString::number(r));
        Grid_Data->Set_Checked(r, Col_Enable, rows[r - 1].Enable);
        Grid_Data->Set_Text(r, Col_Certificate, rows[r - 1].Certificate);
        Grid_Data->Set_Text(r, Col_Mnemonic, rows[r - 1].Mnemonic);
    }
    ASG->Set_Current(1, 1);
}

void TFTLS_Server_Known_Cert::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    Form_Show();
    // Told once the window is on screen, so the user sees which list it is about.
    QMetaObject::invokeMethod(this, &TFTLS_Server_Known_Cert::Report_Load_Problems, Qt::QueuedConnection);
}

void TFTLS_Server_Known_Cert::Report_Load_Problems()
{
    if (!App.Messages)
        return;
    if (!Load_Error.isEmpty())
        App.Messages->Error(Load_Error + QStringLiteral("\n\n") + App.Lang[Txt::Certs_Unusable_File]);
    else if (Load_Loss.Beyond_Table > 0)
        App.Messages->Warning(
            App.Lang[Text_Too_Many_Rows].arg(Load_Loss.File_Rows).arg(TLS_Known_Cert_Table_Rows));
    Load_Error.clear();
    Load_Loss = {};
}

QVector<TTLS_Known_Cert_Row> TFTLS_Server_Known_Cert::Table_Rows() const
{
    QVector<TTLS_Known_Cert_Row> rows;
    for (int r = 1; r < Grid_Data->Row_Count(); ++r)
        rows << TTLS_Known_Cert_Row{Grid_Data->Checked(r, Col_Enable), Grid_Data->Text(r, Col_Certificate),
                                    Grid_Data->Text(r, Col_Mnemonic)};
    return rows;
}

void TFTLS_Server_Known_Cert::Btn_OKClick()
{
    if (!Controllo_dati())
        return;
    const QVector<TTLS_Known_Cert_Row> rows = Table_Rows();
    // Rows below an empty Certificate are never dropped without a word; No keeps the
    // window open.
    if (const QVector<int> lost = TLS_Known_Cert_Rows_Lost_On_Save(rows); !lost.isEmpty()) {
        const QString question = App.Lang[Txt::Certs_Rows_Lost]
                                     .arg(TLS_Known_Cert_Used_Rows(rows) + 1)
                                     .arg(Row_Numbers_Text(lost));
        if (!App.Messages || !App.Messages->Question_Default_No(question))
            return;
    }
    const QString error = Save_TLS_Known_Cert(App.Files.TLS_Known_Cert, rows);
    if (!error.isEmpty()) {
        // The edits stay in the window; nothing was half-written.
        if (App.Messages)
            App.Messages->Error(error);
        return;
    }
    accept();
}

void TFTLS_Server_Known_Cert::Btn_DelRowClick()
{
    const int row = ASG->Current_Row();
    if (App.Messages && App.Messages->Question(App.Lang[Text_Delete_Question] + QString::number(row)))
        Delete_Row_Check(*Grid_Data, row, true);
}

void TFTLS_Server_Known_Cert::Btn_InsRowClick()
{
    Insert_Row_Check(*Grid_Data, ASG->Current_Row(), true);
}

void TFTLS_Server_Known_Cert::Btn_CopyRowClick()
{
    Copy_Row_Check(*Grid_Data, ASG->Current_Row(), App.Row_Clipboard);
    Do_Copy = true;
}

void TFTLS_Server_Known_Cert::Btn_PasteRowClick()
{
    if (App.Messages)
        Paste_Row_Check(*Grid_Data, ASG->Current_Row(), Do_Copy,
                        {App.Row_Clipboard, *App.Messages, App.Lang});
}

void TFTLS_Server_Known_Cert::Load_Certificate_File(int row)
{
    if (!Choose_Pem_File)
        return;
    const QString path = Choose_Pem_File();
    if (path.isEmpty())
        return;
    const TPem_Certificate pem = Read_Pem_Certificate(path);
    if (pem.Status == TPem_Certificate::Ok) {
        Grid_Data->Set_Text(row, Col_Certificate, pem.Text);
        ASG->Set_Current(row, Col_Certificate);
        return;
    }
    if (!App.Messages)
        return;
    const QString name = QDir::toNativeSeparators(path);
    if (pem.Status == TPem_Certificate::Unreadable)
        App.Messages->Error(name + QStringLiteral(": ") + pem.Reason);
    else
        App.Messages->Error(App.Lang[Text_No_Certificate] + name);
}
