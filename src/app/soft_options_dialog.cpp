#include "app/soft_options_dialog.h"

#include "common/build_identity.h"
#include "common/messages.h"
#include "common/url_opener.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "session/lang_list.h"
#include "session/version_check.h"
#include "widgets/caption_fit_ui.h"
#include "widgets/key_label_ui.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/screen_fit_ui.h"
#include "widgets/window_style_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>

namespace {

constexpr int Client_Width = 509;
constexpr int Client_Height = 373;
constexpr int Flag_Size = 48;
constexpr int Check_Box_Height = 22;

QString Web_Site()
{
    return QString::fromLatin1(Build_Identity::Web_Site);
}

} // namespace

TFSoftOptions::TFSoftOptions(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FSoftOptions"));
    Window_Style::Setup_Dialog(this);

    L_SW_Code = Window_Style::Make_SW_Code(this);
    L_SW_Desc = Window_Style::Make_SW_Desc(this);
    Window_Style::Place_Title(L_SW_Code, L_SW_Desc, Client_Width);

    PC_Options = new QTabWidget(this);
    PC_Options->setObjectName(QStringLiteral("PC_Options"));
    PC_Options->setGeometry(8, 70, Client_Width - 16, 252);
    // The tabs are built in this order for a reason: Make_Settings_Tab connects CB_En_Con and
    // CB_Update, which Make_Connection_Tab creates. Built earlier, it would hand null pointers to
    // connect, and ticking those boxes would no longer update what is enabled.
    PC_Options->addTab(Make_Language_Tab(), QString());
    PC_Options->addTab(Make_Connection_Tab(), QString());
    PC_Options->addTab(Make_Settings_Tab(), QString());
    PC_Options->setTabVisible(PC_Options->indexOf(TS_Con_Options), true);

    Btn_OK = new QPushButton(this);
    Btn_OK->setObjectName(QStringLiteral("Btn_OK"));
    Btn_OK->setGeometry(Client_Width - 196, Client_Height - 42, 88, 30);
    Btn_Cancel = new QPushButton(this);
    Btn_Cancel->setObjectName(QStringLiteral("Btn_Cancel"));
    Btn_Cancel->setGeometry(Client_Width - 100, Client_Height - 42, 88, 30);
    connect(Btn_OK, &QPushButton::clicked, this, &TFSoftOptions::Btn_OKClick);
    connect(Btn_Cancel, &QPushButton::clicked, this, &QDialog::reject);

    setFixedSize(Client_Width, Client_Height);
    // Runs once the tabs and buttons exist, as it uses their pointers untested. SL_Languages is
    // still empty here; the page labels get their real values in Form_Show.
    Set_Lang();
    Follow_Language(App.Lang_Windows, TLang_Order::Soft_Options);
}

QWidget* TFSoftOptions::Make_Language_Tab()
{
    TS_Language = new QWidget;
    TS_Language->setObjectName(QStringLiteral("TS_Language"));
    L_Sel_Lang = new QLabel(TS_Language);
    L_Sel_Lang->setObjectName(QStringLiteral("L_Sel_Lang"));
    L_Sel_Lang->setGeometry(12, 8, 460, 18);
    QFont bold(Window_Style::Font_Family(), 9);
    bold.setBold(true);
    L_Sel_Lang->setFont(bold);

    // Slots 1-3 down the left column, 4-6 down the right one.
    for (int k = 0; k < 6; ++k) {
        const int x = k < 3 ? 24 : 250;
        const int y = 34 + (k % 3) * 56;
        auto* picture = new QLabel(TS_Language);
        picture->setObjectName(QStringLiteral("I_L%1").arg(k + 1));
        picture->setGeometry(x, y, Flag_Size, Flag_Size);
        picture->setScaledContents(true);
        picture->setCursor(Qt::PointingHandCursor);
        picture->installEventFilter(this);
        // The name is the keyboard's way to the language: Tab to it, Enter or Space.
        auto* label = new TKey_Label(TS_Language);
        label->setObjectName(QStringLiteral("L_L%1").arg(k + 1));
        connect(label, &TKey_Label::Activated, this, [this, k] { LangClick(k + 1); });
        label->setGeometry(x + Flag_Size + 10, y + 14, 150, 20);
        label->setFont(QFont(Window_Style::Font_Family(), 10));
        Window_Style::Set_Text_Color(label, QColor(0x1f, 0x5f, 0xa8));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        I_L[k] = picture;
        L_L[k] = label;
    }

    L_Page_Lang = new QLabel(TS_Language);
    L_Page_Lang->setObjectName(QStringLiteral("L_Page_Lang"));
    L_Page_Lang->setGeometry(12, 200, 200, 18);
    Btn_Prev = new QPushButton(TS_Language);
    Btn_Prev->setObjectName(QStringLiteral("Btn_Prev"));
    Btn_Prev->setGeometry(290, 194, 90, 26);
    Btn_Next = new QPushButton(TS_Language);
    Btn_Next->setObjectName(QStringLiteral("Btn_Next"));
    Btn_Next->setGeometry(386, 194, 90, 26);
    for (QPushButton* b : {Btn_Prev, Btn_Next}) {
        b->setAutoDefault(false);
        connect(b, &QPushButton::clicked, this, [this, b] { Btn_NextClick(b); });
    }
    return TS_Language;
}

QWidget* TFSoftOptions::Make_Connection_Tab()
{
    TS_Con_Options = new QWidget;
    TS_Con_Options->setObjectName(QStringLiteral("TS_Con_Options"));
    CB_En_Con = new QCheckBox(TS_Con_Options);
    CB_En_Con->setObjectName(QStringLiteral("CB_En_Con"));
    CB_En_Con->setGeometry(16, 16, 450, Check_Box_Height);
    CB_Update = new QCheckBox(TS_Con_Options);
    CB_Update->setObjectName(QStringLiteral("CB_Update"));
    CB_Update->setGeometry(36, 46, 430, Check_Box_Height);
    Btn_Check_Update = new QPushButton(TS_Con_Options);
    Btn_Check_Update->setObjectName(QStringLiteral("Btn_Check_Update"));
    Btn_Check_Update->setGeometry(16, 88, 220, 30);
    Btn_Check_Update->setAutoDefault(false);
    connect(Btn_Check_Update, &QPushButton::clicked, this, &TFSoftOptions::Btn_Check_UpdateClick);
    LL_Check_Update = new QLabel(TS_Con_Options);
    LL_Check_Update->setObjectName(QStringLiteral("LL_Check_Update"));
    LL_Check_Update->setGeometry(16, 128, 460, 20);
    LL_Check_Update->setOpenExternalLinks(false);
    // LL_Check_UpdateLinkClick: the system's default handler opens the download page.
    connect(LL_Check_Update, &QLabel::linkActivated, this,
            [this](const QString& link) { App.Open_Link(link); });
    LL_Check_Update->hide();
    return TS_Con_Options;
}

QWidget* TFSoftOptions::Make_Settings_Tab()
{
    TS_Soft_Settings = new QWidget;
    TS_Soft_Settings->setObjectName(QStringLiteral("TS_Soft_Settings"));
    CB_Soft_Set_Jump_Table = new QCheckBox(TS_Soft_Settings);
    CB_Soft_Set_Jump_Table->setObjectName(QStringLiteral("CB_Soft_Set_Jump_Table"));
    CB_Soft_Set_Jump_Table->setGeometry(16, 16, 460, Check_Box_Height);
    CB_DoubleClick_Auto_Size = new QCheckBox(TS_Soft_Settings);
    CB_DoubleClick_Auto_Size->setObjectName(QStringLiteral("CB_DoubleClick_Auto_Size"));
    CB_DoubleClick_Auto_Size->setGeometry(16, 46, 460, Check_Box_Height);
    // CB_En_ConClick: every check box re-applies the enabling rules.
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        connect(box, &QCheckBox::toggled, this, &TFSoftOptions::Update_CheckBox);
    return TS_Soft_Settings;
}

void TFSoftOptions::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::Options_Title]);
    L_SW_Desc->setText(t[Txt::Options_Description]);
    PC_Options->setTabText(PC_Options->indexOf(TS_Language), t[Txt::Options_Language_Tab]);
    PC_Options->setTabText(PC_Options->indexOf(TS_Con_Options), t[Txt::Options_Connection_Tab]);
    PC_Options->setTabText(PC_Options->indexOf(TS_Soft_Settings), t[Txt::Options_Settings_Tab]);
    Btn_Prev->setText(t[Txt::Options_Previous]);
    Btn_Next->setText(t[Txt::Options_Next]);
    CB_En_Con->setText(t[Txt::Options_Enable_Internet]);
    CB_Update->setText(t[Txt::Options_Check_At_Start]);
    Btn_Check_Update->setText(t[Txt::Options_Check_Update]);
    CB_Soft_Set_Jump_Table->setText(t[Txt::Options_Enter_Jumps]);
    CB_DoubleClick_Auto_Size->setText(t[Txt::Options_Double_Click_Auto_Size]);
    // Long translations take a second line rather than run past the page.
    for (QCheckBox* box : {CB_En_Con, CB_Update, CB_Soft_Set_Jump_Table, CB_DoubleClick_Auto_Size})
        Wrap_Check_Box(box, Check_Box_Height);
    CB_Update->move(CB_Update->x(), CB_En_Con->geometry().bottom() + 9);
    CB_DoubleClick_Auto_Size->move(CB_DoubleClick_Auto_Size->x(),
                                   CB_Soft_Set_Jump_Table->geometry().bottom() + 9);
    Btn_OK->setText(t[Txt::Options_OK]);
    Btn_Cancel->setText(t[Txt::Options_Cancel]);
    Show_Page_Labels();
    if (!LL_Check_Update->isHidden())
        Show_Check_Answer();
    Assign_Mnemonics(this);
}

void TFSoftOptions::showEvent(QShowEvent* event)
{
    Form_Show();
    QDialog::showEvent(event);
    if (!event->spontaneous())
        Place_On_Show(this, App.Settings);
}

void TFSoftOptions::Form_Show()
{
    // Must come before Create_Lang_List, which shows this name through Show_Page_Labels.
    Language_In_Use = App.Settings.Language;
    Create_Lang_List();
    // An answer from an earlier showing is not carried over.
    LL_Check_Update->hide();
    PC_Options->setCurrentWidget(TS_Language);
    CB_En_Con->setChecked(App.Settings.Internet_Enabled);
    CB_Update->setChecked(App.Settings.Update_Check_Enabled);
    CB_Soft_Set_Jump_Table->setChecked(App.Settings.Jump_On_Enter);
    CB_DoubleClick_Auto_Size->setChecked(App.Settings.Auto_Size_On_Double_Click);
    // Called directly because setChecked emits toggled only on a change. If the boxes already hold
    // the stored values, no signal comes and the enabled states would not be set.
    Update_CheckBox();
}

void TFSoftOptions::Create_Lang_List()
{
    // The folder is read again at each showing, so the list may have grown or shrunk; going back
    // to page 1 keeps Show_Page within it. The :: selects the free function over this member.
    SL_Languages = ::Create_Lang_List(App.Language_Dir);
    Show_Page = 1;
    Update_Lang_Page(1);
}

void TFSoftOptions::Show_Page_Labels()
{
    const TLang_Strings& t = App.Lang;
    L_Sel_Lang->setText(t[Txt::Options_Selected_Language] + Language_In_Use);
    L_Page_Lang->setText(t[Txt::Options_Page] + QString::number(Show_Page) + t[Txt::Options_Page_Of]
                         + QString::number(Lang_Page_Count(int(SL_Languages.size()))));
}

void TFSoftOptions::Update_Lang_Page(int page)
{
    const int pages = Lang_Page_Count(int(SL_Languages.size()));
    // Stored before the labels are built, since Show_Page_Labels reads Show_Page and not the
    // argument. The page has to be 1 or more, or the index below turns negative; it is not checked
    // here.
    Show_Page = page;
    Show_Page_Labels();
    Btn_Prev->setVisible(page != 1);
    // Also hidden when there is no page at all.
    Btn_Next->setVisible(page < pages);
    const int shown = Lang_Slots_On_Page(int(SL_Languages.size()), page);
    for (int k = 0; k < Lang_Slots_Per_Page; ++k) {
        // Slots past the end of a short page are hidden, not just emptied, so that no stale name
        // can be clicked.
        if (k >= shown) {
            I_L[k]->hide();
            L_L[k]->hide();
            continue;
        }
        // Slot k counts from 0 here: with six slots to a page, the first slot of page 2 shows
        // entry (2 - 1) * 6 + 0 = 6. LangClick must use the same arithmetic.
        const QString name = Lang_Name_Of(SL_Languages[(page - 1) * Lang_Slots_Per_Page + k]);
        L_L[k]->setText(name);
        L_L[k]->show();
        const QString picture = Lang_Flag_Picture(App.Language_Dir, name);
        // Starts out null and stays so when there is no picture or its data cannot be decoded; the
        // slot's picture is then hidden.
        QPixmap pixmap;
        if (!picture.isEmpty())
            pixmap.loadFromData(Read_Flag_Picture(picture));
        I_L[k]->setPixmap(pixmap);
        // A picture that is missing or cannot be read leaves only the name.
        I_L[k]->setVisible(!pixmap.isNull());
    }
}

bool TFSoftOptions::eventFilter(QObject* watched, QEvent* event)
{
    // Acts on the release of the left button; other events, and releases on other objects, go on
    // to QDialog.
    if (event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        for (int k = 0; k < Lang_Slots_Per_Page; ++k) {
            if (watched == I_L[k] || watched == L_L[k]) {
                // LangClick counts slots from 1, the loop from 0.
                LangClick(k + 1);
                // True ends the event here, so the label does not handle it as well.
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFSoftOptions::LangClick(int k)
{
    // The reverse of the drawing in Update_Lang_Page, with k from 1: on page 2, slot 1 gives (2 -
    // 1) * 6 + 1 - 1 = 6, the entry drawn there.
    const int entry = (Show_Page - 1) * Lang_Slots_Per_Page + k - 1;
    if (k < 1 || k > Lang_Slots_Per_Page || entry < 0 || entry >= SL_Languages.size())
        return;
    const QString name = Lang_Name_Of(SL_Languages[entry]);
    const TLang_Strings& t = App.Lang;
    // The user has to agree first. Without a message service nobody can be asked, and the language
    // stays as it is.
    if (!App.Messages
        || !App.Messages->Question(t[Txt::Options_Change_Language_From] + Language_In_Use
                                   + t[Txt::Options_Change_Language_To] + name
                                   + t[Txt::Options_Change_Language_End]))
        return;
    // Changed before the windows get their new texts, because this dialog's label shows the name.
    Language_In_Use = name;
    // The setting names the new language only while it loads: a fallback to English
    // inside the load must not change it, and only OK makes the choice permanent.
    const QString saved = App.Settings.Language;
    App.Settings.Language = name;
    App.Load_Texts();
    App.Settings.Language = saved;
    // Comes after Load_Texts, so that the windows fetch the new strings. This dialog is registered
    // there too, through Follow_Language in the constructor.
    App.Lang_Windows.Set_Lang();
    Show_Page_Labels();
}

void TFSoftOptions::Btn_NextClick(QPushButton* sender)
{
    if (sender == Btn_Next) {
        // On page 2 of 2 the test is 2 >= 3, so Show_Page stays; the test for Prev stops at 1 in
        // the same way.
        if (Lang_Page_Count(int(SL_Languages.size())) >= Show_Page + 1)
            ++Show_Page;
    } else if (sender == Btn_Prev) {
        if (Show_Page > 1)
            --Show_Page;
    }
    // The page is drawn again even if the number did not change, which also sets which of the two
    // buttons is visible.
    Update_Lang_Page(Show_Page);
}

void TFSoftOptions::Update_CheckBox()
{
    // The boxes form a chain: without internet both the start check and the button are disabled,
    // and the button also needs CB_Update ticked. Disabling CB_Update does not untick it, so its
    // choice returns when internet is enabled again.
    const bool update_enabled = CB_En_Con->isChecked();
    CB_Update->setEnabled(update_enabled);
    Btn_Check_Update->setEnabled(update_enabled && CB_Update->isChecked());
}

void TFSoftOptions::Btn_OKClick()
{
    // Makes the language permanent; LangClick had put the old name back into the settings after
    // loading the texts.
    App.Settings.Language = Language_In_Use;
    App.Settings.Internet_Enabled = CB_En_Con->isChecked();
    // Kept as checked also while the box is disabled.
    App.Settings.Update_Check_Enabled = CB_Update->isChecked();
    App.Settings.Jump_On_Enter = CB_Soft_Set_Jump_Table->isChecked();
    App.Settings.Auto_Size_On_Double_Click = CB_DoubleClick_Auto_Size->isChecked();
    // The caller saves the settings and applies the timer rule.
    accept();
}

TVersion_Answer TFSoftOptions::Check_Version()
{
    return Ask_Version(App.Http_Client, Web_Site());
}

void TFSoftOptions::Btn_Check_UpdateClick()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    Check_Answer = Check_Version();
    QApplication::restoreOverrideCursor();
    Show_Check_Answer();
    LL_Check_Update->show();
}

void TFSoftOptions::Show_Check_Answer()
{
    switch (Check_Answer) {
    case TVersion_Answer::Newer:
        LL_Check_Update->setTextFormat(Qt::RichText);
        LL_Check_Update->setText(Notice_Link(Web_Site(), App.Lang[Txt::Options_New_Version]));
        break;
    case TVersion_Answer::Not_Newer:
        LL_Check_Update->setTextFormat(Qt::PlainText);
        LL_Check_Update->setText(App.Lang[Txt::Options_No_Update]);
        break;
    case TVersion_Answer::Unreachable:
        // A failed request says nothing about updates: it is told as what it is.
        LL_Check_Update->setTextFormat(Qt::PlainText);
        LL_Check_Update->setText(App.Lang[Txt::Options_Service_Unreachable]);
        break;
    }
}
