#include "app/main_window.h"
#include "app/new_project_dialog.h"
#include "app/open_conf_dialog.h"
#include "session/app_state.h"

#include "lang/text_ids.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Runs action on the next modal dialog once it is up (exec() blocks the test meanwhile).
void When_Modal(std::function<void(QWidget*)> action)
{
    // Call this just before the step that opens the dialog: the timer polls until some modal
    // widget appears and acts on the first one it meets.
    auto* poll = new QTimer;
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, [poll, action] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            // Stopped before the action runs, because simulated input can handle events and the
            // timer would then fire again on the same dialog. Deletion is deferred because this
            // lambda, with its captures, belongs to a connection of the timer itself.
            poll->stop();
            poll->deleteLater();
            action(modal);
        }
    });
    poll->start();
}

QStringList Names(const QTreeWidget* list)
{
    QStringList names;
    for (int k = 0; k < list->topLevelItemCount(); ++k)
        names << list->topLevelItem(k)->text(0);
    return names;
}

int Current_Row(const QTreeWidget* list)
{
    return list->indexOfTopLevelItem(list->currentItem());
}

class Store_Dialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test creates folders
        // from an empty base path.
        ASSERT_TRUE(Tmp.isValid());
        // Create_App_Folders takes no path, so the application folder has to be set first.
        App.Set_App_Dir(Tmp.path());
        App.Create_App_Folders();
        App.Messages = &Messages;
        App.Url_Opener = &Urls;
    }
    // For these tests a configuration is just a folder below Projects_Dir. A failed assertion
    // leaves this helper but not the test that called it.
    void Make_Config(const QString& name) { ASSERT_TRUE(QDir().mkpath(App.Projects_Dir + u'/' + name)); }
    // Looks for the widget by object name at any depth. A missing widget is recorded as a failure
    // and returned as null; ASSERT_NE cannot be used in a function that returns a value.
    template <class T> T* Child(QWidget* w, const char* name)
    {
        T* c = w->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }

    QTemporaryDir Tmp;
    TApp_State App;
    TFake_Messages Messages;
    TFake_Url_Opener Urls;
};

} // namespace

TEST_F(Store_Dialogs, New_Project_Refuses_In_Order_And_Stays_Open_With_The_Name)
{
    Make_Config(QStringLiteral("Taken"));
    Write_File_Bytes(App.Projects_Dir + QStringLiteral("/notes.txt"), "x");
    TFNew_Project dialog(App);
    dialog.show();
    auto* edit = Child<QLineEdit>(&dialog, "E_New_Proj");
    auto* ok = Child<QPushButton>(&dialog, "Btn_OK");
    const auto why = [this](Txt::Id text, Txt::Id reason, const QString& arg = {}) {
        const QString because = App.Lang[reason];
        return App.Lang[text] + QStringLiteral("\n\n") + (arg.isEmpty() ? because : because.arg(arg));
    };
    const struct {
        QString Name;
        QString Text;
    } cases[] = {{QString(), why(Txt::New_Name_Empty, Txt::New_Reason_Blank)},
                 {QStringLiteral("  "), why(Txt::New_Name_Empty, Txt::New_Reason_Blank)},
                 {QStringLiteral("Taken"), App.Lang[Txt::New_Name_Exists]},
                 {QStringLiteral("tAKEN"), why(Txt::New_Name_Exists, Txt::New_Reason_Same_But_Case, "Taken")},
                 {QStringLiteral(".."), why(Txt::New_Name_Not_Valid, Txt::New_Reason_Leading_Dot)},
                 {QStringLiteral("../Escape"), why(Txt::New_Name_Not_Valid, Txt::New_Reason_Separator, "/")},
                 {QStringLiteral("a\\b"), why(Txt::New_Name_Not_Valid, Txt::New_Reason_Separator, "\\")},
                 {QStringLiteral(".hidden"), why(Txt::New_Name_Not_Valid, Txt::New_Reason_Leading_Dot)},
                 {QStringLiteral("notes.txt"), why(Txt::New_Name_Not_Valid, Txt::New_Reason_File_Exists)},
                 {QString(61, u'n'), why(Txt::New_Name_Not_Valid, Txt::New_Reason_Too_Long, "60")}};
    for (const auto& c : cases) {
        Messages.Errors.clear();
        edit->setText(c.Name);
        QTest::mouseClick(ok, Qt::LeftButton);
        EXPECT_EQ(Messages.Errors, QStringList{c.Text}) << c.Name.toStdString();
        EXPECT_TRUE(dialog.isVisible()) << c.Name.toStdString();
        EXPECT_EQ(edit->text(), c.Name);
    }
    // The English texts say it in words a user knows.
    EXPECT_EQ(cases[5].Text, QStringLiteral("Error! Name project is not valid\n\nA name may not contain /"));
    EXPECT_EQ(cases[9].Text,
              QStringLiteral("Error! Name project is not valid\n\nToo long: at most 60 characters."));
    EXPECT_EQ(QDir(App.Projects_Dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Taken"});
    EXPECT_FALSE(QFileInfo::exists(App.App_Dir + QStringLiteral("/Escape")));
    EXPECT_FALSE(App.Is_Config_Open());
}

TEST_F(Store_Dialogs, Enter_In_The_Field_Creates_Once_And_Opens_The_Configuration)
{
    TFNew_Project dialog(App);
    dialog.show();
    auto* edit = Child<QLineEdit>(&dialog, "E_New_Proj");
    EXPECT_TRUE(edit->text().isEmpty());
    QTest::keyClicks(edit, QStringLiteral("Bay 4"));
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // Enter could reach both the field and the dialog's default button. A second run would find
    // "Bay 4" already there and refuse it with a message, so an empty list shows that it was
    // created once.
    EXPECT_TRUE(Messages.Shown.isEmpty());
    EXPECT_TRUE(QFileInfo(App.Projects_Dir + QStringLiteral("/Bay 4/bin")).isDir());
    EXPECT_EQ(App.Active_Config_Name, QStringLiteral("Bay 4"));
    // Creating a configuration also opens it: name, folder and file paths in the state must all
    // move together.
    EXPECT_EQ(App.Project_Dir, App.Projects_Dir + QStringLiteral("/Bay 4"));
    EXPECT_EQ(App.Files.Par_Gen, App.Projects_Dir + QStringLiteral("/Bay 4/ParGen.xml"));
    // The next showing starts with an empty field.
    dialog.show();
    EXPECT_TRUE(edit->text().isEmpty());
}

TEST_F(Store_Dialogs, Open_Dialog_Preselects_The_Open_Configuration_Whatever_Its_Case)
{
    for (const char* name : {"alpha", "Bay 1", "Gamma", ".git"})
        Make_Config(QString::fromLatin1(name));
    Write_File_Bytes(App.Projects_Dir + QStringLiteral("/readme.txt"), "x");
    App.Project_Dir = App.Projects_Dir + QStringLiteral("/BAY 1");
    TFOpenConf dialog(App);
    dialog.show();
    auto* list = Child<QTreeWidget>(&dialog, "ListBox1");
    EXPECT_EQ(Names(list), (QStringList{"alpha", "Bay 1", "Gamma"}));
    EXPECT_EQ(Current_Row(list), 1);
    EXPECT_EQ(dialog.Name_Conf, QStringLiteral("Bay 1"));
    // Clicking another entry chooses it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(list->topLevelItem(2)).center());
    EXPECT_EQ(dialog.Name_Conf, QStringLiteral("Gamma"));

    // Not open any more: the first entry; the list follows the folder at each showing.
    dialog.hide();
    App.Project_Dir.clear();
    Make_Config(QStringLiteral("Aardvark"));
    dialog.show();
    EXPECT_EQ(list->topLevelItemCount(), 4);
    EXPECT_EQ(Current_Row(list), 0);
    EXPECT_EQ(dialog.Name_Conf, QStringLiteral("Aardvark"));
}

TEST_F(Store_Dialogs, Open_Dialog_Grows_Its_List_With_The_Window)
{
    TFOpenConf dialog(App);
    dialog.show();
    auto* list = Child<QTreeWidget>(&dialog, "ListBox1");
    const QSize before = list->size();
    dialog.resize(dialog.width() + 100, dialog.height() + 80);
    QApplication::processEvents();
    EXPECT_EQ(list->width(), before.width() + 100);
    EXPECT_EQ(list->height(), before.height() + 80);
}

// The name column is as wide as the longest name, up to half the list and leaving the last
// column its room; the columns beside it keep their widths.
TEST_F(Store_Dialogs, Open_Dialog_Shows_Long_Names_Whole_Within_The_List)
{
    const auto widths = [](const QTreeWidget* list) {
        QList<int> w;
        for (int k = 0; k < list->header()->count() - 1; ++k) // the last one takes the rest
            w << list->header()->sectionSize(k);
        return w;
    };
    Make_Config(QStringLiteral("One"));
    QList<int> plain;
    {
        TFOpenConf dialog(App);
        dialog.show();
        plain = widths(Child<QTreeWidget>(&dialog, "ListBox1"));
    }
    // One that the room beside the other columns holds, and one far too long for it.
    const QString long_name = QStringLiteral("Substation Nordhafen Bay 12");
    const QString longer = QString(long_name).repeated(6);
    for (const QString& name : {long_name, longer}) {
        SCOPED_TRACE(name.size());
        Make_Config(name);
        TFOpenConf dialog(App);
        dialog.show();
        auto* list = Child<QTreeWidget>(&dialog, "ListBox1");
        const QList<int> now = widths(list);
        EXPECT_EQ(now.mid(1), plain.mid(1));
        const int text = list->fontMetrics().horizontalAdvance(name)
                         + 2 * (list->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1);
        if (name == long_name)
            EXPECT_GE(now[0], text) << "shown whole";
        else
            EXPECT_LE(now[0], list->width() / 2);
        EXPECT_GT(now[0], plain[0]);
        // Every column stays in sight, the last with its header whole.
        QHeaderView* header = list->header();
        EXPECT_LE(header->length(), list->viewport()->width());
        EXPECT_GE(header->sectionSize(header->count() - 1), header->sectionSizeHint(header->count() - 1));
        ASSERT_TRUE(QDir(App.Projects_Dir + u'/' + name).removeRecursively());
    }
}

TEST_F(Store_Dialogs, Main_Window_New_Opens_At_Once_And_Step_2_Works)
{
    App.Start_Up();
    TFTessaraFirmWare window(App);
    // Armed before the click, because the click does not return until the dialog has closed.
    When_Modal([](QWidget* modal) {
        QTest::keyClicks(modal->findChild<QLineEdit*>(QStringLiteral("E_New_Proj")),
                         QStringLiteral("Feeder"));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Btn_New")), Qt::LeftButton);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("L_Name_Conf"))->text(),
              App.Lang[Txt::Main_Opened_Config]);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("L_Name_Conf_L2"))->text(), QStringLiteral("Feeder"));
    EXPECT_EQ(App.Files.Par_Gen, App.Projects_Dir + QStringLiteral("/Feeder/ParGen.xml"));
    // Step 2 now opens the parameters form instead of refusing.
    QString opened;
    // Capturing by reference works because the action runs inside the Btn_Click call below, while
    // the string is alive. If no form opens, the string stays empty and the last check fails.
    When_Modal([&opened](QWidget* modal) {
        opened = modal->objectName();
        modal->close();
    });
    window.Btn_Click(window.findChild<QPushButton*>(QStringLiteral("Btn_Prm_Gen")));
    EXPECT_FALSE(Messages.Errors.contains(App.Lang[Txt::Msg_Project_Not_Valid]));
    EXPECT_EQ(opened, QStringLiteral("FParGen"));
}

TEST_F(Store_Dialogs, Main_Window_Open_Takes_The_Choice_Or_Cancel_Changes_Nothing)
{
    Make_Config(QStringLiteral("One"));
    Make_Config(QStringLiteral("Two"));
    App.Start_Up();
    TFTessaraFirmWare window(App);
    auto* open = window.findChild<QPushButton*>(QStringLiteral("Btn_Open"));
    When_Modal([](QWidget* modal) {
        auto* list = modal->findChild<QTreeWidget*>(QStringLiteral("ListBox1"));
        list->setCurrentItem(list->topLevelItem(1));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    });
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(App.Active_Config_Name, QStringLiteral("Two"));
    EXPECT_EQ(App.Project_Dir, App.Projects_Dir + QStringLiteral("/Two"));
    EXPECT_EQ(App.Files.IEC61850_Variables, App.Projects_Dir + QStringLiteral("/Two/IEC61850_Variables.xml"));
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("L_Name_Conf_L2"))->text(), QStringLiteral("Two"));

    When_Modal([](QWidget* modal) {
        auto* list = modal->findChild<QTreeWidget*>(QStringLiteral("ListBox1"));
        list->setCurrentItem(list->topLevelItem(0));
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")), Qt::LeftButton);
    });
    QTest::mouseClick(open, Qt::LeftButton);
    EXPECT_EQ(App.Active_Config_Name, QStringLiteral("Two"));
}

// New and Open come up over the main window as every other dialog does; moved away, they
// come back where the user put them.
TEST_F(Store_Dialogs, New_And_Open_Open_Over_The_Main_Window_Then_Where_They_Were)
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        GTEST_SKIP() << "needs the offscreen platform";
    Make_Config(QStringLiteral("One"));
    App.Start_Up();
    TFTessaraFirmWare window(App);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    for (const char* button : {"Btn_New", "Btn_Open"}) {
        SCOPED_TRACE(button);
        QPoint centre;
        QRect first;
        When_Modal([&](QWidget* modal) {
            centre = modal->geometry().center();
            // Somewhere else that fits the screen (the Open dialog is as wide as it).
            const QRect area = modal->screen()->availableGeometry();
            modal->move(area.topLeft() + QPoint(0, 20));
            first = modal->geometry();
            QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")), Qt::LeftButton);
        });
        QTest::mouseClick(window.findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
        const QPoint main_centre = window.geometry().center();
        EXPECT_LE((centre - main_centre).manhattanLength(), 4)
            << "dialog centre " << centre.x() << "," << centre.y() << ", main window centre "
            << main_centre.x() << "," << main_centre.y();

        // The same dialog again, and a new one from the remembered place (a later start).
        for (bool fresh : {false, true}) {
            std::unique_ptr<TFTessaraFirmWare> later;
            QWidget* main = &window;
            if (fresh) {
                later = std::make_unique<TFTessaraFirmWare>(App);
                later->show();
                main = later.get();
            }
            QRect second;
            When_Modal([&](QWidget* modal) {
                second = modal->geometry();
                QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Btn_Cancel")),
                                  Qt::LeftButton);
            });
            QTest::mouseClick(main->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
            EXPECT_EQ(second.topLeft(), first.topLeft()) << (fresh ? "new dialog" : "same dialog");
        }
    }
}

TEST_F(Store_Dialogs, Main_Window_Open_With_An_Empty_List_Leaves_None_Open)
{
    Make_Config(QStringLiteral("Old"));
    App.Settings.Project_Name = QStringLiteral("Old");
    Write_File_Bytes(App.Settings_Path(), "<Conf_Settings><lastproj><projectname>Old</projectname></lastproj>"
                                          "</Conf_Settings>");
    App.Start_Up();
    TFTessaraFirmWare window(App);
    ASSERT_TRUE(App.Is_Config_Open());
    // The folder vanishes while its configuration is open, so the dialog has an empty list and OK
    // has nothing to choose. That must close the configuration and not keep the old name.
    ASSERT_TRUE(QDir(App.Projects_Dir + QStringLiteral("/Old")).removeRecursively());
    When_Modal([](QWidget* modal) {
        QTest::mouseClick(modal->findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    });
    QTest::mouseClick(window.findChild<QPushButton*>(QStringLiteral("Btn_Open")), Qt::LeftButton);
    EXPECT_FALSE(App.Is_Config_Open());
    EXPECT_TRUE(App.Active_Config_Name.isEmpty());
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("L_Name_Conf"))->text(),
              App.Lang[Txt::Main_No_Config]);
    EXPECT_EQ(window.findChild<QLabel*>(QStringLiteral("L_Name_Conf_L2"))->text(),
              App.Lang[Txt::Main_No_Config_Advice]);
    window.Btn_Click(window.findChild<QPushButton*>(QStringLiteral("Btn_Prm_Gen")));
    EXPECT_EQ(Messages.Errors, QStringList{App.Lang[Txt::Msg_Project_Not_Valid]});
}
