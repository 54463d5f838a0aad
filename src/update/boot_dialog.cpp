#include "update/boot_dialog.h"

#include "common/build_identity.h"
#include "common/input_block.h"
#include "common/messages.h"
#include "common/start_program.h"
#include "common/value_helpers.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "update/bank_changes_dialog.h"
#include "update/commissioning_report_picture.h"
#include "update/config_warnings_dialog.h"
#include "update/ping_check.h"
#include "update/update_history_dialog.h"
#include "update/update_run.h"
#include "widgets/key_label_ui.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int Client_Width = 449;
constexpr int Title_Height = 69;
constexpr int IP_Address_Height = 49;
constexpr int Options_Height = 72;
constexpr int Run_Height = 40;
constexpr int Button_Height = 40;
constexpr int Warnings_Height = 36;
constexpr int Field_Width = 41;
constexpr int Field_Step = 55;
constexpr int Left = 16;
constexpr int Update_Button_Width = 190;
constexpr int Cancel_Button_Width = 110;

// The run's message boxes appear with the normal pointer, the wait cursor comes back
// after them.
class TCursor_Free_Messages : public TMessages {
public:
    // The wrapped object is not owned and may be null. Messages are then dropped and both
    // questions answer false.
    explicit TCursor_Free_Messages(TMessages* inner)
        : Inner(inner)
    {
    }
    void Error(const QString& text) override
    {
        Show([&] { Inner->Error(text); });
    }
    void Warning(const QString& text) override
    {
        Show([&] { Inner->Warning(text); });
    }
    bool Question(const QString& text) override
    {
        bool answer = false;
        // Show returns nothing, so the answer comes back through the captured variable, which
        // keeps its false when the box is not shown.
        Show([&] { answer = Inner->Question(text); });
        return answer;
    }
    bool Question_Default_No(const QString& text) override
    {
        bool answer = false;
        Show([&] { answer = Inner->Question_Default_No(text); });
        return answer;
    }

private:
    template <typename F> void Show(F&& show)
    {
        if (!Inner)
            return;
        // Takes one cursor off the application's stack and puts one back after the box closes.
        // This balances only while Set_Busy(true) is in force, so use this class between the two
        // Set_Busy calls.
        QApplication::restoreOverrideCursor();
        show();
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    TMessages* Inner;
};

QFont Body_Font()
{
    return QFont(Window_Style::Font_Family(), 9);
}

} // namespace

TFBoot::TFBoot(TApp_State& app, QWidget* parent, TEcho_Client* echo_client, TCheck_Clock* clock)
    : QDialog(parent)
    , App(app)
{
    Check = TPing_Check::Make(echo_client, clock);

    setObjectName(QStringLiteral("FBoot"));
    Window_Style::Setup_Dialog(this);
    setFont(Body_Font());

    const auto panel = [this](const char* name) {
        auto* p = new QWidget(this);
        p->setObjectName(QString::fromLatin1(name));
        return p;
    };
    P_Title = panel("P_Title");
    P_IP_Address = panel("P_IP_Address");
    P_Options = panel("P_Options");
    P_Run = panel("P_Run");
    P_Warnings = panel("P_Warnings");
    P_Button = panel("P_Button");

    L_SW_Code = Window_Style::Make_SW_Code(P_Title);
    L_SW_Code->setGeometry(Left, 8, 260, 36);
    L_SW_Desc = Window_Style::Make_SW_Desc(P_Title);
    L_SW_Desc->setGeometry(Left, 44, Client_Width - 2 * Left, 20);

    L_IP_Address = new QLabel(P_IP_Address);
    L_IP_Address->setObjectName(QStringLiteral("L_IP_Address"));
    L_IP_Address->setGeometry(Left, 2, Client_Width - 2 * Left, 18);
    QLineEdit** fields[] = {&E_IP1, &E_IP2, &E_IP3, &E_IP4};
    for (int k = 0; k < 4; ++k) {
        auto* e = new QLineEdit(QStringLiteral("0"), P_IP_Address);
        e->setObjectName(QStringLiteral("E_IP%1").arg(k + 1));
        e->setGeometry(Left + k * Field_Step, 22, Field_Width, 22);
        e->setAlignment(Qt::AlignCenter);
        e->installEventFilter(this);
        *fields[k] = e;
        if (k < 3) {
            auto* dot = new QLabel(QStringLiteral("."), P_IP_Address);
            dot->setGeometry(Left + k * Field_Step + Field_Width, 22, Field_Step - Field_Width, 22);
            dot->setAlignment(Qt::AlignHCenter | Qt::AlignBottom);
            QFont bold = Body_Font();
            bold.setBold(true);
            dot->setFont(bold);
        }
    }

    L_Update_Option = new QLabel(P_Options);
    L_Update_Option->setObjectName(QStringLiteral("L_Update_Option"));
    L_Update_Option->setGeometry(Left, 6, Client_Width - 2 * Left, 18);
    CB_Update_Options = new QComboBox(P_Options);
    CB_Update_Options->setObjectName(QStringLiteral("CB_Update_Options"));
    CB_Update_Options->setEditable(false);
    CB_Update_Options->setGeometry(Left, 28, 236, 24);
    CB_Update_Option_Read_Back = new QCheckBox(P_Options);
    CB_Update_Option_Read_Back->setObjectName(QStringLiteral("CB_Update_Option_Read_Back"));
    CB_Update_Option_Read_Back->setGeometry(Left + 236 + 20, 30, Client_Width - (Left + 236 + 20) - Left, 20);
    // What changes since the last update, in the free stretch under the options, right
    // above the buttons; the link opens the list.
    auto* last_update = new QWidget(P_Options);
    last_update->setObjectName(QStringLiteral("P_Last_Update"));
    last_update->setGeometry(Left, Options_Height - 19, Client_Width - 2 * Left, 18);
    auto* last_update_row = new QHBoxLayout(last_update);
    last_update_row->setContentsMargins(0, 0, 0, 0);
    last_update_row->setSpacing(8);
    L_Last_Update = new QLabel(last_update);
    L_Last_Update->setObjectName(QStringLiteral("L_Last_Update"));
    LL_Show_Changes = new TKey_Label(last_update);
    LL_Show_Changes->setObjectName(QStringLiteral("LL_Show_Changes"));
    LL_Show_Changes->setTextFormat(Qt::RichText);
    LL_Show_Changes->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    LL_Show_Changes->hide();
    last_update_row->addWidget(L_Last_Update);
    last_update_row->addWidget(LL_Show_Changes);
    last_update_row->addStretch(1);
    connect(LL_Show_Changes, &QLabel::linkActivated, this, [this] { Show_Changes(); });

    // How the run goes: the line, the history link beside it, the busy bar below.
    L_Run = new QLabel(P_Run);
    L_Run->setObjectName(QStringLiteral("L_Run"));
    LL_History = new TKey_Label(P_Run);
    LL_History->setObjectName(QStringLiteral("LL_History"));
    LL_History->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    LL_History->setTextFormat(Qt::RichText);
    LL_History->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    connect(LL_History, &QLabel::linkActivated, this, [this] { Show_History(); });
    PB_Run = new QProgressBar(P_Run);
    PB_Run->setObjectName(QStringLiteral("PB_Run"));
    PB_Run->setGeometry(Left, 23, Client_Width - 2 * Left, 10);
    PB_Run->setRange(0, 0);
    PB_Run->setTextVisible(false);
    PB_Run->hide();
    Run_Clock = new QTimer(this);
    Run_Clock->setInterval(200);
    connect(Run_Clock, &QTimer::timeout, this, &TFBoot::Show_Run);

    // What check would tell about the configuration, right above the buttons: a line and
    // the link to the list. Shown only when there is something to tell.
    auto* warnings_row = new QHBoxLayout(P_Warnings);
    warnings_row->setContentsMargins(Left, 0, Left, 4);
    warnings_row->setSpacing(8);
    L_Warnings = new QLabel(P_Warnings);
    L_Warnings->setObjectName(QStringLiteral("L_Warnings"));
    L_Warnings->setWordWrap(true);
    Window_Style::Set_Text_Color(L_Warnings, QColor(0x9a, 0x4a, 0x00));
    LL_Show_Warnings = new TKey_Label(P_Warnings);
    LL_Show_Warnings->setObjectName(QStringLiteral("LL_Show_Warnings"));
    LL_Show_Warnings->setTextFormat(Qt::RichText);
    LL_Show_Warnings->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    warnings_row->addWidget(L_Warnings, 1);
    warnings_row->addWidget(LL_Show_Warnings, 0, Qt::AlignVCenter);
    connect(LL_Show_Warnings, &QLabel::linkActivated, this, [this] { Show_Warnings(); });
    P_Warnings->hide();

    auto* line = new QFrame(P_Button);
    line->setGeometry(10, 0, Client_Width - 20, 1);
    Window_Style::Fill_With(line, QColor(0xb8, 0xb2, 0xa0));
    Btn_Update = new QPushButton(P_Button);
    Btn_Update->setObjectName(QStringLiteral("Btn_Update"));
    Btn_Update->setGeometry(Client_Width - Left - Update_Button_Width, 6, Update_Button_Width, 28);
    Btn_Cancel = new QPushButton(P_Button);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(Client_Width - Left - Update_Button_Width - 8 - Cancel_Button_Width, 6,
                            Cancel_Button_Width, 28);
    // Enter in an address field neither closes the dialog nor starts an update.
    Btn_Update->setAutoDefault(false);
    Btn_Cancel->setAutoDefault(false);
    connect(Btn_Cancel, &QPushButton::clicked, this, &TFBoot::reject);
    connect(Btn_Update, &QPushButton::clicked, this, &TFBoot::Btn_UpdateClick);

    setTabOrder(E_IP1, E_IP2);
    setTabOrder(E_IP2, E_IP3);
    setTabOrder(E_IP3, E_IP4);
    setTabOrder(E_IP4, CB_Update_Options);
    setTabOrder(CB_Update_Options, CB_Update_Option_Read_Back);
    // The links, each one Tab stop (hidden ones are passed over), then the buttons.
    setTabOrder(CB_Update_Option_Read_Back, LL_Show_Changes);
    setTabOrder(LL_Show_Changes, LL_History);
    setTabOrder(LL_History, LL_Show_Warnings);
    setTabOrder(LL_Show_Warnings, Btn_Cancel);
    setTabOrder(Btn_Cancel, Btn_Update);
    Add_Report_Button();

    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Boot);
}

// Defined here rather than in the header because the owning pointers need the complete types to
// delete them, and the header only declares those types.
TFBoot::~TFBoot() = default;

void TFBoot::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    // Form_Type 1 (Ethernet) is the only mode of this build.
    setWindowTitle(t[Txt::Boot_Title]);
    L_SW_Desc->setText(t[Txt::Boot_Description]);
    L_IP_Address->setText(t[Txt::Boot_IP_Address]);
    E_IP1->setToolTip(t[Txt::Boot_IP1_Hint]);
    E_IP2->setToolTip(t[Txt::Boot_IP2_Hint]);
    E_IP3->setToolTip(t[Txt::Boot_IP3_Hint]);
    E_IP4->setToolTip(t[Txt::Boot_IP4_Hint]);
    L_Update_Option->setText(t[Txt::Boot_Update_Option]);
    CB_Update_Options->clear();
    CB_Update_Options->addItems(
        {t[Txt::Boot_Firmware_And_Configuration], t[Txt::Boot_Firmware], t[Txt::Boot_Configuration]});
    CB_Update_Options->setCurrentIndex(0);
    CB_Update_Options->setToolTip(t[Txt::Boot_Update_Option_Hint]);
    CB_Update_Option_Read_Back->setText(t[Txt::Boot_Read_Back]);
    CB_Update_Option_Read_Back->setToolTip(t[Txt::Boot_Read_Back_Hint]);
    Btn_Cancel->setText(t[Txt::Boot_Cancel]);
    Btn_Cancel->setToolTip(t[Txt::Boot_Cancel_Hint]);
    Btn_Update->setText(t[Txt::Boot_Update]);
    Btn_Update->setToolTip(t[Txt::Boot_Update_Hint]);
    LL_Show_Changes->setText(
        QStringLiteral("<a href=\"changes\">%1</a>").arg(t[Txt::Boot_Changes_Show].toHtmlEscaped()));
    LL_Show_Changes->setToolTip(t[Txt::Boot_Changes_Show_Hint]);
    LL_History->setText(
        QStringLiteral("<a href=\"history\">%1</a>").arg(t[Txt::Boot_History_Show].toHtmlEscaped()));
    // The line takes what the link leaves of the row.
    const int link_width = LL_History->fontMetrics().horizontalAdvance(t[Txt::Boot_History_Show]) + 6;
    LL_History->setGeometry(Client_Width - Left - link_width, 2, link_width, 18);
    L_Run->setGeometry(Left, 2, Client_Width - 2 * Left - link_width - 8, 18);
    Set_Last_Update_Text();
    Set_Warnings_Text();
    Set_Report_Texts();
    Place_Buttons();
    Show_Run();
    Assign_Mnemonics(this);
}

void TFBoot::Review_Configuration_Warnings()
{
    Warnings = {};
    if (App.Is_Config_Open())
        Warnings = Review_Warnings(App.Project_Dir, App.Lang, QDateTime::currentDateTimeUtc());
    Set_Warnings_Text();
    if (FConfig_Warnings)
        FConfig_Warnings->Set_Warnings(Warnings);
}

void TFBoot::Set_Warnings_Text()
{
    const TLang_Strings& t = App.Lang;
    const std::size_t n = Warnings.Entries.size();
    L_Warnings->setText(
        n == 1 ? t[Txt::Boot_Warnings_One]
               : QString(t[Txt::Boot_Warnings_Many]).replace(QStringLiteral("%1"), QString::number(n)));
    LL_Show_Warnings->setText(
        QStringLiteral("<a href=\"warnings\">%1</a>").arg(t[Txt::Boot_Warnings_Show].toHtmlEscaped()));
    LL_Show_Warnings->setToolTip(t[Txt::Boot_Warnings_Show_Hint]);
    // The first warning itself, where the line has no room for it.
    L_Warnings->setToolTip(n > 0 ? Warnings.Entries.front().Line : QString());
}

void TFBoot::Show_Warnings()
{
    if (Warnings.Empty())
        return;
    if (!FConfig_Warnings)
        FConfig_Warnings = new TFConfig_Warnings(App, this);
    FConfig_Warnings->Set_Warnings(Warnings);
    FConfig_Warnings->exec();
}

void TFBoot::Show_Run()
{
    const TLang_Strings& t = App.Lang;
    if (Run_Phase == TRun_Phase::Left_Running
        && !(App.Program_Starter && App.Program_Starter->Left_Running())) {
        Run_Ms = Run_Started.elapsed();
        Run_Phase = TRun_Phase::Ended;
        Set_Update_Enabled();
    }
    QString text;
    switch (Run_Phase) {
    case TRun_Phase::None:
        break;
    case TRun_Phase::Checking:
        text = t[Txt::Boot_Run_Checking];
        break;
    case TRun_Phase::Updater:
    case TRun_Phase::Left_Running:
        text = t[Txt::Boot_Run_Updater_Running].arg(Minutes_Seconds(Run_Started.elapsed()),
                                                    Minutes_Seconds(Run_Limit_Ms));
        break;
    case TRun_Phase::Ended:
        text = t[Txt::Boot_Run_Updater_Ended].arg((Run_Ms + 500) / 1000);
        break;
    }
    const bool running = Run_Phase == TRun_Phase::Checking || Run_Phase == TRun_Phase::Updater
                         || Run_Phase == TRun_Phase::Left_Running;
    L_Run->setText(text);
    PB_Run->setVisible(running);
    if (running && !Run_Clock->isActive())
        Run_Clock->start();
    else if (!running)
        Run_Clock->stop();
}

void TFBoot::Set_Update_Enabled()
{
    Btn_Update->setEnabled(!Busy && Run_Phase != TRun_Phase::Left_Running);
}

// Drops the old result first, so with no open configuration the line goes blank instead of showing
// the previous project's state. A change list created earlier gets the new changes too, or an
// empty list when there is no result.
void TFBoot::Compare_With_Last_Update()
{
    Last_Update.reset();
    if (App.Is_Config_Open())
        Last_Update = Compare_Banks_With_Last_Sent(App.Project_Dir);
    Set_Last_Update_Text();
    if (FBank_Changes)
        FBank_Changes->Set_Changes(Last_Update ? Last_Update->Changes : std::vector<TBank_Change>{});
}

// Works only from the stored result, so a language change can redraw the line without comparing
// the banks again. Text, hint and link visibility are all set on every call, so nothing remains
// from an earlier state.
void TFBoot::Set_Last_Update_Text()
{
    const TLang_Strings& t = App.Lang;
    QString text;
    QString hint;
    bool changes = false;
    if (Last_Update) {
        switch (Last_Update->Kind) {
        case TLast_Sent_Comparison::TKind::Never_Sent:
            text = t[Txt::Boot_Changes_First];
            break;
        case TLast_Sent_Comparison::TKind::Failed:
            text = t[Txt::Boot_Changes_Unknown];
            hint = Last_Update->Error;
            break;
        case TLast_Sent_Comparison::TKind::Compared: {
            // No change and one change have texts of their own; from two on the number replaces %1
            // in a copy of the translation, so 5 changes show "5" there. Only a count above zero
            // shows the link.
            const std::size_t n = Last_Update->Changes.size();
            if (n == 0)
                text = t[Txt::Boot_Changes_None];
            else if (n == 1)
                text = t[Txt::Boot_Changes_One];
            else
                text = QString(t[Txt::Boot_Changes_Many]).replace(QStringLiteral("%1"), QString::number(n));
            changes = n > 0;
            break;
        }
        }
    }
    L_Last_Update->setText(text);
    L_Last_Update->setToolTip(hint);
    LL_Show_Changes->setVisible(changes);
}

void TFBoot::Show_Changes()
{
    // The method is public and can be called without the link being visible, so it checks for
    // itself that there is something to list.
    if (!Last_Update || Last_Update->Changes.empty())
        return;
    // Created at the first use and kept for later ones, with this dialog as the parent that
    // deletes it. Compare_With_Last_Update relies on the pointer being null until then.
    if (!FBank_Changes)
        FBank_Changes = new TFBank_Changes(App, this);
    FBank_Changes->Set_Changes(Last_Update->Changes);
    FBank_Changes->exec();
}

void TFBoot::Show_History()
{
    if (!FUpdate_History)
        FUpdate_History = new TFUpdate_History(App, this);
    FUpdate_History->Read_Records();
    FUpdate_History->exec();
}

void TFBoot::Form_Show()
{
    Set_Lang();
    L_SW_Code->setText(QString::fromLatin1(Build_Identity::Software_Code));
    Review_Configuration_Warnings();
    P_Warnings->setVisible(!Warnings.Empty());

    // Panels from the top down, the buttons at the bottom.
    int y = 0;
    for (auto [p, h] : {std::pair{P_Title, Title_Height},
                        {P_IP_Address, IP_Address_Height},
                        {P_Options, Options_Height},
                        {P_Run, Run_Height},
                        {P_Warnings, Warnings.Empty() ? 0 : Warnings_Height}}) {
        p->setGeometry(0, y, Client_Width, h);
        y += h;
    }
    P_Button->setGeometry(0, y, Client_Width, Button_Height);
    setFixedSize(Client_Width, y + Button_Height);

    // A remembered address that does not split into four numbers leaves the fields as
    // they are.
    if (!App.Settings.Device_Address.isEmpty()) {
        const TIP_Split split = Split_IP_Address(App.Settings.Device_Address);
        if (split.Ok) {
            E_IP1->setText(split.Octets[0]);
            E_IP2->setText(split.Octets[1]);
            E_IP3->setText(split.Octets[2]);
            E_IP4->setText(split.Octets[3]);
        }
    }
    if (App.Update_Option_Index >= 0 && App.Update_Option_Index < CB_Update_Options->count())
        CB_Update_Options->setCurrentIndex(App.Update_Option_Index);
    CB_Update_Option_Read_Back->setChecked(App.Read_Back);
    Compare_With_Last_Update();
    // The records belong to the open configuration.
    LL_History->setVisible(App.Is_Config_Open());
    // A new opening tells no earlier run, unless its updater still runs.
    if (Run_Phase != TRun_Phase::Left_Running)
        Run_Phase = TRun_Phase::None;
    Show_Run();
    Set_Update_Enabled();
    E_IP1->setFocus();
}

void TFBoot::showEvent(QShowEvent* event)
{
    // The window system's own show (a restore after a minimise or a show-desktop) is no
    // new opening: the user's address, option and flag stay.
    if (!event->spontaneous()) {
        Form_Show();
        // Centred on the screen, not over the main window.
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}

bool TFBoot::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress
        && (watched == E_IP1 || watched == E_IP2 || watched == E_IP3 || watched == E_IP4)) {
        // Compares the typed character rather than a key code, so any key that produces a dot
        // counts, on the keypad as well.
        if (static_cast<QKeyEvent*>(event)->text() == QStringLiteral(".")) {
            QLineEdit* next = watched == E_IP1   ? E_IP2
                              : watched == E_IP2 ? E_IP3
                              : watched == E_IP3 ? E_IP4
                                                 : nullptr;
            // Focus given with the tab reason makes a line edit select its content, so the next
            // digits replace the old octet instead of adding to it.
            if (next && next->isEnabled() && next->isVisible())
                next->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString TFBoot::Address_Text() const
{
    // Nothing is checked here: an empty second field gives "192..1.10", and rejecting that is left
    // to whoever uses the text.
    return E_IP1->text() + u'.' + E_IP2->text() + u'.' + E_IP3->text() + u'.' + E_IP4->text();
}

int TFBoot::ping_res() const
{
    return Check->ping_res;
}

bool TFBoot::Send_Ping()
{
    // Uses the same Check object as the update run but sets neither Busy nor the wait cursor, so
    // the buttons stay enabled during a check started here.
    return Check->Send_Ping(Address_Text());
}

void TFBoot::Set_Busy(bool busy)
{
    Busy = busy;
    Set_Update_Enabled();
    Btn_Cancel->setEnabled(!busy);
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

void TFBoot::Btn_UpdateClick()
{
    if (!Btn_Update->isEnabled() || Busy)
        return;
    TUpdate_Request request;
    request.Device_Address = Address_Text();
    request.Update_Option = CB_Update_Options->currentIndex();
    request.Read_Back = CB_Update_Option_Read_Back->isChecked();
    request.App_Dir = App.App_Dir;
    request.Project_Dir = App.Project_Dir;
    request.Compiled = Compiled_Banks;
    // Remembered as soon as the device has answered, in the form that was checked: the
    // wait for the updater hands timer events on, and whatever runs then sees the
    // address of this update.
    request.Step_Passed = [this, &request](TUpdate_Step step, const QString& address) {
        if (step == TUpdate_Step::Parameters_Written) {
            Run_Phase = TRun_Phase::Updater;
            Run_Limit_Ms = App.Program_Starter ? App.Program_Starter->Limit_Ms() : 0;
            Run_Started.start();
            Show_Run();
            return;
        }
        if (step != TUpdate_Step::Device_Answered)
            return;
        App.Settings.Device_Address = address;
        App.Update_Option_Index = request.Update_Option;
        App.Read_Back = request.Read_Back;
    };
    TCursor_Free_Messages messages(App.Messages);
    Set_Busy(true);
    Run_Phase = TRun_Phase::Checking;
    Show_Run();
    TUpdate_Outcome outcome;
    {
        // Whatever is clicked or typed during the run is thrown away, up to the last
        // event that came before the end: kept for later, a click on the greyed button
        // would start the updater a second time.
        const TInput_Block block;
        outcome = Run_Update(request, *Check, App.Program_Starter);
        Process_Events_Without_Input();
    }
    // The line tells how the run ended before any box does.
    switch (outcome.End) {
    case TUpdate_End::Updater_Ran:
    case TUpdate_End::Updater_Failed:
        Run_Ms = Run_Started.elapsed();
        Run_Phase = TRun_Phase::Ended;
        break;
    case TUpdate_End::Updater_Timed_Out:
        Run_Phase = TRun_Phase::Left_Running;
        break;
    default:
        Run_Phase = TRun_Phase::None;
        break;
    }
    Show_Run();
    const QString message = Outcome_Message(outcome, App.Lang);
    if (!message.isEmpty()) {
        if (outcome.End == TUpdate_End::Device_Not_Found)
            messages.Warning(message);
        else
            messages.Error(message);
    }
    if (!outcome.Sent_Error.isEmpty())
        messages.Warning(outcome.Sent_Error);
    // The run stands, but the configuration's history lacks it: said, not hidden.
    if (!outcome.Record_Error.isEmpty())
        messages.Warning(outcome.Record_Error);
    Set_Busy(false);
    // The banks just handed over are now the last update's.
    Compare_With_Last_Update();
}

// Reached by Cancel and Escape. Disabling the Cancel button does not stop Escape, so the flag has
// to be checked here as well.
void TFBoot::reject()
{
    // The check hands window messages on while it waits; the dialog stays open until the
    // run it started has ended.
    if (Busy)
        return;
    QDialog::reject();
}

void TFBoot::closeEvent(QCloseEvent* event)
{
    // The close box arrives here first; ignoring the event keeps the window open during a run.
    if (Busy) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// The commissioning report -----------------------------------------------------------

void TFBoot::Add_Report_Button()
{
    // Left in the button row, apart from Cancel and Execute; after them in the tab order.
    Btn_Report = new QPushButton(P_Button);
    Btn_Report->setObjectName(QStringLiteral("Btn_Report"));
    Btn_Report->setGeometry(Left, 6, 100, 28);
    Btn_Report->setAutoDefault(false);
    setTabOrder(Btn_Update, Btn_Report);
    connect(Btn_Report, &QPushButton::clicked, this, &TFBoot::Btn_ReportClick);
    Choose_Report_File = [this](const QString& suggested) {
        return QFileDialog::getSaveFileName(this, App.Lang[Txt::Boot_Report_Save_Title], suggested,
                                            App.Lang[Txt::Boot_Report_Pdf_Filter]);
    };
}

// Execute as wide as its caption needs, from the right edge; Cancel gives way up to the
// width its own caption needs, so that neither is cut in a longer translation.
void TFBoot::Place_Buttons()
{
    const int update_width = qMax(Update_Button_Width, Btn_Update->sizeHint().width());
    const int update_x = Client_Width - Left - update_width;
    const int cancel_room = update_x - 8 - (Btn_Report->geometry().right() + 1 + 8);
    const int cancel_width = qMax(Btn_Cancel->sizeHint().width(), qMin(Cancel_Button_Width, cancel_room));
    Btn_Update->setGeometry(update_x, 6, update_width, 28);
    Btn_Cancel->setGeometry(update_x - 8 - cancel_width, 6, cancel_width, 28);
}

void TFBoot::Set_Report_Texts()
{
    Btn_Report->setText(App.Lang[Txt::Boot_Report]);
    Btn_Report->setToolTip(App.Lang[Txt::Boot_Report_Hint]);
    Btn_Report->setEnabled(App.Is_Config_Open());
}

void TFBoot::Btn_ReportClick()
{
    if (Busy || !App.Is_Config_Open())
        return;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString suggested = App.Project_Dir + u'/' + App.Active_Config_Name
                              + now.toString(QStringLiteral("'_report_'yyyy-MM-dd'.pdf'"));
    const QString path = Choose_Report_File ? Choose_Report_File(suggested) : QString();
    if (path.isEmpty())
        return;
    TReport_Input input;
    input.Config_Dir = App.Project_Dir;
    input.Config_Name = App.Active_Config_Name;
    input.Decimal_Separator = Get_Decimal_Separator();
    input.At = now;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const QString error = Save_Commissioning_Report(path, input, App.Lang);
    QApplication::restoreOverrideCursor();
    if (!error.isEmpty() && App.Messages)
        App.Messages->Error(error);
}
