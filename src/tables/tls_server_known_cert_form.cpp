#include "tables/tls_server_known_cert_form.h"

#include "common/messages.h"
#include "lang/text_ids.h"
#include "params/tls_inspection.h"
#include "session/app_state.h"
#include "tables/grid_model.h"
#include "tables/row_operations.h"
#include "tables/table_csv.h"
#include "tables/table_import_ui.h"
#include "tables/tls_known_cert_file.h"
#include "widgets/first_frame_ui.h"
#include "widgets/grid_undo_ui.h"
#include "widgets/grid_view_ui.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"

#include <QBoxLayout>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

namespace {

constexpr int Client_Width = 800;
constexpr int Client_Height = 337;
constexpr int Row_Height = 60;

// The names start at 1 because column 0 holds the row numbers. Col_Count is therefore 4 and
// includes that column, as does Column_Widths.
enum : int { Col_Enable = 1, Col_Certificate, Col_Mnemonic, Col_Count };
constexpr int Column_Widths[Col_Count] = {40, 50, 500, 160};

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
    connect(W.Btn_Cancel, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::reject);
    connect(W.Btn_DelRow, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_DelRowClick);
    connect(W.Btn_InsRow, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_InsRowClick);
    connect(W.Btn_CopyRow, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_CopyRowClick);
    connect(W.Btn_PasteRow, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_PasteRowClick);
    Undo = new TGrid_Undo(Grid_Data, this);
    ASG->Set_Undo_Actions(Undo->Undo_Action(), Undo->Redo_Action());
    connect(ASG, &TGrid_View::Copy_Rows_Requested, this, &TFTLS_Server_Known_Cert::Btn_CopyRowClick);
    connect(ASG, &TGrid_View::Paste_Rows_Requested, this, &TFTLS_Server_Known_Cert::Btn_PasteRowClick);
    // The PEM file of the current row, without first opening the cell's editor.
    Btn_Load_Pem = new QPushButton(W.P_Button);
    Btn_Load_Pem->setObjectName(QStringLiteral("Btn_Load_Pem"));
    Btn_Load_Pem->setAutoDefault(false);
    Btn_Load_Pem->setMinimumSize(100, 28);
    Add_Table_Row_Button(W, Btn_Load_Pem);
    setTabOrder(W.Btn_PasteRow, Btn_Load_Pem);
    connect(Btn_Load_Pem, &QPushButton::clicked, this, [this] { Load_Certificate_File(ASG->Current_Row()); });
    connect(ASG, &TGrid_View::Load_File_Requested, this,
            [this](int row, int) { Load_Certificate_File(row); });

    Choose_Pem_File = [this] {
        return QFileDialog::getOpenFileName(this, App.Lang[Txt::Certs_Choose_Pem], App.Project_Dir,
                                            App.Lang[Txt::Certs_Pem_Filter]);
    };
    connect(W.Btn_Import, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_ImportClick);
    connect(W.Btn_Export, &QPushButton::clicked, this, &TFTLS_Server_Known_Cert::Btn_ExportClick);
    Choose_Import_File = [this] {
        QString folder = App.Csv_Folder.isEmpty() ? App.Project_Dir : App.Csv_Folder;
        const QString path = Ask_Csv_Import_File(this, App.Lang, App.Lang[Txt::Certs_Import_Title], folder,
                                                 App.Csv_Formulas_As_Text);
        if (!path.isEmpty())
            App.Csv_Folder = folder;
        return path;
    };
    Choose_Export_File = [this](QChar separator) {
        QString folder = App.Csv_Folder.isEmpty() ? App.Project_Dir : App.Csv_Folder;
        QString name = QFileInfo(App.Files.TLS_Known_Cert).completeBaseName() + QStringLiteral(".csv");
        if (!App.Active_Config_Name.isEmpty())
            name = App.Active_Config_Name + u'_' + name;
        const TCsv_Export_Choice choice =
            Ask_Csv_Export_File(this, App.Lang, App.Lang[Txt::Certs_Export_Title], folder, name, separator,
                                App.Csv_Formulas_As_Text);
        if (!choice.Path.isEmpty())
            App.Csv_Folder = folder;
        return choice;
    };
    // Edits, pastes and row operations change many cells at once: one inspection after them.
    connect(Grid_Data, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::CheckStateRole))
                    Schedule_TLS_Inspection();
            });
    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::TLS_Known_Cert);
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
        // The header text is found by adding the column number to the first id, so these ids must
        // follow each other in column order.
        Grid_Data->Set_Text(0, c, App.Lang[Txt::Certs_Col_Number + c]);
        ASG->Set_Column_Width_For_Header(c, Column_Widths[c]);
    }
    // Fixed sections keep one height, so a certificate of many lines does not stretch its row.
    ASG->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    ASG->verticalHeader()->setDefaultSectionSize(Row_Height);
    Grid_Data->Number_Rows();
    ASG->Set_Column_Background(Col_Enable, QColor(255, 216, 176));
    ASG->Set_Column_Background(Col_Certificate, QColor(224, 250, 254));
    ASG->Set_Column_Background(Col_Mnemonic, QColor(255, 255, 255));
}

void TFTLS_Server_Known_Cert::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    Undo->Set_Texts(t[Txt::Msg_Undo], t[Txt::Msg_Redo]);
    setWindowTitle(t[Txt::Certs_Title]);
    W.L_SW_Desc->setText(t[Txt::Certs_Description]);
    W.Btn_OK->setText(t[Txt::Certs_OK]);
    W.Btn_Cancel->setText(t[Txt::Certs_Cancel]);
    W.Btn_DelRow->setText(t[Txt::Certs_Delete_Row]);
    W.Btn_InsRow->setText(t[Txt::Certs_Insert_Row]);
    W.Btn_CopyRow->setText(t[Txt::Certs_Copy_Row]);
    W.Btn_PasteRow->setText(t[Txt::Certs_Paste_Row]);
    W.Btn_OK->setToolTip(t[Txt::Certs_OK_Hint]);
    W.Btn_Cancel->setToolTip(t[Txt::Certs_Cancel_Hint]);
    W.Btn_DelRow->setToolTip(t[Txt::Certs_Delete_Row_Hint]);
    W.Btn_InsRow->setToolTip(t[Txt::Certs_Insert_Row_Hint]);
    W.Btn_CopyRow->setToolTip(t[Txt::Certs_Copy_Row_Hint]);
    W.Btn_PasteRow->setToolTip(t[Txt::Certs_Paste_Row_Hint]);
    W.Btn_Import->setText(t[Txt::Certs_Import]);
    W.Btn_Export->setText(t[Txt::Certs_Export]);
    W.Btn_Import->setToolTip(t[Txt::Certs_Import_Hint]);
    W.Btn_Export->setToolTip(t[Txt::Certs_Export_Hint]);
    Hint_List = {t[Txt::Certs_Enable_Hint], t[Txt::Certs_Certificate_Hint], t[Txt::Certs_Mnemonic_Hint]};
    for (int c = 0; c < Col_Count; ++c) {
        Grid_Data->Set_Text(0, c, t[Txt::Certs_Col_Number + c]);
        ASG->Set_Column_Width_For_Header(c, Column_Widths[c]);
        if (c == 0)
            continue;
        TGrid_Column column = Grid_Data->Column(c);
        column.Hint = Hint_List[c - 1];
        Grid_Data->Set_Column(c, column);
    }
    ASG->Set_Load_File_Text(t[Txt::Certs_Load_Pem]);
    Btn_Load_Pem->setText(t[Txt::Certs_Load_Pem_Button]);
    Btn_Load_Pem->setToolTip(t[Txt::Certs_Load_Pem_Button_Hint]);
    if (TLS_Inspector.Last())
        Show_TLS_Inspection(*TLS_Inspector.Last());
    Assign_Mnemonics(this);
}

void TFTLS_Server_Known_Cert::Schedule_TLS_Inspection()
{
    // The flag stays set until Renew_TLS_Inspection clears it, so further changes add no second
    // timer. The zero timeout fires only when control is back in the event loop, after the whole
    // edit has reached the grid.
    if (TLS_Inspection_Pending)
        return;
    TLS_Inspection_Pending = true;
    // A renewal that ran in the meantime (after loading the rows) leaves nothing to do.
    QTimer::singleShot(0, this, [this] {
        if (TLS_Inspection_Pending)
            Renew_TLS_Inspection();
    });
}

void TFTLS_Server_Known_Cert::Renew_TLS_Inspection()
{
    TLS_Inspection_Pending = false;
    // The request takes the rows as the grid holds them now, unsaved edits included, with a
    // default TPar_Gen beside them.
    TLS_Inspector.Request(TPar_Gen{}, Table_Rows(), TLS_Clock());
}

void TFTLS_Server_Known_Cert::Show_TLS_Inspection(const TTLS_Inspection& inspection)
{
    const TLang_Strings& t = App.Lang;
    Grid_Data->Hold_Changes();
    for (int r = 1; r < Grid_Data->Row_Count(); ++r) {
        QStringList findings;
        for (const TTLS_Finding& f : inspection.Findings_Of(TTLS_What::Known_Certificate, r))
            findings << TLS_Finding_Text(f, inspection, t);
        const TTLS_Item* item = inspection.Item(TTLS_What::Known_Certificate, r);
        const QString facts = item ? TLS_Item_Facts(*item, t, inspection.At) : QString();
        Grid_Data->Set_Cell_Hint(r, Col_Certificate, facts.isEmpty() ? findings.join(u'\n') : facts);
        Grid_Data->Set_Row_Warning(r, findings.join(u'\n'));
    }
    Grid_Data->Release_Changes();
}

void TFTLS_Server_Known_Cert::Form_Show()
{
    Do_Copy = false;

    const TTLS_Known_Cert_Read file =
        Read_TLS_Known_Cert(App.Files.TLS_Known_Cert, TLS_Known_Cert_Table_Rows);
    Load_Error = file.Error;
    Load_Loss = TLS_Known_Cert_Save_Loss(file);
    Show_Rows(TLS_Known_Cert_Form_Rows(file));
    // The baseline of "changed" is the file as loaded; an import later is an edit.
    Loaded_Rows = Table_Rows();
    Undo->Reset();
}

void TFTLS_Server_Known_Cert::Show_Rows(const QVector<TTLS_Known_Cert_Row>& rows)
{
    Grid_Data->Hold_Changes();
    for (int r = 1; r <= TLS_Known_Cert_Table_Rows; ++r) {
        Grid_Data->Set_Text(r, 0, QString::number(r));
        Grid_Data->Set_Checked(r, Col_Enable, rows[r - 1].Enable);
        Grid_Data->Set_Text(r, Col_Certificate, rows[r - 1].Certificate);
        Grid_Data->Set_Text(r, Col_Mnemonic, rows[r - 1].Mnemonic);
        // Marks of the rows shown before would be wrong for these until their inspection is done.
        Grid_Data->Set_Cell_Hint(r, Col_Certificate, QString());
        Grid_Data->Set_Row_Warning(r, QString());
    }
    TLS_Inspector.Forget();
    Grid_Data->Release_Changes();
    ASG->Set_Current(1, 1);
    Renew_TLS_Inspection();
}

bool TFTLS_Server_Known_Cert::Is_Change() const
{
    return Table_Rows() != Loaded_Rows;
}

void TFTLS_Server_Known_Cert::reject()
{
    // Escape and the window's close button also arrive here, since QDialog sends both to reject().
    // Without App.Messages nobody can be asked, and a changed table keeps the dialog open.
    if (Is_Change() && !(App.Messages && App.Messages->Question(App.Lang[Txt::ParGen_Exit_Question])))
        return;
    QDialog::reject();
}

void TFTLS_Server_Known_Cert::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    // The certificates are read once the form is on screen.
    TLS_Inspector.Hold();
    After_Next_Frame(this, [this] { TLS_Inspector.Release(); });
    Form_Show();
    Place_On_Show(this, App.Settings, ASG->horizontalHeader());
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
            App.Lang[Txt::Certs_Too_Many_Rows].arg(Load_Loss.File_Rows).arg(TLS_Known_Cert_Table_Rows));
    // Cleared once told, so that nothing is reported twice; the next Form_Show sets both anew.
    Load_Error.clear();
    Load_Loss = {};
}

QVector<TTLS_Known_Cert_Row> TFTLS_Server_Known_Cert::Table_Rows() const
{
    QVector<TTLS_Known_Cert_Row> rows;
    // Starts below the header row and keeps blank rows, so that positions agree when the result is
    // compared with Loaded_Rows.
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
        // With rows 1 to 3 filled, row 4 wholly blank and rows 5 and 6 filled, the question names
        // row 4 as the end of the list and "5, 6" as lost.
        const QString question = App.Lang[Txt::Certs_Rows_Lost]
                                     .arg(TLS_Known_Cert_Used_Rows(rows) + 1)
                                     .arg(Row_Numbers_Text(lost));
        // Without App.Messages the answer counts as No, and nothing is saved.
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
    // Taken once before the question, so that the row named in it is the row deleted. Without
    // App.Messages nothing is deleted.
    const int row = ASG->Current_Row();
    if (App.Messages && App.Messages->Question(App.Lang[Txt::Certs_Delete_Question] + QString::number(row)))
        Delete_Row_Check(*Grid_Data, row, true);
}

void TFTLS_Server_Known_Cert::Btn_InsRowClick()
{
    Insert_Row_Check(*Grid_Data, ASG->Current_Row(), true);
}

void TFTLS_Server_Known_Cert::Btn_CopyRowClick()
{
    Copy_Row_Check(*Grid_Data, ASG->Current_Row(), App.Row_Clipboard);
    // The clipboard belongs to App and not to this dialog. Do_Copy notes that a copy was made here
    // since the rows were loaded, and Paste_Row_Check gets both.
    Do_Copy = true;
}

void TFTLS_Server_Known_Cert::Btn_PasteRowClick()
{
    // The null test is needed because App.Messages is dereferenced for the paste.
    if (App.Messages)
        Paste_Row_Check(*Grid_Data, ASG->Current_Row(), Do_Copy,
                        {App.Row_Clipboard, *App.Messages, App.Lang});
}

void TFTLS_Server_Known_Cert::Btn_ImportClick()
{
    if (!Choose_Import_File || !App.Messages)
        return;
    const QString path = Choose_Import_File();
    if (path.isEmpty())
        return;
    const TTLS_Known_Cert_Read file =
        Read_TLS_Known_Cert_Csv_File(path, App.Lang, {}, Csv_Formulas(App.Csv_Formulas_As_Text));
    if (!file.Error.isEmpty()) {
        App.Messages->Error(file.Error);
        return;
    }
    const QVector<TTLS_Known_Cert_Row> fresh = TLS_Known_Cert_Form_Rows({});
    QVector<TTLS_Known_Cert_Row> rows = Table_Rows();
    switch (Choose_Import_Way(*App.Messages, App.Lang, rows, fresh, file.Rows, TLS_Known_Cert_Table_Rows)) {
    case TImport_Way::Cancelled:
        return;
    case TImport_Way::Append:
        Show_Rows(rows);
        return;
    case TImport_Way::Replace:
        break;
    }
    Show_Rows(TLS_Known_Cert_Form_Rows(file));
    // Saving stops at the first empty key; say so before OK drops the rows after it.
    const TTable_Save_Loss loss = TLS_Known_Cert_Save_Loss(file);
    if (loss.First_Empty_Key > 0)
        App.Messages->Warning(App.Lang[Txt::Msg_Csv_Row_Loss]
                                  .arg(loss.First_Empty_Key)
                                  .arg(App.Lang[Txt::Certs_Col_Certificate]));
}

void TFTLS_Server_Known_Cert::Btn_ExportClick()
{
    if (!Choose_Export_File || !App.Messages)
        return;
    const QVector<TTLS_Known_Cert_Row> rows = Table_Rows();
    if (rows != Loaded_Rows && !App.Messages->Question(App.Lang[Txt::Msg_Csv_Unsaved_Question]))
        return;
    const TCsv_Export_Choice choice = Choose_Export_File(Csv_Default_Separator());
    if (choice.Path.isEmpty())
        return;
    const TCsv_Formulas formulas = Csv_Formulas(App.Csv_Formulas_As_Text);
    if (const QString error = Save_TLS_Known_Cert_Csv_File(choice.Path, rows, choice.Separator, formulas);
        !error.isEmpty()) {
        App.Messages->Error(error);
        return;
    }
    if (formulas == TCsv_Formulas::As_Text)
        return;
    if (const QVector<TCsv_Cell> cells = TLS_Known_Cert_Csv_Formula_Cells(rows); !cells.isEmpty())
        App.Messages->Warning(App.Lang[Txt::Msg_Csv_Formulas_Exported].arg(
            QDir::toNativeSeparators(choice.Path),
            Csv_Cells_Text(cells, TLS_Known_Cert_Csv_Layout(), App.Lang, Csv_Formula_Cells_Shown)));
}

void TFTLS_Server_Known_Cert::Load_Certificate_File(int row)
{
    if (!Choose_Pem_File)
        return;
    const QString path = Choose_Pem_File();
    if (path.isEmpty())
        return;
    const TPem_Certificate pem = Read_Pem_Certificate(path);
    // Only this branch touches the grid, and only the Certificate cell: Enable and Mnemonic of the
    // row stay as they are.
    if (pem.Status == TPem_Certificate::Ok) {
        Grid_Data->Set_Text(row, Col_Certificate, pem.Text);
        ASG->Set_Current(row, Col_Certificate);
        return;
    }
    if (!App.Messages)
        return;
    const QString name = QDir::toNativeSeparators(path);
    // The other status, No_Certificate, also covers files above the size limit, text that is not
    // UTF-8 and blocks without an END line.
    if (pem.Status == TPem_Certificate::Unreadable)
        App.Messages->Error(name + QStringLiteral(": ") + pem.Reason);
    else
        App.Messages->Error(App.Lang[Txt::Certs_No_Pem_Found] + name);
}
