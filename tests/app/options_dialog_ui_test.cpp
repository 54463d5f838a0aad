#include "app/main_window.h"
#include "app/soft_options_dialog.h"
#include "session/app_settings.h"
#include "session/app_state.h"
#include "session/lang_list.h"

#include "lang/text_ids.h"
#include "support/keyboard_walk.h"
#include "support/test_support.h"
#include "widgets/mnemonics_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// GoogleTest builds a new fixture object for each test, so folders, settings, queued answers and
// counters do not carry over from one test to the next.
class Options_Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on to write
        // files without a valid folder.
        ASSERT_TRUE(Tmp.isValid());
        // The directory has to be set before the folders are created, since Create_App_Folders
        // takes no path and works from the state. Add_Language relies on Language_Dir existing
        // afterwards.
        App.Set_App_Dir(Tmp.path());
        App.Create_App_Folders();
        // App gets plain pointers to fakes owned by the fixture. Dialogs and windows are locals of
        // the test body, so they are gone before these fakes are destroyed.
        App.Messages = &Messages;
        App.Url_Opener = &Urls;
    }
    // The default content is just the UTF-8 byte order mark: a language file that exists and can
    // be listed but brings no texts of its own.
    void Add_Language(const QString& name, const QByteArray& content = "\xEF\xBB\xBF")
    {
        Write_File_Bytes(App.Language_Dir + u'/' + name + QStringLiteral(".lng"), content);
    }
    // A missing child is reported by name but still comes back as null, because ASSERT macros
    // cannot be used in a function that returns a value. Callers use the result unchecked, so a
    // renamed widget shows up first as this message.
    template <class T> T* Child(QWidget* w, const QString& name)
    {
        T* c = w->findChild<T*>(name);
        EXPECT_NE(c, nullptr) << name.toStdString();
        return c;
    }
    // The names of the shown slots, in slot order.
    QStringList Shown_Slots(QWidget* dialog)
    {
        QStringList out;
        for (int k = 1; k <= 6; ++k) {
            // Labels are numbered from 1, L_L1 to L_L6. isHidden() reads the label's own hidden
            // flag; isVisible() would also be false for a label whose tab page is not in front.
            auto* label = Child<QLabel>(dialog, QStringLiteral("L_L%1").arg(k));
            if (!label->isHidden())
                out << label->text();
        }
        return out;
    }

    // QTemporaryDir deletes its folder when destroyed. As the first member it is destroyed last,
    // after App and the fakes.
    QTemporaryDir Tmp;
    TApp_State App;
    TFake_Messages Messages;
    TFake_Url_Opener Urls;
    // Raised through a reference by the counting window in the language switch test.
    int Language_Changes = 0;
};

} // namespace

TEST_F(Options_Dialog, Lists_Only_Plain_Writable_Language_Files_In_Case_Blind_Order)
{
    // Added out of order on purpose. A case-sensitive sort would put "english" after "Zulu"; the
    // expected list has it between "Deutsch" and "Italiano". The leading dot does not keep
    // ".Hidden" out.
    for (const char* name : {"Zulu", "english", "Deutsch", "Italiano", ".Hidden"})
        Add_Language(QString::fromLatin1(name));
    Add_Language(QStringLiteral("Locked"));
    // All write permissions are removed, which is the one thing that sets this file apart from the
    // accepted ones.
    QFile::setPermissions(App.Language_Dir + QStringLiteral("/Locked.lng"),
                          QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    // Three more names that must stay out: a folder with the right ending, an ending in capitals,
    // and .lng in the middle of the name.
    ASSERT_TRUE(QDir().mkpath(App.Language_Dir + QStringLiteral("/Folder.lng")));
    Write_File_Bytes(App.Language_Dir + QStringLiteral("/Upper.LNG"), "x");
    Write_File_Bytes(App.Language_Dir + QStringLiteral("/notes.lng.txt"), "x");
    EXPECT_EQ(Create_Lang_List(App.Language_Dir),
              (QStringList{".Hidden.lng", "Deutsch.lng", "english.lng", "Italiano.lng", "Zulu.lng"}));
}

TEST(Lang_List, Pages_Of_Six)
{
    // Pages are the count divided by six, rounded up. With 13 languages that is 3 pages, and the
    // last one holds 13 - 12 = 1 slot. Counts 6 and 12 check that a full last page does not open
    // an empty one after it.
    const struct {
        int Count, Pages, Last_Page_Slots;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {6, 1, 6}, {7, 2, 1}, {12, 2, 6}, {13, 3, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(Lang_Page_Count(c.Count), c.Pages) << c.Count;
        // Page numbers start at 1, so with no languages the zero page count is raised to 1, and
        // that page must report 0 slots.
        EXPECT_EQ(Lang_Slots_On_Page(c.Count, std::max(1, c.Pages)), c.Last_Page_Slots) << c.Count;
    }
    EXPECT_EQ(Lang_Name_Of(QStringLiteral("Deutsch.lng")), QStringLiteral("Deutsch"));
}

TEST_F(Options_Dialog, Flag_Pictures_Fall_Back_To_The_Default_Or_None)
{
    // Dansk has both formats, so the .bmp must win; Suomi has only a .png, which is accepted as
    // second choice.
    Write_File_Bytes(App.Language_Dir + QStringLiteral("/Dansk.png"), "x");
    Write_File_Bytes(App.Language_Dir + QStringLiteral("/Dansk.bmp"), "x");
    Write_File_Bytes(App.Language_Dir + QStringLiteral("/Suomi.png"), "x");
    EXPECT_EQ(Lang_Flag_Picture(App.Language_Dir, QStringLiteral("Dansk")), App.Language_Dir + "/Dansk.bmp");
    EXPECT_EQ(Lang_Flag_Picture(App.Language_Dir, QStringLiteral("Suomi")), App.Language_Dir + "/Suomi.png");
    // Without a picture of its own and without DefaultFlag.bmp the answer is an empty string. The
    // same call after the default file is written returns that file, so the folder is looked at on
    // each call.
    EXPECT_EQ(Lang_Flag_Picture(App.Language_Dir, QStringLiteral("Norsk")), QString());
    Write_File_Bytes(App.Language_Dir + QStringLiteral("/DefaultFlag.bmp"), "x");
    EXPECT_EQ(Lang_Flag_Picture(App.Language_Dir, QStringLiteral("Norsk")),
              App.Language_Dir + "/DefaultFlag.bmp");
}

TEST_F(Options_Dialog, Seven_Languages_Give_Two_Pages)
{
    for (const char* name : {"A", "B", "C", "D", "E", "F", "G"})
        Add_Language(QString::fromLatin1(name));
    // A real picture for A, the default for the others, none for a broken file.
    QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Italiano.bmp"),
                App.Language_Dir + QStringLiteral("/A.bmp"));
    QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/DefaultFlag.bmp"),
                App.Language_Dir + QStringLiteral("/DefaultFlag.bmp"));
    // F has a file under its own name, so the default is not used in its place even though the
    // content cannot be loaded. Its slot, I_L6, must then hide the picture, while B in I_L2 shows
    // the default.
    Write_File_Bytes(App.Language_Dir + QStringLiteral("/F.bmp"), "not a picture");
    TFSoftOptions dialog(App);
    dialog.show();
    auto* prev = Child<QPushButton>(&dialog, QStringLiteral("Btn_Prev"));
    auto* next = Child<QPushButton>(&dialog, QStringLiteral("Btn_Next"));
    auto* page = Child<QLabel>(&dialog, QStringLiteral("L_Page_Lang"));
    EXPECT_EQ(Shown_Slots(&dialog), (QStringList{"A", "B", "C", "D", "E", "F"}));
    EXPECT_TRUE(prev->isHidden());
    EXPECT_FALSE(next->isHidden());
    EXPECT_EQ(page->text(), QStringLiteral("Page 1 / 2"));
    EXPECT_FALSE(Child<QLabel>(&dialog, QStringLiteral("I_L1"))->isHidden());
    EXPECT_FALSE(Child<QLabel>(&dialog, QStringLiteral("I_L2"))->isHidden());
    EXPECT_TRUE(Child<QLabel>(&dialog, QStringLiteral("I_L6"))->isHidden());
    // One pixel's colour ties slot 1 to the picture copied as A.bmp; a visible label alone would
    // not tell which picture was loaded.
    EXPECT_EQ(Child<QLabel>(&dialog, QStringLiteral("I_L1"))->pixmap().toImage().pixelColor(4, 24),
              QColor(0x00, 0x92, 0x46));

    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(Shown_Slots(&dialog), QStringList{"G"});
    EXPECT_FALSE(prev->isHidden());
    EXPECT_TRUE(next->isHidden());
    EXPECT_EQ(page->text(), QStringLiteral("Page 2 / 2"));
    // Slot 1 of page 2 is the seventh language.
    Messages.Answers = {false};
    QTest::mouseClick(Child<QLabel>(&dialog, QStringLiteral("L_L1")), Qt::LeftButton);
    EXPECT_EQ(Messages.Questions, QStringList{"Do you want to change the Language from English to G?"});

    QTest::mouseClick(prev, Qt::LeftButton);
    EXPECT_EQ(page->text(), QStringLiteral("Page 1 / 2"));
    EXPECT_TRUE(prev->isHidden());
}

TEST_F(Options_Dialog, Six_Languages_Or_None_Hide_Both_Page_Buttons)
{
    TFSoftOptions dialog(App);
    dialog.show();
    // With no files at all the dialog must still open, with every slot hidden and no page to turn
    // to.
    EXPECT_TRUE(Shown_Slots(&dialog).isEmpty());
    EXPECT_TRUE(Child<QPushButton>(&dialog, QStringLiteral("Btn_Next"))->isHidden());
    // The dialog was built while the folder was empty. Hiding and showing it again must read the
    // folder anew, otherwise the six files added in between would not appear.
    dialog.hide();
    for (const char* name : {"A", "B", "C", "D", "E", "F"})
        Add_Language(QString::fromLatin1(name));
    dialog.show();
    EXPECT_EQ(Shown_Slots(&dialog).size(), 6);
    EXPECT_TRUE(Child<QPushButton>(&dialog, QStringLiteral("Btn_Prev"))->isHidden());
    EXPECT_TRUE(Child<QPushButton>(&dialog, QStringLiteral("Btn_Next"))->isHidden());
    EXPECT_EQ(Child<QLabel>(&dialog, QStringLiteral("L_Page_Lang"))->text(), QStringLiteral("Page 1 / 1"));
}

TEST_F(Options_Dialog, Internet_Off_Disables_The_Update_Box_And_Ok_Keeps_Its_Mark)
{
    App.Settings.Internet_Enabled = true;
    App.Settings.Update_Check_Enabled = true;
    TFSoftOptions dialog(App);
    dialog.show();
    auto* internet = Child<QCheckBox>(&dialog, QStringLiteral("CB_En_Con"));
    auto* update = Child<QCheckBox>(&dialog, QStringLiteral("CB_Update"));
    auto* check = Child<QPushButton>(&dialog, QStringLiteral("Btn_Check_Update"));
    EXPECT_TRUE(update->isEnabled());
    EXPECT_TRUE(check->isEnabled());
    // Switching internet off greys the update box but must not clear its mark, so the choice is
    // still there when internet comes back.
    internet->click();
    EXPECT_FALSE(update->isEnabled());
    EXPECT_TRUE(update->isChecked());
    EXPECT_FALSE(check->isEnabled());
    internet->click();
    // The check button needs both marks: here internet is on and the update box is usable but
    // unmarked, so the button stays disabled.
    update->click();
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(check->isEnabled());
    // Sets up the state to save: update marked again, then internet off, which leaves the update
    // box disabled but marked. OK must store that mark as true rather than take a disabled box for
    // an unmarked one.
    update->click();
    internet->click();
    Child<QCheckBox>(&dialog, QStringLiteral("CB_Soft_Set_Jump_Table"))->click();
    QTest::mouseClick(Child<QPushButton>(&dialog, QStringLiteral("Btn_OK")), Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(App.Settings.Internet_Enabled);
    EXPECT_TRUE(App.Settings.Update_Check_Enabled);
    EXPECT_TRUE(App.Settings.Jump_On_Enter);
    EXPECT_FALSE(App.Settings.Auto_Size_On_Double_Click);
}

TEST_F(Options_Dialog, Showing_Again_Reloads_The_Boxes_And_Hides_The_Check_Answer)
{
    App.Settings.Internet_Enabled = true;
    App.Settings.Update_Check_Enabled = true;
    App.Settings.Auto_Size_On_Double_Click = true;
    TFSoftOptions dialog(App);
    dialog.show();
    auto* tabs = Child<QTabWidget>(&dialog, QStringLiteral("PC_Options"));
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("TS_Language"));
    tabs->setCurrentIndex(1);
    // No client at all: nothing was asked, so no "no update" either.
    QTest::mouseClick(Child<QPushButton>(&dialog, QStringLiteral("Btn_Check_Update")), Qt::LeftButton);
    auto* answer = Child<QLabel>(&dialog, QStringLiteral("LL_Check_Update"));
    EXPECT_FALSE(answer->isHidden());
    EXPECT_EQ(answer->text(), App.Lang[Txt::Options_Service_Unreachable]);
    Child<QCheckBox>(&dialog, QStringLiteral("CB_DoubleClick_Auto_Size"))->click();
    dialog.reject();
    EXPECT_TRUE(App.Settings.Auto_Size_On_Double_Click);
    dialog.show();
    EXPECT_TRUE(answer->isHidden());
    EXPECT_EQ(tabs->currentWidget()->objectName(), QStringLiteral("TS_Language"));
    EXPECT_TRUE(Child<QCheckBox>(&dialog, QStringLiteral("CB_DoubleClick_Auto_Size"))->isChecked());
}

TEST_F(Options_Dialog, Language_Switch_Loads_With_The_Setting_Restored_And_Asks_Also_For_The_Same)
{
    Add_Language(QStringLiteral("Pirate"),
                 "\xEF\xBB\xBFSTR300 = Ship's Options\nSTR304 = \xC2\xB6Ye speak : \xC2\xB6\n");
    // A window that follows language changes, counting them.
    struct TCounting_Window : TLang_Window {
        TCounting_Window(TApp_State& app, int& count)
            : Count(count)
        {
            Follow_Language(app.Lang_Windows, TLang_Order::Others);
        }
        void Set_Lang() override { ++Count; }
        int& Count;
    } counting(App, Language_Changes);
    TFSoftOptions dialog(App);
    dialog.show();
    Messages.Answers = {true};
    QTest::mouseClick(Child<QLabel>(&dialog, QStringLiteral("I_L1")), Qt::LeftButton);
    EXPECT_EQ(Messages.Questions, QStringList{"Do you want to change the Language from English to Pirate?"});
    EXPECT_EQ(Language_Changes, 1);
    EXPECT_EQ(App.Lang[Txt::Options_Title], QStringLiteral("Ship's Options"));
    EXPECT_EQ(App.Settings.Language, QStringLiteral("English"));
    EXPECT_EQ(dialog.Language_In_Use, QStringLiteral("Pirate"));
    EXPECT_EQ(Child<QLabel>(&dialog, QStringLiteral("L_Sel_Lang"))->text(),
              QStringLiteral("Ye speak : Pirate"));

    // The same language is asked about too; No changes nothing.
    Messages.Answers = {false};
    QTest::mouseClick(Child<QLabel>(&dialog, QStringLiteral("L_L1")), Qt::LeftButton);
    EXPECT_EQ(Messages.Questions.last(),
              QStringLiteral("Do you want to change the Language from Pirate to Pirate?"));
    EXPECT_EQ(Language_Changes, 1);

    // A file gone since the listing: English texts, the chosen name kept for OK.
    QFile::remove(App.Language_Dir + QStringLiteral("/Pirate.lng"));
    Messages.Answers = {true};
    dialog.LangClick(1);
    EXPECT_EQ(App.Lang[Txt::Options_Title], QStringLiteral("Software Options"));
    EXPECT_EQ(App.Settings.Language, QStringLiteral("English"));
    dialog.Btn_OKClick();
    EXPECT_EQ(App.Settings.Language, QStringLiteral("Pirate"));
}

TEST_F(Options_Dialog, Main_Window_Cancel_Keeps_The_New_Language_On_Screen_And_The_Old_One_Saved)
{
    QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng"),
                App.Language_Dir + QStringLiteral("/Deutsch.lng"));
    Write_File_Bytes(App.Settings_Path(), "<Conf_Settings><lastlang><language>English</language></lastlang>"
                                          "</Conf_Settings>");
    App.Start_Up();
    TFTessaraFirmWare window(App);
    const QString english_new =
        Plain_Caption(window.findChild<QPushButton*>(QStringLiteral("Btn_New"))->text());
    Messages.Answers = {true};
    QTimer::singleShot(50, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        auto* tab = modal->findChild<QWidget*>(QStringLiteral("TS_Language"));
        QTest::mouseClick(tab->findChild<QLabel*>(QStringLiteral("L_L1")), Qt::LeftButton);
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")), Qt::LeftButton);
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Btn_Opz")), Qt::LeftButton);
    const QString german_new =
        Plain_Caption(window.findChild<QPushButton*>(QStringLiteral("Btn_New"))->text());
    EXPECT_NE(german_new, english_new);
    EXPECT_EQ(german_new, App.Lang[Txt::Main_New]);
    // Every window took the new texts.
    EXPECT_EQ(window.findChild<QDialog*>(QStringLiteral("FNew_Project"))->windowTitle(),
              App.Lang[Txt::New_Title]);
    EXPECT_EQ(window.findChild<QDialog*>(QStringLiteral("FOpenConf"))->windowTitle(),
              App.Lang[Txt::Open_Title]);
    EXPECT_EQ(window.findChild<QDialog*>(QStringLiteral("FSoftOptions"))->windowTitle(),
              App.Lang[Txt::Options_Title]);
    EXPECT_EQ(App.Settings.Language, QStringLiteral("English"));
    EXPECT_TRUE(Read_File_Bytes(App.Settings_Path()).contains("<language>English</language>"));
    window.close();
    EXPECT_EQ(Read_Settings(App.Settings_Path()).Language, QStringLiteral("English"));
}

TEST_F(Options_Dialog, Main_Window_Ok_Saves_At_Once_And_Runs_The_Timer_Only_With_Both_Flags)
{
    App.Start_Up();
    TFTessaraFirmWare window(App);
    EXPECT_FALSE(window.Timer_Update->isActive());
    // Runs one whole visit to the options dialog: act is queued, the click opens the dialog and
    // blocks, and act must close it with OK or Cancel. Without that the click would never return.
    const auto run_options = [&](std::function<void(QWidget*)> act) {
        QTimer::singleShot(50, [act] { act(QApplication::activeModalWidget()); });
        QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Btn_Opz")), Qt::LeftButton);
    };
    const auto box = [](QWidget* modal, const char* name) {
        return modal->findChild<QCheckBox*>(QString::fromLatin1(name));
    };
    const auto ok = [](QWidget* modal) {
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    };
    run_options([&](QWidget* m) {
        box(m, "CB_En_Con")->click();
        ok(m);
    });
    // Read from disk while the window is still open, which shows that OK itself saves and does not
    // leave it to closing.
    EXPECT_TRUE(Read_Settings(App.Settings_Path()).Internet_Enabled);
    EXPECT_FALSE(window.Timer_Update->isActive());
    run_options([&](QWidget* m) {
        box(m, "CB_Update")->click();
        ok(m);
    });
    EXPECT_TRUE(Read_Settings(App.Settings_Path()).Update_Check_Enabled);
    ASSERT_TRUE(window.Timer_Update->isActive());
    // In milliseconds: one minute.
    EXPECT_EQ(window.Timer_Update->interval(), 60000);
    // OK again with both on: the running timer is not restarted.
    const int left = window.Timer_Update->remainingTime();
    // The wait makes sure time passes. A timer left alone has then lost at least these 30 ms,
    // while a restarted one would be back near 60000 and fail the comparison.
    QTest::qWait(30);
    run_options([&](QWidget* m) { ok(m); });
    EXPECT_LT(window.Timer_Update->remainingTime(), left);
    // Cancel changes nothing, OK with internet off stops it.
    run_options([&](QWidget* m) {
        box(m, "CB_En_Con")->click();
        m->findChild<QPushButton*>(QStringLiteral("Btn_Cancel"))->click();
    });
    EXPECT_TRUE(window.Timer_Update->isActive());
    // The cancelled click was dropped and the boxes were reloaded, so internet is marked again
    // here and a single click switches it off.
    run_options([&](QWidget* m) {
        box(m, "CB_En_Con")->click();
        ok(m);
    });
    EXPECT_FALSE(window.Timer_Update->isActive());
}

// With the keyboard alone: Tab reaches each shown language and every button, Enter (or
// Space) on a language asks and switches, and OK keeps it.
TEST_F(Options_Dialog, A_Language_Is_Chosen_And_Kept_With_Keys_Only)
{
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng"),
                            App.Language_Dir + QStringLiteral("/Deutsch.lng")));
    Add_Language(QStringLiteral("English"));
    Add_Language(QStringLiteral("Italiano"));
    TFSoftOptions dialog(App);
    ASSERT_TRUE(Activate_For_Keys(&dialog));
    ASSERT_NE(QApplication::focusWidget(), nullptr);

    const std::set<QWidget*> reached = Tab_Round(&dialog);
    for (int k = 1; k <= 3; ++k) {
        auto* label = Child<QLabel>(&dialog, QStringLiteral("L_L%1").arg(k));
        EXPECT_TRUE(reached.count(label)) << k;
    }
    for (QAbstractButton* b : Pressable_Buttons(&dialog))
        EXPECT_TRUE(reached.count(b)) << b->objectName().toStdString();

    auto* italiano = Child<QLabel>(&dialog, QStringLiteral("L_L3"));
    ASSERT_EQ(italiano->text(), QStringLiteral("Italiano"));
    ASSERT_TRUE(Tab_To(&dialog, italiano));
    Messages.Answers = {false};
    Key_To_Focus(&dialog, Qt::Key_Space);
    EXPECT_EQ(Messages.Questions,
              QStringList{"Do you want to change the Language from English to Italiano?"});
    EXPECT_EQ(dialog.Language_In_Use, QStringLiteral("English"));

    auto* deutsch = Child<QLabel>(&dialog, QStringLiteral("L_L1"));
    ASSERT_EQ(deutsch->text(), QStringLiteral("Deutsch"));
    ASSERT_TRUE(Tab_To(&dialog, deutsch));
    Messages.Answers = {true};
    Key_To_Focus(&dialog, Qt::Key_Return);
    EXPECT_EQ(Messages.Questions.size(), 2);
    EXPECT_EQ(dialog.Language_In_Use, QStringLiteral("Deutsch"));
    EXPECT_EQ(dialog.windowTitle(), App.Lang[Txt::Options_Title]);
    EXPECT_NE(dialog.windowTitle(), QStringLiteral("Software Options"));

    ASSERT_TRUE(Tab_To(&dialog, Child<QPushButton>(&dialog, QStringLiteral("Btn_OK"))));
    Key_To_Focus(&dialog, Qt::Key_Space);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(App.Settings.Language, QStringLiteral("Deutsch"));
}
