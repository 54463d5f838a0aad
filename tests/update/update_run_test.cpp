// The update run on its own: what it returns and which steps it reports, with a fake
// device, clock and starter. Nothing is shown and nothing is remembered by the run.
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

enum class TStarter { Starts, Refuses, None };

struct TRun_Case {
    const char* Title;
    QString Address;
    TFake_Echo_Client::TScript Device;
    bool App_Dir_Exists;
    TStarter Starter;
    TUpdate_End End;
    int Text;
    const char* Error; // part of the outcome's error text; "" for none
    std::vector<TUpdate_Step> Steps;
    bool Parameters_Written;
};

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
    request.Update_Option = Configuration_Only;
    request.Read_Back = false;
    request.App_Dir = dir.path() + (c.App_Dir_Exists ? QString() : QStringLiteral("/missing"));
    request.Project_Dir = dir.path() + QStringLiteral("/PROJECTS/Demo");
    const QString parameter_file = Updater_Parameter_Path(request.App_Dir);

    TFake_Program_Starter starter;
    starter.Starts = c.Starter == TStarter::Starts;
    std::vector<TUpdate_Step> steps;
    request.Step_Passed = [&](TUpdate_Step step) {
        steps.push_back(step);
        // Each step is told before the next one begins.
        EXPECT_TRUE(starter.Calls.empty());
        EXPECT_EQ(QFileInfo::exists(parameter_file), step == TUpdate_Step::Parameters_Written);
    };

    TFake_Clock clock;
    TFake_Echo_Client client(clock, c.Device);
    TPing_Check check(client, clock);
    const TUpdate_Outcome outcome =
        Run_Update(request, check, c.Starter == TStarter::None ? nullptr : &starter);

    EXPECT_EQ(outcome.End, c.End);
    EXPECT_EQ(outcome.Text, c.Text);
    if (*c.Error)
        EXPECT_TRUE(outcome.Error.contains(QString::fromUtf8(c.Error))) << outcome.Error.toStdString();
    else
        EXPECT_EQ(outcome.Error, QString());
    EXPECT_EQ(steps, c.Steps);
    EXPECT_EQ(outcome.Device_Answered(), !steps.empty());
    EXPECT_EQ(QFileInfo::exists(parameter_file), c.Parameters_Written);

    const bool started = c.Parameters_Written && c.Starter != TStarter::None;
    ASSERT_EQ(starter.Calls.size(), started ? 1u : 0u);
    if (started) {
        EXPECT_EQ(starter.Calls[0].Program, request.App_Dir + QStringLiteral("/Ethernet_Update.exe"));
        EXPECT_EQ(starter.Calls[0].Parameter, QString());
        EXPECT_EQ(starter.Calls[0].Tipo, 0);
    }
}

const auto answering = [](int, qint64) { return Answered(); };
const auto silent = [](int, qint64) { return Silent(); };
const auto unsendable = [](int, qint64) { return TFake_Echo{false, 0, 1}; };
constexpr int none = TUpdate_Outcome::No_Text;
using S = TUpdate_Step;

INSTANTIATE_TEST_SUITE_P(Cases, Update_Run,
                         ::testing::Values(TRun_Case{"updater_ran",
                                                     "127.0.0.1",
                                                     answering,
                                                     true,
                                                     TStarter::Starts,
                                                     TUpdate_End::Updater_Ran,
                                                     none,
                                                     "",
                                                     {S::Device_Answered, S::Parameters_Written},
                                                     true},
                                           TRun_Case{"silent_device",
                                                     "127.0.0.1",
                                                     silent,
                                                     true,
                                                     TStarter::Starts,
                                                     TUpdate_End::Device_Not_Found,
                                                     1036,
                                                     "",
                                                     {},
                                                     false},
                                           TRun_Case{"address_refused",
                                                     "999.1.1.1",
                                                     answering,
                                                     true,
                                                     TStarter::Starts,
                                                     TUpdate_End::Address_Error,
                                                     1037,
                                                     "not a usable address: 999.1.1.1",
                                                     {},
                                                     false},
                                           TRun_Case{"echo_not_sent",
                                                     "127.0.0.1",
                                                     unsendable,
                                                     true,
                                                     TStarter::Starts,
                                                     TUpdate_End::Address_Error,
                                                     1037,
                                                     "fake send failure",
                                                     {},
                                                     false},
                                           TRun_Case{"parameter_file_not_written",
                                                     "127.0.0.1",
                                                     answering,
                                                     false,
                                                     TStarter::Starts,
                                                     TUpdate_End::Save_Failed,
                                                     none,
                                                     "Ethernet_Update.xml",
                                                     {S::Device_Answered},
                                                     false},
                                           TRun_Case{"updater_refuses_to_start",
                                                     "127.0.0.1",
                                                     answering,
                                                     true,
                                                     TStarter::Refuses,
                                                     TUpdate_End::Updater_Not_Started,
                                                     none,
                                                     "",
                                                     {S::Device_Answered, S::Parameters_Written},
                                                     true},
                                           TRun_Case{"no_starter",
                                                     "127.0.0.1",
                                                     answering,
                                                     true,
                                                     TStarter::None,
                                                     TUpdate_End::Updater_Not_Started,
                                                     none,
                                                     "",
                                                     {S::Device_Answered, S::Parameters_Written},
                                                     true}),
                         [](const auto& info) { return std::string(info.param.Title); });

// The parameter file carries the request's inputs as given.
TEST(Update_Run_Request, Parameter_File_Follows_The_Request)
{
    QTemporaryDir dir;
    TUpdate_Request request;
    request.Device_Address = QStringLiteral("127.0.0.1");
    request.Update_Option = Firmware_Only;
    request.Read_Back = false;
    request.App_Dir = dir.path();
    request.Project_Dir = dir.path() + QStringLiteral("/PROJECTS/Demo");
    TFake_Clock clock;
    TFake_Echo_Client client(clock, answering);
    TPing_Check check(client, clock);
    TFake_Program_Starter starter;
    ASSERT_EQ(Run_Update(request, check, &starter).End, TUpdate_End::Updater_Ran);

    QTemporaryDir expected_dir;
    TUpdater_Parameters expected = request;
    expected.App_Dir = expected_dir.path();
    ASSERT_EQ(Compile_XML_Parameter_New_Boot(expected), QString());
    EXPECT_EQ(Read_File_Bytes(Updater_Parameter_Path(dir.path())),
              Read_File_Bytes(Updater_Parameter_Path(expected_dir.path()))
                  .replace(expected_dir.path().toUtf8(), dir.path().toUtf8()));
    EXPECT_EQ(client.Hosts, QStringList{QStringLiteral("127.0.0.1")});
}

} // namespace
