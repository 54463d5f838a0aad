// tessara-cli fleet check|compile|update: the single commands' jobs over the units of a
// device list, in one process. Devices answer on 127.0.0.2 to 127.0.0.4 only.
#include "cli/cli_process.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <ostream>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

QString Arg(const char* text)
{
    return QString::fromUtf8(text);
}

// Three units made by fleet create from the compiler's full fixture, each with its own
// device address on the network and address for the update.
class Fleet_Run : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Template = Dir.filePath(Arg("template"));
        Projects = Dir.filePath(Arg("PROJECTS"));
        App_Dir = Dir.filePath(Arg("program"));
        Copy_Fixture_Files(Arg("compiler/full"), Template);
        QFile::remove(Template + Arg("/expected.json"));
        QDir().mkpath(Projects);
        QDir().mkpath(App_Dir + Arg("/MASTER"));
        Write_File_Bytes(App_Dir + Arg("/MASTER/Sim52018.sim"), "image");
        ASSERT_TRUE(QFile::copy(Arg(TESSARA_TEST_HELPERS "/helper_fake_updater"),
                                App_Dir + Arg("/Ethernet_Update.exe")));
        const TCli_Result made = Run_Tessara_Cli({Arg("fleet"), Arg("create"), Template,
                                                  List("units.csv", "Configuration,Address,Ethernet_IP\n"
                                                                    "Unit01,127.0.0.2,10.1.0.1\n"
                                                                    "Unit02,127.0.0.3,10.1.0.2\n"
                                                                    "Unit03,127.0.0.4,10.1.0.3\n"),
                                                  Arg("--projects"), Projects});
        ASSERT_EQ(made.Code, 0) << made.Err.toStdString();
    }

    QString List(const char* name, const QByteArray& text)
    {
        const QString path = Dir.filePath(Arg(name));
        Write_File_Bytes(path, text);
        return path;
    }
    QString Unit(const char* name) const { return Projects + u'/' + Arg(name); }

    TCli_Result Fleet(const char* job, const QString& list, const QStringList& more = {})
    {
        QStringList arguments{Arg("fleet"), Arg(job), list, Arg("--projects"), Projects};
        if (QByteArray(job) == "update")
            arguments << Arg("--app-dir") << App_Dir;
        return Run_Tessara_Cli(arguments + more);
    }

    // The results of a --json run, checked to be exactly the keys asked for, in order.
    QJsonArray Results(const TCli_Result& run)
    {
        const QRegularExpression entry(Arg(
            R"re(^  \{"configuration": "[^"]*", "address": ("[^"]*"|null), "result": "(ok|warning|failed|not_run)", )re"
            R"re("exit": \d+, "seconds": \d+\.\d{3}, "message": ("(?:[^"\\]|\\.)*"|null)\},?$)re"));
        const QStringList lines = run.Out.split(u'\n');
        EXPECT_TRUE(run.Out.startsWith(Arg("{\"results\": [\n"))) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.endsWith(Arg("\n]}\n"))) << run.Out.toStdString();
        for (qsizetype i = 1; i + 2 < lines.size(); ++i)
            EXPECT_TRUE(entry.match(lines[i]).hasMatch()) << lines[i].toStdString();
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(run.Out.toUtf8(), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << run.Out.toStdString();
        return doc.object().value(Arg("results")).toArray();
    }

    // Configuration, result and exit of each entry, "Unit01 ok 0".
    static QStringList Summary(const QJsonArray& results)
    {
        QStringList summary;
        for (const QJsonValue& v : results) {
            const QJsonObject o = v.toObject();
            summary << Arg("%1 %2 %3")
                           .arg(o.value(Arg("configuration")).toString(), o.value(Arg("result")).toString())
                           .arg(o.value(Arg("exit")).toInt());
        }
        return summary;
    }

    // The updater's runs: address and the files it was given, one entry per run.
    QStringList Updater_Runs() const
    {
        return QString::fromUtf8(Read_File_Bytes(App_Dir + Arg("/updater_runs.txt")))
            .split(u'\n', Qt::SkipEmptyParts);
    }
    QStringList Updater_Addresses() const
    {
        QStringList addresses;
        for (const QString& run : Updater_Runs())
            addresses << run.section(u'\t', 0, 0);
        return addresses;
    }

    // The records of a unit's update history.
    QVector<QJsonObject> History(const char* unit) const
    {
        QVector<QJsonObject> records;
        const QByteArray text = Read_File_Bytes(Unit(unit) + Arg("/bin/sent/history.jsonl"));
        for (const QByteArray& line : text.split('\n')) {
            if (!line.isEmpty())
                records << QJsonDocument::fromJson(line).object();
        }
        return records;
    }

    QTemporaryDir Dir;
    QString Template;
    QString Projects;
    QString App_Dir;
};

TEST_F(Fleet_Run, Compile_Writes_Each_Unit_As_Compile_Does)
{
    const QString list =
        List("run.csv", "Configuration;Address\nUnit01;127.0.0.2\nUnit02;\nUnit03;127.0.0.4\n");
    const TCli_Result run = Fleet("compile", list);
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QString()) << "no progress line when standard error is no terminal";
    const QRegularExpression lines(Arg("^Unit01 127\\.0\\.0\\.2: ok, \\d+\\.\\d\\d s\n"
                                       "Unit02: ok, \\d+\\.\\d\\d s\n"
                                       "Unit03 127\\.0\\.0\\.4: ok, \\d+\\.\\d\\d s\n"
                                       "fleet compile: 3 units: 3 ok, 0 warning, 0 failed, 0 not_run\n$"));
    EXPECT_TRUE(lines.match(run.Out).hasMatch()) << run.Out.toStdString();

    QSet<QByteArray> pairs;
    for (const char* unit : {"Unit01", "Unit02", "Unit03"}) {
        const QString alone = Dir.filePath(Arg("alone/") + Arg(unit));
        const TCli_Result compiled = Run_Tessara_Cli({Arg("compile"), Unit(unit), Arg("--out"), alone});
        ASSERT_EQ(compiled.Code, 0) << compiled.Err.toStdString();
        for (const char* bank : {"/bank1.bin", "/bank2.bin"}) {
            const QByteArray fleet = Read_File_Bytes(Unit(unit) + Arg("/bin") + Arg(bank));
            EXPECT_FALSE(fleet.isEmpty()) << unit << bank;
            EXPECT_EQ(fleet, Read_File_Bytes(alone + Arg(bank))) << unit << bank;
        }
        pairs << Read_File_Bytes(Unit(unit) + Arg("/bin/bank1.bin"));
    }
    EXPECT_EQ(pairs.size(), 3) << "each unit carries its own address";

    const QJsonArray results = Results(Fleet("compile", list, {Arg("--json")}));
    EXPECT_EQ(Summary(results), QStringList({"Unit01 ok 0", "Unit02 ok 0", "Unit03 ok 0"}));
    EXPECT_EQ(results[0].toObject().value(Arg("address")).toString(), Arg("127.0.0.2"));
    EXPECT_TRUE(results[1].toObject().value(Arg("address")).isNull());
    EXPECT_TRUE(results[0].toObject().value(Arg("message")).isNull());
}

// What check prints on a unit, without its passing lines.
QStringList Check_Findings(const QString& folder)
{
    QStringList findings;
    const TCli_Result run = Run_Tessara_Cli({Arg("check"), folder});
    for (const QString& line : run.Out.split(u'\n', Qt::SkipEmptyParts)) {
        if (!line.endsWith(Arg(": ok")) && !line.startsWith(Arg("banks: ok"))
            && !line.contains(Arg("not present")))
            findings << line;
    }
    return findings;
}

TEST_F(Fleet_Run, Check_Tells_Each_Unit_And_A_Failing_One_Stops_The_Run)
{
    // Unit02's port is the one the form keeps for itself.
    QByteArray par = Read_File_Bytes(Unit("Unit02") + Arg("/ParGen.xml"));
    const QRegularExpression port(Arg("<Ethernet_TCP_Port>[^<]*</Ethernet_TCP_Port>"));
    ASSERT_TRUE(port.match(QString::fromUtf8(par)).hasMatch());
    par = QString::fromUtf8(par).replace(port, Arg("<Ethernet_TCP_Port>10000</Ethernet_TCP_Port>")).toUtf8();
    Write_File_Bytes(Unit("Unit02") + Arg("/ParGen.xml"), par);
    const QStringList failing = Check_Findings(Unit("Unit02"));
    const QStringList warned = Check_Findings(Unit("Unit01"));
    ASSERT_FALSE(failing.isEmpty());
    ASSERT_FALSE(warned.isEmpty());
    ASSERT_TRUE(warned.first().startsWith(Arg("warning: "))) << "the fixture warns";
    ASSERT_EQ(Run_Tessara_Cli({Arg("check"), Unit("Unit02")}).Code, 1);

    const QString list = List("run.csv", "Configuration\nUnit01\nUnit02\nUnit03\n");
    const TCli_Result stopped = Fleet("check", list, {Arg("--json")});
    EXPECT_EQ(stopped.Code, 1);
    const QJsonArray results = Results(stopped);
    EXPECT_EQ(Summary(results), QStringList({"Unit01 warning 0", "Unit02 failed 1", "Unit03 not_run 0"}));
    EXPECT_EQ(results[0].toObject().value(Arg("message")).toString(), warned.first());
    EXPECT_EQ(results[1].toObject().value(Arg("message")).toString(), failing.first());

    const TCli_Result all = Fleet("check", list, {Arg("--keep-going")});
    EXPECT_EQ(all.Code, 1);
    const QStringList lines = all.Out.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << all.Out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(Arg("Unit01: warning, "))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith(Arg("Unit02: failed, "))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].endsWith(Arg(" s: ") + failing.first())) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].startsWith(Arg("Unit03: warning, "))) << lines[2].toStdString();
    EXPECT_EQ(lines[3], Arg("fleet check: 3 units: 0 ok, 2 warning, 1 failed, 0 not_run"));
    EXPECT_FALSE(QFileInfo::exists(Unit("Unit01") + Arg("/bin/bank1.bin"))) << "check writes nothing";
}

TEST_F(Fleet_Run, A_Missing_Unit_Stops_Compile_Unless_Keep_Going)
{
    const QString list = List("run.csv", "Configuration\nUnit01\nUnit09\nUnit03\n");
    const TCli_Result stopped = Fleet("compile", list);
    EXPECT_EQ(stopped.Code, 1);
    const QRegularExpression lines(Arg("^Unit01: ok, \\d+\\.\\d\\d s\n"
                                       "Unit09: failed, \\d+\\.\\d\\d s: configuration not found\n"
                                       "Unit03: not_run\n"
                                       "fleet compile: 3 units: 1 ok, 0 warning, 1 failed, 1 not_run\n$"));
    EXPECT_TRUE(lines.match(stopped.Out).hasMatch()) << stopped.Out.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Unit("Unit03") + Arg("/bin/bank1.bin")));
    EXPECT_FALSE(QFileInfo::exists(Unit("Unit09"))) << "nothing is made for a missing unit";

    const TCli_Result all = Fleet("compile", list, {Arg("--keep-going"), Arg("--json")});
    EXPECT_EQ(all.Code, 1);
    EXPECT_EQ(Summary(Results(all)), QStringList({"Unit01 ok 0", "Unit09 failed 1", "Unit03 ok 0"}));
    EXPECT_TRUE(QFileInfo::exists(Unit("Unit03") + Arg("/bin/bank1.bin")));
}

TEST_F(Fleet_Run, Update_Runs_The_Units_In_List_Order_Each_With_Its_Record)
{
    const QString list =
        List("run.csv", "Configuration,Address\nUnit03,127.0.0.4\nUnit01,127.0.0.2\nUnit02,127.0.0.3\n");
    const TCli_Result run = Fleet("update", list, {Arg("--json"), Arg("--option"), Arg("configuration")});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString() << run.Out.toStdString();
    EXPECT_EQ(Summary(Results(run)), QStringList({"Unit03 ok 0", "Unit01 ok 0", "Unit02 ok 0"}));
    EXPECT_EQ(run.Err, QString()) << "the stages of each unit are not printed";

    const QStringList runs = Updater_Runs();
    ASSERT_EQ(runs.size(), 3);
    const char* order[] = {"Unit03", "Unit01", "Unit02"};
    const char* addresses[] = {"127.0.0.4", "127.0.0.2", "127.0.0.3"};
    for (int i = 0; i < 3; ++i) {
        // The parameter file of each run names that unit's banks.
        EXPECT_EQ(runs[i],
                  Arg("%1\t%2/bin/bank1.bin\t%2/bin/bank2.bin").arg(Arg(addresses[i]), Unit(order[i])));
        const QVector<QJsonObject> history = History(order[i]);
        ASSERT_EQ(history.size(), 1) << order[i];
        EXPECT_EQ(history[0].value(Arg("address")).toString(), Arg(addresses[i]));
        EXPECT_EQ(history[0].value(Arg("result")).toString(), Arg("ended"));
        EXPECT_TRUE(history[0].value(Arg("program")).toString().startsWith(Arg("tessara-cli ")));
        // The pair given to the updater is kept as the unit's last sent.
        EXPECT_EQ(Read_File_Bytes(Unit(order[i]) + Arg("/bin/sent/bank1.bin")),
                  Read_File_Bytes(Unit(order[i]) + Arg("/bin/bank1.bin")));
    }
}

TEST_F(Fleet_Run, A_Missing_Unit_Stops_Update_Unless_Keep_Going)
{
    const QString list =
        List("run.csv", "Configuration,Address\nUnit01,127.0.0.2\nUnit09,127.0.0.3\nUnit03,127.0.0.4\n");
    const TCli_Result stopped = Fleet("update", list);
    EXPECT_EQ(stopped.Code, 1);
    const QRegularExpression lines(
        Arg("^Unit01 127\\.0\\.0\\.2: ok, \\d+\\.\\d\\d s\n"
            "Unit09 127\\.0\\.0\\.3: failed, \\d+\\.\\d\\d s: configuration not found\n"
            "Unit03 127\\.0\\.0\\.4: not_run\n"
            "fleet update: 3 units: 1 ok, 0 warning, 1 failed, 1 not_run\n$"));
    EXPECT_TRUE(lines.match(stopped.Out).hasMatch()) << stopped.Out.toStdString();
    EXPECT_EQ(Updater_Addresses(), QStringList{"127.0.0.2"});
    EXPECT_TRUE(History("Unit03").isEmpty());

    const TCli_Result all = Fleet("update", list, {Arg("--keep-going"), Arg("--json")});
    EXPECT_EQ(all.Code, 1);
    EXPECT_EQ(Summary(Results(all)), QStringList({"Unit01 ok 0", "Unit09 failed 3", "Unit03 ok 0"}));
    EXPECT_EQ(Updater_Addresses(), QStringList({"127.0.0.2", "127.0.0.2", "127.0.0.4"}));
    EXPECT_EQ(History("Unit01").size(), 2);
    EXPECT_EQ(History("Unit03").size(), 1);
}

struct TUpdate_Unit_Case {
    const char* Title;
    QByteArray List;
    const char* Updater_Status; // written into updater_exit_status; "" for none
    QStringList Summary;
    const char* Message; // of the second unit
};

void PrintTo(const TUpdate_Unit_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Fleet_Run_Update_Unit : public Fleet_Run, public ::testing::WithParamInterface<TUpdate_Unit_Case> {};

// A unit fails with update's own exit status and its stage's message.
TEST_P(Fleet_Run_Update_Unit, Fails_With_The_Exit_Of_Update)
{
    const TUpdate_Unit_Case& c = GetParam();
    if (*c.Updater_Status)
        Write_File_Bytes(App_Dir + Arg("/updater_exit_status"), c.Updater_Status);
    const TCli_Result run = Fleet("update", List("run.csv", c.List), {Arg("--json"), Arg("--keep-going")});
    EXPECT_EQ(run.Code, 1);
    EXPECT_FALSE(run.Err.contains(Arg("Try"))) << "a unit's failure is no usage error";
    const QJsonArray results = Results(run);
    EXPECT_EQ(Summary(results), c.Summary);
    ASSERT_EQ(results.size(), 2);
    EXPECT_EQ(results[1].toObject().value(Arg("message")).toString(), Arg(c.Message));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fleet_Run_Update_Unit,
    ::testing::Values(TUpdate_Unit_Case{"no_address",
                                        "Configuration,Address\nUnit01,127.0.0.2\nUnit02,\n",
                                        "",
                                        {"Unit01 ok 0", "Unit02 failed 2"},
                                        "Address: the row has no device address"},
                      TUpdate_Unit_Case{"no_address_column",
                                        "Configuration\nUnit01\nUnit02\n",
                                        "",
                                        {"Unit01 failed 2", "Unit02 failed 2"},
                                        "Address: the row has no device address"},
                      TUpdate_Unit_Case{"updater_fails",
                                        "Configuration,Address\nUnit01,127.0.0.2\nUnit02,127.0.0.3\n",
                                        "3",
                                        {"Unit01 failed 10", "Unit02 failed 10"},
                                        "updater: ended with status 3"}),
    [](const ::testing::TestParamInfo<TUpdate_Unit_Case>& info) { return std::string(info.param.Title); });

TEST_F(Fleet_Run, Update_Without_Its_Updater_Is_Not_Started)
{
    QFile::remove(App_Dir + Arg("/Ethernet_Update.exe"));
    const TCli_Result run = Fleet("update", List("run.csv", "Configuration,Address\nUnit01,127.0.0.2\n"));
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Out.startsWith(Arg("Unit01 127.0.0.2: failed, "))) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(Arg("Ethernet_Update.exe"))) << run.Out.toStdString();
    const TCli_Result json =
        Fleet("update", List("run.csv", "Configuration,Address\nUnit01,127.0.0.2\n"), {Arg("--json")});
    EXPECT_EQ(Summary(Results(json)), QStringList{"Unit01 failed 8"});
    // Each run is in the unit's history, as update records one that did not start.
    EXPECT_EQ(History("Unit01").size(), 2);
}

struct TUsage_Case {
    const char* Title;
    QStringList Arguments; // after "fleet"; LIST stands for a readable list, PROJECTS for the folder
    const char* Error;     // part of standard error
};

void PrintTo(const TUsage_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Fleet_Run_Usage : public Fleet_Run, public ::testing::WithParamInterface<TUsage_Case> {};

// Nothing runs: exit status 2, nothing on standard output, no unit touched.
TEST_P(Fleet_Run_Usage, Runs_Nothing)
{
    const TUsage_Case& c = GetParam();
    const QString list = List("run.csv", "Configuration\nUnit01\n");
    List("unknown.csv", "Configuration,Colour\nUnit01,red\n");
    QStringList arguments{Arg("fleet")};
    for (const QString& a : c.Arguments)
        arguments << (a == Arg("LIST")       ? list
                      : a == Arg("PROJECTS") ? Projects
                                             : QString(a).replace(Arg("DIR/"), Dir.path() + u'/'));
    const TCli_Result run = Run_Tessara_Cli(arguments);
    EXPECT_EQ(run.Code, 2) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QString());
    EXPECT_TRUE(run.Err.contains(Arg(c.Error))) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Unit("Unit01") + Arg("/bin/bank1.bin")));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Fleet_Run_Usage,
    ::testing::Values(
        TUsage_Case{"no_list", {"compile", "--projects", "PROJECTS"}, "compile needs LIST"},
        TUsage_Case{
            "two_lists", {"compile", "LIST", "LIST", "--projects", "PROJECTS"}, "compile takes one LIST"},
        TUsage_Case{"unknown_option",
                    {"check", "LIST", "--strict", "--projects", "PROJECTS"},
                    "unknown option '--strict'"},
        TUsage_Case{"update_option_elsewhere",
                    {"compile", "LIST", "--app-dir", "DIR/x", "--projects", "PROJECTS"},
                    "unknown option '--app-dir'"},
        TUsage_Case{"bad_update_option",
                    {"update", "LIST", "--option", "all", "--projects", "PROJECTS"},
                    "unknown --option 'all'"},
        TUsage_Case{"unknown_subcommand",
                    {"send", "LIST"},
                    "unknown subcommand 'send' (create, check, compile or update)"},
        TUsage_Case{"list_missing", {"compile", "DIR/none.csv", "--projects", "PROJECTS"}, "none.csv"},
        TUsage_Case{"list_refused", {"compile", "DIR/unknown.csv", "--projects", "PROJECTS"}, "Line 1"},
        TUsage_Case{
            "projects_missing", {"compile", "LIST", "--projects", "DIR/nowhere"}, "nowhere: no such folder"}),
    [](const ::testing::TestParamInfo<TUsage_Case>& info) { return std::string(info.param.Title); });

TEST(Fleet_Run_Help, Names_Every_Subcommand_Both_Ways)
{
    const TCli_Result help = Run_Tessara_Cli({Arg("fleet"), Arg("--help")});
    ASSERT_EQ(help.Code, 0);
    EXPECT_EQ(Run_Tessara_Cli({Arg("help"), Arg("fleet")}).Out, help.Out);
    EXPECT_EQ(Run_Tessara_Cli({Arg("fleet"), Arg("update"), Arg("--help")}).Out, help.Out);
    for (const char* part :
         {"fleet create TEMPLATE_DIR LIST", "fleet check|compile LIST", "fleet update LIST", "--keep-going",
          "--json", "not_run", "configuration not found", "--no-read-back"})
        EXPECT_TRUE(help.Out.contains(Arg(part))) << part;
}

// On a terminal, standard error shows the unit that runs, in place, and is cleared at
// the end; standard output keeps only the results.
TEST_F(Fleet_Run, Progress_On_A_Terminal)
{
    const QString list = List("run.csv", "Configuration\nUnit01\nUnit02\n");
    int master = -1;
    int terminal = -1;
    ASSERT_EQ(::openpty(&master, &terminal, nullptr, nullptr, nullptr), 0);
    int out_pipe[2];
    ASSERT_EQ(::pipe(out_pipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, terminal, STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, master);
    posix_spawn_file_actions_addclose(&actions, out_pipe[0]);
    const QByteArray program = TESSARA_CLI;
    QList<QByteArray> argument_bytes{program,       "fleet",      "compile",
                                     list.toUtf8(), "--projects", Projects.toUtf8()};
    std::vector<char*> argv;
    for (QByteArray& a : argument_bytes)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    ASSERT_EQ(::posix_spawn(&pid, program.constData(), &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    ::close(terminal);
    ::close(out_pipe[1]);

    QByteArray out;
    QByteArray err;
    char buffer[4096];
    bool out_open = true;
    bool err_open = true;
    while (out_open || err_open) {
        pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {master, POLLIN, 0}};
        if (::poll(fds, 2, 20000) <= 0)
            break;
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR)))
                continue;
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            if (n > 0)
                (i == 0 ? out : err).append(buffer, n);
            else
                (i == 0 ? out_open : err_open) = false;
        }
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ::close(master);
    ::close(out_pipe[0]);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(
        err,
        QByteArray("\r1/2 Unit01 \xE2\x80\xA6\x1b[K\r\x1b[K\r2/2 Unit02 \xE2\x80\xA6\x1b[K\r\x1b[K\r\x1b[K"));
    EXPECT_TRUE(out.startsWith("Unit01: ok, ")) << out.toStdString();
    EXPECT_TRUE(out.endsWith("fleet compile: 2 units: 2 ok, 0 warning, 0 failed, 0 not_run\n"))
        << out.toStdString();
}

} // namespace
