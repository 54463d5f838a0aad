// Pictures of the windows for a person to look at, in English, Deutsch and Italiano: run with
// TESSARA_SHOTS_DIR set (under Xvfb for the real fonts and window frames).
#include "app/main_window.h"
#include "app/new_project_dialog.h"
#include "app/open_conf_dialog.h"
#include "common/start_program.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_diff.h"
#include "fleet/fleet_window.h"
#include "lang/text_ids.h"
#include "params/par_gen_form.h"
#include "session/app_state.h"
#include "support/test_support.h"
#include "tables/grid_model.h"
#include "tables/iec61850_variables_file.h"
#include "tables/iec61850_variables_form.h"
#include "tables/tls_server_known_cert_form.h"
#include "update/bank_changes_dialog.h"
#include "update/boot_dialog.h"
#include "update/sent_banks.h"
#include "update/update_history_dialog.h"
#include "update/update_record.h"
#include "update/updater_params.h"
#include "widgets/grid_view_ui.h"
#include "widgets/message_box_ui.h"
#include "widgets/screen_fit_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolTip>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// A value with line breaks, to show how the certificate grid and its cell editor handle several
// lines.
const QString Pem = QStringLiteral("-----BEGIN CERTIFICATE-----\nMIIBszCCAVmgAwIBAgIUQ2xpZW50\n"
                                   "-----END CERTIFICATE-----");

// Runs the event loop in four short turns instead of one, because handling one event, such as a
// resize, can post others like layout and paint. Grabbing at once could catch a half-drawn window.
void Settle()
{
    for (int i = 0; i < 4; ++i)
        QTest::qWait(10);
}

// The parameter is the language name. It serves as the language setting and as the ending of each
// picture's file name, so runs do not overwrite each other.
class Screenshots : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        Shots = qEnvironmentVariable("TESSARA_SHOTS_DIR");
        // A skip in SetUp also leaves SetUp and bypasses the test body, so ordinary runs write no
        // pictures and open no windows.
        if (Shots.isEmpty())
            GTEST_SKIP() << "TESSARA_SHOTS_DIR not set";
        QDir().mkpath(Shots);
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path());
        App.Create_App_Folders();
        for (const char* file : {"Deutsch.lng", "Deutsch.bmp", "English.lng", "Italiano.lng", "Italiano.bmp"})
            QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/") + QString::fromLatin1(file),
                        App.Language_Dir + u'/' + QString::fromLatin1(file));
        // The folder name must equal Project_Name below, so that the pictures show a project with
        // parameters.
        const QString project = App.Projects_Dir + QStringLiteral("/Bay 1");
        QDir().mkpath(project);
        QFile::copy(Test_Data(QStringLiteral("params/full.xml")), project + QStringLiteral("/ParGen.xml"));
        TApp_Settings settings;
        settings.Language = QString::fromLatin1(GetParam());
        settings.Project_Name = QStringLiteral("Bay 1");
        settings.Auto_Size_On_Double_Click = true;
        // Saved to disk rather than set in App, because the test body calls Start_Up, which takes
        // its settings from there.
        ASSERT_TRUE(Save_Settings(App.Settings_Path(), settings).isEmpty());
        // Real message boxes, not the fakes, since they are to be photographed. They block until
        // answered, so each one expected needs a timer set beforehand.
        Boxes = std::make_unique<TMessage_Boxes>(&App.Lang);
        App.Messages = Boxes.get();
    }

    QString Shot(const char* name) const
    {
        // For example, "step3" in the Deutsch run becomes step3_Deutsch.png in the shots folder.
        return Shots + u'/' + QString::fromLatin1(name) + u'_' + QString::fromLatin1(GetParam())
               + QStringLiteral(".png");
    }

    QString Shots;
    QTemporaryDir Dir;
    TApp_State App;
    std::unique_ptr<TMessage_Boxes> Boxes;
};

} // namespace

TEST_P(Screenshots, Every_Window)
{
    App.Start_Up();
    TFTessaraFirmWare main_window(App);
    main_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
    main_window.Create_Windows();
    Settle();
    EXPECT_TRUE(main_window.grab().save(Shot("main_window")));
    // The keyboard on an icon button.
    QApplication::setActiveWindow(&main_window);
    for (int i = 0; i < 8 && QApplication::focusWidget(); ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    Settle();
    EXPECT_TRUE(main_window.grab().save(Shot("main_window_keyboard_on_options")));

    for (const char* name : {"FNew_Project", "FOpenConf", "FSoftOptions", "FBoot"}) {
        auto* dialog = main_window.findChild<QDialog*>(QString::fromLatin1(name));
        ASSERT_NE(dialog, nullptr) << name;
        dialog->show();
        Settle();
        EXPECT_TRUE(dialog->grab().save(Shot(name)));
        dialog->hide();
    }
    // The Options pages with check boxes, where translations run longest.
    auto* options = main_window.findChild<QDialog*>(QStringLiteral("FSoftOptions"));
    options->show();
    auto* pages = options->findChild<QTabWidget*>();
    for (int i = 1; i < pages->count(); ++i) {
        pages->setCurrentIndex(i);
        Settle();
        EXPECT_TRUE(options->grab().save(Shot(i == 1 ? "FSoftOptions_connection" : "FSoftOptions_settings")));
    }
    options->hide();

    auto* par_gen = main_window.findChild<TFParGen*>();
    par_gen->show();
    Settle();
    EXPECT_TRUE(par_gen->grab().save(Shot("step2_top")));
    par_gen->findChild<QScrollArea*>(QStringLiteral("CPG"))
        ->ensureWidgetVisible(par_gen->findChild<QWidget*>(QStringLiteral("CB_TLS_Server_En_Known_Cert")));
    Settle();
    EXPECT_TRUE(par_gen->grab().save(Shot("step2_tls")));
    // The hint of a certificate field tells its lines.
    auto* key = par_gen->findChild<QPlainTextEdit*>(QStringLiteral("E_TLS_Server_Key"));
    QToolTip::showText(key->mapToGlobal(QPoint(20, 10)), key->toolTip(), key);
    Settle();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->inherits("QTipLabel") && top->isVisible()) {
            EXPECT_TRUE(top->grab().save(Shot("step2_key_hint")));
        }
    }
    QToolTip::hideText();
    // A refused OK: the field at fault is shown with the focus.
    auto* poll = par_gen->findChild<QLineEdit*>(QStringLiteral("E_NTP_Poll_Time"));
    poll->setText(QStringLiteral("99999999"));
    par_gen->findChild<QScrollArea*>(QStringLiteral("CPG"))->verticalScrollBar()->setValue(0);
    QTimer::singleShot(300, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->grab().save(Shot("step2_refusal_box"));
            box->button(QMessageBox::Ok)->click();
        }
    });
    par_gen->findChild<QPushButton*>(QStringLiteral("Btn_OK"))->click();
    Settle();
    EXPECT_TRUE(par_gen->grab().save(Shot("step2_after_refusal")));
    App.Messages = nullptr;
    par_gen->hide();
    App.Messages = Boxes.get();

    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    variables->show();
    Settle();
    variables->Grid()->Set_Text(1, IEC61850_Col::Name, QStringLiteral("Power"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Type, QStringLiteral("Float"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Length, QStringLiteral("4"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Read_Only, QStringLiteral("N"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Swap, QStringLiteral("N"));
    variables->Grid()->Set_Text(1, IEC61850_Col::Swap_Word, QStringLiteral("Y"));
    variables->ACG->Set_Current(1, IEC61850_Col::Name);
    Settle();
    EXPECT_TRUE(variables->grab().save(Shot("step3")));
    variables->hide();

    auto* certificates = main_window.findChild<TFTLS_Server_Known_Cert*>();
    certificates->show();
    Settle();
    certificates->Grid()->Set_Text(1, 2, Pem);
    certificates->Grid()->Set_Text(1, 3, QStringLiteral("Station client"));
    certificates->ASG->Set_Current(1, 2);
    Settle();
    EXPECT_TRUE(certificates->grab().save(Shot("step4")));
    certificates->ASG->edit(certificates->Grid()->index(0, 2));
    Settle();
    EXPECT_TRUE(certificates->grab().save(Shot("step4_editor")));
    certificates->hide();

    // The question asked before edits are thrown away, as the real box shows it.
    QTimer::singleShot(200, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->grab().save(Shot("question"));
            box->button(QMessageBox::No)->click();
        }
    });
    App.Messages->Question(App.Lang[441]);
}

// The update dialog while a stand-in updater runs, after it, the boxes for a status 3 and a
// time-out, and the history list. Echoes go to 127.0.0.1 only.
TEST_P(Screenshots, Update_Dialog_Run)
{
    App.Start_Up();
    ASSERT_TRUE(App.Is_Config_Open());
    const QString updater = App.App_Dir + QStringLiteral("/Ethernet_Update.exe");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_TEST_HELPERS "/helper_fake_updater"), updater));
    Write_File_Bytes(App.Master_Dir + QStringLiteral("/Sim52018.sim"), "image");
    const auto updater_takes = [&](int delay_ms, int status) {
        Write_File_Bytes(App.App_Dir + QStringLiteral("/updater_delay_ms"), QByteArray::number(delay_ms));
        Write_File_Bytes(App.App_Dir + QStringLiteral("/updater_exit_status"), QByteArray::number(status));
    };
    TUpdate_Record earlier;
    earlier.Time = QStringLiteral("2027-01-02T07:58:12Z");
    earlier.User = QStringLiteral("anna");
    earlier.Host = QStringLiteral("bench");
    earlier.Program = QStringLiteral("tessara-cli 1.000");
    earlier.Address = QStringLiteral("10.0.0.9");
    earlier.Result = QString::fromLatin1(Update_Result::Not_Reachable);
    ASSERT_EQ(Append_Update_Record(App.Project_Dir, earlier), QString());
    earlier.Time = QStringLiteral("2027-01-02T08:10:40Z");
    earlier.Address = QStringLiteral("10.0.0.9");
    earlier.Option = Configuration_Only;
    earlier.Result = QString::fromLatin1(Update_Result::Ended);
    earlier.Exit = 0;
    earlier.Changes = 3;
    ASSERT_EQ(Append_Update_Record(App.Project_Dir, earlier), QString());

    TProcess_Starter starter(2500);
    App.Program_Starter = &starter;
    TFBoot dialog(App);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (int k = 0; k < 4; ++k)
        dialog.findChild<QLineEdit*>(QStringLiteral("E_IP%1").arg(k + 1))
            ->setText(QStringList{"127", "0", "0", "1"}[k]);
    auto* line = dialog.findChild<QLabel*>(QStringLiteral("L_Run"));

    // Grabs the dialog once the line reads as wanted, and every box as it comes up
    // (then closes it).
    QString grab_when;
    const char* grab_name = nullptr;
    const char* box_name = nullptr;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (grab_name && line->text().startsWith(grab_when)) {
            EXPECT_TRUE(dialog.grab().save(Shot(grab_name)));
            grab_name = nullptr;
        }
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Settle();
            if (box_name) {
                EXPECT_TRUE(box->grab().save(Shot(box_name)));
            }
            box_name = nullptr;
            box->button(QMessageBox::Ok)->click();
        }
    });
    watch.start();

    updater_takes(1600, 0);
    grab_when = App.Lang[Txt::Boot_Run_Updater_Running].arg(QStringLiteral("0:01"), QStringLiteral("0:02"));
    grab_name = "FBoot_running";
    dialog.Btn_UpdateClick();
    EXPECT_EQ(grab_name, nullptr) << "no picture of the running line";
    Settle();
    EXPECT_TRUE(dialog.grab().save(Shot("FBoot_ended")));

    updater_takes(300, 3);
    box_name = "FBoot_status_3_box";
    dialog.Btn_UpdateClick();
    EXPECT_EQ(box_name, nullptr) << "no box for status 3";

    updater_takes(4000, 0);
    box_name = "FBoot_timed_out_box";
    dialog.Btn_UpdateClick();
    EXPECT_EQ(box_name, nullptr) << "no box for the time-out";
    Settle();
    EXPECT_TRUE(dialog.grab().save(Shot("FBoot_left_running")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return dialog.findChild<QPushButton*>(QStringLiteral("Btn_Update"))->isEnabled(); }, 8000));
    watch.stop();

    QTimer::singleShot(300, [&] {
        if (auto* list = dialog.findChild<QDialog*>(QStringLiteral("FUpdate_History"))) {
            EXPECT_TRUE(list->grab().save(Shot("FUpdate_History")));
            list->accept();
        }
    });
    dialog.Show_History();
    App.Program_Starter = nullptr;
}

// The name refusals of Step 1 and the update dialog's warnings with their list, each as
// the widget and as the whole screen (with the window manager's frames, when one runs).
TEST_P(Screenshots, Name_Refusals_And_Update_Warnings)
{
    const auto screen_shot = [&](const char* name) {
        Settle();
        EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(Shot(name)));
    };
    // Whatever box comes up is grabbed, then closed.
    const char* box_name = nullptr;
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()); box && box_name) {
            Settle();
            EXPECT_TRUE(box->grab().save(Shot(box_name)));
            screen_shot((std::string(box_name) + "_screen").c_str());
            box_name = nullptr;
            box->button(QMessageBox::Ok)->click();
        }
    });
    watch.start();

    App.Start_Up();
    TFNew_Project new_project(App);
    new_project.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&new_project));
    auto* edit = new_project.findChild<QLineEdit*>(QStringLiteral("E_New_Proj"));
    const std::pair<const char*, QString> names[] = {
        {"FNew_Project_case", QStringLiteral("BAY 1")},
        {"FNew_Project_slash", QStringLiteral("Bay 1/Feld 2")},
        {"FNew_Project_long", QString(61, u'N')},
        {"FNew_Project_blank", QStringLiteral("   ")},
    };
    for (const auto& [shot, name] : names) {
        edit->setText(name);
        box_name = shot;
        new_project.Btn_OKClick();
        EXPECT_EQ(box_name, nullptr) << shot;
    }
    new_project.hide();

    // A configuration whose TLS fields hold placeholders and whose table runs past the
    // data array: eight warnings.
    for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"}) {
        QFile::remove(App.Project_Dir + u'/' + QString::fromLatin1(file));
        ASSERT_TRUE(QFile::copy(Test_Data(QStringLiteral("compiler/full/") + QString::fromLatin1(file)),
                                App.Project_Dir + u'/' + QString::fromLatin1(file)));
    }
    TFBoot dialog(App);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    EXPECT_FALSE(dialog.Config_Warnings().Empty());
    Settle();
    EXPECT_TRUE(dialog.grab().save(Shot("FBoot_warnings")));
    screen_shot("FBoot_warnings_screen");
    QTimer::singleShot(300, [&] {
        if (auto* list = dialog.findChild<QDialog*>(QStringLiteral("FConfig_Warnings"))) {
            EXPECT_TRUE(list->grab().save(Shot("FConfig_Warnings")));
            screen_shot("FConfig_Warnings_screen");
            list->accept();
        }
    });
    dialog.Show_Warnings();
    watch.stop();
}

// Step 1's dialogs over a few configurations: "Copy of" chosen, a copy refused, and the
// open dialog once its rows are read (one of each kind).
TEST_P(Screenshots, Store_Dialogs_With_Copy_And_Overview)
{
    App.Start_Up();
    const auto config = [&](const char* name) { return App.Projects_Dir + u'/' + QString::fromLatin1(name); };
    const auto fill = [&](const char* name) {
        QDir().mkpath(config(name) + QStringLiteral("/bin"));
        for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
            QFile::copy(Test_Data(QStringLiteral("compiler/full/") + QString::fromLatin1(file)),
                        config(name) + u'/' + QString::fromLatin1(file));
    };
    const auto send = [&](const char* name) {
        const TCompiled_Banks banks =
            Compile_Configuration({config(name) + QStringLiteral("/ParGen.xml"),
                                   config(name) + QStringLiteral("/IEC61850_Variables.xml"),
                                   config(name) + QStringLiteral("/TLS_Known_Cert.xml")},
                                  u'.');
        ASSERT_TRUE(banks.Ok());
        ASSERT_EQ(Keep_Last_Sent_Pair(config(name), {banks.Bank1, banks.Bank2, {}}), QString());
    };
    for (const char* name : {"Bay 2", "Bay 3", "Feeder 12", "Spare"})
        fill(name);
    send("Bay 2");
    send("Bay 3");
    Write_File_Bytes(config("Bay 3") + QStringLiteral("/ParGen.xml"),
                     Read_File_Bytes(config("Bay 3") + QStringLiteral("/ParGen.xml"))
                         .replace("<Ethernet_TCP_Port>10002<", "<Ethernet_TCP_Port>10003<")
                         .replace("substation-7", "substation-9"));
    Write_File_Bytes(config("Spare") + QStringLiteral("/ParGen.xml"), "<Par_Gen><Eth_Conn_Device_Name>");
    QDir().mkpath(config("Old Bay") + QStringLiteral("/bin"));
    QFile::link(QStringLiteral("/nonexistent/sent"), config("Old Bay") + QStringLiteral("/bin/sent"));
    // A copy source whose variables file is a FIFO.
    fill("Broken Source");
    QFile::remove(config("Broken Source") + QStringLiteral("/IEC61850_Variables.xml"));
    Make_Fifo(config("Broken Source") + QStringLiteral("/IEC61850_Variables.xml"));

    TFNew_Project new_project(App);
    new_project.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&new_project));
    auto* choices = new_project.findChild<QComboBox*>(QStringLiteral("CB_Copy_Of"));
    new_project.findChild<QLineEdit*>(QStringLiteral("E_New_Proj"))->setText(QStringLiteral("Bay 4"));
    choices->setCurrentIndex(choices->findText(QStringLiteral("Bay 2")));
    Settle();
    EXPECT_TRUE(new_project.grab().save(Shot("FNew_Project_copy_of")));
    choices->showPopup();
    Settle();
    EXPECT_TRUE(QGuiApplication::primaryScreen()->grabWindow(0).save(Shot("FNew_Project_copy_of_list")));
    choices->hidePopup();
    QTimer::singleShot(300, [this] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box->grab().save(Shot("FNew_Project_copy_refused"));
            box->button(QMessageBox::Ok)->click();
        }
    });
    choices->setCurrentIndex(choices->findText(QStringLiteral("Broken Source")));
    new_project.Btn_OKClick();
    new_project.hide();

    TFOpenConf open(App);
    open.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&open));
    ASSERT_TRUE(QTest::qWaitFor([&] { return open.Rows_Read() == open.SL.size(); }, 20000));
    Settle();
    EXPECT_TRUE(open.grab().save(Shot("FOpenConf_overview")));
}

// The keyboard focus on each kind of control, as a keyboard user sees it: Step 2's line
// edit, check box and button, a table's current cell and its buttons, the update dialog's
// drop-down and link, a language of Options; and the changes list in the language.
TEST_P(Screenshots, Focus_Frames_And_The_Changes_List)
{
    App.Start_Up();
    TFTessaraFirmWare main_window(App);
    main_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
    main_window.Create_Windows();
    Settle();
    // Shows window with the focus on the named widget, by Tab as a user moves it.
    const auto focus_shot = [&](QWidget* window, const char* widget, const char* name) {
        window->show();
        QApplication::setActiveWindow(window);
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        auto* w = window->findChild<QWidget*>(QString::fromLatin1(widget));
        ASSERT_NE(w, nullptr) << widget;
        w->setFocus(Qt::TabFocusReason);
        if (auto* area = qobject_cast<QScrollArea*>(window->findChild<QWidget*>(QStringLiteral("CPG"))))
            area->ensureWidgetVisible(w);
        Settle();
        EXPECT_TRUE(window->grab().save(Shot(name)));
    };

    auto* par_gen = main_window.findChild<TFParGen*>();
    par_gen->show();
    Settle();
    EXPECT_TRUE(par_gen->grab().save(Shot("focus_step2_opened")));
    focus_shot(par_gen, "CB_EthConn_Enable_DNS", "focus_step2_check_box");
    focus_shot(par_gen, "Btn_OK", "focus_step2_button");
    App.Messages = nullptr;
    par_gen->hide();
    App.Messages = Boxes.get();

    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    variables->show();
    variables->Grid()->Set_Text(1, IEC61850_Col::Name, QStringLiteral("Power"));
    variables->ACG->Set_Current(1, IEC61850_Col::Name);
    focus_shot(variables, "ACG", "focus_step3_cell");
    focus_shot(variables, "Btn_Import", "focus_step3_button");
    App.Messages = nullptr;
    variables->hide();
    App.Messages = Boxes.get();

    auto* certificates = main_window.findChild<TFTLS_Server_Known_Cert*>();
    certificates->show();
    certificates->ASG->Set_Current(2, 1);
    focus_shot(certificates, "ASG", "focus_step4_check_cell");
    certificates->hide();

    auto* boot = main_window.findChild<QDialog*>(QStringLiteral("FBoot"));
    focus_shot(boot, "CB_Update_Options", "focus_step5_drop_down");
    focus_shot(boot, "LL_History", "focus_step5_link");
    boot->hide();

    auto* options = main_window.findChild<QDialog*>(QStringLiteral("FSoftOptions"));
    focus_shot(options, "L_L1", "focus_options_language");
    options->hide();

    const auto pair = [](const char* name) {
        const QString base = Test_Data(QStringLiteral("banks/")) + QLatin1String(name);
        return TBank_Pair{Read_File_Bytes(base + QStringLiteral("_bank1.bin")),
                          Read_File_Bytes(base + QStringLiteral("_bank2.bin")),
                          {}};
    };
    TBank_Diff diff = Compare_Bank_Pairs(pair("fallbacks"), pair("full"));
    ASSERT_TRUE(diff.Ok());
    // A factor, to show the user's separator.
    TBank_Change factor;
    factor.Section = TChange_Section::Variables;
    factor.Field = QStringLiteral("Multiplication_Factor");
    factor.Name = QStringLiteral("Current");
    factor.Old = 1.0;
    factor.New = 0.5;
    factor.Old_Shown = QStringLiteral("1");
    factor.New_Shown = QStringLiteral("0.5");
    diff.Changes.push_back(factor);
    const QLocale before;
    if (QString::fromLatin1(GetParam()) == QLatin1String("Deutsch"))
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    TFBank_Changes list(App);
    list.Set_Changes(diff.Changes);
    list.show();
    Settle();
    EXPECT_TRUE(list.grab().save(Shot("changes_list")));
    QLocale::setDefault(before);
}

// The Fleet window: the preview of a list with refused rows, then the units made and
// compiled; the window and the whole screen, named by the screen's size (run under Xvfb at
// 1280x800 and at 1024x600).
TEST_P(Screenshots, Fleet_Window)
{
    App.Start_Up();
    const QString template_dir = App.Projects_Dir + QStringLiteral("/Substation template");
    QDir().mkpath(template_dir);
    for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
        ASSERT_TRUE(QFile::copy(Test_Data(QStringLiteral("compiler/full/") + QString::fromLatin1(file)),
                                template_dir + u'/' + QString::fromLatin1(file)));
    QDir().mkpath(Dir.filePath(QStringLiteral("lists/pem")));
    Write_File_Bytes(Dir.filePath(QStringLiteral("lists/pem/north-2.pem")),
                     "-----BEGIN CERTIFICATE-----\nVW5pdDAy\n-----END CERTIFICATE-----\n");
    const QString list = Dir.filePath(QStringLiteral("lists/north.csv"));
    Write_File_Bytes(list, "Configuration;Address;Ethernet_IP;Ethernet_TCP_Port;Eth_Conn_Device_Name;"
                           "TLS_Server_Server_Certificate_File\r\n"
                           "North 01;127.0.0.2;172.16.5.11;;north-1;\r\n"
                           "North 02;127.0.0.3;172.16.5.12;10010;north-2;pem/north-2.pem\r\n"
                           "North 03;127.0.0.4;172.16.5.13;10000;north-3;\r\n"
                           "North 04;127.0.0.5;172.16.5.300;;north-4;\r\n"
                           "North 05;;172.16.5.15;;;\r\n"
                           "North 06;127.0.0.7;172.16.5.16;;north-6;\r\n");
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    const std::string size = std::to_string(room.width()) + "x" + std::to_string(room.height());
    const auto shots = [&](QWidget& window, const std::string& name) {
        Settle();
        EXPECT_TRUE(window.grab().save(Shot((name + "_" + size).c_str())));
        EXPECT_TRUE(
            QGuiApplication::primaryScreen()->grabWindow(0).save(Shot((name + "_screen_" + size).c_str())));
        // The whole window on the screen, its frame too.
        EXPECT_TRUE(QGuiApplication::primaryScreen()->availableGeometry().contains(window.frameGeometry()))
            << name << " " << size;
    };

    TFFleet fleet(App);
    fleet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&fleet));
    fleet.Set_Template_Config(QStringLiteral("Substation template"));
    fleet.Set_List_File(list);
    shots(fleet, "FFleet_preview");
    fleet.findChild<QPushButton*>(QStringLiteral("Btn_Create"))->click();
    fleet.findChild<QCheckBox*>(QStringLiteral("CB_Keep_Going"))->setChecked(true);
    fleet.findChild<QPushButton*>(QStringLiteral("Btn_Compile"))->click();
    shots(fleet, "FFleet_compiled");
    // On a small screen the options of the runs lie below the list.
    if (auto* scroll = fleet.findChild<QScrollArea*>(QStringLiteral("SA_Fit"))) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        shots(fleet, "FFleet_compiled_scrolled");
    }
}

// The whole screen, window frames and all, with each window the small screen of a laptop
// must hold (run under Xvfb at 1024x600 with QT_SCALE_FACTOR=1.5 and a window manager).
TEST_P(Screenshots, Windows_On_The_Whole_Screen)
{
    App.Start_Up();
    TFTessaraFirmWare main_window(App);
    main_window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main_window));
    main_window.Create_Windows();
    QTest::qWait(300);
    const auto screen_shot = [&](const char* name) {
        QTest::qWait(300);
        EXPECT_TRUE(main_window.screen()->grabWindow(0).save(Shot(name)));
    };
    screen_shot("screen_main_window");
    if (auto* scroll = qobject_cast<QScrollArea*>(main_window.centralWidget())) {
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
        screen_shot("screen_main_window_bottom");
    }
    App.Messages = nullptr;
    auto* par_gen = main_window.findChild<TFParGen*>();
    par_gen->show();
    auto* panels = par_gen->findChild<QScrollArea*>(QStringLiteral("CPG"));
    QTest::qWait(200);
    panels->verticalScrollBar()->setValue(panels->verticalScrollBar()->maximum());
    screen_shot("screen_step2_bottom");
    par_gen->hide();
    auto* variables = main_window.findChild<TFIEC61850_Variables*>();
    variables->show();
    screen_shot("screen_step3");
    variables->hide();
    auto* certificates = main_window.findChild<TFTLS_Server_Known_Cert*>();
    certificates->show();
    screen_shot("screen_step4");
    certificates->hide();
    auto* boot = main_window.findChild<TFBoot*>();
    boot->show();
    screen_shot("screen_update_dialog");
    boot->hide();
    for (const char* name : {"FSoftOptions", "FAbout", "FOpenConf"}) {
        auto* dialog = main_window.findChild<QDialog*>(QString::fromLatin1(name));
        Place_On_Show(dialog, App.Settings);
        dialog->show();
        screen_shot((std::string("screen_") + name).c_str());
        dialog->hide();
    }
    TFUpdate_History history(App, boot);
    history.show();
    screen_shot("screen_update_history");
    history.hide();
    TFBank_Changes changes(App, boot);
    changes.show();
    screen_shot("screen_bank_changes");
    changes.hide();
    App.Messages = Boxes.get();
}

INSTANTIATE_TEST_SUITE_P(Languages, Screenshots, ::testing::Values("English", "Deutsch", "Italiano"),
                         [](const auto& info) { return std::string(info.param); });
