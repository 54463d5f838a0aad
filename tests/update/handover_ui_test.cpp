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
    }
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
    TFBoot dialog(App);
    dialog.show();
    Set_Fields(&dialog, {"127", "0", "0", "1"});
    auto* update = dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"));
    update->click();

    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();
    ASSERT_TRUE(QFile::exists(Record())) << "the run returned before the updater ended";
    const auto record = Read_Record(Record());
    EXPECT_EQ(record.at("arguments"), QStringList{"0"});
    EXPECT_EQ(record.at("working_dir"), QStringList{QDir::currentPath()});
    EXPECT_EQ(record.at("parsed"), QStringList{"1"});
    EXPECT_EQ(record.at("root"), QStringList{"Ethernet_Update"});
    EXPECT_EQ(record.at("ip"), QStringList{"127.0.0.1"});
    EXPECT_EQ(record.at("operations"), QStringList{"3"});
    EXPECT_EQ(record.at("operations_well_formed"), QStringList{"1"});
    EXPECT_EQ(record.at("file"),
              (QStringList{App.App_Dir + "/MASTER/Sim52018.sim", App.Project_Dir + "/bin/bank1.bin",
                           App.Project_Dir + "/bin/bank2.bin"}));
    // The dialog takes input again.
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(update->isEnabled());
    EXPECT_FALSE(dialog.Is_Busy());
    EXPECT_EQ(App.Settings.Device_Address, QStringLiteral("127.0.0.1"));
}

TEST_F(Hand_Over, Missing_Updater_Leaves_The_Parameter_File_Without_A_Message)
{
    TFBoot dialog(App);
    dialog.show();
    Set_Fields(&dialog, {"127", "0", "0", "1"});
    dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->click();
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();
    EXPECT_TRUE(QFile::exists(App.App_Dir + QStringLiteral("/Ethernet_Update.xml")));
    EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->isEnabled());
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
                    EXPECT_EQ(combo(d)->currentIndex(), 0);
                    EXPECT_TRUE(read_back(d)->isChecked());
                }});
}

} // namespace
