#include "app/main_window.h"

#include "app/about_dialog.h"
#include "app/new_project_dialog.h"
#include "app/open_conf_dialog.h"
#include "app/soft_options_dialog.h"
#include "common/build_identity.h"
#include "common/messages.h"
#include "common/url_opener.h"
#include "common/value_helpers.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"
#include "fleet/fleet_window.h"
#include "lang/text_ids.h"
#include "params/par_gen_form.h"
#include "session/app_state.h"
#include "session/config_store.h"
#include "session/version_check.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_server_known_cert_form.h"
#include "update/boot_dialog.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QTimer>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr int Client_Width = 694;
constexpr int Step_Label_X = 16;
constexpr int Button_X = 80;
constexpr int Second_Button_X = 258;
constexpr int Button_Width = 170;
constexpr int Button_Height = 36;
// Step rows by the top of their labels; buttons sit 16 pixels higher.
constexpr int Row_Begin = 84;
constexpr int Row_Step_1 = 128;
constexpr int Row_Step_2 = 172;
constexpr int Row_Step_3 = 216;
constexpr int Row_Step_4 = 260;
constexpr int Row_Step_5 = 304;
constexpr int Label_Drop = 16;

QString Web_Host()
{
    QString host = QString::fromLatin1(Build_Identity::Web_Site);
    const qsizetype scheme = host.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        host.remove(0, scheme + 3);
    return host;
}

} // namespace

TFTessaraFirmWare::TFTessaraFirmWare(TApp_State& app, QWidget* parent)
    : QMainWindow(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FTessaraFirmWare"));
    Init_Tessara_Resources();
    Form_Create();
}

void TFTessaraFirmWare::Create_Windows()
{
    if (FAbout)
        return;
    // The other windows, once each, in their fixed order.
    FAbout = new TFAbout(App, this);
    FNew_Project = new TFNew_Project(App, this);
    FOpenConf = new TFOpenConf(App, this);
    FSoftOptions = new TFSoftOptions(App, this);
    FParGen = new TFParGen(App, this);
    FTLS_Server_Known_Cert = new TFTLS_Server_Known_Cert(App, this);
    FIEC61850_Variables = new TFIEC61850_Variables(App, this);
    FBoot = new TFBoot(App, this);
    // Start-up is over: the memory its reading and building freed goes back to the
    // system instead of staying with the idle window.
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

TFTessaraFirmWare::~TFTessaraFirmWare() = default;

QLabel* TFTessaraFirmWare::Make_Step_Label(const char* name, int y)
{
    auto* label = new QLabel(centralWidget());
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(Step_Label_X, y, Button_X - Step_Label_X - 4, 20);
    Window_Style::Style_Step_Label(label);
    return label;
}

QPushButton* TFTessaraFirmWare::Make_Step_Button(const char* name, int x, int y)
{
    auto* button = new QPushButton(centralWidget());
    button->setObjectName(QString::fromLatin1(name));
    button->setGeometry(x, y, Button_Width, Button_Height);
    connect(button, &QPushButton::clicked, this, [this, button] { Btn_Click(button); });
    return button;
}

void TFTessaraFirmWare::Form_Create()
{
    // 2. Layout of this variant: header, active configuration, steps 1 to 5.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowIcon(Window_Icon("tessara", 64));
    auto* client = new QWidget(this);
    client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(client);
    client->installEventFilter(this);
    Window_Style::Apply_Background(client);

    L_SW_Code = new QLabel(client);
    L_SW_Code->setObjectName(QStringLiteral("L_SW_Code"));
    L_SW_Code->setGeometry(16, 8, 200, 36);
    Window_Style::Style_SW_Code(L_SW_Code);
    L_SW_Desc = new QLabel(client);
    L_SW_Desc->setObjectName(QStringLiteral("L_SW_Desc"));
    L_SW_Desc->setGeometry(16, 44, 420, 20);
    Window_Style::Style_SW_Desc(L_SW_Desc);

    LL_Update = new QLabel(client);
    LL_Update->setObjectName(QStringLiteral("LL_Update"));
    // Two lines between the software code and the icon buttons: translations run longer.
    LL_Update->setGeometry(176, 8, 334, 40);
    LL_Update->setWordWrap(true);
    LL_Update->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LL_Update->setTextFormat(Qt::RichText);
    LL_Update->setOpenExternalLinks(false);
    connect(LL_Update, &QLabel::linkActivated, this, [this](const QString& link) { App.Open_Link(link); });
    LL_Update->hide();

    const auto icon_button = [&](const char* name, const char* icon, int x) {
        auto* b = new QPushButton(client);
        b->setObjectName(QString::fromLatin1(name));
        b->setGeometry(x, 8, 50, 50);
        b->setIcon(Window_Icon(icon, 40));
        b->setIconSize(QSize(40, 40));
        Window_Style::Style_Icon_Button(b);
        connect(b, &QPushButton::clicked, this, [this, b] { Btn_Click(b); });
        return b;
    };
    Btn_Info = icon_button("Btn_Info", "info", 516);
    Btn_Opz = icon_button("Btn_Opz", "options", 574);
    Btn_Close = icon_button("Btn_Close", "close", 632);

    L_Begin = Make_Step_Label("L_Begin", Row_Begin);
    Shape2 = new QFrame(client);
    Shape2->setObjectName(QStringLiteral("Shape2"));
    Shape2->setGeometry(Button_X, Row_Begin - Label_Drop, 420, 40);
    Shape2->setFrameShape(QFrame::Box);
    Shape2->setFrameShadow(QFrame::Plain);
    Shape2->setLineWidth(1);
    // A plain box draws its line in the text colour; the labels inside keep the window's.
    const QColor text = Shape2->palette().color(QPalette::WindowText);
    Window_Style::Set_Text_Color(Shape2, QColor(0xb8, 0xb2, 0xa0));
    Window_Style::Fill_With(Shape2, Qt::white);
    L_Name_Conf = new QLabel(Shape2);
    L_Name_Conf->setObjectName(QStringLiteral("L_Name_Conf"));
    L_Name_Conf->setGeometry(8, 3, 404, 16);
    L_Name_Conf_L2 = new QLabel(Shape2);
    L_Name_Conf_L2->setObjectName(QStringLiteral("L_Name_Conf_L2"));
    L_Name_Conf_L2->setGeometry(8, 20, 404, 16);
    QFont bold(Window_Style::Font_Family(), 9);
    bold.setBold(true);
    L_Name_Conf_L2->setFont(bold);
    L_Name_Conf->setFont(QFont(Window_Style::Font_Family(), 9));
    Window_Style::Set_Text_Color(L_Name_Conf, text);
    Window_Style::Set_Text_Color(L_Name_Conf_L2, text);

    L_Step_1 = Make_Step_Label("L_Step_1", Row_Step_1);
    Btn_New = Make_Step_Button("Btn_New", Button_X, Row_Step_1 - Label_Drop);
    Btn_Open = Make_Step_Button("Btn_Open", Second_Button_X, Row_Step_1 - Label_Drop);
    L_Step_2 = Make_Step_Label("L_Step_2", Row_Step_2);
    Btn_Prm_Gen = Make_Step_Button("Btn_Prm_Gen", Button_X, Row_Step_2 - Label_Drop);
    L_Step_3 = Make_Step_Label("L_Step_3", Row_Step_3);
    Btn_IEC61850_Access = Make_Step_Button("Btn_IEC61850_Access", Button_X, Row_Step_3 - Label_Drop);
    L_Step_4 = Make_Step_Label("L_Step_4", Row_Step_4);
    Btn_TLS_List_Certificates =
        Make_Step_Button("Btn_TLS_List_Certificates", Button_X, Row_Step_4 - Label_Drop);
    L_Step_5 = Make_Step_Label("L_Step_5", Row_Step_5);
    Btn_CreateBin = Make_Step_Button("Btn_CreateBin", Button_X, Row_Step_5 - Label_Drop);
    // Many units at once, beside the update of one.
    Btn_Fleet = Make_Step_Button("Btn_Fleet", Second_Button_X, Row_Step_5 - Label_Drop);
    const int create_bin_top = Row_Step_5 - Label_Drop;

    L_Norvik = new QLabel(client);
    L_Norvik->setObjectName(QStringLiteral("L_Norvik"));
    L_Norvik->setGeometry(565, Row_Step_5, Client_Width - 565 - 4, 20);
    // Plain text drawn as a link, as the About box does: a rich-text label lays out a
    // whole text document before the window can show.
    L_Norvik->setTextFormat(Qt::PlainText);
    L_Norvik->setText(Web_Host());
    Window_Style::Style_Link_Label(L_Norvik);
    L_Norvik->installEventFilter(this);
    connect(L_Norvik, &QLabel::linkActivated, this, [this] {
        App.Open_Link(QString::fromLatin1(Build_Identity::Web_Site)
                      + QString::fromLatin1(Build_Identity::Home_Page_Path));
    });

    Shape1 = new QFrame(client);
    Shape1->setObjectName(QStringLiteral("Shape1"));
    Shape1->setGeometry(10, create_bin_top + 51, 674, 1);
    Window_Style::Fill_With(Shape1, QColor(0xb8, 0xb2, 0xa0));

    setFixedSize(Client_Width, create_bin_top + 152);

    // The start-up sequence has run on the program's state (TApp_State::Start_Up).
    // The update timer: the first check one minute after it is enabled.
    Timer_Update = new QTimer(this);
    Timer_Update->setObjectName(QStringLiteral("Timer_Update"));
    Timer_Update->setInterval(60000);
    connect(Timer_Update, &QTimer::timeout, this, &TFTessaraFirmWare::Timer_UpdateTimer);
    Evaluate_Update_Timer();
    // Build identity.
    setWindowTitle(QString::fromLatin1(Build_Identity::Main_Window_Title));
    L_SW_Code->setText(QString::fromLatin1(Build_Identity::Software_Code));
    L_SW_Desc->setText(QString::fromLatin1(Build_Identity::Device_Description));
    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Main);

    // The keyboard starts at step 1.
    Btn_New->setFocus();

    if (QScreen* screen = this->screen())
        move(screen->availableGeometry().center() - rect().center());
    // A settings or language file that is there but could not be read: the defaults
    // stood in for it, and the user hears why.
    for (const QString& error : App.Start_Up_Errors) {
        if (App.Messages)
            App.Messages->Error(error);
    }
}

void TFTessaraFirmWare::Evaluate_Update_Timer()
{
    const bool on = App.Settings.Internet_Enabled && App.Settings.Update_Check_Enabled;
    if (!on)
        Timer_Update->stop();
    else if (!Timer_Update->isActive() && !Update_Check_Pending)
        Timer_Update->start();
}

void TFTessaraFirmWare::Timer_UpdateTimer()
{
    Timer_Update->stop();
    // Sent without waiting, so a slow or silent service never freezes the window; the
    // timer runs again once the answer is in.
    Update_Check_Pending = true;
    Check_Version_Async(App.Http_Client, QString::fromLatin1(Build_Identity::Web_Site), this,
                        [this](bool newer) {
                            Update_Check_Pending = false;
                            if (newer) {
                                LL_Update->setText(Notice_Link(QString::fromLatin1(Build_Identity::Web_Site),
                                                               App.Lang[Txt::Main_New_Version]));
                                LL_Update->show();
                            } else {
                                LL_Update->hide();
                            }
                            Timer_Update->setInterval(7200000);
                            // Options may have turned the check off while the answer was on its way.
                            if (App.Settings.Internet_Enabled && App.Settings.Update_Check_Enabled)
                                Timer_Update->start();
                        });
}

void TFTessaraFirmWare::Update_Header()
{
    const TLang_Strings& t = App.Lang;
    if (App.Is_Config_Open()) {
        L_Name_Conf->setText(t[Txt::Main_Opened_Config]);
        // A name wider than the header is cut in its middle, where the ends that tell
        // names apart stay; the tooltip holds it whole.
        const QString& name = App.Active_Config_Name;
        L_Name_Conf_L2->setText(
            L_Name_Conf_L2->fontMetrics().elidedText(name, Qt::ElideMiddle, L_Name_Conf_L2->width()));
        L_Name_Conf_L2->setToolTip(name);
    } else {
        L_Name_Conf->setText(t[Txt::Main_No_Config]);
        L_Name_Conf_L2->setText(t[Txt::Main_No_Config_Advice]);
        L_Name_Conf_L2->setToolTip({});
    }
}

void TFTessaraFirmWare::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    Window_Style::Set_Step_Label_Text(L_Begin, t[Txt::Main_Begin]);
    Window_Style::Set_Step_Label_Text(L_Step_1, t[Txt::Main_Step_1]);
    Window_Style::Set_Step_Label_Text(L_Step_2, t[Txt::Main_Step_2]);
    Window_Style::Set_Step_Label_Text(L_Step_3, t[Txt::Main_Step_3]);
    Window_Style::Set_Step_Label_Text(L_Step_4, t[Txt::Main_Step_4]);
    Window_Style::Set_Step_Label_Text(L_Step_5, t[Txt::Main_Step_5]);
    Btn_Info->setToolTip(t[Txt::Main_Info_Hint]);
    Btn_Opz->setToolTip(t[Txt::Main_Options_Hint]);
    Btn_Close->setToolTip(t[Txt::Main_Close_Hint]);
    Btn_New->setText(t[Txt::Main_New]);
    Btn_New->setToolTip(t[Txt::Main_New_Hint]);
    Btn_Open->setText(t[Txt::Main_Open]);
    Btn_Open->setToolTip(t[Txt::Main_Open_Hint]);
    Btn_Prm_Gen->setText(t[Txt::Main_Set_Communication]);
    Btn_Prm_Gen->setToolTip(t[Txt::Main_Set_Communication_Hint]);
    Btn_IEC61850_Access->setText(t[Txt::Main_IEC61850_Access]);
    Btn_IEC61850_Access->setToolTip(t[Txt::Main_IEC61850_Access_Hint]);
    Btn_TLS_List_Certificates->setText(t[Txt::Main_TLS_Certificates]);
    Btn_TLS_List_Certificates->setToolTip(t[Txt::Main_TLS_Certificates_Hint]);
    Btn_CreateBin->setText(t[Txt::Main_Update_Device]);
    Btn_CreateBin->setToolTip(t[Txt::Main_Update_Device_Hint]);
    Btn_Fleet->setText(t[Txt::Main_Fleet]);
    Btn_Fleet->setToolTip(t[Txt::Main_Fleet_Hint]);
    if (!LL_Update->isHidden())
        LL_Update->setText(
            Notice_Link(QString::fromLatin1(Build_Identity::Web_Site), t[Txt::Main_New_Version]));
    Update_Header();
    Assign_Mnemonics(this);
}

bool TFTessaraFirmWare::eventFilter(QObject* watched, QEvent* event)
{
    // The other windows are built right after the main window first paints, so it appears
    // without waiting for them; a click that comes earlier builds them at once.
    if (watched == centralWidget() && event->type() == QEvent::Paint && !FAbout)
        QTimer::singleShot(0, this, &TFTessaraFirmWare::Create_Windows);
    if (watched == L_Norvik && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton
        && L_Norvik->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint()))
        emit L_Norvik->linkActivated(QStringLiteral("home"));
    return QMainWindow::eventFilter(watched, event);
}

void TFTessaraFirmWare::Change_Language()
{
    Create_Windows();
    App.Lang_Windows.Set_Lang();
}

bool TFTessaraFirmWare::Save_Setting()
{
    App.Settings.Project_Name = App.Active_Config_Name;
    const QString error = Save_Settings(App.Settings_Path(), App.Settings);
    if (error.isEmpty())
        return true;
    if (App.Messages)
        App.Messages->Error(error);
    return false;
}

void TFTessaraFirmWare::Open_Project()
{
    Create_Windows();
    if (FOpenConf->exec() != QDialog::Accepted)
        return;
    App.Active_Config_Name = FOpenConf->Name_Conf;
    if (!App.Active_Config_Name.isEmpty())
        App.Project_Dir = App.Projects_Dir + u'/' + App.Active_Config_Name;
    else
        App.Project_Dir.clear();
    Update_Header();
    App.Set_Files();
}

void TFTessaraFirmWare::Create_New_Project()
{
    Create_Windows();
    // On OK the dialog has set the name, the folder and the file paths.
    if (FNew_Project->exec() == QDialog::Accepted)
        Update_Header();
}

void TFTessaraFirmWare::Update_Device()
{
    // A folder removed while it was open would compile as an empty configuration.
    if (!App.Is_Config_Open() || !QFileInfo(App.Project_Dir).isDir()) {
        if (App.Messages)
            App.Messages->Error(App.Lang[Txt::Msg_Project_Not_Valid]);
        return;
    }
    // Without ParGen.xml (Step 2 never confirmed) the banks carry the default network
    // identity and ports: sent only when the user says so.
    if (!QFileInfo::exists(App.Files.Par_Gen)
        && !(App.Messages
             && App.Messages->Question_Default_No(App.Lang[Txt::Boot_Default_Parameters_Question])))
        return;
    const TConfig_Paths paths{App.Files.Par_Gen, App.Files.IEC61850_Variables, App.Files.TLS_Known_Cert};
    // A bank that was not compiled or not written must not reach the device.
    const TSaved_Banks saved =
        Compile_And_Save_Banks(paths, App.Project_Dir + QStringLiteral("/bin"), Get_Decimal_Separator());
    if (!saved.Ok()) {
        if (App.Messages)
            App.Messages->Error(saved.Error());
        return;
    }
    Create_Windows();
    FBoot->Compiled_Banks =
        TBank_Pair{saved.Banks.Bank1, saved.Banks.Bank2, App.Project_Dir + QStringLiteral("/bin")};
    Open_Update_Dialog();
}

void TFTessaraFirmWare::Open_Update_Dialog()
{
    Create_Windows();
    FBoot->Form_Type = 1;
    FBoot->exec();
}

void TFTessaraFirmWare::Open_Fleet()
{
    if (!FFleet)
        FFleet = new TFFleet(App, this);
    FFleet->exec();
}

void TFTessaraFirmWare::Btn_Click(QPushButton* sender)
{
    Create_Windows();
    if (sender == Btn_New) {
        Create_New_Project();
        return;
    }
    if (sender == Btn_Open) {
        Open_Project();
        return;
    }
    if (sender == Btn_Close) {
        close();
        return;
    }
    if (sender == Btn_Info) {
        FAbout->exec();
        return;
    }
    if (sender == Btn_Opz) {
        if (FSoftOptions->exec() == QDialog::Accepted) {
            Save_Setting();
            Evaluate_Update_Timer();
        }
        return;
    }
    if (sender == Btn_Fleet) {
        Open_Fleet();
        return;
    }
    if (!App.Is_Config_Open()) {
        if (App.Messages)
            App.Messages->Error(App.Lang[Txt::Msg_Project_Not_Valid]);
        return;
    }
    if (sender == Btn_Prm_Gen) {
        FParGen->exec();
        return;
    }
    if (sender == Btn_TLS_List_Certificates) {
        FTLS_Server_Known_Cert->exec();
        return;
    }
    if (sender == Btn_IEC61850_Access) {
        FIEC61850_Variables->exec();
        return;
    }
    if (sender == Btn_CreateBin) {
        Update_Device();
        return;
    }
}

void TFTessaraFirmWare::closeEvent(QCloseEvent* event)
{
    // A settings file that cannot be written has been reported; the program still ends,
    // since keeping the window open would not make the folder writable.
    if (isVisible())
        Remember_Place(this, App.Settings);
    Save_Setting();
    event->accept();
}

void TFTessaraFirmWare::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}
