#include "lang/text_ids.h"
#include "session/app_state.h"
#include "support/keyboard_walk.h"
#include "support/test_support.h"
#include "update/boot_dialog.h"
#include "update/updater_params.h"
#include "update_fakes.h"
#include "widgets/mnemonics_ui.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <gtest/gtest.h>

namespace {

class Boot_Dialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.path());
        App.Create_App_Folders();
        App.Project_Dir = App.Projects_Dir + QStringLiteral("/Demo");
        // The configuration is there, as it is when Step 5 opens the dialog.
        ASSERT_TRUE(QDir().mkpath(App.Project_Dir));
        App.Set_Files();
        App.Messages = &Messages;
        App.Program_Starter = &Starter;
        // What the updater needs lies where it belongs; the starter only records.
        Write_File_Bytes(Updater(), "#!/bin/sh\n");
        Write_File_Bytes(Firmware(), "image");
        Dialog = std::make_unique<TFBoot>(App, nullptr, &Client, &Clock);
    }
    void TearDown() override
    {
        if (Dialog)
            Dialog->hide();
    }

    // Finds a widget by object name at any depth below the dialog. EXPECT_NE is used because the
    // ASSERT macros return without a value and cannot stand in a function that returns T*; a wrong
    // name or type is reported, and the null pointer still goes back to the caller.
    template <typename T> T* Child(const char* name)
    {
        T* w = Dialog->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }
    QLineEdit* Field(int k) { return Child<QLineEdit>(("E_IP" + std::to_string(k)).c_str()); }
    QStringList Fields() { return {Field(1)->text(), Field(2)->text(), Field(3)->text(), Field(4)->text()}; }
    // Needs four texts; list index 0 goes to E_IP1. setText replaces the content without key
    // events, so the handling of a typed dot is bypassed here and is tested with QTest::keyClick
    // instead.
    void Set_Fields(const QStringList& texts)
    {
        for (int k = 0; k < 4; ++k)
            Field(k + 1)->setText(texts[k]);
    }
    void Show()
    {
        Dialog->show();
        QCoreApplication::processEvents();
    }
    void Reopen()
    {
        Dialog->hide();
        Show();
    }
    void Click_Update() { Child<QPushButton>("Btn_Update")->click(); }
    QString Parameter_File() const { return App.App_Dir + QStringLiteral("/Ethernet_Update.xml"); }
    QString Updater() const { return App.App_Dir + QStringLiteral("/Ethernet_Update.exe"); }
    QString Firmware() const { return App.App_Dir + QStringLiteral("/MASTER/Sim52018.sim"); }

    QTemporaryDir Dir;
    TApp_State App;
    TFake_Messages Messages;
    TFake_Program_Starter Starter;
    TFake_Clock Clock;
    // Answers every echo until a test swaps Script. Clock is handed over here and therefore has to
    // be declared above.
    TFake_Echo_Client Client{Clock, [](int, qint64) { return Answered(); }};
    std::unique_ptr<TFBoot> Dialog;
};

TEST_F(Boot_Dialog, First_Opening_Shows_The_Defaults)
{
    Show();
    EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Update Device by Ethernet (UDP)"));
    EXPECT_EQ(Child<QLabel>("L_SW_Code")->text(), QStringLiteral("CF52018"));
    EXPECT_EQ(Child<QLabel>("L_SW_Desc")->text(), QStringLiteral("Update Device Using the Ethernet Port"));
    EXPECT_EQ(Fields(), (QStringList{"192", "168", "2", "205"}));
    auto* options = Child<QComboBox>("CB_Update_Options");
    EXPECT_FALSE(options->isEditable());
    EXPECT_EQ(options->count(), 3);
    EXPECT_EQ(options->currentText(), QStringLiteral("Firmware + Configuration"));
    EXPECT_EQ(options->itemText(1), QStringLiteral("Firmware"));
    EXPECT_EQ(options->itemText(2), QStringLiteral("Configuration"));
    EXPECT_TRUE(Child<QCheckBox>("CB_Update_Option_Read_Back")->isChecked());
    EXPECT_EQ(Dialog->focusWidget(), Field(1));
    EXPECT_EQ(Dialog->size(), QSize(449, 270));
    EXPECT_EQ(Child<QWidget>("P_Button")->geometry(), QRect(0, 230, 449, 40));
    EXPECT_EQ(Child<QLabel>("L_Run")->text(), QString());
    EXPECT_FALSE(Child<QProgressBar>("PB_Run")->isVisible());
    EXPECT_EQ(Field(1)->width(), 41);
    EXPECT_EQ(Field(3)->toolTip(), QStringLiteral("Insert third byte of IP Address"));
    EXPECT_EQ(Child<QPushButton>("Btn_Update")->toolTip(), QStringLiteral("Start the update of Device"));
}

// An address is taken over only when it gives exactly four numbers up to 255, with blanks around
// them cut off; otherwise the fields keep what they held. 1.2.3 has too few parts, 1.2.3.4.5 too
// many, 256 is out of range and x is no number.
TEST_F(Boot_Dialog, Remembered_Address_Fills_The_Fields_Only_When_It_Splits)
{
    struct TCase {
        const char* Remembered;
        QStringList Expected;
    };
    const QStringList previous{"10", "0", "0", "9"};
    const TCase cases[] = {
        {" 10 . 1 .2. 33 ", {"10", "1", "2", "33"}},
        {"1.2.3", previous},
        {"1.2.3.256", previous},
        {"1.2.x.4", previous},
        {"1.2.3.4.5", previous},
        {"", previous},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Remembered);
        // Fields and setting are changed while the dialog is hidden, because the remembered
        // address is read at the opening that Show() causes.
        Dialog->hide();
        Set_Fields(previous);
        App.Settings.Device_Address = QString::fromLatin1(c.Remembered);
        Show();
        EXPECT_EQ(Fields(), c.Expected);
    }
}

TEST_F(Boot_Dialog, A_Dot_Moves_To_The_Next_Field_And_Is_Swallowed)
{
    Show();
    Set_Fields({"", "", "", ""});
    Field(1)->setFocus();
    // Traced: 10, dot to E_IP2, 231, dot to E_IP3, 7, dot to E_IP4, 12. The last dot has no next
    // field, so it is swallowed and the 5 joins the 12 to make 125.
    for (const QChar c : QStringLiteral("10.231.7.12.5")) {
        QWidget* target = Dialog->focusWidget();
        ASSERT_NE(target, nullptr);
        QTest::keyClick(target, c.toLatin1());
    }
    EXPECT_EQ(Fields(), (QStringList{"10", "231", "7", "125"}));
    EXPECT_EQ(Dialog->focusWidget(), Field(4));

    // When the next field cannot take the focus, the dot is still swallowed and the focus stays.
    Field(3)->setEnabled(false);
    Field(2)->setFocus();
    QTest::keyClick(Field(2), '.');
    EXPECT_EQ(Dialog->focusWidget(), Field(2));
    EXPECT_EQ(Field(2)->text(), QStringLiteral("231"));
    // Other keys reach the fields unfiltered.
    QTest::keyClicks(Field(2), "a ");
    EXPECT_EQ(Field(2)->text(), QStringLiteral("231a "));
}

TEST_F(Boot_Dialog, Answered_Device_Is_Remembered_And_Handed_To_The_Updater)
{
    Show();
    Set_Fields({"192", "168", "2", "205"});
    Child<QComboBox>("CB_Update_Options")->setCurrentIndex(1);
    Child<QCheckBox>("CB_Update_Option_Read_Back")->setChecked(false);
    // Set after the opening and unlike the fields, so a match below proves that the click stored
    // the address from the fields.
    App.Settings.Device_Address = QStringLiteral("10.9.9.9");
    Click_Update();

    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();
    EXPECT_EQ(Client.Hosts, QStringList{"192.168.2.205"});
    EXPECT_EQ(App.Settings.Device_Address, QStringLiteral("192.168.2.205"));
    EXPECT_EQ(App.Update_Option_Index, 1);
    EXPECT_FALSE(App.Read_Back);
    const QByteArray file = Read_File_Bytes(Parameter_File());
    EXPECT_TRUE(file.contains("<IP_Address_Dev>192.168.2.205</IP_Address_Dev>"));
    EXPECT_TRUE(file.contains("<Ope_Read_Back>0</Ope_Read_Back>"));
    ASSERT_EQ(Starter.Calls.size(), 1u);
    EXPECT_EQ(Starter.Calls[0].Program, App.App_Dir + QStringLiteral("/Ethernet_Update.exe"));
    EXPECT_EQ(Starter.Calls[0].Parameter, QString());
    EXPECT_EQ(Starter.Calls[0].Tipo, 0);
    EXPECT_TRUE(Dialog->isVisible()) << "the dialog stays open";
    EXPECT_TRUE(Child<QPushButton>("Btn_Update")->isEnabled());

    // The option and the flag come back at the next opening; the address too.
    Child<QComboBox>("CB_Update_Options")->setCurrentIndex(2);
    Set_Fields({"1", "1", "1", "1"});
    Reopen();
    EXPECT_EQ(Child<QComboBox>("CB_Update_Options")->currentText(), QStringLiteral("Firmware"));
    EXPECT_FALSE(Child<QCheckBox>("CB_Update_Option_Read_Back")->isChecked());
    EXPECT_EQ(Fields(), (QStringList{"192", "168", "2", "205"}));
}

// Covers both ends of the check: texts that form no address, and a valid address whose echo fails.
// The state gets one set of values before the opening and the widgets another after it, so
// anything carried over despite the failure would show.
TEST_F(Boot_Dialog, Failed_Check_Shows_Its_Message_And_Changes_Nothing)
{
    struct TCase {
        const char* Name;
        QStringList Fields;
        TFake_Echo_Client::TScript Device;
        QStringList Warnings;
        QStringList Errors;
    };
    const TCase cases[] = {
        {"silent device",
         {"10", "231", "0", "2"},
         [](int, qint64) { return Silent(); },
         {"Device Not Found!"},
         {}},
        {"letters",
         {"10", "231", "x", "2"},
         [](int, qint64) { return Answered(); },
         {},
         {"Error!!! Check the Ip Address"}},
        {"above 255",
         {"10", "231", "256", "2"},
         [](int, qint64) { return Answered(); },
         {},
         {"Error!!! Check the Ip Address"}},
        {"empty field",
         {"10", "", "0", "2"},
         [](int, qint64) { return Answered(); },
         {},
         {"Error!!! Check the Ip Address"}},
        {"echo cannot be sent",
         {"10", "231", "0", "2"},
         [](int, qint64) {
             // The address is the one of the silent device case; the different reply alone turns
             // the warning into the address error.
             return TFake_Echo{false, 0, 1};
         },
         {},
         {"Error!!! Check the Ip Address"}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Messages = {};
        Starter.Calls.clear();
        QFile::remove(Parameter_File());
        App.Settings.Device_Address = QStringLiteral("10.0.0.1");
        App.Update_Option_Index = 0;
        App.Read_Back = true;
        Client.Script = c.Device;
        Show();
        Set_Fields(c.Fields);
        Child<QComboBox>("CB_Update_Options")->setCurrentIndex(2);
        Child<QCheckBox>("CB_Update_Option_Read_Back")->setChecked(false);
        Click_Update();
        EXPECT_EQ(Messages.Warnings, c.Warnings);
        EXPECT_EQ(Messages.Errors, c.Errors);
        EXPECT_EQ(App.Settings.Device_Address, QStringLiteral("10.0.0.1"));
        EXPECT_EQ(App.Update_Option_Index, 0);
        EXPECT_TRUE(App.Read_Back);
        EXPECT_FALSE(QFile::exists(Parameter_File()));
        EXPECT_TRUE(Starter.Calls.empty());
        EXPECT_TRUE(Dialog->isVisible());
        Dialog->hide();
    }
}

TEST_F(Boot_Dialog, Unwritable_Parameter_File_Is_Reported_And_The_Updater_Not_Started)
{
    // The program folder is a plain file: nothing can be written inside it.
    App.Set_App_Dir(Dir.path() + QStringLiteral("/not_a_folder"));
    Write_File_Bytes(App.App_Dir, "x");
    Show();
    Set_Fields({"10", "231", "0", "2"});
    Click_Update();
    ASSERT_EQ(Messages.Errors.size(), 1);
    EXPECT_NE(Messages.Errors[0], QStringLiteral("Error!!! Check the Ip Address"));
    EXPECT_TRUE(Starter.Calls.empty());
    EXPECT_TRUE(Dialog->isVisible());
}

TEST_F(Boot_Dialog, Updater_That_Will_Not_Start_Is_Named)
{
    // The fake still records the call but reports a failed start, so the test can see how far the
    // run came: the parameter file is already written and stays.
    Starter.Starts = false;
    Show();
    Set_Fields({"10", "231", "0", "2"});
    Click_Update();
    EXPECT_EQ(Messages.Errors,
              QStringList{QStringLiteral("Error!!! The updater %1 cannot be started: Exec format "
                                         "error")
                              .arg(Updater())});
    EXPECT_TRUE(QFile::exists(Parameter_File()));
    EXPECT_EQ(Starter.Calls.size(), 1u);
    EXPECT_TRUE(Child<QPushButton>("Btn_Update")->isEnabled());
}

// What the updater would miss is told before the device is asked: nothing is sent,
// written, started or remembered.
TEST_F(Boot_Dialog, Missing_Updater_Or_Firmware_Is_Named_Before_Anything_Starts)
{
    struct TCase {
        const char* Name;
        int Option;
        std::function<void()> Prepare;
        QString Error;
    };
    const TCase cases[] = {
        {"no updater", Configuration_Only, [&] { QFile::remove(Updater()); },
         QStringLiteral("Error!!! The updater %1 is missing: nothing has been started").arg(Updater())},
        {"no firmware, firmware only", Firmware_Only, [&] { QFile::remove(Firmware()); },
         QStringLiteral("Error!!! The firmware image %1 is missing: nothing has been started")
             .arg(Firmware())},
        {"no firmware, both", Firmware_And_Configuration, [&] { QFile::remove(Firmware()); },
         QStringLiteral("Error!!! The firmware image %1 is missing: nothing has been started")
             .arg(Firmware())},
        {"empty firmware, firmware only", Firmware_Only, [&] { Write_File_Bytes(Firmware(), ""); },
         QStringLiteral("Error!!! The firmware image %1 is empty (0 bytes): nothing has been started")
             .arg(Firmware())},
        {"empty firmware, both", Firmware_And_Configuration, [&] { Write_File_Bytes(Firmware(), ""); },
         QStringLiteral("Error!!! The firmware image %1 is empty (0 bytes): nothing has been started")
             .arg(Firmware())},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Write_File_Bytes(Updater(), "#!/bin/sh\n");
        Write_File_Bytes(Firmware(), "image");
        c.Prepare();
        Messages = {};
        Client.Hosts.clear();
        App.Settings.Device_Address = QStringLiteral("10.0.0.1");
        Show();
        Set_Fields({"10", "231", "0", "2"});
        Child<QComboBox>("CB_Update_Options")->setCurrentIndex(c.Option);
        Click_Update();
        EXPECT_EQ(Messages.Errors, QStringList{c.Error});
        EXPECT_TRUE(Client.Hosts.isEmpty()) << "no echo was sent";
        EXPECT_FALSE(QFile::exists(Parameter_File()));
        EXPECT_TRUE(Starter.Calls.empty());
        EXPECT_EQ(App.Settings.Device_Address, QStringLiteral("10.0.0.1"));
        EXPECT_TRUE(Child<QPushButton>("Btn_Update")->isEnabled());
        Dialog->hide();
    }
    // Configuration alone does without the firmware image.
    Write_File_Bytes(Updater(), "#!/bin/sh\n");
    Messages = {};
    Show();
    Set_Fields({"10", "231", "0", "2"});
    Child<QComboBox>("CB_Update_Options")->setCurrentIndex(Configuration_Only);
    Click_Update();
    EXPECT_EQ(Messages.Errors, QStringList());
    EXPECT_EQ(Starter.Calls.size(), 1u);
}

// From the first field, Tab alone reaches every button and every shown link once round
// the dialog, and comes back to the first field.
TEST_F(Boot_Dialog, Every_Button_And_Link_Is_Reached_By_Tab_From_The_First_Field)
{
    for (const char* name : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
        ASSERT_TRUE(QFile::copy(Test_Data(QStringLiteral("compiler/full/") + QString::fromLatin1(name)),
                                App.Project_Dir + u'/' + QString::fromLatin1(name)));
    ASSERT_TRUE(Activate_For_Keys(Dialog.get()));
    Show();
    ASSERT_EQ(QApplication::focusWidget(), Field(1));
    const std::set<QWidget*> reached = Tab_Round(Dialog.get());
    const std::vector<QAbstractButton*> buttons = Pressable_Buttons(Dialog.get());
    EXPECT_GE(buttons.size(), 3u);
    for (QAbstractButton* b : buttons)
        EXPECT_TRUE(reached.count(b)) << b->objectName().toStdString();
    for (const char* link : {"LL_History", "LL_Show_Warnings"}) {
        ASSERT_TRUE(Child<QLabel>(link)->isVisible()) << link;
        EXPECT_TRUE(reached.count(Child<QLabel>(link))) << link;
    }
    EXPECT_EQ(QApplication::focusWidget(), Field(1));
}

// Leading zeros are decimal: the echo, the remembered address and the parameter file
// all get the form without them.
// What check would tell about the configuration stands above the buttons, with the list
// behind "Show…"; it holds nothing back. A configuration without findings shows no line.
TEST_F(Boot_Dialog, Warnings_Of_The_Configuration_Stand_Above_The_Buttons_And_Do_Not_Block)
{
    for (const char* name : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
        ASSERT_TRUE(QFile::copy(Test_Data(QStringLiteral("compiler/full/") + QString::fromLatin1(name)),
                                App.Project_Dir + u'/' + QString::fromLatin1(name)));
    Show();
    auto* panel = Child<QWidget>("P_Warnings");
    auto* line = Child<QLabel>("L_Warnings");
    auto* link = Child<QLabel>("LL_Show_Warnings");
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(line->text(), QStringLiteral("8 warnings: they do not stop the update"));
    EXPECT_TRUE(line->toolTip().startsWith(QStringLiteral("warning: row 4 runs past the end")))
        << line->toolTip().toStdString();
    EXPECT_TRUE(link->isVisible());
    // Right above the buttons, and the whole dialog still holds both.
    EXPECT_EQ(panel->geometry().bottom() + 1, Child<QWidget>("P_Button")->geometry().top());
    EXPECT_EQ(Dialog->size(), QSize(449, 306));
    EXPECT_LE(line->fontMetrics().boundingRect(line->rect(), Qt::TextWordWrap, line->text()).height(),
              line->height());
    // Reached by Tab between the options and the buttons, after the history link: one
    // Tab stop each.
    auto* read_back = Child<QCheckBox>("CB_Update_Option_Read_Back");
    read_back->setFocus(Qt::TabFocusReason);
    QTest::keyClick(read_back, Qt::Key_Tab);
    EXPECT_EQ(Dialog->focusWidget(), Child<QLabel>("LL_History"));
    QTest::keyClick(Dialog->focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(Dialog->focusWidget(), link);
    QTest::keyClick(link, Qt::Key_Tab);
    EXPECT_EQ(Dialog->focusWidget(), Child<QPushButton>("Btn_Cancel"));
    QTest::keyClick(Dialog->focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(Dialog->focusWidget(), link);

    QStringList rows;
    QTimer::singleShot(0, [&] {
        auto* list = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->objectName(), QStringLiteral("FConfig_Warnings"));
        // Never larger than the screen.
        EXPECT_TRUE(list->screen()->availableGeometry().contains(list->geometry()));
        auto* tree = list->findChild<QTreeWidget*>(QStringLiteral("TV_Warnings"));
        for (int k = 0; k < tree->topLevelItemCount(); ++k)
            rows << tree->topLevelItem(k)->text(0) + QStringLiteral(" | ") + tree->topLevelItem(k)->text(1);
        list->findChild<QPushButton*>(QStringLiteral("Btn_Close"))->click();
    });
    // Space on the focused link opens the list, as a click does.
    QTest::keyClick(link, Qt::Key_Space);
    ASSERT_EQ(rows.size(), 8);
    EXPECT_TRUE(rows[0].startsWith(QStringLiteral("IEC61850_Variables.xml | row 4 runs past the end")))
        << rows[0].toStdString();
    EXPECT_EQ(rows[1], QStringLiteral("ParGen.xml | not_pem: key: No readable private key in this text"));
    EXPECT_TRUE(rows[7].startsWith(QStringLiteral("TLS_Known_Cert.xml | missing: known_certificate: ")));

    // The update runs as without them: no question, the updater is started.
    Set_Fields({"127", "0", "0", "1"});
    Click_Update();
    EXPECT_TRUE(Messages.Questions.isEmpty());
    EXPECT_EQ(Starter.Calls.size(), 1u);

    // Mended (here: an empty configuration), the line is gone at the next opening.
    for (const char* name : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
        QFile::remove(App.Project_Dir + u'/' + QString::fromLatin1(name));
    Reopen();
    EXPECT_FALSE(panel->isVisible());
    EXPECT_EQ(Dialog->size(), QSize(449, 270));
    EXPECT_TRUE(Dialog->Config_Warnings().Empty());
}

// Leading zeros are decimal: the echo, the remembered address and the parameter file
// all get the form without them.
TEST_F(Boot_Dialog, Address_Is_Checked_Remembered_And_Written_Without_Leading_Zeros)
{
    Show();
    // Read as octal, 010 would be 8 and 009 no number at all, so these texts tell a decimal
    // reading from an octal one. 000 shrinks to a single 0, not to an empty part.
    Set_Fields({"010", "009", "000", "010"});
    Click_Update();
    EXPECT_TRUE(Messages.Shown.isEmpty()) << Messages.Shown.join(u'|').toStdString();
    EXPECT_EQ(Client.Hosts, QStringList{"10.9.0.10"});
    EXPECT_EQ(App.Settings.Device_Address, QStringLiteral("10.9.0.10"));
    EXPECT_TRUE(Read_File_Bytes(Parameter_File()).contains("<IP_Address_Dev>10.9.0.10</IP_Address_Dev>"));
    Reopen();
    EXPECT_EQ(Fields(), (QStringList{"10", "9", "0", "10"}));
}

// Minimising and restoring (or a show-desktop) is no new opening: what the user typed
// and chose stays. Only a real opening prepares the dialog.
TEST_F(Boot_Dialog, Restore_Keeps_What_The_User_Typed)
{
    App.Settings.Device_Address = QStringLiteral("192.168.2.205");
    App.Update_Option_Index = 0;
    Show();
    Set_Fields({"10", "1", "2", "3"});
    Child<QComboBox>("CB_Update_Options")->setCurrentIndex(Configuration_Only);
    Child<QCheckBox>("CB_Update_Option_Read_Back")->setChecked(false);

    Dialog->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_TRUE(Dialog->isMinimized());
    Dialog->showNormal();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Dialog->isMinimized());
    EXPECT_EQ(Fields(), (QStringList{"10", "1", "2", "3"}));
    EXPECT_EQ(Child<QComboBox>("CB_Update_Options")->currentIndex(), int(Configuration_Only));
    EXPECT_FALSE(Child<QCheckBox>("CB_Update_Option_Read_Back")->isChecked());

    // A new opening takes the remembered values again.
    Reopen();
    EXPECT_EQ(Fields(), (QStringList{"192", "168", "2", "205"}));
    EXPECT_EQ(Child<QComboBox>("CB_Update_Options")->currentIndex(), 0);
    EXPECT_TRUE(Child<QCheckBox>("CB_Update_Option_Read_Back")->isChecked());
}

// Centred on the screen, wherever the main window is.
TEST_F(Boot_Dialog, Opens_Centred_On_The_Screen)
{
    // A dialog centred on this parent would sit around (160, 110), that is 10 + 300 / 2 and 10 +
    // 200 / 2. The parent is declared before the dialog so that the child is destroyed first: a
    // parent deletes the children it still has, and this one lives on the stack.
    QWidget main_window;
    main_window.setGeometry(10, 10, 300, 200);
    main_window.show();
    TFBoot dialog(App, &main_window, &Client, &Clock);
    // The second round proves that the position is worked out at each opening, as the dialog was
    // moved to the corner in between.
    for (int opening = 0; opening < 2; ++opening) {
        dialog.show();
        QCoreApplication::processEvents();
        const QRect screen = dialog.screen()->availableGeometry();
        // Placed before the window system has told its frame: off by the frame at most.
        const QSize frame = dialog.frameGeometry().size() - dialog.size();
        // geometry() leaves the frame out, which is why the tolerance is the frame's full width
        // and height; without a frame it is zero.
        const QPoint off = dialog.geometry().center() - screen.center();
        EXPECT_LE(std::abs(off.x()), frame.width()) << off.x();
        EXPECT_LE(std::abs(off.y()), frame.height()) << off.y();
        dialog.hide();
        dialog.move(0, 0);
    }
}

TEST_F(Boot_Dialog, While_The_Check_Runs_The_Dialog_Is_Busy)
{
    Show();
    Set_Fields({"10", "231", "0", "2"});
    QStringList seen;
    Client.During_Echo = [&] {
        const QCursor* cursor = QApplication::overrideCursor();
        seen << QStringLiteral("update enabled=%1 wait cursor=%2 line=%3 bar=%4")
                    .arg(Child<QPushButton>("Btn_Update")->isEnabled())
                    .arg(cursor && cursor->shape() == Qt::WaitCursor)
                    .arg(Child<QLabel>("L_Run")->text())
                    .arg(Child<QProgressBar>("PB_Run")->isVisible());
        // Cancel and the close box do nothing until the run has ended.
        Dialog->reject();
        Dialog->close();
    };
    Click_Update();
    EXPECT_EQ(seen, (QStringList{"update enabled=0 wait cursor=1 line=Checking the device… bar=1",
                                 "update enabled=0 wait cursor=1 line=Checking the device… bar=1"}));
    EXPECT_TRUE(Dialog->isVisible());
    EXPECT_TRUE(Child<QPushButton>("Btn_Update")->isEnabled());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    Child<QPushButton>("Btn_Cancel")->click();
    EXPECT_FALSE(Dialog->isVisible());
    EXPECT_EQ(Dialog->result(), QDialog::Rejected);
}

TEST_F(Boot_Dialog, Language_Change_Refills_The_Options)
{
    Show();
    Child<QComboBox>("CB_Update_Options")->setCurrentIndex(2);
    App.Lang.Set(Txt::Boot_Firmware_And_Configuration, QStringLiteral("Firmware + Konfiguration"));
    App.Lang.Set(Txt::Boot_Update, QStringLiteral("Aktualisieren"));
    Dialog->Set_Lang();
    auto* options = Child<QComboBox>("CB_Update_Options");
    EXPECT_EQ(options->count(), 3);
    EXPECT_EQ(options->currentIndex(), 0);
    EXPECT_EQ(options->currentText(), QStringLiteral("Firmware + Konfiguration"));
    EXPECT_EQ(Plain_Caption(Child<QPushButton>("Btn_Update")->text()), QStringLiteral("Aktualisieren"));
}

} // namespace
