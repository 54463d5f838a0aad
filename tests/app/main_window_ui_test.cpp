#include "app/main_window.h"
#include "session/app_settings.h"
#include "session/app_state.h"
#include "support/test_support.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

class Main_Window_Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Comes first because the paths under the folder, such as Language_Dir and Settings_Path,
        // are used by some tests even before Start.
        App.Set_App_Dir(Dir.path());
        App.Messages = &Messages;
        App.Url_Opener = &Urls;
    }
    std::unique_ptr<TFTessaraFirmWare> Start()
    {
        // The state is loaded before the window is built, so the labels can be checked as soon as
        // Start returns.
        App.Start_Up();
        return std::make_unique<TFTessaraFirmWare>(App);
    }
    QString Label(TFTessaraFirmWare& w, const char* name)
    {
        // The name must be one the window really has: findChild returns null for an unknown one,
        // and the result is used directly. Click has the same precondition.
        return w.findChild<QLabel*>(QString::fromLatin1(name))->text();
    }
    void Click(TFTessaraFirmWare& w, const char* name)
    {
        w.findChild<QPushButton*>(QString::fromLatin1(name))->click();
    }
    void Write_Settings(const TApp_Settings& s)
    {
        // Save_Settings returns an error text, empty on success. ASSERT_TRUE leaves only this
        // helper when it fails; the calling test is marked as failed but runs on.
        ASSERT_TRUE(Save_Settings(Dir.filePath(QStringLiteral("Tessara.xml")), s).isEmpty());
    }

    // Members are destroyed in reverse order, so App goes first, while the fakes it points to and
    // the folder still exist. Keep App last.
    QTemporaryDir Dir;
    TFake_Messages Messages;
    TFake_Url_Opener Urls;
    TApp_State App;
};

TEST_F(Main_Window_Test, First_Start_In_An_Empty_Folder)
{
    auto w = Start();
    for (const char* folder : {"MASTER", "PROJECTS", "LANGUAGE"})
        EXPECT_TRUE(QDir(Dir.filePath(QString::fromLatin1(folder))).exists()) << folder;
    EXPECT_EQ(App.Settings, TApp_Settings{});
    EXPECT_FALSE(w->Timer_Update->isActive());
    EXPECT_EQ(Label(*w, "L_Name_Conf"), QStringLiteral("None Configuration Opened "));
    EXPECT_EQ(Label(*w, "L_Name_Conf_L2"), QStringLiteral("Use Step1 to open or create new configuration"));
    EXPECT_EQ(w->windowTitle(),
              QStringLiteral("Norvik - Configurator CF52018 - IEC61850 Server / Ethernet "));

    for (const char* step :
         {"Btn_Prm_Gen", "Btn_IEC61850_Access", "Btn_TLS_List_Certificates", "Btn_CreateBin"}) {
        Messages.Errors.clear();
        Click(*w, step);
        EXPECT_EQ(Messages.Errors, QStringList{QStringLiteral("Error! Project not Valid")}) << step;
    }

    w->close();
    EXPECT_EQ(Read_File_Bytes(Dir.filePath(QStringLiteral("Tessara.xml"))).toStdString(),
              "<Conf_Settings><lastproj><projectname/></lastproj>"
              "<lastipadd><ipaddress>192.168.2.205</ipaddress></lastipadd>"
              "<lastlang><language>English</language></lastlang>"
              "<lastinternet><enable_internet>0</enable_internet><enable_update>0</enable_update>"
              "<enable_jump_field_tables>0</enable_jump_field_tables>"
              "<Double_Click_Auto_Size>0</Double_Click_Auto_Size></lastinternet></Conf_Settings>");
}

// A settings file or language file that is there but cannot be read does not hold up
// the start: the defaults stand in, and the error names the file.
TEST_F(Main_Window_Test, Unreadable_Settings_And_Language_Files_Are_Named_At_Start)
{
    // Start_Up has not run yet, so the language folder must be made here before a link can be
    // placed in it.
    ASSERT_TRUE(QDir().mkpath(App.Language_Dir));
    // Opening a FIFO for reading normally blocks until a writer appears, and /dev/zero never
    // reaches an end. Reading either one like a plain file would hang the test rather than fail
    // it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(App.Settings_Path()).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), App.Language_Dir + QStringLiteral("/English.lng")));
    auto w = Start();
    // Exactly two errors, the settings file before the language file; the checks below rely on
    // that order.
    ASSERT_EQ(Messages.Errors.size(), 2) << Messages.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(Messages.Errors[0].startsWith(QDir::toNativeSeparators(App.Settings_Path())
                                              + QStringLiteral(": is a FIFO")))
        << Messages.Errors[0].toStdString();
    EXPECT_TRUE(Messages.Errors[1].contains(QStringLiteral("English.lng: is a device")))
        << Messages.Errors[1].toStdString();
    EXPECT_EQ(App.Settings, TApp_Settings{});
    EXPECT_EQ(Label(*w, "L_Name_Conf"), QStringLiteral("None Configuration Opened "));
}

TEST_F(Main_Window_Test, Layout_Of_The_Steps)
{
    auto w = Start();
    w->show();
    EXPECT_EQ(w->size(), QSize(694, 440));
    EXPECT_EQ(w->centralWidget()->size(), QSize(694, 440));
    struct TPlace {
        const char* Name;
        QPoint Top_Left;
    };
    const TPlace places[] = {
        {"Btn_Info", {516, 8}},
        {"Btn_Opz", {574, 8}},
        {"Btn_Close", {632, 8}},
        {"L_Begin", {16, 84}},
        {"L_Step_1", {16, 128}},
        {"Btn_New", {80, 112}},
        {"Btn_Open", {258, 112}},
        {"L_Step_2", {16, 172}},
        {"Btn_Prm_Gen", {80, 156}},
        {"L_Step_3", {16, 216}},
        {"Btn_IEC61850_Access", {80, 200}},
        {"L_Step_4", {16, 260}},
        {"Btn_TLS_List_Certificates", {80, 244}},
        {"L_Step_5", {16, 304}},
        {"Btn_CreateBin", {80, 288}},
        {"L_Norvik", {565, 304}},
        {"Shape1", {10, 339}},
    };
    for (const TPlace& p : places) {
        auto* widget = w->findChild<QWidget*>(QString::fromLatin1(p.Name));
        ASSERT_TRUE(widget) << p.Name;
        EXPECT_EQ(widget->pos(), p.Top_Left) << p.Name;
    }
    EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("Btn_Info"))->size(), QSize(50, 50));
    EXPECT_EQ(w->findChild<QWidget*>(QStringLiteral("Shape1"))->width(), 674);
    EXPECT_TRUE(w->findChild<QLabel*>(QStringLiteral("LL_Update"))->isHidden());
}

TEST_F(Main_Window_Test, Remembered_Configuration_Whose_Folder_Was_Deleted)
{
    TApp_Settings s;
    s.Project_Name = QStringLiteral("Gone");
    Write_Settings(s);
    auto w = Start();
    EXPECT_FALSE(App.Is_Config_Open());
    EXPECT_EQ(Label(*w, "L_Name_Conf"), QStringLiteral("None Configuration Opened "));
    Click(*w, "Btn_Prm_Gen");
    EXPECT_EQ(Messages.Errors, QStringList{QStringLiteral("Error! Project not Valid")});
    // The name is kept and written back on closing.
    w->close();
    EXPECT_EQ(Read_Settings(Dir.filePath(QStringLiteral("Tessara.xml"))).Project_Name,
              QStringLiteral("Gone"));
}

// A name in the settings that leads out of PROJECTS (or to a folder the open dialog never
// lists) opens nothing, even when that folder exists: Step 5 would write banks there.
TEST_F(Main_Window_Test, Remembered_Name_Outside_Projects_Opens_Nothing)
{
    // These folders exist on purpose: a name such as "../Outside" or ".hidden" must be refused for
    // what it is, not because its folder is missing.
    QDir(Dir.path()).mkpath(QStringLiteral("Outside/bin"));
    QDir(Dir.path()).mkpath(QStringLiteral("PROJECTS/.hidden/bin"));
    for (const char* name : {"..", "../Outside", "../../x", ".hidden", "PROJECTS/../Outside"}) {
        TApp_Settings s;
        s.Project_Name = QString::fromLatin1(name);
        Write_Settings(s);
        // The window is new in each round but App is the same object, so Start_Up also has to
        // leave nothing open from the round before.
        auto w = Start();
        EXPECT_FALSE(App.Is_Config_Open()) << name << " opened " << App.Project_Dir.toStdString();
        EXPECT_EQ(Label(*w, "L_Name_Conf"), QStringLiteral("None Configuration Opened ")) << name;
        Messages.Errors.clear();
        Click(*w, "Btn_CreateBin");
        EXPECT_EQ(Messages.Errors, QStringList{QStringLiteral("Error! Project not Valid")}) << name;
        EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("Outside/bin/bank1.bin")))) << name;
    }
}

TEST_F(Main_Window_Test, Remembered_Configuration_Opens_And_Survives_A_Language_Change)
{
    QDir(Dir.path()).mkpath(QStringLiteral("PROJECTS/Plant A/bin"));
    // The file defines just the two texts checked at the end of the test.
    Write_File_Bytes(Dir.filePath(QStringLiteral("LANGUAGE/Test.lng")), "STR11 = Aperta: \nSTR0 = Inizio");
    TApp_Settings s;
    s.Project_Name = QStringLiteral("Plant A");
    s.Internet_Enabled = true;
    s.Update_Check_Enabled = true;
    Write_Settings(s);
    auto w = Start();
    ASSERT_TRUE(App.Is_Config_Open());
    // Only the folder was created, not ParGen.xml: the path is worked out from the configuration's
    // name, and opening does not need the file to be there.
    EXPECT_EQ(App.Files.Par_Gen, Dir.filePath(QStringLiteral("PROJECTS/Plant A/ParGen.xml")));
    EXPECT_EQ(Label(*w, "L_Name_Conf"), QStringLiteral("Opened Configuration of the Converter : "));
    EXPECT_EQ(Label(*w, "L_Name_Conf_L2"), QStringLiteral("Plant A"));
    EXPECT_TRUE(w->Timer_Update->isActive());
    EXPECT_EQ(w->Timer_Update->interval(), 60000);

    // The order matters: Load_Texts reads the texts of the language now set, and Change_Language
    // then puts them into the labels, keeping the configuration's name in the second one.
    App.Settings.Language = QStringLiteral("Test");
    App.Load_Texts();
    w->Change_Language();
    // The line in the file ends with a space after the colon; the label shows the text without it.
    EXPECT_EQ(Label(*w, "L_Name_Conf"), QStringLiteral("Aperta:"));
    EXPECT_EQ(Label(*w, "L_Name_Conf_L2"), QStringLiteral("Plant A"));
    EXPECT_EQ(Label(*w, "L_Begin"), QStringLiteral("Inizio"));
}

// A name too wide for the header is shortened there with an ellipsis and whole in the
// tooltip; one that fits is shown as it is, and no configuration means no tooltip.
TEST_F(Main_Window_Test, A_Long_Name_Shows_Whole_In_The_Headers_Tooltip)
{
    const QString longest = QStringLiteral("Substation Nord-Ost, Feld 12, Schutz und Leittechnik WWWWW");
    const QString short_name = QStringLiteral("Bay 1");
    for (const QString& name : {longest, short_name})
        QDir(Dir.path()).mkpath(QStringLiteral("PROJECTS/") + name + QStringLiteral("/bin"));
    TApp_Settings s;
    s.Project_Name = longest;
    Write_Settings(s);
    auto w = Start();
    ASSERT_TRUE(App.Is_Config_Open());
    auto* header = w->findChild<QLabel*>(QStringLiteral("L_Name_Conf_L2"));
    EXPECT_EQ(header->toolTip(), longest);
    EXPECT_NE(header->text(), longest);
    EXPECT_TRUE(header->text().contains(QChar(0x2026))) << header->text().toStdString();
    EXPECT_LE(header->fontMetrics().horizontalAdvance(header->text()), header->width());
    // Both ends stay, so names that share a beginning are told apart.
    EXPECT_TRUE(header->text().startsWith(QStringLiteral("Subst")));
    EXPECT_TRUE(header->text().endsWith(QStringLiteral("WW")));

    App.Active_Config_Name = short_name;
    App.Project_Dir = App.Projects_Dir + u'/' + short_name;
    w->Update_Header();
    EXPECT_EQ(header->text(), short_name);
    EXPECT_EQ(header->toolTip(), short_name);
    App.Active_Config_Name.clear();
    App.Project_Dir.clear();
    w->Update_Header();
    EXPECT_TRUE(header->toolTip().isEmpty());
}

TEST_F(Main_Window_Test, Update_Timer_Follows_Both_Internet_Flags)
{
    auto w = Start();
    // The cases run in this order on one timer. The third starts it, so the fourth also proves
    // that a running timer is stopped when the flags go off.
    const struct {
        bool Internet, Update, Running;
    } cases[] = {{true, false, false}, {false, true, false}, {true, true, true}, {false, false, false}};
    for (const auto& c : cases) {
        App.Settings.Internet_Enabled = c.Internet;
        App.Settings.Update_Check_Enabled = c.Update;
        w->Evaluate_Update_Timer();
        EXPECT_EQ(w->Timer_Update->isActive(), c.Running);
    }
    // Enabling a running timer does not restart its interval.
    App.Settings.Internet_Enabled = App.Settings.Update_Check_Enabled = true;
    w->Evaluate_Update_Timer();
    // The interval is 60000 ms, so after the wait about 30 ms less must remain. A restart would
    // bring the value back to the full interval and fail the comparison.
    const int before = w->Timer_Update->remainingTime();
    QTest::qWait(30);
    w->Evaluate_Update_Timer();
    EXPECT_LT(w->Timer_Update->remainingTime(), before);
}

TEST_F(Main_Window_Test, Web_Label_Opens_The_Home_Page)
{
    auto w = Start();
    auto* label = w->findChild<QLabel*>(QStringLiteral("L_Norvik"));
    // The signal is emitted directly to test the link by itself; the mouse clicks below test the
    // label. The address opened is the window's own, not the "home" carried by the link.
    emit label->linkActivated(QStringLiteral("home"));
    EXPECT_EQ(Urls.Opened, QStringList{QStringLiteral(TESSARA_WEB_SITE "/HOME/default.asp?frompg=CF52018")});
    // A click on the label does the same; another button does nothing.
    QTest::mouseClick(label, Qt::RightButton);
    EXPECT_EQ(Urls.Opened.size(), 1);
    QTest::mouseClick(label, Qt::LeftButton);
    EXPECT_EQ(Urls.Opened.size(), 2);
}

TEST_F(Main_Window_Test, Failed_Settings_Save_Is_Reported_And_The_Window_Still_Closes)
{
    auto w = Start();
    // A folder where the settings file should be makes the save fail.
    QDir(Dir.path()).mkdir(QStringLiteral("Tessara.xml"));
    // Without this the window would be invisible from the beginning and the last check would prove
    // nothing.
    w->show();
    w->close();
    EXPECT_EQ(Messages.Errors.size(), 1);
    EXPECT_TRUE(Messages.Errors.value(0).contains(QStringLiteral("Tessara.xml")));
    EXPECT_FALSE(w->isVisible());
}

} // namespace

namespace {

TEST_F(Main_Window_Test, Other_Windows_Are_Built_Once_Right_After_The_First_Paint)
{
    auto w = Start();
    EXPECT_EQ(w->findChildren<QDialog*>().size(), 0);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QElapsedTimer clock;
    clock.start();
    // The dialogs appear some time after the window is exposed, so the loop polls with the event
    // loop running, for 5 seconds at most.
    while (w->findChildren<QDialog*>().isEmpty() && clock.elapsed() < 5000)
        QTest::qWait(5);
    ASSERT_FALSE(w->findChildren<QDialog*>().isEmpty());
    // Only direct children are counted, so a dialog nested in another one does not change the
    // number.
    const qsizetype windows = w->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size();
    EXPECT_GE(windows, 8);
    // Neither another paint nor a direct call of Create_Windows may build a second set, hence the
    // same count at the end.
    w->update();
    QTest::qWait(20);
    w->Create_Windows();
    EXPECT_EQ(w->findChildren<QDialog*>(Qt::FindDirectChildrenOnly).size(), windows);
}

TEST_F(Main_Window_Test, A_Step_Used_Before_The_First_Paint_Builds_The_Windows)
{
    QDir(Dir.path()).mkpath(QStringLiteral("PROJECTS/P/bin"));
    TApp_Settings s;
    s.Project_Name = QStringLiteral("P");
    Write_Settings(s);
    auto w = Start();
    QDialog* opened = nullptr;
    // Queued before the click because the click does not return while the modal dialog is open.
    // The timer fires inside the dialog's own event loop, notes which dialog is active and rejects
    // it, which lets the click return.
    QTimer::singleShot(0, [&] {
        opened = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (opened)
            opened->reject();
    });
    Click(*w, "Btn_Info");
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened->objectName(), QStringLiteral("FAbout"));
}

} // namespace

namespace {

// Renders the widget into an image, so that two states of a button can be compared pixel by pixel.
QImage Picture(QWidget* w)
{
    return w->grab().toImage();
}

} // namespace

// Every stop of the Tab key is a button the user sees, and each shows that it has the
// keyboard; the flat icon buttons as well.
TEST_F(Main_Window_Test, Tab_Stops_Are_Buttons_That_Show_The_Keyboard)
{
    auto w = Start();
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QApplication::setActiveWindow(w.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("Btn_New"));
    // Buttons show the focus once the keyboard has moved it.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);

    QStringList stops;
    for (int i = 0; i < 12; ++i) {
        auto* focus = qobject_cast<QPushButton*>(QApplication::focusWidget());
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(focus->isVisible());
        stops << focus->objectName();
        const QImage with_focus = Picture(focus);
        QTest::keyClick(focus, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), focus);
        EXPECT_NE(Picture(focus), with_focus) << focus->objectName().toStdString() << " shows no focus";
    }
    EXPECT_EQ(stops.mid(0, 11), QStringList({"Btn_Open", "Btn_Prm_Gen", "Btn_IEC61850_Access",
                                             "Btn_TLS_List_Certificates", "Btn_CreateBin", "Btn_Fleet",
                                             "Btn_Info", "Btn_Opz", "Btn_Close", "Btn_New", "Btn_Open"}));
}

// The software code and the description stand at the same place, in the same letters,
// in every window that carries them.
TEST_F(Main_Window_Test, The_Title_Strip_Is_The_Same_In_Every_Window)
{
    auto w = Start();
    w->show();
    // Called directly so that the dialogs exist now, without waiting for the first paint.
    w->Create_Windows();
    QList<QWidget*> windows{w.get()};
    for (QDialog* dialog : w->findChildren<QDialog*>(Qt::FindDirectChildrenOnly)) {
        // Dialogs without a software code label carry no title strip and are left out.
        if (dialog->findChild<QLabel*>(QStringLiteral("L_SW_Code")))
            windows << dialog;
    }
    ASSERT_GE(windows.size(), 8);
    // The label's corner is mapped to window coordinates, since its parent may be a strip inside
    // the window. The width is set to 1 because it varies with the window; left, top and height
    // must agree. A missing label gives an empty rectangle, which fails the comparison.
    const auto place = [](QWidget* window, const char* name) {
        auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? QRect(label->mapTo(window, QPoint(0, 0)), QSize(1, label->height())) : QRect();
    };
    // Joins font, style sheet and text colour into one string, so a difference in any of them
    // shows up in a single comparison.
    const auto look = [](QWidget* window, const char* name) {
        auto* label = window->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->font().toString() + label->styleSheet()
                           + label->palette().color(QPalette::WindowText).name()
                     : QString();
    };
    for (QWidget* window : windows) {
        SCOPED_TRACE(window->objectName().toStdString());
        // Layouts place their widgets when the window is shown, so the positions are measured only
        // after this and a short turn of the event loop.
        window->show();
        QTest::qWait(5);
        // The code takes 36 pixels from 8 down, so the description starts at 44 and ends at 64,
        // inside the 70 pixel strip.
        EXPECT_EQ(place(window, "L_SW_Code"), QRect(16, 8, 1, 36));
        EXPECT_EQ(place(window, "L_SW_Desc"), QRect(16, 44, 1, 20));
        EXPECT_EQ(look(window, "L_SW_Code"), look(w.get(), "L_SW_Code"));
        EXPECT_EQ(look(window, "L_SW_Desc"), look(w.get(), "L_SW_Desc"));
        // Each dialog is hidden again before the next is shown; the main window stays, being the
        // reference for the looks.
        if (window != w.get())
            window->hide();
    }
}
