// Run_Fleet on its own, as the Fleet window calls it: the order of the units, what each
// one is told as, Stop, and the update with a fake device and starter.
#include "fleet/fleet_run.h"

#include "lang/lang_strings.h"
#include "support/test_support.h"
#include "update/update_fakes.h"
#include "update/updater_params.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

namespace {

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

TEST(Fleet_Run_Result, Names)
{
    EXPECT_EQ(Fleet_Result_Name(TFleet_Result::Ok), S("ok"));
    EXPECT_EQ(Fleet_Result_Name(TFleet_Result::Warning), S("warning"));
    EXPECT_EQ(Fleet_Result_Name(TFleet_Result::Failed), S("failed"));
    EXPECT_EQ(Fleet_Result_Name(TFleet_Result::Not_Run), S("not_run"));
}

// Units Unit01 to Unit03 (the compiler's full fixture) in PROJECTS, a program folder with an
// updater file the fake starter never runs.
class Run_Fleet_Units : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        for (const char* unit : {"Unit01", "Unit02", "Unit03"}) {
            const QString folder = Dir.filePath(S("PROJECTS/") + S(unit));
            QDir().mkpath(folder);
            const QDir fixture(Test_Data(S("compiler/full")));
            for (const char* file : {"ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"})
                Write_File_Bytes(folder + u'/' + S(file), Read_File_Bytes(fixture.filePath(S(file))));
        }
        Write_File_Bytes(Updater_Program_Path(Dir.path()), "#!/bin/sh\n");
        Request.Projects_Dir = Dir.filePath(S("PROJECTS"));
        Request.App_Dir = Dir.path();
        Request.Update_Option = Configuration_Only;
        Request.Clock = [] { return QDateTime(QDate(2027, 1, 2), QTime(12, 0), Qt::UTC); };
    }

    TDevice_List List(const QByteArray& csv)
    {
        static const TLang_Strings lang;
        const TDevice_List list = Device_List_From_Csv(csv, Dir.path(), lang);
        EXPECT_EQ(list.Error, QString());
        return list;
    }

    static QStringList Results(const QVector<TFleet_Run_Outcome>& outcomes)
    {
        QStringList results;
        for (const TFleet_Run_Outcome& o : outcomes)
            results << S("%1 %2 %3").arg(o.Configuration, Fleet_Result_Name(o.Result)).arg(o.Exit);
        return results;
    }

    QTemporaryDir Dir;
    TFleet_Run_Request Request;
};

TEST_F(Run_Fleet_Units, Tells_Each_Unit_In_Order_And_Stop_Ends_The_Run_After_The_Current_One)
{
    Request.Job = TFleet_Job::Compile;
    std::vector<QString> told;
    Request.Unit_Started = [&](int index, int count, const QString& configuration) {
        told.push_back(S("start %1/%2 %3").arg(index).arg(count).arg(configuration));
    };
    Request.Unit_Finished = [&](int index, const TFleet_Run_Outcome& outcome) {
        told.push_back(S("done %1 %2").arg(index).arg(Fleet_Result_Name(outcome.Result)));
    };
    bool stop = false;
    Request.Stop_Requested = [&] { return stop; };
    const TDevice_List list = List("Configuration,Address\nUnit01,127.0.0.2\nUnit02,010.0.0.3\nUnit03,\n");

    QVector<TFleet_Run_Outcome> outcomes = Run_Fleet(list, Request);
    EXPECT_EQ(Results(outcomes), QStringList({"Unit01 ok 0", "Unit02 ok 0", "Unit03 ok 0"}));
    EXPECT_EQ(told, std::vector<QString>({"start 0/3 Unit01", "done 0 ok", "start 1/3 Unit02", "done 1 ok",
                                          "start 2/3 Unit03", "done 2 ok"}));
    // The address as the update would use it.
    EXPECT_EQ(outcomes[1].Address, S("10.0.0.3"));
    EXPECT_EQ(outcomes[2].Address, QString());
    for (const TFleet_Run_Outcome& o : outcomes)
        EXPECT_GE(o.Seconds, 0.0);

    told.clear();
    Request.Unit_Finished = [&](int index, const TFleet_Run_Outcome&) {
        told.push_back(S("done %1").arg(index));
        stop = true;
    };
    outcomes = Run_Fleet(list, Request);
    EXPECT_EQ(Results(outcomes), QStringList({"Unit01 ok 0", "Unit02 not_run 0", "Unit03 not_run 0"}));
    EXPECT_EQ(told, std::vector<QString>({"start 0/3 Unit01", "done 0"}));
}

TEST_F(Run_Fleet_Units, A_Name_That_Is_No_Plain_Folder_Name_Fails_And_Reaches_Nothing_Outside)
{
    Request.Job = TFleet_Job::Compile;
    Request.Keep_Going = true;
    const QVector<TFleet_Run_Outcome> outcomes = Run_Fleet(List("Configuration\n..\nUnit01\n"), Request);
    EXPECT_EQ(Results(outcomes), QStringList({".. failed 1", "Unit01 ok 0"}));
    EXPECT_TRUE(outcomes[0].Message.startsWith(S("Configuration: "))) << outcomes[0].Message.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(S("bin"))));
}

TEST_F(Run_Fleet_Units, Update_Goes_To_Each_Address_In_Turn_With_Update_Exit_Codes)
{
    Request.Job = TFleet_Job::Update;
    TFake_Clock clock;
    // The device at 127.0.0.3 stays silent.
    TFake_Echo_Client* self = nullptr;
    TFake_Echo_Client client(
        clock, [&](int, qint64) { return self->Hosts.last() == S("127.0.0.3") ? Silent() : Answered(); });
    self = &client;
    TPing_Check check(client, clock);
    TFake_Program_Starter starter;
    const TDevice_List list =
        List("Configuration,Address\nUnit01,127.0.0.2\nUnit02,127.0.0.3\nUnit03,127.0.0.4\n");

    QVector<TFleet_Run_Outcome> outcomes = Run_Fleet(list, Request, {&check, &starter});
    EXPECT_EQ(Results(outcomes), QStringList({"Unit01 ok 0", "Unit02 failed 5", "Unit03 not_run 0"}));
    EXPECT_TRUE(outcomes[1].Message.startsWith(S("check: 127.0.0.3: "))) << outcomes[1].Message.toStdString();
    EXPECT_EQ(client.Hosts, QStringList({"127.0.0.2", "127.0.0.3"}));
    EXPECT_EQ(starter.Calls.size(), 1u);

    Request.Keep_Going = true;
    client.Hosts.clear();
    starter.Calls.clear();
    outcomes = Run_Fleet(list, Request, {&check, &starter});
    EXPECT_EQ(Results(outcomes), QStringList({"Unit01 ok 0", "Unit02 failed 5", "Unit03 ok 0"}));
    EXPECT_EQ(client.Hosts, QStringList({"127.0.0.2", "127.0.0.3", "127.0.0.4"}));
    EXPECT_EQ(starter.Calls.size(), 2u);
    // Each unit's record, at the run's clock.
    const QByteArray history = Read_File_Bytes(Request.Projects_Dir + S("/Unit03/bin/sent/history.jsonl"));
    EXPECT_TRUE(history.contains("\"address\":\"127.0.0.4\"")) << history.toStdString();
    EXPECT_TRUE(history.contains("2027-01-02T12:00:00")) << history.toStdString();
}

TEST_F(Run_Fleet_Units, An_Update_Whose_Record_Cannot_Be_Kept_Is_A_Warning)
{
    Request.Job = TFleet_Job::Update;
    // Where the pair last sent and the history go stands a file.
    Write_File_Bytes(Request.Projects_Dir + S("/Unit01/bin/sent"), "in the way");
    TFake_Clock clock;
    TFake_Echo_Client client(clock, [](int, qint64) { return Answered(); });
    TPing_Check check(client, clock);
    TFake_Program_Starter starter;
    const QVector<TFleet_Run_Outcome> outcomes =
        Run_Fleet(List("Configuration,Address\nUnit01,127.0.0.2\n"), Request, {&check, &starter});
    EXPECT_EQ(Results(outcomes), QStringList({"Unit01 warning 0"}));
    EXPECT_TRUE(outcomes[0].Message.startsWith(S("sent: ")) || outcomes[0].Message.startsWith(S("history: ")))
        << outcomes[0].Message.toStdString();
    EXPECT_EQ(starter.Calls.size(), 1u);
}

} // namespace
