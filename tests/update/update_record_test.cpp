// The update history: the record each run leaves, the chain that shows a changed,
// removed or cut record, the kept pair that only a run ended with status 0 replaces,
// and one updater at a time per program folder.
#include "common/build_identity.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"
#include "support/test_support.h"
#include "update/sent_banks.h"
#include "update/update_record.h"
#include "update/update_run.h"
#include "update/updater_guard.h"
#include "update_fakes.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <ostream>
#include <pwd.h>
#include <random>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QString Sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A record as a run of the command line writes one.
TUpdate_Record Some_Record()
{
    TUpdate_Record r;
    r.Time = QStringLiteral("2027-01-02T18:00:05Z");
    r.Program = QStringLiteral("tessara-cli 1.000");
    r.Address = QStringLiteral("127.0.0.1");
    r.Result = QLatin1String(Update_Result::Not_Reachable);
    r.Message = QStringLiteral("Device Not Found!");
    return r;
}

TCompiled_Banks Compile_Fixture(const char* name)
{
    const QString dir = Test_Data(QStringLiteral("compiler/") + QLatin1String(name));
    return Compile_Configuration({dir + QStringLiteral("/ParGen.xml"),
                                  dir + QStringLiteral("/IEC61850_Variables.xml"),
                                  dir + QStringLiteral("/TLS_Known_Cert.xml")},
                                 u'.');
}

// A running process the tests can name as an earlier run's updater.
class TSleeper {
public:
    TSleeper()
    {
        Process.start(QStringLiteral(TESSARA_TEST_HELPERS "/helper_sleeper"), {QStringLiteral("60000")});
        Process.waitForStarted();
    }
    ~TSleeper() { End(); }
    pid_t Pid() const { return pid_t(Process.processId()); }
    void End()
    {
        if (Process.state() != QProcess::NotRunning) {
            Process.kill();
            Process.waitForFinished();
        }
    }

private:
    QProcess Process;
};

// A program folder with a stand-in updater and firmware image, and a configuration
// whose bin/ holds a compiled pair.
class Update_History : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        App_Dir = Root.path() + QStringLiteral("/program");
        Project = Root.path() + QStringLiteral("/PROJECTS/Demo");
        ASSERT_TRUE(QDir().mkpath(App_Dir + QStringLiteral("/MASTER")));
        ASSERT_TRUE(QDir().mkpath(Project));
        Write_File_Bytes(Updater_Program_Path(App_Dir), "#!/bin/sh\n");
        Write_File_Bytes(Firmware_Image_Path(App_Dir), "image");
        First = Compile_Fixture("fallbacks");
        Second = Compile_Fixture("full");
        ASSERT_TRUE(First.Ok() && Second.Ok());
        ASSERT_NE(First.Bank2, Second.Bank2);
    }

    // One run of the given banks: the device answers unless told otherwise.
    TUpdate_Outcome Run(
        const TCompiled_Banks& banks, const TProgram_Run& how,
        TFake_Echo_Client::TScript device = [](int, qint64) { return Answered(); },
        int option = Firmware_And_Configuration, bool starts = true)
    {
        EXPECT_EQ(Save_Bank_Files(Project + QStringLiteral("/bin"), banks), QString());
        TUpdate_Request request;
        request.Device_Address = QStringLiteral("127.0.0.1");
        request.Update_Option = option;
        request.Read_Back = false;
        request.App_Dir = App_Dir;
        request.Project_Dir = Project;
        request.Clock = [] { return QDateTime(QDate(2027, 1, 2), QTime(18, 0, 5), QTimeZone::utc()); };
        TFake_Program_Starter starter;
        starter.Starts = starts;
        starter.Run = how;
        TFake_Clock clock;
        TFake_Echo_Client client(clock, std::move(device));
        TPing_Check check(client, clock);
        return Run_Update(request, check, &starter);
    }

    std::vector<TUpdate_Record> Records() const
    {
        std::vector<TUpdate_Record> records;
        const THistory_Read read = Read_Update_History(Project);
        EXPECT_EQ(read.Error, QString());
        for (const THistory_Line& line : read.Lines) {
            EXPECT_TRUE(line.Record.has_value()) << line.Problem.toStdString();
            if (line.Record)
                records.push_back(*line.Record);
        }
        return records;
    }

    QList<QByteArray> Lines() const
    {
        QList<QByteArray> lines = Read_File_Bytes(Update_History_Path(Project)).split('\n');
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
    void Write_Lines(const QList<QByteArray>& lines, bool last_newline = true) const
    {
        QByteArray data = lines.join('\n');
        if (last_newline)
            data += '\n';
        Write_File_Bytes(Update_History_Path(Project), data);
    }

    TBank_Pair Kept() const
    {
        TBank_Pair pair;
        Read_Bank_Pair(Last_Sent_Dir(Project), pair);
        return pair;
    }

    QTemporaryDir Root;
    QString App_Dir;
    QString Project;
    TCompiled_Banks First;
    TCompiled_Banks Second;
};

TProgram_Run Ended(int status, bool crashed = false, bool timed_out = false)
{
    TProgram_Run run;
    run.Exit_Status = status;
    run.Crashed = crashed;
    run.Timed_Out = timed_out;
    return run;
}

enum class TBefore { Nothing, Updater_Running, Updater_Missing, Firmware_Missing, Other_Banks };

struct TRecord_Case {
    const char* Title;
    TBefore Before;
    TFake_Echo_Client::TScript Device;
    TProgram_Run How;
    bool Starts;
    TUpdate_End End;
    const char* Result;
    std::optional<int> Exit;
    bool Sent;           // bank and firmware hashes (and changes) recorded
    bool Kept_New;       // the kept pair is the second run's afterwards
    const char* Message; // part of the record's message
};

void PrintTo(const TRecord_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Update_History_Runs : public Update_History, public ::testing::WithParamInterface<TRecord_Case> {};

// A first run sends one pair and ends with status 0; the second, with another pair,
// goes as the case says. Both leave a record, whole and chained, and the history is
// sound afterwards: the kept pair is the one the last run that ended 0 sent.
TEST_P(Update_History_Runs, Leave_Their_Record)
{
    const TRecord_Case& c = GetParam();
    ASSERT_EQ(Run(First, Ended(0)).End, TUpdate_End::Updater_Ran);

    TSleeper sleeper;
    switch (c.Before) {
    case TBefore::Updater_Running: {
        const TProcess_Identity running = Running_Process(sleeper.Pid());
        ASSERT_NE(running.Pid, 0);
        Write_File_Bytes(App_Dir + u'/' + QLatin1String(Updater_Process_Name),
                         QByteArray::number(running.Pid) + ' ' + QByteArray::number(running.Start_Time)
                             + '\n');
        break;
    }
    case TBefore::Updater_Missing:
        ASSERT_TRUE(QFile::remove(Updater_Program_Path(App_Dir)));
        break;
    case TBefore::Firmware_Missing:
        ASSERT_TRUE(QFile::remove(Firmware_Image_Path(App_Dir)));
        break;
    case TBefore::Nothing:
    case TBefore::Other_Banks:
        break;
    }
    TUpdate_Outcome outcome;
    if (c.Before == TBefore::Other_Banks) {
        // The banks this update compiled were replaced by another save before it sent them.
        ASSERT_EQ(Save_Bank_Files(Project + QStringLiteral("/bin"), Second), QString());
        TUpdate_Request request;
        request.Device_Address = QStringLiteral("127.0.0.1");
        request.Update_Option = Configuration_Only;
        request.App_Dir = App_Dir;
        request.Project_Dir = Project;
        request.Compiled = TBank_Pair{First.Bank1, First.Bank2, {}};
        request.Clock = [] { return QDateTime(QDate(2027, 1, 2), QTime(18, 0, 5), QTimeZone::utc()); };
        TFake_Program_Starter starter;
        TFake_Clock clock;
        TFake_Echo_Client client(clock, c.Device);
        TPing_Check check(client, clock);
        outcome = Run_Update(request, check, &starter);
        EXPECT_TRUE(starter.Calls.empty());
    } else {
        outcome = Run(Second, c.How, c.Device, Firmware_And_Configuration, c.Starts);
    }
    EXPECT_EQ(outcome.End, c.End);
    EXPECT_EQ(outcome.Record_Error, QString());

    const std::vector<TUpdate_Record> records = Records();
    ASSERT_EQ(records.size(), 2u);
    const TUpdate_Record& first = records[0];
    const TUpdate_Record& r = records[1];
    EXPECT_EQ(first.Bank1_Sha256, Sha256(First.Bank1));
    EXPECT_EQ(first.Changes, std::nullopt) << "nothing was sent before the first";
    EXPECT_EQ(first.Prev, QLatin1String(Update_History_First_Prev));
    EXPECT_EQ(r.Prev, Sha256(Lines()[0]));
    EXPECT_EQ(r.Seq, 2);

    EXPECT_EQ(r.Time, QStringLiteral("2027-01-02T18:00:05Z"));
    EXPECT_EQ(r.User, QString::fromLocal8Bit(::getpwuid(::geteuid())->pw_name));
    EXPECT_EQ(r.Host, QSysInfo::machineHostName());
    EXPECT_EQ(r.Program, QStringLiteral("tessara ") + QLatin1String(Build_Identity::Software_Version));
    EXPECT_EQ(r.Address, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(r.Result, QLatin1String(c.Result));
    EXPECT_EQ(r.Exit, c.Exit);
    EXPECT_TRUE(r.Message.contains(QLatin1String(c.Message))) << r.Message.toStdString();
    EXPECT_GE(r.Seconds, 0.0);
    if (c.Sent) {
        EXPECT_EQ(r.Bank1_Sha256, Sha256(Second.Bank1));
        EXPECT_EQ(r.Bank2_Sha256, Sha256(Second.Bank2));
        EXPECT_EQ(r.Firmware_Sha256, Sha256("image"));
        ASSERT_TRUE(r.Changes.has_value());
        EXPECT_GT(*r.Changes, 0);
    } else {
        EXPECT_EQ(r.Bank1_Sha256, std::nullopt);
        EXPECT_EQ(r.Bank2_Sha256, std::nullopt);
        EXPECT_EQ(r.Firmware_Sha256, std::nullopt);
        EXPECT_EQ(r.Changes, std::nullopt);
    }

    const TBank_Pair kept = Kept();
    EXPECT_EQ(kept.Bank2, c.Kept_New ? Second.Bank2 : First.Bank2);
    const THistory_Verdict verdict = Verify_Update_History(Project);
    EXPECT_TRUE(verdict.Sound) << verdict.What.toStdString();

    // The file is the owner's alone.
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Update_History_Path(Project)).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
}

const auto answering = [](int, qint64) { return Answered(); };
const auto silent = [](int, qint64) { return Silent(); };
const auto unsendable = [](int, qint64) { return TFake_Echo{false, 0, 1}; };

INSTANTIATE_TEST_SUITE_P(
    Cases, Update_History_Runs,
    ::testing::Values(
        TRecord_Case{"ended_0", TBefore::Nothing, answering, Ended(0), true, TUpdate_End::Updater_Ran,
                     "ended", 0, true, true, "updater ended with status 0"},
        TRecord_Case{"ended_3", TBefore::Nothing, answering, Ended(3), true, TUpdate_End::Updater_Failed,
                     "ended", 3, true, false, "updater ended with status 3"},
        TRecord_Case{"killed", TBefore::Nothing, answering, Ended(9, true), true, TUpdate_End::Updater_Failed,
                     "ended", std::nullopt, true, false, "updater ended by signal 9"},
        TRecord_Case{"timed_out", TBefore::Nothing, answering, Ended(0, false, true), true,
                     TUpdate_End::Updater_Timed_Out, "timed_out", std::nullopt, true, false, "left running"},
        TRecord_Case{"would_not_start", TBefore::Nothing, answering, Ended(0), false,
                     TUpdate_End::Updater_Not_Started, "not_started", std::nullopt, false, false,
                     "Exec format error"},
        TRecord_Case{"updater_missing", TBefore::Updater_Missing, answering, Ended(0), true,
                     TUpdate_End::Updater_Missing, "not_started", std::nullopt, false, false, "is missing"},
        TRecord_Case{"firmware_missing", TBefore::Firmware_Missing, answering, Ended(0), true,
                     TUpdate_End::Firmware_Missing, "not_started", std::nullopt, false, false,
                     "Sim52018.sim"},
        TRecord_Case{"not_answering", TBefore::Nothing, silent, Ended(0), true, TUpdate_End::Device_Not_Found,
                     "not_reachable", std::nullopt, false, false, "Device Not Found!"},
        TRecord_Case{"no_echo_sent", TBefore::Nothing, unsendable, Ended(0), true, TUpdate_End::Address_Error,
                     "not_reachable", std::nullopt, false, false, "Check the Ip Address"},
        TRecord_Case{"earlier_updater_running", TBefore::Updater_Running, answering, Ended(0), true,
                     TUpdate_End::Updater_Still_Running, "refused", std::nullopt, false, false,
                     "still running"},
        TRecord_Case{"banks_replaced", TBefore::Other_Banks, answering, Ended(0), true,
                     TUpdate_End::Banks_Unusable, "refused", std::nullopt, false, false,
                     "replaced by another save"}),
    [](const ::testing::TestParamInfo<TRecord_Case>& info) { return std::string(info.param.Title); });

// An updater left running at the time limit keeps AppDir: the next run, from any
// program, is refused until it has ended; a pid that ended, or now belongs to another
// process, does not count.
TEST_F(Update_History, Updater_Left_Running_Refuses_The_Next_Run_Until_It_Ends)
{
    TSleeper sleeper;
    TProgram_Run timed_out = Ended(0, false, true);
    timed_out.Pid = sleeper.Pid();
    EXPECT_EQ(Run(First, timed_out).End, TUpdate_End::Updater_Timed_Out);
    const QString marker = App_Dir + u'/' + QLatin1String(Updater_Process_Name);
    EXPECT_TRUE(QFileInfo(marker).isFile());

    EXPECT_EQ(Run(First, Ended(0)).End, TUpdate_End::Updater_Still_Running);
    sleeper.End();
    EXPECT_EQ(Run(First, Ended(0)).End, TUpdate_End::Updater_Ran);
    EXPECT_FALSE(QFileInfo::exists(marker)) << "the record goes when the updater ends";

    // A pid whose start time is not the recorded one was taken over by another process.
    const TProcess_Identity own = Running_Process(::getppid());
    ASSERT_NE(own.Pid, 0);
    Write_File_Bytes(marker,
                     QByteArray::number(own.Pid) + ' ' + QByteArray::number(own.Start_Time + 1) + '\n');
    EXPECT_EQ(Run(First, Ended(0)).End, TUpdate_End::Updater_Ran);
    // Rubbish in the record is no running updater either.
    Write_File_Bytes(marker, "not a process\n");
    EXPECT_EQ(Run(First, Ended(0)).End, TUpdate_End::Updater_Ran);

    std::vector<TUpdate_Record> records = Records();
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[0].Result, QStringLiteral("timed_out"));
    EXPECT_EQ(records[1].Result, QStringLiteral("refused"));
    EXPECT_EQ(records[2].Result, QStringLiteral("ended"));
}

TEST(Updater_Claim, Process_Identity)
{
    const TProcess_Identity own = Running_Process(::getpid());
    EXPECT_EQ(own.Pid, ::getpid());
    EXPECT_GT(own.Start_Time, 0u);
    EXPECT_EQ(Running_Process(::getpid()).Start_Time, own.Start_Time);
    EXPECT_EQ(Running_Process(0).Pid, 0);

    // A child that ended but is not yet collected no longer runs.
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    ASSERT_GT(child, 0);
    QElapsedTimer waited;
    waited.start();
    while (Running_Process(child).Pid != 0 && waited.elapsed() < 5000)
        ::usleep(1000);
    EXPECT_EQ(Running_Process(child).Pid, 0);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(Running_Process(child).Pid, 0);
}

// The record's own reader: every value checked, a record whose fields are not what
// the append writes is none.
TEST(Update_Record_Line, Round_Trip_And_Refusals)
{
    TUpdate_Record r;
    r.Time = QStringLiteral("2027-01-02T18:00:05Z");
    r.User = QStringLiteral("anna");
    r.Host = QStringLiteral("bench");
    r.Program = QStringLiteral("tessara-cli 1.000");
    r.Address = QStringLiteral("127.0.0.1");
    r.Option = Configuration_Only;
    r.Read_Back = false;
    r.Bank1_Sha256 = Sha256("1");
    r.Bank2_Sha256 = Sha256("2");
    r.Changes = 4;
    r.Result = QStringLiteral("ended");
    r.Exit = 0;
    r.Seconds = 42.5;
    r.Message = QStringLiteral("updater ended with status 0 \"quoted\"\n");
    r.Prev = QLatin1String(Update_History_First_Prev);
    r.Seq = 1;
    const QByteArray line = Update_Record_Line(r);
    EXPECT_FALSE(line.contains('\n')) << "one line";
    EXPECT_TRUE(line.contains("\"firmware_sha256\":null"));
    const std::optional<TUpdate_Record> back = Parse_Update_Record(line);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(Update_Record_Line(*back), line);

    struct TBad {
        const char* From;
        const char* To;
        const char* Problem;
    };
    for (const TBad& bad : {
             TBad{"\"result\":\"ended\"", "\"result\":\"sent\"", "\"result\""},
             TBad{"\"exit\":0", "\"exit\":-1", "\"exit\""},
             TBad{"\"exit\":0", "\"exit\":0.5", "\"exit\""},
             TBad{"\"changes\":4", "\"changes\":\"4\"", "\"changes\""},
             TBad{"\"seq\":1", "\"seq\":0", "\"seq\""},
             TBad{"\"read_back\":false", "\"read_back\":0", "\"read_back\""},
             TBad{"\"prev\":\"0000", "\"prev\":\"000", "\"prev\""},
             TBad{"\"seconds\":42.5", "\"seconds\":-1", "\"seconds\""},
             TBad{"\"user\":\"anna\"", "\"user\":null", "\"user\""},
             TBad{"\"bank1_sha256\":\"", "\"bank1_sha256\":\"X", "\"bank1_sha256\""},
         }) {
        QByteArray changed = line;
        ASSERT_TRUE(changed.contains(bad.From)) << bad.From;
        changed.replace(bad.From, bad.To);
        QString problem;
        EXPECT_FALSE(Parse_Update_Record(changed, &problem).has_value()) << bad.To;
        EXPECT_TRUE(problem.contains(QLatin1String(bad.Problem))) << problem.toStdString();
    }
    QString problem;
    EXPECT_FALSE(Parse_Update_Record(line.left(line.size() / 2), &problem).has_value());
    EXPECT_TRUE(problem.startsWith(QStringLiteral("not JSON"))) << problem.toStdString();
    EXPECT_FALSE(Parse_Update_Record("[1,2]", &problem).has_value());
}

// --verify's judge over a history of three records sent with status 0 (the kept pair
// the third's), each time with one thing broken by hand.
struct TBreak_Case {
    const char* Title;
    std::function<void(Update_History&, QList<QByteArray>&)> Break;
    bool Sound;
    int Line;
    const char* What;
};

void PrintTo(const TBreak_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Update_History_Verify : public Update_History, public ::testing::WithParamInterface<TBreak_Case> {};

TEST_P(Update_History_Verify, Names_The_Line_And_What_Broke)
{
    const TBreak_Case& c = GetParam();
    ASSERT_EQ(Run(First, Ended(0)).End, TUpdate_End::Updater_Ran);
    ASSERT_EQ(Run(First, Ended(3)).End, TUpdate_End::Updater_Failed);
    ASSERT_EQ(Run(Second, Ended(0)).End, TUpdate_End::Updater_Ran);
    ASSERT_TRUE(Verify_Update_History(Project).Sound);

    QList<QByteArray> lines = Lines();
    ASSERT_EQ(lines.size(), 3);
    c.Break(*this, lines);
    const THistory_Verdict verdict = Verify_Update_History(Project);
    EXPECT_EQ(verdict.Sound, c.Sound) << verdict.What.toStdString();
    EXPECT_EQ(verdict.Line, c.Line) << verdict.What.toStdString();
    EXPECT_TRUE(verdict.What.contains(QLatin1String(c.What))) << verdict.What.toStdString();
    EXPECT_FALSE(verdict.Unreadable);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Update_History_Verify,
    ::testing::Values(TBreak_Case{"untouched", [](Update_History&, QList<QByteArray>&) {}, true, 0, ""},
                      TBreak_Case{"middle_edited",
                                  [](Update_History& v, QList<QByteArray>& lines) {
                                      lines[1].replace("\"exit\":3", "\"exit\":0");
                                      v.Write_Lines(lines);
                                  },
                                  false, 2, "line 2: the record was edited (line 3 names another one)"},
                      TBreak_Case{"first_edited_unparsable",
                                  [](Update_History& v, QList<QByteArray>& lines) {
                                      lines[0].replace("\"result\":\"ended\"", "\"result\":\"sent\"");
                                      v.Write_Lines(lines);
                                  },
                                  false, 1, "line 1: the record was edited (not a record"},
                      TBreak_Case{"middle_removed",
                                  [](Update_History& v, QList<QByteArray>& lines) {
                                      lines.removeAt(1);
                                      v.Write_Lines(lines);
                                  },
                                  false, 2, "line 2: a record before it was removed"},
                      TBreak_Case{"first_removed",
                                  [](Update_History& v, QList<QByteArray>& lines) {
                                      lines.removeAt(0);
                                      v.Write_Lines(lines);
                                  },
                                  false, 1, "line 1: a record before it was removed"},
                      TBreak_Case{"newest_cut",
                                  [](Update_History& v, QList<QByteArray>& lines) {
                                      lines[2].truncate(lines[2].size() / 2);
                                      v.Write_Lines(lines, false);
                                  },
                                  false, 3, "line 3: the record was cut short"},
                      TBreak_Case{"cut_then_appended",
                                  [](Update_History& v, QList<QByteArray>& lines) {
                                      lines[2].truncate(40);
                                      v.Write_Lines(lines, false);
                                      // The next run's record starts a line of its own and reads whole.
                                      ASSERT_EQ(Append_Update_Record(v.Project, Some_Record()), QString());
                                      const THistory_Read read = Read_Update_History(v.Project);
                                      ASSERT_EQ(read.Lines.size(), 4u);
                                      EXPECT_FALSE(read.Lines[2].Record.has_value());
                                      ASSERT_TRUE(read.Lines[3].Record.has_value())
                                          << read.Lines[3].Problem.toStdString();
                                      EXPECT_EQ(read.Lines[3].Record->Seq, 4);
                                  },
                                  false, 3, "line 3: the record was cut short"},
                      TBreak_Case{"kept_pair_replaced",
                                  [](Update_History& v, QList<QByteArray>&) {
                                      Write_File_Bytes(Last_Sent_Dir(v.Project)
                                                           + QStringLiteral("/bank2.bin"),
                                                       v.First.Bank2);
                                  },
                                  false, 3, "is not the one this record sent (bank2.bin differs)"},
                      TBreak_Case{"kept_pair_removed",
                                  [](Update_History& v, QList<QByteArray>&) {
                                      QFile::remove(Last_Sent_Dir(v.Project) + QStringLiteral("/bank1.bin"));
                                      QFile::remove(Last_Sent_Dir(v.Project) + QStringLiteral("/bank2.bin"));
                                  },
                                  false, 3, "is missing"},
                      TBreak_Case{"newest_removed_kept_pair_remains",
                                  [](Update_History& v, QList<QByteArray>& lines) {
                                      lines.removeLast();
                                      v.Write_Lines(lines);
                                  },
                                  false, 1, "line 1: the kept pair of"}),
    [](const ::testing::TestParamInfo<TBreak_Case>& info) { return std::string(info.param.Title); });

TEST_F(Update_History, Kept_Pair_Without_Any_Record_Is_Broken)
{
    ASSERT_EQ(Keep_Last_Sent_Pair(Project, TBank_Pair{First.Bank1, First.Bank2, {}}), QString());
    const THistory_Verdict verdict = Verify_Update_History(Project);
    EXPECT_FALSE(verdict.Sound);
    EXPECT_EQ(verdict.Line, 0);
    EXPECT_TRUE(verdict.What.contains(QStringLiteral("not one the history records")))
        << verdict.What.toStdString();
    QFile::remove(Last_Sent_Dir(Project) + QStringLiteral("/bank1.bin"));
    QFile::remove(Last_Sent_Dir(Project) + QStringLiteral("/bank2.bin"));
    EXPECT_TRUE(Verify_Update_History(Project).Sound) << "never updated, nothing kept";
    EXPECT_TRUE(Read_Update_History(Project).Missing);
}

// The history is appended to only through a regular file of bin/sent, never through a
// link, and a FIFO there does not stall the run.
TEST_F(Update_History, Append_Refuses_Links_And_Other_Nodes)
{
    const QString sent = Last_Sent_Dir(Project);
    const QString elsewhere = Root.path() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    ASSERT_TRUE(QDir().mkpath(Project + QStringLiteral("/bin")));

    ASSERT_TRUE(QFile::link(elsewhere, sent));
    QString error = Append_Update_Record(Project, Some_Record());
    EXPECT_TRUE(error.contains(QStringLiteral("symbolic link"))) << error.toStdString();
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
    ASSERT_TRUE(QFile::remove(sent));

    ASSERT_TRUE(QDir().mkpath(sent));
    const QString target = elsewhere + QStringLiteral("/target.jsonl");
    Write_File_Bytes(target, "mine\n");
    ASSERT_TRUE(QFile::link(target, Update_History_Path(Project)));
    error = Append_Update_Record(Project, Some_Record());
    EXPECT_TRUE(error.contains(QStringLiteral("symbolic link"))) << error.toStdString();
    EXPECT_EQ(Read_File_Bytes(target), QByteArray("mine\n"));
    ASSERT_TRUE(QFile::remove(Update_History_Path(Project)));

    Make_Fifo(Update_History_Path(Project));
    QElapsedTimer took;
    took.start();
    error = Append_Update_Record(Project, Some_Record());
    EXPECT_LT(took.elapsed(), 1000);
    EXPECT_TRUE(error.contains(QStringLiteral("not a regular file"))) << error.toStdString();
    EXPECT_EQ(Node_Kind(Update_History_Path(Project)), unsigned(S_IFIFO));
    const THistory_Read read = Read_Update_History(Project);
    EXPECT_FALSE(read.Error.isEmpty());

    // The run is told, and goes on as it went.
    const TUpdate_Outcome outcome = Run(First, Ended(0));
    EXPECT_EQ(outcome.End, TUpdate_End::Updater_Ran);
    EXPECT_TRUE(outcome.Record_Error.contains(QStringLiteral("not a regular file")))
        << outcome.Record_Error.toStdString();

    // A record its reader would refuse is not written at all.
    ASSERT_TRUE(QFile::remove(Update_History_Path(Project)));
    TUpdate_Record unreadable = Some_Record();
    unreadable.Result = QStringLiteral("sent");
    error = Append_Update_Record(Project, unreadable);
    EXPECT_TRUE(error.contains(QStringLiteral("would be refused"))) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Update_History_Path(Project)));
}

// A helper process appends records in a loop and is killed at random moments: the file
// stays readable, every line but perhaps one cut by the kill is a whole record, and the
// next append and read go on from there.
constexpr const char* Append_Loop_Env = "TESSARA_TEST_APPEND_LOOP";

TEST(Update_History_Appender, Loop)
{
    const QByteArray project = qgetenv(Append_Loop_Env);
    if (project.isEmpty())
        GTEST_SKIP() << "run by Killed_Appender only";
    TUpdate_Record r = Some_Record();
    r.Message = QString(2000, u'x'); // a long line: more time inside the write
    for (;;)
        Append_Update_Record(QString::fromLocal8Bit(project), r);
}

TEST(Update_History_Appender, Killed_At_Random_Leaves_A_Readable_History)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString project = root.path() + QStringLiteral("/Demo");
    ASSERT_TRUE(QDir().mkpath(project));
    std::mt19937 random(26);
    std::uniform_int_distribution<int> pause_us(2000, 30000);
    for (int round = 0; round < 12; ++round) {
        QProcess appender;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(Append_Loop_Env), project);
        appender.setProcessEnvironment(environment);
        appender.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=Update_History_Appender.Loop")});
        ASSERT_TRUE(appender.waitForStarted());
        ::usleep(useconds_t(20000 + pause_us(random)));
        ::kill(pid_t(appender.processId()), SIGKILL);
        appender.waitForFinished();

        const THistory_Read read = Read_Update_History(project);
        ASSERT_EQ(read.Error, QString());
        for (const THistory_Line& line : read.Lines) {
            if (!line.Record) {
                EXPECT_TRUE(line.Problem.startsWith(QStringLiteral("cut short")))
                    << line.Problem.toStdString();
            }
        }
    }
    // One more record, after all the kills, reads whole and names the line before it.
    ASSERT_EQ(Append_Update_Record(project, Some_Record()), QString());
    const THistory_Read read = Read_Update_History(project);
    ASSERT_GT(read.Lines.size(), 1u);
    const THistory_Line& last = read.Lines.back();
    ASSERT_TRUE(last.Record.has_value()) << last.Problem.toStdString();
    EXPECT_EQ(last.Record->Seq, int(read.Lines.size()));
    EXPECT_EQ(last.Record->Prev, Sha256(read.Lines[read.Lines.size() - 2].Text));
    int cut = 0;
    for (const THistory_Line& line : read.Lines)
        cut += line.Record ? 0 : 1;
    const THistory_Verdict verdict = Verify_Update_History(project);
    EXPECT_EQ(verdict.Sound, cut == 0) << verdict.What.toStdString();
}

} // namespace
