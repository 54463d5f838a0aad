// The Fleet window: the preview of a device list before anything is written, the making
// of exactly the accepted units, and check and compile runs over them with Stop.
#include "app/main_window.h"
#include "common/input_block.h"
#include "compiler/bank_dump.h"
#include "fleet/fleet_window.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "support/keyboard_walk.h"
#include "support/test_support.h"
#include "update/update_fakes.h"
#include "update/update_record.h"
#include "update/updater_params.h"
#include "widgets/mnemonics_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

const QByteArray Unit02_Pem = "-----BEGIN CERTIFICATE-----\nVW5pdDAy\n-----END CERTIFICATE-----\n";

// A refused port, a bad address byte, a PEM file column and empty cells, as a spreadsheet
// saves the list (";", CR LF).
const QByteArray Five_Units = "Configuration;Address;Ethernet_IP;Ethernet_TCP_Port;Eth_Conn_Device_Name;"
                              "TLS_Server_Server_Certificate_File\r\n"
                              "Unit01;127.0.0.2;172.16.5.11;;north-1;\r\n"
                              "Unit02;127.0.0.3;172.16.5.12;10010;;pem/unit02.pem\r\n"
                              "Unit03;127.0.0.4;172.16.5.13;10000;;\r\n"
                              "Unit04;;172.16.5.300;;;\r\n"
                              "Unit05;;172.16.5.15;;;\r\n";

class Fleet_Window : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        App.Set_App_Dir(Dir.filePath(S("app")));
        QDir().mkpath(App.App_Dir);
        App.Create_App_Folders();
        App.Messages = &Messages;
        QDir().mkpath(App.Projects_Dir + S("/Template"));
        for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
            ASSERT_TRUE(QFile::copy(Test_Data(S("compiler/full/") + S(file)),
                                    App.Projects_Dir + S("/Template/") + S(file)));
        QDir().mkpath(Dir.filePath(S("lists/pem")));
        Write_File_Bytes(Dir.filePath(S("lists/pem/unit02.pem")), Unit02_Pem);
        Make_Window(nullptr, nullptr);
    }

    void Make_Window(TEcho_Client* echo, TCheck_Clock* clock)
    {
        Window = std::make_unique<TFFleet>(App, nullptr, echo, clock);
        Window->Choose_List_File = [this](const QString& start) {
            Started_In << start;
            return Chosen_List;
        };
    }

    QString List(const QByteArray& bytes)
    {
        const QString path = Dir.filePath(S("lists/units.csv"));
        Write_File_Bytes(path, bytes);
        return path;
    }

    // Chooses the template and the list as a user does.
    void Choose(const QByteArray& list_bytes)
    {
        Window->Set_Template_Config(S("Template"));
        Chosen_List = List(list_bytes);
        Window->Btn_List_OpenClick();
    }

    template <typename T> T* Child(const char* name) const
    {
        T* child = Window->findChild<T*>(S(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }

    QTreeWidget* Rows() const { return Child<QTreeWidget>("TV_Units"); }
    QString Cell(int row, int column) const
    {
        QTreeWidgetItem* item = Rows()->topLevelItem(row);
        return item ? item->text(column) : S("<no row>");
    }
    QString Status() const { return Child<QLabel>("L_Status")->text(); }
    QStringList Units_Made() const
    {
        QStringList names =
            QDir(App.Projects_Dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        names.sort();
        return names;
    }

    QJsonObject Bank1(const QString& unit) const
    {
        const TBank_Dump dump =
            Decode_Bank(Read_File_Bytes(App.Projects_Dir + u'/' + unit + S("/bin/bank1.bin")), {});
        EXPECT_EQ(dump.Kind, TBank_Dump::TKind::Bank1) << unit.toStdString();
        return Dump_To_Json(dump.Root).toObject();
    }

    QTemporaryDir Dir;
    TApp_State App;
    TFake_Messages Messages;
    std::unique_ptr<TFFleet> Window;
    QString Chosen_List;
    QStringList Started_In;
};

enum { Line, Configuration, Address, Unit, Result, Seconds, Message };

TEST_F(Fleet_Window, The_Preview_Tells_Each_Rows_Verdict_And_Writes_Nothing)
{
    App.Csv_Folder = Dir.filePath(S("elsewhere"));
    const QStringList before = Tree_Summary(App.Projects_Dir);
    Choose(Five_Units);
    // The list dialog starts where the CSV dialogs were last, and leaves its folder there.
    EXPECT_EQ(Started_In, QStringList{Dir.filePath(S("elsewhere"))});
    EXPECT_EQ(App.Csv_Folder, Dir.filePath(S("lists")));

    ASSERT_EQ(Rows()->topLevelItemCount(), 5);
    const TLang_Strings& t = App.Lang;
    struct TRow {
        const char* Line;
        const char* Configuration;
        const char* Address;
        QString Verdict;
        const char* Message_Part; // the column at fault and a piece of the reason
    };
    const TRow expected[] = {
        {"2", "Unit01", "127.0.0.2", t[Txt::Fleet_Will_Be_Made], ""},
        {"3", "Unit02", "127.0.0.3", t[Txt::Fleet_Will_Be_Made], ""},
        {"4", "Unit03", "127.0.0.4", t[Txt::Fleet_Refused], "Ethernet_TCP_Port: '10000': "},
        {"5", "Unit04", "", t[Txt::Fleet_Refused],
         "Ethernet_IP: '300' in '172.16.5.300' is not a number 0 to 255"},
        {"6", "Unit05", "", t[Txt::Fleet_Will_Be_Made], ""},
    };
    for (int r = 0; r < 5; ++r) {
        SCOPED_TRACE(expected[r].Configuration);
        EXPECT_EQ(Cell(r, Line), S(expected[r].Line));
        EXPECT_EQ(Cell(r, Configuration), S(expected[r].Configuration));
        EXPECT_EQ(Cell(r, Address), S(expected[r].Address));
        EXPECT_EQ(Cell(r, Unit), expected[r].Verdict);
        EXPECT_EQ(Cell(r, Result), QString());
        if (*expected[r].Message_Part) {
            EXPECT_TRUE(Cell(r, Message).startsWith(S(expected[r].Message_Part)))
                << Cell(r, Message).toStdString();
        }
    }
    // The template's placeholder TLS texts are warnings of the units to be made.
    EXPECT_TRUE(Cell(0, Message).contains(S("not_pem"))) << Cell(0, Message).toStdString();
    EXPECT_EQ(Status(),
              S("5 rows: 3 will be made, 0 rewritten, 2 refused. Nothing is written before Create."));
    EXPECT_EQ(Tree_Summary(App.Projects_Dir), before);
    EXPECT_TRUE(Child<QPushButton>("Btn_Create")->isEnabled());
}

TEST_F(Fleet_Window, Create_Makes_Exactly_The_Accepted_Units_And_The_Next_Preview_Knows_Them)
{
    Choose(Five_Units);
    // The making paints as it goes, and offers no Stop it would not heed.
    bool seen_busy = false;
    bool stop_offered = true;
    QTimer::singleShot(0, [&] {
        seen_busy = Window->Is_Busy();
        stop_offered = Child<QPushButton>("Btn_Stop")->isEnabled();
    });
    Child<QPushButton>("Btn_Create")->click();
    EXPECT_TRUE(seen_busy);
    EXPECT_FALSE(stop_offered);
    EXPECT_EQ(Units_Made(), (QStringList{S("Template"), S("Unit01"), S("Unit02"), S("Unit05")}));
    const TLang_Strings& t = App.Lang;
    const QString verdicts[] = {t[Txt::Fleet_Made], t[Txt::Fleet_Made], t[Txt::Fleet_Refused],
                                t[Txt::Fleet_Refused], t[Txt::Fleet_Made]};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(Cell(r, Unit), verdicts[r]) << r;
    EXPECT_EQ(Status(), S("5 rows: 3 made, 0 rewritten, 2 refused"));
    EXPECT_FALSE(Child<QPushButton>("Btn_Create")->isEnabled()) << "made once; a new preview comes first";
    // The PEM file's text went into its field.
    EXPECT_TRUE(Read_File_Bytes(App.Projects_Dir + S("/Unit02/ParGen.xml")).contains("VW5pdDAy"));

    // Judged again: the units are there now, and Replace values would rewrite them.
    Window->Refresh_Preview();
    EXPECT_EQ(Cell(0, Unit), t[Txt::Fleet_Refused]);
    EXPECT_TRUE(Cell(0, Message).contains(S("exists already"))) << Cell(0, Message).toStdString();
    // The way out is the window's own check box, named in the window's language; the
    // command line's option is none of the window's business.
    const struct {
        const char* Language; // empty: the built-in English
        const char* Message;
    } languages[] = {
        {"", "Configuration: a configuration 'Unit01' exists already (\"Replace values\" rewrites its keys)"},
        {"Deutsch", "Configuration: a configuration 'Unit01' exists already („Werte ersetzen“ schreibt ihre "
                    "Schlüssel neu)"},
        {"Italiano", "Configuration: a configuration 'Unit01' exists already (\"Sostituisci valori\" ne "
                     "riscrive le chiavi)"},
    };
    for (const auto& l : languages) {
        SCOPED_TRACE(l.Language);
        App.Lang = TLang_Strings();
        if (*l.Language) {
            ASSERT_TRUE(App.Lang.Apply_Language_File(S(TESSARA_SOURCE_DIR "/resources/LANGUAGE/")
                                                     + S(l.Language) + S(".lng")));
        }
        App.Lang_Windows.Set_Lang();
        EXPECT_EQ(Cell(0, Message), S(l.Message));
        EXPECT_EQ(Plain_Caption(Child<QCheckBox>("CB_Replace_Values")->text()),
                  App.Lang[Txt::Fleet_Replace_Values]);
        // A refusal of another kind has no way out to tell.
        EXPECT_FALSE(Cell(2, Message).contains(App.Lang[Txt::Fleet_Replace_Values]))
            << Cell(2, Message).toStdString();
    }
    App.Lang = TLang_Strings();
    App.Lang_Windows.Set_Lang();
    Child<QCheckBox>("CB_Replace_Values")->setChecked(true);
    EXPECT_EQ(Cell(0, Unit), t[Txt::Fleet_Will_Be_Rewritten]);
    EXPECT_EQ(Cell(2, Unit), t[Txt::Fleet_Refused]);
    EXPECT_EQ(Cell(4, Unit), t[Txt::Fleet_Will_Be_Rewritten]);
}

TEST_F(Fleet_Window, Compile_Writes_Each_Units_Banks_And_Tells_The_Units_That_Are_Not_There)
{
    Choose(Five_Units);
    Child<QPushButton>("Btn_Create")->click();
    Child<QCheckBox>("CB_Keep_Going")->setChecked(true);
    Child<QPushButton>("Btn_Compile")->click();
    EXPECT_FALSE(Window->Is_Busy());
    const TLang_Strings& t = App.Lang;
    const std::pair<const char*, const char*> units[] = {
        {"Unit01", "172.16.5.11"}, {"Unit02", "172.16.5.12"}, {"Unit05", "172.16.5.15"}};
    for (const auto& [unit, ip] : units) {
        SCOPED_TRACE(unit);
        EXPECT_EQ(Bank1(S(unit)).value(S("Ethernet_IP")).toString(), S(ip));
        EXPECT_TRUE(QFile::exists(App.Projects_Dir + u'/' + S(unit) + S("/bin/bank2.bin")));
    }
    EXPECT_EQ(Bank1(S("Unit02")).value(S("Ethernet_TCP_Port")).toDouble(), 10010);
    const QString results[] = {t[Txt::Fleet_Result_Ok], t[Txt::Fleet_Result_Ok], t[Txt::Fleet_Result_Failed],
                               t[Txt::Fleet_Result_Failed], t[Txt::Fleet_Result_Ok]};
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(Cell(r, Result), results[r]) << r;
    EXPECT_EQ(Cell(2, Message), S("configuration not found"));
    EXPECT_FALSE(Cell(0, Seconds).isEmpty());
    EXPECT_EQ(Status(), S("5 units: 3 ok, 0 with warnings, 2 failed, 0 not run"));
    EXPECT_FALSE(QFile::exists(App.Projects_Dir + S("/Template/bin/bank1.bin"))) << "the template is no unit";
    auto* bar = Child<QProgressBar>("PB_Run");
    EXPECT_EQ(bar->value(), bar->maximum());
}

TEST_F(Fleet_Window, A_Run_Without_Keep_Going_Ends_At_The_First_Failure)
{
    Choose(Five_Units);
    Child<QPushButton>("Btn_Create")->click();
    Child<QPushButton>("Btn_Compile")->click();
    const TLang_Strings& t = App.Lang;
    EXPECT_EQ(Cell(2, Result), t[Txt::Fleet_Result_Failed]);
    EXPECT_EQ(Cell(3, Result), t[Txt::Fleet_Result_Not_Run]);
    EXPECT_EQ(Cell(4, Result), t[Txt::Fleet_Result_Not_Run]);
    EXPECT_EQ(Cell(4, Seconds), QString());
    EXPECT_FALSE(QFile::exists(App.Projects_Dir + S("/Unit05/bin/bank1.bin")));
}

TEST_F(Fleet_Window, A_Language_Change_Tells_The_Rows_And_The_Tally_Anew)
{
    Choose(Five_Units);
    Child<QPushButton>("Btn_Create")->click();
    Child<QCheckBox>("CB_Keep_Going")->setChecked(true);
    Child<QPushButton>("Btn_Compile")->click();
    ASSERT_TRUE(App.Lang.Apply_Language_File(S(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng")));
    App.Lang_Windows.Set_Lang();
    EXPECT_EQ(Window->windowTitle(), S("Konverter-Flotte"));
    EXPECT_EQ(Cell(0, Unit), S("erstellt"));
    EXPECT_EQ(Cell(2, Unit), S("abgelehnt"));
    EXPECT_EQ(Cell(2, Result), S("fehlgeschlagen"));
    EXPECT_EQ(Status(), S("5 Einheiten: 3 ok, 0 mit Warnungen, 2 fehlgeschlagen, 0 nicht ausgeführt"));
    EXPECT_EQ(Rows()->headerItem()->text(Result), S("Ergebnis"));
}

TEST_F(Fleet_Window, Stop_Ends_The_Run_After_The_Current_Unit)
{
    Choose(Five_Units);
    Child<QPushButton>("Btn_Create")->click();
    // Clicked while the first unit runs: the window answers between the units.
    auto* stop = Child<QPushButton>("Btn_Stop");
    EXPECT_FALSE(stop->isEnabled());
    bool clickable = false;
    QTimer::singleShot(0, [&] {
        clickable = stop->isEnabled() && Window->Is_Busy();
        stop->click();
    });
    Child<QPushButton>("Btn_Compile")->click();
    EXPECT_TRUE(clickable);
    const TLang_Strings& t = App.Lang;
    EXPECT_EQ(Cell(0, Result), t[Txt::Fleet_Result_Ok]);
    for (int r = 1; r < 5; ++r)
        EXPECT_EQ(Cell(r, Result), t[Txt::Fleet_Result_Not_Run]) << r;
    EXPECT_TRUE(QFile::exists(App.Projects_Dir + S("/Unit01/bin/bank1.bin")));
    EXPECT_FALSE(QFile::exists(App.Projects_Dir + S("/Unit02/bin/bank1.bin")));
    EXPECT_EQ(Status(), S("5 units: 1 ok, 0 with warnings, 0 failed, 4 not run"));
    // The bar shows what ran, not a finished run.
    auto* bar = Child<QProgressBar>("PB_Run");
    EXPECT_EQ(bar->value(), 1);
    EXPECT_EQ(bar->maximum(), 5);
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_TRUE(Child<QPushButton>("Btn_Close")->isEnabled());
}

TEST_F(Fleet_Window, Check_Tells_Warnings_As_Warnings)
{
    Choose(Five_Units);
    Child<QPushButton>("Btn_Create")->click();
    Child<QCheckBox>("CB_Keep_Going")->setChecked(true);
    Child<QPushButton>("Btn_Check")->click();
    // The template's placeholder TLS texts: check warns, nothing fails.
    EXPECT_EQ(Cell(0, Result), App.Lang[Txt::Fleet_Result_Warning]);
    EXPECT_FALSE(Cell(0, Message).isEmpty());
    EXPECT_EQ(Cell(3, Result), App.Lang[Txt::Fleet_Result_Failed]);
}

TEST_F(Fleet_Window, A_List_Or_Template_That_Cannot_Be_Used_Shows_The_Readers_Error)
{
    struct TCase {
        const char* Name;
        QByteArray List;  // empty: no file there
        const char* Part; // of the error shown
    };
    const TCase cases[] = {
        {"missing file", {}, "units.csv"},
        {"unknown column", "Configuration;Ethernet_Port\r\nUnit01;1\r\n",
         "Line 1: unknown column \"Ethernet_Port\""},
        {"no configuration column", "Address\r\n10.0.0.1\r\n", "Configuration"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString path = Dir.filePath(S("lists/units.csv"));
        QFile::remove(path);
        if (!c.List.isEmpty())
            Write_File_Bytes(path, c.List);
        Window->Set_Template_Config(S("Template"));
        Window->Set_List_File(path);
        EXPECT_TRUE(Status().contains(S(c.Part))) << Status().toStdString();
        ASSERT_EQ(Rows()->topLevelItemCount(), 1);
        EXPECT_EQ(Cell(0, 0), Status());
        for (const char* button : {"Btn_Create", "Btn_Check", "Btn_Compile", "Btn_Update"})
            EXPECT_FALSE(Child<QPushButton>(button)->isEnabled()) << button;
    }
    // A template that is not there (any more).
    Write_File_Bytes(Dir.filePath(S("lists/units.csv")), Five_Units);
    Window->Set_Template_Folder(Dir.filePath(S("gone")));
    EXPECT_TRUE(Status().startsWith(QDir::toNativeSeparators(Dir.filePath(S("gone"))) + S(": ")))
        << Status().toStdString();
    EXPECT_FALSE(Child<QPushButton>("Btn_Create")->isEnabled());
    EXPECT_EQ(Units_Made(), QStringList{S("Template")});
}

TEST_F(Fleet_Window, Update_Asks_First_And_A_No_Runs_Nothing)
{
    // One unit is one converter; the update option as the drop-down shows it.
    const struct {
        QByteArray List;
        const char* Question;
    } cases[] = {
        {Five_Units,
         "Update 5 converters, each at the address of its row, with \"Firmware + Configuration\"?"},
        {"Configuration;Address\r\nUnit01;127.0.0.2\r\n",
         "Update 1 converter, at the address of its row, with \"Firmware + Configuration\"?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Question);
        QDir(App.Projects_Dir + S("/Unit01")).removeRecursively();
        Choose(c.List);
        Child<QPushButton>("Btn_Create")->click();
        Messages.Default_No_Questions.clear();
        Messages.Answers = {false};
        Child<QPushButton>("Btn_Update")->click();
        ASSERT_EQ(Messages.Default_No_Questions.size(), 1);
        EXPECT_EQ(Messages.Default_No_Questions[0], S(c.Question));
        EXPECT_EQ(Cell(0, Result), QString());
        EXPECT_FALSE(QFile::exists(App.Projects_Dir + S("/Unit01/bin/bank1.bin")));
    }
}

// The update of every unit at its row's address, in list order, through the stand-in
// updater; the echoes go to a fake device (loopback addresses only).
class Fleet_Window_Update : public Fleet_Window {
protected:
    void SetUp() override
    {
        Fleet_Window::SetUp();
        Make_Window(&Echo, &Clock);
        App.Program_Starter = &Starter;
        ASSERT_TRUE(QFile::copy(S(TESSARA_TEST_HELPERS "/helper_fake_updater"),
                                App.App_Dir + S("/Ethernet_Update.exe")));
        Write_File_Bytes(App.Master_Dir + S("/Sim52018.sim"), "image");
    }

    TFake_Clock Clock;
    TFake_Echo_Client Echo{Clock, [](int, qint64) { return Answered(); }};
    TProcess_Starter Starter{20000};
};

TEST_F(Fleet_Window_Update, Each_Unit_Goes_To_Its_Own_Address_In_List_Order)
{
    Choose("Configuration;Address;Ethernet_IP\r\n"
           "Unit01;127.0.0.2;172.16.5.11\r\n"
           "Unit02;127.0.0.3;172.16.5.12\r\n"
           "Unit03;127.0.0.4;172.16.5.13\r\n");
    Child<QPushButton>("Btn_Create")->click();
    Child<QComboBox>("CB_Update_Options")->setCurrentIndex(Configuration_Only);
    Child<QCheckBox>("CB_Read_Back")->setChecked(false);
    Messages.Answers = {true};
    Child<QPushButton>("Btn_Update")->click();
    ASSERT_EQ(Messages.Default_No_Questions.size(), 1);
    EXPECT_TRUE(Messages.Default_No_Questions[0].contains(App.Lang[Txt::Boot_Configuration]));

    EXPECT_EQ(Echo.Hosts, (QStringList{S("127.0.0.2"), S("127.0.0.3"), S("127.0.0.4")}));
    EXPECT_EQ(Read_File_Bytes(App.App_Dir + S("/updater_starts.txt")),
              QByteArray("started\nstarted\nstarted\n"));
    // The last parameter file the updater read: the last unit's banks, no firmware.
    const QString record = QString::fromUtf8(Read_File_Bytes(App.App_Dir + S("/updater_record.txt")));
    EXPECT_TRUE(record.contains(S("ip=127.0.0.4\n"))) << record.toStdString();
    EXPECT_TRUE(record.contains(S("file=") + App.Projects_Dir + S("/Unit03/bin/bank1.bin")))
        << record.toStdString();
    EXPECT_FALSE(record.contains(S("Sim52018"))) << record.toStdString();
    const char* addresses[] = {"127.0.0.2", "127.0.0.3", "127.0.0.4"};
    for (int r = 0; r < 3; ++r) {
        SCOPED_TRACE(addresses[r]);
        EXPECT_TRUE(Cell(r, Result) == App.Lang[Txt::Fleet_Result_Ok]
                    || Cell(r, Result) == App.Lang[Txt::Fleet_Result_Warning])
            << Cell(r, Result).toStdString() << ": " << Cell(r, Message).toStdString();
        // Each unit's history holds its own run.
        const THistory_Read history =
            Read_Update_History(App.Projects_Dir + S("/Unit0") + QString::number(r + 1));
        ASSERT_EQ(history.Lines.size(), 1u);
        ASSERT_TRUE(history.Lines[0].Record);
        EXPECT_EQ(history.Lines[0].Record->Address, S(addresses[r]));
        EXPECT_EQ(history.Lines[0].Record->Option, Configuration_Only);
    }
}

TEST_F(Fleet_Window_Update, A_Unit_Without_Address_Fails_And_Ends_The_Run)
{
    Choose("Configuration;Address\r\n"
           "Unit01;127.0.0.2\r\n"
           "Unit02;\r\n"
           "Unit03;127.0.0.4\r\n");
    Child<QPushButton>("Btn_Create")->click();
    Messages.Answers = {true};
    Child<QPushButton>("Btn_Update")->click();
    EXPECT_EQ(Echo.Hosts, QStringList{S("127.0.0.2")});
    EXPECT_EQ(Cell(1, Result), App.Lang[Txt::Fleet_Result_Failed]);
    EXPECT_TRUE(Cell(1, Message).startsWith(S("Address"))) << Cell(1, Message).toStdString();
    EXPECT_EQ(Cell(2, Result), App.Lang[Txt::Fleet_Result_Not_Run]);
}

TEST_F(Fleet_Window_Update, Stop_Is_Heard_While_An_Update_Throws_Input_Away)
{
    Choose("Configuration;Address\r\n"
           "Unit01;127.0.0.2\r\n"
           "Unit02;127.0.0.3\r\n"
           "Unit03;127.0.0.4\r\n");
    Child<QPushButton>("Btn_Create")->click();
    Window->show();
    auto* stop = Child<QPushButton>("Btn_Stop");
    // In the first unit's echo check, while a wait throws input away as the updater's
    // wait does: a click, and for the second unit the button's Alt letter.
    int echoes = 0;
    Echo.During_Echo = [&] {
        if (echoes++ != 0)
            return;
        const TInput_Block block;
        QTest::qWait(150);
        QTest::mouseClick(stop, Qt::LeftButton);
    };
    Messages.Answers = {true};
    Child<QPushButton>("Btn_Update")->click();
    EXPECT_EQ(Echo.Hosts, QStringList{S("127.0.0.2")});
    EXPECT_NE(Cell(0, Result), App.Lang[Txt::Fleet_Result_Not_Run]);
    EXPECT_EQ(Cell(1, Result), App.Lang[Txt::Fleet_Result_Not_Run]);
    EXPECT_EQ(Cell(2, Result), App.Lang[Txt::Fleet_Result_Not_Run]);

    Echo.Hosts.clear();
    echoes = 0;
    Echo.During_Echo = [&] {
        if (echoes++ != 0)
            return;
        const TInput_Block block;
        QTest::qWait(150);
        QTest::keyClick(stop, Qt::Key_S, Qt::AltModifier);
    };
    Messages.Answers = {true};
    Child<QPushButton>("Btn_Update")->click();
    EXPECT_EQ(Echo.Hosts, QStringList{S("127.0.0.2")});
    EXPECT_EQ(Cell(1, Result), App.Lang[Txt::Fleet_Result_Not_Run]);

    // Space on Stop while it has the focus, under a block made afresh for every pause as
    // the update's waits make them.
    Echo.Hosts.clear();
    echoes = 0;
    Echo.During_Echo = [&] {
        if (echoes++ != 0)
            return;
        stop->setFocus();
        const TInput_Block outer;
        QTest::qWait(50);
        const TInput_Block inner;
        QTest::keyClick(stop, Qt::Key_Space);
        QTest::qWait(50);
    };
    Messages.Answers = {true};
    Child<QPushButton>("Btn_Update")->click();
    EXPECT_EQ(Echo.Hosts, QStringList{S("127.0.0.2")});
    EXPECT_EQ(Cell(1, Result), App.Lang[Txt::Fleet_Result_Not_Run]);
}

// With the keyboard alone: Tab reaches every button, box and list once round the window,
// and Space on Create and then on Compile does what a click does; after each the focus
// is where the next key can go on.
TEST_F(Fleet_Window, Every_Button_Is_Reached_By_Tab_And_Keys_Alone_Make_And_Compile)
{
    Choose(Five_Units);
    ASSERT_TRUE(Activate_For_Keys(Window.get()));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    const std::set<QWidget*> reached = Tab_Round(Window.get());
    const std::vector<QAbstractButton*> buttons = Pressable_Buttons(Window.get());
    EXPECT_GE(buttons.size(), 10u);
    for (QAbstractButton* b : buttons)
        EXPECT_TRUE(reached.count(b)) << b->objectName().toStdString();
    for (const char* name : {"CB_Template", "CB_Update_Options", "TV_Units"})
        EXPECT_TRUE(reached.count(Child<QWidget>(name))) << name;

    ASSERT_TRUE(Tab_To(Window.get(), Child<QPushButton>("Btn_Create")));
    Key_To_Focus(Window.get(), Qt::Key_Space);
    EXPECT_EQ(Units_Made(), (QStringList{S("Template"), S("Unit01"), S("Unit02"), S("Unit05")}));
    // Create is done with; the focus went on to a control that still takes keys.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->window(), Window.get());
    EXPECT_TRUE(focus->isEnabled());

    ASSERT_TRUE(Tab_To(Window.get(), Child<QPushButton>("Btn_Compile")));
    Key_To_Focus(Window.get(), Qt::Key_Space);
    EXPECT_TRUE(QFile::exists(App.Projects_Dir + S("/Unit01/bin/bank1.bin")));
    EXPECT_EQ(Cell(0, Result), App.Lang[Txt::Fleet_Result_Ok]);
    // The run's Stop had the focus; it comes back to the button the run began with.
    EXPECT_EQ(QApplication::focusWidget(), Child<QPushButton>("Btn_Compile"));
    // Round the window again from there.
    const std::set<QWidget*> again = Tab_Round(Window.get());
    EXPECT_TRUE(again.count(Child<QPushButton>("Btn_Close")));
}

// Every button and labelled field of the window has an Alt letter of its own, in each
// shipped language.
TEST_F(Fleet_Window, Mnemonics_Are_Unique_In_Every_Language)
{
    for (const char* language : {"English", "Deutsch", "Italiano"}) {
        SCOPED_TRACE(language);
        TLang_Strings lang;
        if (QString::fromLatin1(language) != S("English")) {
            ASSERT_TRUE(lang.Apply_Language_File(S(TESSARA_SOURCE_DIR "/resources/LANGUAGE/") + S(language)
                                                 + S(".lng")));
        }
        App.Lang = lang;
        Window->Set_Lang();
        QStringList captions;
        for (const QAbstractButton* b : Window->findChildren<QAbstractButton*>())
            captions << b->text();
        for (const QLabel* l : Window->findChildren<QLabel*>()) {
            if (l->buddy())
                captions << l->text();
        }
        QString letters;
        for (const QString& caption : captions) {
            const qsizetype at = caption.indexOf(u'&');
            ASSERT_TRUE(at >= 0 && at + 1 < caption.size()) << "no Alt letter: " << caption.toStdString();
            const QChar letter = caption[at + 1].toLower();
            EXPECT_FALSE(letters.contains(letter)) << caption.toStdString();
            letters += letter;
        }
    }
}

TEST(Fleet_Main_Window, The_Fleet_Button_Opens_The_Window_Without_An_Open_Configuration)
{
    QTemporaryDir dir;
    TApp_State app;
    app.Set_App_Dir(dir.path());
    app.Start_Up();
    TFake_Messages messages;
    app.Messages = &messages;
    ASSERT_FALSE(app.Is_Config_Open());
    TFTessaraFirmWare main_window(app);
    main_window.Create_Windows();
    auto* button = main_window.findChild<QPushButton*>(S("Btn_Fleet"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Plain_Caption(button->text()), app.Lang[Txt::Main_Fleet]);
    QString title;
    QTimer::singleShot(0, [&] {
        if (auto* fleet = main_window.findChild<TFFleet*>(); fleet && fleet->isVisible()) {
            title = fleet->windowTitle();
            fleet->reject();
        }
    });
    button->click();
    EXPECT_EQ(title, app.Lang[Txt::Fleet_Title]);
    EXPECT_TRUE(messages.Shown.isEmpty());
}

} // namespace
