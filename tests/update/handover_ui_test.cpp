// The hand-over to a stand-in updater built from tests/helpers/fake_updater.cpp, and the
// remembered values across a restart of the whole program. Echoes go to 127.0.0.1 only.

#include "session/app_state.h"
#include "app/main_window.h"
#include "common/start_program.h"
#include "support/test_support.h"
#include "update/boot_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <map>

namespace {

std::map<QString, QStringList> Read_Record(const QString& path)
{
    std::map<QString, QStringList> record;
    const QString text = QString::fromUtf8(Read_File_Bytes(path));
    for (const QString& line : text.split(u'\n', Qt::SkipEmptyParts)) {
        const qsizetype eq = line.indexOf(u'=');
        record[line.left(eq)] << line.mid(eq + 1);
    }
    return record;
}

// Finds the fields through object names alone, so it works on a plain QDialog pointer, which is
// what the restart test gets from the main window. Needs four texts, the first for E_IP1.
void Set_Fields(QDialog* dialog, const QStringList& texts)
{
    for (int k = 0; k < 4; ++k)
        dialog->findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(k + 1))->setText(texts[k]);
}

class Hand_Over : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path() + QStringLiteral("/Program"));
        App.Create_App_Folders();
        App.Project_Dir = App.Projects_Dir + QStringLiteral("/Demo");
        ASSERT_TRUE(QDir().mkpath(App.Project_Dir + QStringLiteral("/bin")));
        App.Messages = &Messages;
        App.Program_Starter = &Starter;
        Write_File_Bytes(App.Master_Dir + QStringLiteral("/Sim52018.sim"), "image");
    }
    // To be called once per test, as QFile::copy refuses to overwrite an existing file.
    void Install_Updater()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_TEST_HELPERS "/helper_fake_updater"), Updater()));
    }
    QString Updater() const { return App.App_Dir + QStringLiteral("/Ethernet_Update.exe"); }
    QString Record() const { return App.App_Dir + QStringLiteral("/updater_record.txt"); }

    QTemporaryDir Dir;
    TApp_State App;
    TFake_Messages Messages;
    TProcess_Starter Starter{20000};
};

TEST_F(Hand_Over, Updater_Starts_Without_Arguments_And_Reads_Its_Parameter_File)
{
    Install_Updater();
    // The stand-in takes a moment, so a run that did not wait would find no record.
    Write_File_Bytes(App.App_Dir + QStringLiteral("/updater_delay_ms"), "300");
    // Built without an echo client and a clock, unlike the dialogs tested with fakes, so a real
    // echo has to be answered by the loopback address before the updater starts.
    TFBoot dialog(App);
    dialog.show();
    Set_Fields(&dialog, {"127", "0", "0", "1"});
    auto* update = dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"));
    update->click();

    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();
    ASSERT_TRUE(QFile::exists(Record())) << "the run returned before the updater ended";
    const auto record = Read_Record(Record());
    EXPECT_EQ(record.at("arguments"), QStringList{"0"});
    // The updater inherits the working directory of the program; it is not switched to the program
    // folder.
    EXPECT_EQ(record.at("working_dir"), QStringList{QDir::currentPath()});
    EXPECT_EQ(record.at("parsed"), QStringList{"1"});
    EXPECT_EQ(record.at("root"), QStringList{"Ethernet_Update"});
    EXPECT_EQ(record.at("ip"), QStringList{"127.0.0.1"});
    EXPECT_EQ(record.at("operations"), QStringList{"3"});
    EXPECT_EQ(record.at("operations_well_formed"), QStringList{"1"});
    // Three operations, one file each, in the order firmware image, first bank, second bank;
    // Read_Record keeps that order. The dialog was left on its first option, which covers both
    // firmware and configuration.
    EXPECT_EQ(record.at("file"),
              (QStringList{App.App_Dir + "/MASTER/Sim52018.sim", App.Project_Dir + "/bin/bank1.bin",
                           App.Project_Dir + "/bin/bank2.bin"}));
    // The dialog takes input again.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(dialog.Is_Busy());
    EXPECT_EQ(App.Settings.Device_Address, QStringLiteral("127.0.0.1"));
}

TEST_F(Hand_Over, Missing_Updater_Is_Named_And_Nothing_Is_Written)
{
    // Install_Updater is not called here, while SetUp has provided the firmware image, so the
    // updater is the one thing lacking.
    TFBoot dialog(App);
    dialog.show();
    Set_Fields(&dialog, {"127", "0", "0", "1"});
    dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();
    EXPECT_EQ(
        Messages.Errors,
        QStringList{
            QStringLiteral("Error!!! The updater %1 is missing: nothing has been started").arg(Updater())});
    EXPECT_FALSE(QFile::exists(App.App_Dir + QStringLiteral("/Ethernet_Update.xml")));
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->isEnabled());
}

// What is clicked or typed while the updater runs is thrown away, not kept for later: a
// click kept on the greyed "Execute Update Firmware" would start the updater a second
// time right after the first ended, keys would land in the address fields.
TEST_F(Hand_Over, Clicks_And_Keys_During_The_Run_Are_Thrown_Away)
{
    Install_Updater();
    Write_File_Bytes(App.App_Dir + QStringLiteral("/updater_delay_ms"), "1200");
    TFBoot dialog(App);
    dialog.show();
    Set_Fields(&dialog, {"127", "0", "0", "1"});
    auto* update = dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"));
    auto* cancel = dialog.findChild<QPushButton*>(QStringLiteral("Btn_Cancel"));
    auto* field = dialog.findChild<QLineEdit*>(QStringLiteral("E_IP4"));
    const QString starts = App.App_Dir + QStringLiteral("/updater_starts.txt");

    int pokes = 0;
    QTimer poke;
    // At 50 ms a wait of 1200 ms leaves room for about 24 rounds; the check for more than 10
    // further down allows for a slow machine.
    poke.setInterval(50);
    QObject::connect(&poke, &QTimer::timeout, [&] {
        ++pokes;
        // Covers the ways to start the update again, to alter the address and to leave the dialog:
        // mouse and space on the update button, a digit and Enter in a field, the cancel button
        // and Escape.
        QTest::mouseClick(update, Qt::LeftButton);
        QTest::mouseDClick(update, Qt::LeftButton);
        QTest::keyClick(update, Qt::Key_Space);
        QTest::keyClicks(field, "9");
        QTest::keyClick(field, Qt::Key_Enter);
        QTest::mouseClick(cancel, Qt::LeftButton);
        QTest::keyClick(&dialog, Qt::Key_Escape);
    });
    poke.start();
    // Blocks until the updater has ended. The timer can fire during that time only because the
    // dialog keeps handling events while it waits.
    update->click();
    poke.stop();
    // Gives input that was merely held back its chance to arrive, before the checks below look for
    // its effects.
    QCoreApplication::processEvents();

    EXPECT_GT(pokes, 10) << "the window handled its timers during the wait";
    EXPECT_EQ(Read_File_Bytes(starts), QByteArray("started\n")) << "exactly one start";
    EXPECT_EQ(field->text(), QStringLiteral("1"));
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();

    // Afterwards the dialog takes input again.
    QFile::remove(App.App_Dir + QStringLiteral("/updater_delay_ms"));
    // A 0 typed after the 1 gives 10, which shows that the field works; the text is then put back
    // to 1 so that the second run again goes to 127.0.0.1.
    QTest::keyClicks(field, "0");
    EXPECT_EQ(field->text(), QStringLiteral("10"));
    field->setText(QStringLiteral("1"));
    QTest::mouseClick(update, Qt::LeftButton);
    EXPECT_EQ(Read_File_Bytes(starts), QByteArray("started\nstarted\n"));
}

// The maker's updater is a Windows program: it starts through the wine on the search
// path, and the parameter file names the files as that program sees them.
TEST_F(Hand_Over, Windows_Updater_Runs_Through_Wine_With_Windows_Paths)
{
    Write_File_Bytes(Updater(), Windows_Program_Bytes);
    const QString bin = Dir.path() + QStringLiteral("/bin");
    Install_Stand_In_Wine(bin);
    const TScoped_Env path("PATH", Path_With(bin));
    TFBoot dialog(App);
    dialog.show();
    Set_Fields(&dialog, {"127", "0", "0", "001"});
    dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();

    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();
    EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/wine_arguments.txt")), Updater().toUtf8() + '\n')
        << "wine gets the updater alone, which gets no arguments";
    EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/wine_working_dir.txt")),
              QDir::currentPath().toUtf8() + '\n');
    const QStringList files{App.App_Dir + QStringLiteral("/MASTER/Sim52018.sim"),
                            App.Project_Dir + QStringLiteral("/bin/bank1.bin"),
                            App.Project_Dir + QStringLiteral("/bin/bank2.bin")};
    // All three paths go to one call of winepath: the record holds -w followed by the files, one
    // per line. A call for each file would leave a different record.
    EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/winepath_arguments.txt")),
              (QStringList{QStringLiteral("-w")} + files).join(u'\n').toUtf8() + '\n');

    // The parameter file as wine found it beside the updater.
    const QByteArray file = Read_File_Bytes(bin + QStringLiteral("/wine_parameter_file.xml"));
    for (const QString& f : files) {
        // Builds the expected name, for instance Z:\tmp\x\bank1.bin from /tmp/x/bank1.bin.
        // replace() changes the string it is called on, hence the copy of the constant f.
        const QString windows = QStringLiteral("Z:") + QString(f).replace(u'/', u'\\');
        EXPECT_TRUE(file.contains("<Ope_FileName>" + windows.toUtf8() + "</Ope_FileName>"))
            << windows.toStdString();
    }
    EXPECT_TRUE(file.contains("<IP_Address_Dev>127.0.0.1</IP_Address_Dev>"));
    EXPECT_EQ(App.Settings.Device_Address, QStringLiteral("127.0.0.1"));
}

TEST_F(Hand_Over, Windows_Updater_Without_Wine_Says_It_Needs_Wine)
{
    Write_File_Bytes(Updater(), Windows_Program_Bytes);
    const QString empty_bin = Dir.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(empty_bin));
    // The search path consists of this one empty folder, so a wine installed on the machine cannot
    // be found.
    const TScoped_Env path("PATH", QFile::encodeName(empty_bin));
    App.Settings.Device_Address = QStringLiteral("10.0.0.1");
    TFBoot dialog(App);
    dialog.show();
    Set_Fields(&dialog, {"127", "0", "0", "1"});
    dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();
    EXPECT_EQ(Messages.Errors,
              QStringList{QStringLiteral("Error!!! The updater %1 is a Windows program and needs "
                                         "Wine: install Wine (the package wine) and try again")
                              .arg(Updater())});
    // The need for Wine is noticed before the parameter file is written and before the address is
    // stored.
    EXPECT_FALSE(QFile::exists(App.App_Dir + QStringLiteral("/Ethernet_Update.xml")));
    EXPECT_EQ(App.Settings.Device_Address, QStringLiteral("10.0.0.1"));
}

// One run of the program on its folder: the main window starts, Step 5 opens the
// update dialog once per entry of acts, each acting on the open dialog, which is then
// closed; at the end the main window closes (and saves the settings).
void Run_Program(TApp_State& app, const std::vector<std::function<void(QDialog*)>>& acts)
{
    app.Start_Up();
    TFTessaraFirmWare window(app);
    window.show();
    window.Create_Windows();
    auto* dialog = window.findChild<QDialog*>(QStringLiteral("FBoot"));
    ASSERT_NE(dialog, nullptr);
    for (const auto& act : acts) {
        bool acted = false;
        // Queued before the click, because the click does not return while the update dialog is
        // open; the timer then fires inside the dialog's event loop. reject() ends that loop and
        // lets the click return, so acted and act are still alive when the lambda uses them.
        QTimer::singleShot(0, [&] {
            acted = true;
            act(dialog);
            dialog->reject();
        });
        window.findChild<QPushButton*>(QStringLiteral("Btn_CreateBin"))->click();
        EXPECT_TRUE(acted) << "Step 5 did not open the update dialog";
    }
    window.close();
}

TEST_F(Hand_Over, Address_Outlives_A_Restart_While_Option_And_Read_Back_Start_Afresh)
{
    Install_Updater();
    ASSERT_TRUE(QDir().mkpath(App.Projects_Dir + QStringLiteral("/Demo")));
    Write_File_Bytes(App.Projects_Dir + QStringLiteral("/Demo/ParGen.xml"), "<Par_Gen></Par_Gen>");
    Write_File_Bytes(App.Settings_Path(),
                     "<Conf_Settings><lastproj><projectname>Demo</projectname></lastproj>"
                     "</Conf_Settings>");
    const auto combo = [](QDialog* d) {
        return d->findChild<QComboBox*>(QStringLiteral("CB_Update_Options"));
    };
    const auto read_back = [](QDialog* d) {
        return d->findChild<QCheckBox*>(QStringLiteral("CB_Update_Option_Read_Back"));
    };
    const auto click_update = [](QDialog* d) {
        d->findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();
    };

    {
        // The inner block destroys the first state before the second is made, so whatever the
        // second run knows can only have come from the files in the shared program folder.
        TApp_State app;
        app.Set_App_Dir(App.App_Dir);
        app.Messages = &Messages;
        app.Program_Starter = &Starter;
        Run_Program(app, {[&](QDialog* d) {
                              Set_Fields(d, {"127", "0", "0", "1"});
                              combo(d)->setCurrentIndex(1);
                              read_back(d)->setChecked(false);
                              click_update(d);
                              // A failed check afterwards changes nothing that is remembered.
                              Set_Fields(d, {"127", "0", "0", "x"});
                              combo(d)->setCurrentIndex(2);
                              read_back(d)->setChecked(true);
                              click_update(d);
                          },
                          // Reopened in the same run: option and flag of the last success.
                          [&](QDialog* d) {
                              EXPECT_EQ(combo(d)->currentIndex(), 1);
                              EXPECT_FALSE(read_back(d)->isChecked());
                          }});
        // The first click succeeds without a message; the single error belongs to the x in the
        // last field.
        EXPECT_EQ(Messages.Errors, QStringList{"Error!!! Check the Ip Address"});
    }
    EXPECT_TRUE(Read_File_Bytes(App.Settings_Path()).contains("<ipaddress>127.0.0.1</ipaddress>"));

    TApp_State restarted;
    restarted.Set_App_Dir(App.App_Dir);
    restarted.Messages = &Messages;
    restarted.Program_Starter = &Starter;
    Run_Program(restarted, {[&](QDialog* d) {
                    QStringList fields;
                    for (int k = 1; k <= 4; ++k)
                        fields << d->findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(k))->text();
                    EXPECT_EQ(fields, (QStringList{"127", "0", "0", "1"}));
                    // The settings file carries the address but not these two, so option and flag
                    // are back at a fresh state's values although the last update used 1 and
                    // false.
                    EXPECT_EQ(combo(d)->currentIndex(), 0);
                    EXPECT_TRUE(read_back(d)->isChecked());
                }});
}

} // namespace
