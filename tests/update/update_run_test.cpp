// The update run on its own: what it returns and which steps it reports, with a fake
// device, clock and starter. Nothing is shown and nothing is remembered by the run.
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "support/test_support.h"
#include "update/update_run.h"
#include "update_fakes.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <vector>

namespace {

// Starts and Refuses both hand the run a starter and differ only in the Started flag it reports.
// None makes the test pass a null pointer, so the run has nothing to call.
enum class TStarter { Starts, Refuses, None };

// What lies in the program folder before the run.
enum TFiles : unsigned {
    No_Files = 0,
    Updater_File = 1,     // Ethernet_Update.exe (a native program)
    Firmware_File = 2,    // MASTER/Sim52018.sim
    Parameter_Folder = 4, // a folder where Ethernet_Update.xml goes: it cannot be written
    Empty_Firmware = 8,   // MASTER/Sim52018.sim of 0 bytes
};

// One row of the table below. The members up to Run set the scene, those from End on are what the
// run must give back. The rows fill them by position, so a member added or moved here must be
// added or moved in each row.
struct TRun_Case {
    const char* Title;
    QString Address;
    int Option;
    unsigned Files;
    TFake_Echo_Client::TScript Device;
    TStarter Starter;
    TProgram_Run Run; // how the started updater goes
    TUpdate_End End;
    // The id of the text for the user, or No_Text where the outcome carries none.
    int Text;
    const char* Error; // part of the outcome's error text; "" for none
    // In the order they are told. An empty list also means that Device_Answered() must be false.
    std::vector<TUpdate_Step> Steps;
    // Whether a regular file is left at the parameter path. Together with Starter it also decides
    // if a start is expected.
    bool Parameters_Written;
};

// GoogleTest finds this through the namespace of TRun_Case, so it must stay beside it. Without it
// a failing case would be printed as raw bytes.
void PrintTo(const TRun_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Update_Run : public ::testing::TestWithParam<TRun_Case> {};

TEST_P(Update_Run, Outcome_And_Steps)
{
    const TRun_Case& c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TUpdate_Request request;
    request.Device_Address = c.Address;
    request.Update_Option = c.Option;
    request.Read_Back = false;
    request.App_Dir = dir.path();
    request.Project_Dir = dir.path() + QStringLiteral("/PROJECTS/Demo");
    if (c.Files & Updater_File)
        Write_File_Bytes(Updater_Program_Path(request.App_Dir), "#!/bin/sh\n");
    if (c.Files & Firmware_File) {
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/MASTER")));
        Write_File_Bytes(Firmware_Image_Path(request.App_Dir), "image");
    }
    if (c.Files & Empty_Firmware) {
        ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/MASTER")));
        Write_File_Bytes(Firmware_Image_Path(request.App_Dir), "");
    }
    const QString parameter_file = Updater_Parameter_Path(request.App_Dir);
    if (c.Files & Parameter_Folder) {
        ASSERT_TRUE(QDir().mkpath(parameter_file));
    }

    TFake_Program_Starter starter;
    starter.Starts = c.Starter == TStarter::Starts;
    starter.Run = c.Run;
    std::vector<TUpdate_Step> steps;
    request.Step_Passed = [&](TUpdate_Step step, const QString& address) {
        steps.push_back(step);
        EXPECT_EQ(address, QStringLiteral("127.0.0.1"));
        // Each step is told before the next one begins.
        EXPECT_TRUE(starter.Calls.empty());
        EXPECT_EQ(QFileInfo(parameter_file).isFile(), step == TUpdate_Step::Parameters_Written);
    };

    TFake_Clock clock;
    TFake_Echo_Client client(clock, c.Device);
    TPing_Check check(client, clock);
    const TUpdate_Outcome outcome =
        Run_Update(request, check, c.Starter == TStarter::None ? nullptr : &starter);

    EXPECT_EQ(outcome.End, c.End);
    EXPECT_EQ(outcome.Text, c.Text);
    if (*c.Error) {
        EXPECT_TRUE(outcome.Error.contains(QString::fromUtf8(c.Error))) << outcome.Error.toStdString();
    } else {
        EXPECT_EQ(outcome.Error, QString());
    }
    EXPECT_EQ(steps, c.Steps);
    EXPECT_EQ(outcome.Device_Answered(), !steps.empty());
    EXPECT_EQ(QFileInfo(parameter_file).isFile(), c.Parameters_Written);
    // A missing file is found before the device is asked.
    const bool checked = c.End != TUpdate_End::Updater_Missing && c.End != TUpdate_End::Firmware_Missing;
    EXPECT_EQ(client.Hosts.isEmpty(), !checked);

    const bool started = c.Parameters_Written && c.Starter != TStarter::None;
    ASSERT_EQ(starter.Calls.size(), started ? 1u : 0u);
    if (started) {
        EXPECT_EQ(starter.Calls[0].Program, request.App_Dir + QStringLiteral("/Ethernet_Update.exe"));
        EXPECT_EQ(starter.Calls[0].Parameter, QString());
        EXPECT_EQ(starter.Calls[0].Tipo, 0);
    }
}

// Each script ignores the number of the echo and the time, so the device behaves the same however
// often it is asked.
const auto answering = [](int, qint64) { return Answered(); };
const auto silent = [](int, qint64) { return Silent(); };
// Unlike silent, where the echo goes out and 0 bytes come back, here the sending itself fails. The
// first ends as Device_Not_Found with 1036, this one as Address_Error with 1037.
const auto unsendable = [](int, qint64) { return TFake_Echo{false, 0, 1}; };
constexpr int none = TUpdate_Outcome::No_Text;
constexpr unsigned ready = Updater_File | Firmware_File;
using S = TUpdate_Step;
// The steps end before the updater starts, so the cases in which it refuses, fails or times out
// expect this full list too.
const std::vector<TUpdate_Step> both{S::Device_Answered, S::Parameters_Written};

// Started is left alone because the fake starter overwrites it. Ended(0, false, true) must give
// Updater_Timed_Out although its status is 0, so the status alone does not decide the end.
TProgram_Run Ended(int status, bool crashed = false, bool timed_out = false)
{
    TProgram_Run run;
    run.Exit_Status = status;
    run.Crashed = crashed;
    run.Timed_Out = timed_out;
    return run;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Update_Run,
    ::testing::Values(
        TRun_Case{"updater_ran", "127.0.0.1", Firmware_And_Configuration, ready, answering, TStarter::Starts,
                  Ended(0), TUpdate_End::Updater_Ran, none, "", both, true},
        // Leading zeros are decimal: the check, the steps and the file get 127.0.0.1.
        TRun_Case{"leading_zeros", "127.000.00.001", Configuration_Only, Updater_File, answering,
                  TStarter::Starts, Ended(0), TUpdate_End::Updater_Ran, none, "", both, true},
        TRun_Case{"silent_device",
                  "127.0.0.1",
                  Configuration_Only,
                  ready,
                  silent,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Device_Not_Found,
                  1036,
                  "",
                  {},
                  false},
        TRun_Case{"address_refused",
                  "999.1.1.1",
                  Configuration_Only,
                  ready,
                  answering,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Address_Error,
                  1037,
                  "not a usable address: 999.1.1.1",
                  {},
                  false},
        TRun_Case{"echo_not_sent",
                  "127.0.0.1",
                  Configuration_Only,
                  ready,
                  unsendable,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Address_Error,
                  1037,
                  "fake send failure",
                  {},
                  false},
        TRun_Case{"parameter_file_not_written",
                  "127.0.0.1",
                  Configuration_Only,
                  ready | Parameter_Folder,
                  answering,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Save_Failed,
                  none,
                  "Ethernet_Update.xml",
                  {S::Device_Answered},
                  false},
        TRun_Case{"updater_refuses_to_start", "127.0.0.1", Configuration_Only, ready, answering,
                  TStarter::Refuses, Ended(0), TUpdate_End::Updater_Not_Started, 1040, "Exec format error",
                  both, true},
        TRun_Case{"no_starter", "127.0.0.1", Configuration_Only, ready, answering, TStarter::None, Ended(0),
                  TUpdate_End::Updater_Not_Started, 1040, "no way to start programs", both, true},
        TRun_Case{"updater_missing",
                  "127.0.0.1",
                  Configuration_Only,
                  Firmware_File,
                  answering,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Updater_Missing,
                  1039,
                  "",
                  {},
                  false},
        TRun_Case{"firmware_missing",
                  "127.0.0.1",
                  Firmware_Only,
                  Updater_File,
                  answering,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Firmware_Missing,
                  1038,
                  "",
                  {},
                  false},
        TRun_Case{"firmware_missing_with_configuration",
                  "127.0.0.1",
                  Firmware_And_Configuration,
                  Updater_File,
                  answering,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Firmware_Missing,
                  1038,
                  "",
                  {},
                  false},
        // An image of 0 bytes is no firmware: refused as a missing one, with its own text.
        TRun_Case{"firmware_empty",
                  "127.0.0.1",
                  Firmware_Only,
                  Updater_File | Empty_Firmware,
                  answering,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Firmware_Missing,
                  1145,
                  "",
                  {},
                  false},
        TRun_Case{"firmware_empty_with_configuration",
                  "127.0.0.1",
                  Firmware_And_Configuration,
                  Updater_File | Empty_Firmware,
                  answering,
                  TStarter::Starts,
                  Ended(0),
                  TUpdate_End::Firmware_Missing,
                  1145,
                  "",
                  {},
                  false},
        TRun_Case{"configuration_with_empty_firmware_image", "127.0.0.1", Configuration_Only,
                  Updater_File | Empty_Firmware, answering, TStarter::Starts, Ended(0),
                  TUpdate_End::Updater_Ran, none, "", both, true},
        // Without the firmware in the option its image is not needed.
        TRun_Case{"configuration_without_firmware_image", "127.0.0.1", Configuration_Only, Updater_File,
                  answering, TStarter::Starts, Ended(0), TUpdate_End::Updater_Ran, none, "", both, true},
        TRun_Case{"updater_failed", "127.0.0.1", Configuration_Only, ready, answering, TStarter::Starts,
                  Ended(3), TUpdate_End::Updater_Failed, none, "", both, true},
        TRun_Case{"updater_killed", "127.0.0.1", Configuration_Only, ready, answering, TStarter::Starts,
                  Ended(9, true), TUpdate_End::Updater_Failed, none, "", both, true},
        TRun_Case{"updater_timed_out", "127.0.0.1", Configuration_Only, ready, answering, TStarter::Starts,
                  Ended(0, false, true), TUpdate_End::Updater_Timed_Out, none, "", both, true}),
    [](const auto& info) { return std::string(info.param.Title); });

// The parameter file carries the request's inputs, the address in its canonical form.
TEST(Update_Run_Request, Parameter_File_Follows_The_Request)
{
    QTemporaryDir dir;
    TUpdate_Request request;
    // The last part is read as decimal 10, not as octal 8.
    request.Device_Address = QStringLiteral("127.0.0.010");
    request.Update_Option = Firmware_Only;
    request.Read_Back = false;
    request.App_Dir = dir.path();
    request.Project_Dir = dir.path() + QStringLiteral("/PROJECTS/Demo");
    // Updater and image must both be in place, or this Firmware_Only request would end before any
    // parameter file is written.
    Write_File_Bytes(Updater_Program_Path(dir.path()), "x");
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/MASTER")));
    Write_File_Bytes(Firmware_Image_Path(dir.path()), "x");
    TFake_Clock clock;
    TFake_Echo_Client client(clock, answering);
    TPing_Check check(client, clock);
    TFake_Program_Starter starter;
    const TUpdate_Outcome outcome = Run_Update(request, check, &starter);
    ASSERT_EQ(outcome.End, TUpdate_End::Updater_Ran);
    EXPECT_EQ(outcome.Device_Address, QStringLiteral("127.0.0.10"));

    // The expected file is made by calling the writer directly for a second folder, with the
    // address already in canonical form.
    QTemporaryDir expected_dir;
    TUpdater_Parameters expected = request;
    expected.Device_Address = QStringLiteral("127.0.0.10");
    expected.App_Dir = expected_dir.path();
    ASSERT_EQ(Compile_XML_Parameter_New_Boot(expected), QString());
    // The two files may differ only in the program folder they name. With folders A and B,
    // B/MASTER/Sim52018.sim is turned into A/MASTER/Sim52018.sim before the comparison.
    EXPECT_EQ(Read_File_Bytes(Updater_Parameter_Path(dir.path())),
              Read_File_Bytes(Updater_Parameter_Path(expected_dir.path()))
                  .replace(expected_dir.path().toUtf8(), dir.path().toUtf8()));
    // The client is given the canonical address as well, and only once.
    EXPECT_EQ(client.Hosts, QStringList{QStringLiteral("127.0.0.10")});
}

// The boxes name the file at fault, in the language of the texts.
TEST(Update_Run_Message, Names_The_File_And_The_Reason)
{
    TLang_Strings lang;
    TUpdate_Outcome outcome;
    outcome.End = TUpdate_End::Updater_Not_Started;
    outcome.Text = Txt::Boot_Updater_Not_Started;
    outcome.File = QStringLiteral("/opt/app/Ethernet_Update.exe");
    outcome.Error = QStringLiteral("Exec format error");
    EXPECT_EQ(
        Outcome_Message(outcome, lang),
        QStringLiteral("Error!!! The updater /opt/app/Ethernet_Update.exe cannot be started: Exec format "
                       "error"));
    outcome.End = TUpdate_End::Firmware_Missing;
    outcome.Text = Txt::Boot_Firmware_Missing;
    outcome.File = QStringLiteral("/opt/app/MASTER/Sim52018.sim");
    lang.Set(Txt::Boot_Firmware_Missing, QStringLiteral("Fehlt: %1"));
    EXPECT_EQ(Outcome_Message(outcome, lang), QStringLiteral("Fehlt: /opt/app/MASTER/Sim52018.sim"));
}

// An updater that did not end well is named with how it ended.
TEST(Update_Run_Message, Names_How_The_Updater_Ended)
{
    struct TCase {
        const char* Name;
        TUpdate_End End;
        int Exit_Status;
        bool Crashed;
        int Limit_Ms;
        const char* Message;
    };
    const TCase cases[] = {
        {"status 0", TUpdate_End::Updater_Ran, 0, false, 0, ""},
        {"status 3", TUpdate_End::Updater_Failed, 3, false, 0,
         "Error!!! The updater /opt/u.exe ended with status 3: the device may not hold this update"},
        {"killed", TUpdate_End::Updater_Failed, 9, true, 0,
         "Error!!! The updater /opt/u.exe ended with status SIGKILL: the device may not hold this update"},
        {"no such signal", TUpdate_End::Updater_Failed, 200, true, 0,
         "Error!!! The updater /opt/u.exe ended with status signal 200: the device may not hold this update"},
        {"timed out", TUpdate_End::Updater_Timed_Out, 0, false, 150000,
         "Error!!! The updater /opt/u.exe is still running after 2:30 and has been left running: the device "
         "may not hold this update yet. A new update can start once it has ended"},
    };
    const TLang_Strings lang;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TUpdate_Outcome outcome;
        outcome.End = c.End;
        outcome.File = QStringLiteral("/opt/u.exe");
        outcome.Exit_Status = c.Exit_Status;
        outcome.Crashed = c.Crashed;
        outcome.Limit_Ms = c.Limit_Ms;
        EXPECT_EQ(Outcome_Message(outcome, lang), QString::fromUtf8(c.Message));
    }
}

TEST(Update_Run_Message, Minutes_And_Seconds)
{
    const std::pair<qint64, const char*> cases[] = {{0, "0:00"},      {999, "0:00"},      {42000, "0:42"},
                                                    {150000, "2:30"}, {3600000, "60:00"}, {-5, "0:00"}};
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(Minutes_Seconds(ms), QString::fromLatin1(text)) << ms;
}

} // namespace
