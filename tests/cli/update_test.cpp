// tessara-cli update: Step 5 without a window, in a test program folder with the
// stand-in updater. Echo requests go to 127.0.0.1 only.
#include "cli/cli_process.h"

#include "common/start_program.h"
#include "compiler/bank_compiler.h"
#include "session/program_folder.h"
#include "update/updater_params.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <ostream>
#include <pugixml.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Gives each test a temporary root with the program folder and the configuration side by side, so
// a test can damage one and leave the other whole. QTemporaryDir deletes the tree together with
// the fixture. The blank in "Plant A" also takes a path with a blank through the command line and
// the parameter file.
class Cli_Update : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its
        // temporary root.
        ASSERT_TRUE(Root.isValid());
        App_Dir = Root.path() + QStringLiteral("/program");
        Config = Root.path() + QStringLiteral("/PROJECTS/Plant A");
        // mkpath makes "program" as well as "MASTER". It has to come before the copy below,
        // because QFile::copy creates no folders.
        QDir().mkpath(App_Dir + QStringLiteral("/MASTER"));
        Write_File_Bytes(App_Dir + QStringLiteral("/MASTER/Sim52018.sim"), "image");
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
        // QFile::copy also copies the permission bits, so the helper can still be executed under
        // its new name.
        ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_TEST_HELPERS "/helper_fake_updater"), Updater()));
    }

    // These three paths are worked out from App_Dir at each call, so a fixture that sets App_Dir
    // anew, as Cli_Update_Wine does, moves them with it.
    QString Updater() const { return App_Dir + QStringLiteral("/Ethernet_Update.exe"); }
    QString Parameter_File() const { return App_Dir + QStringLiteral("/Ethernet_Update.xml"); }
    QString Record_File() const { return App_Dir + QStringLiteral("/updater_record.txt"); }

    // extra follows the regular options, so a case can add a second, empty --ip after the valid
    // one. The default of search_path is read from the test's own environment at each call; the
    // Wine tests pass another one.
    TCli_Result Update(const QStringList& extra, const QString& address = QStringLiteral("127.0.0.1"),
                       const QByteArray& search_path = qgetenv("PATH"))
    {
        return Run_Tessara_Cli(QStringList{QStringLiteral("update"), Config, QStringLiteral("--ip"), address,
                                           QStringLiteral("--app-dir"), App_Dir}
                                   + extra,
                               QStringLiteral(TESSARA_CLI), search_path);
    }

    // The stand-in updater's record: key=value lines, repeated keys in order.
    QStringList Record(const QString& key) const
    {
        QStringList values;
        for (const QString& line : QString::fromUtf8(Read_File_Bytes(Record_File())).split(u'\n')) {
            // The '=' belongs to the prefix, so "ip" cannot match a longer key that merely starts
            // with it. For "file=/a/b" and the key "file", mid(5) gives "/a/b"; a further '=' in
            // the value stays.
            if (line.startsWith(key + u'='))
                values << line.mid(key.size() + 1);
        }
        return values;
    }

    QTemporaryDir Root;
    QString App_Dir;
    QString Config;
};

QStringList Stages(const QString& err)
{
    QStringList stages;
    for (const QString& line : err.split(u'\n', Qt::SkipEmptyParts))
        stages << line.section(u':', 0, 0);
    return stages;
}

TEST_F(Cli_Update, Compiles_Checks_Writes_The_Parameter_File_And_Runs_The_Updater)
{
    const TCli_Result run = Update({});
    // Fatal, because the rest of the test reads files that a failed run may not have written.
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty()) << "progress goes to standard error";
    // "updater" is expected twice: the stage writes one line before its last one, "updater:
    // ended".
    EXPECT_EQ(Stages(run.Err), QStringList({"compile", "banks", "check", "parameters", "updater", "updater"}))
        << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("check: 127.0.0.1 answered\n")));
    EXPECT_TRUE(run.Err.endsWith(QStringLiteral("updater: ended\n"))) << run.Err.toStdString();

    // The banks are the compiler's, bank2.bin (passwords, key) for its owner only.
    const TCompiled_Banks banks = Compile_Configuration({Config + QStringLiteral("/ParGen.xml"),
                                                         Config + QStringLiteral("/IEC61850_Variables.xml"),
                                                         Config + QStringLiteral("/TLS_Known_Cert.xml")},
                                                        u'.');
    // The comparisons below need banks from a compile that succeeded in the test itself, so a
    // broken fixture stops here and is not taken for a fault of the program.
    ASSERT_TRUE(banks.Ok());
    EXPECT_EQ(Read_File_Bytes(Config + QStringLiteral("/bin/bank1.bin")), banks.Bank1);
    EXPECT_EQ(Read_File_Bytes(Config + QStringLiteral("/bin/bank2.bin")), banks.Bank2);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Config + QStringLiteral("/bin/bank2.bin")).constData(), &st), 0);
    // st_mode holds the file type too; the mask leaves the nine permission bits.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // The parameter file is the one the update dialog writes for the same inputs.
    QTemporaryDir window_dir;
    // The same inputs go through the function behind the dialog. It writes into window_dir, a
    // folder apart, so it cannot overwrite the file the run has just made.
    TUpdater_Parameters window;
    window.Device_Address = QStringLiteral("127.0.0.1");
    window.App_Dir = window_dir.path();
    window.Project_Dir = Config;
    ASSERT_TRUE(Compile_XML_Parameter_New_Boot(window).isEmpty());
    // The program folder is the one difference allowed between the two files. Putting App_Dir in
    // place of window_dir's path removes it, and the rest must match byte for byte; Config is the
    // same on both sides.
    const QByteArray expected = Read_File_Bytes(Updater_Parameter_Path(window_dir.path()))
                                    .replace(window_dir.path().toUtf8(), App_Dir.toUtf8());
    EXPECT_EQ(Read_File_Bytes(Parameter_File()), expected);

    // The updater started with no arguments and found the files by absolute path.
    EXPECT_EQ(Record(QStringLiteral("arguments")), QStringList{"0"});
    EXPECT_EQ(Record(QStringLiteral("parsed")), QStringList{"1"});
    EXPECT_EQ(Record(QStringLiteral("ip")), QStringList{"127.0.0.1"});
    EXPECT_EQ(Record(QStringLiteral("operations_well_formed")), QStringList{"1"});
    // Repeated keys keep their order in Record, so this checks the sequence of the operations as
    // well: the firmware image, then bank1.bin, then bank2.bin.
    EXPECT_EQ(Record(QStringLiteral("file")), QStringList({App_Dir + QStringLiteral("/MASTER/Sim52018.sim"),
                                                           Config + QStringLiteral("/bin/bank1.bin"),
                                                           Config + QStringLiteral("/bin/bank2.bin")}));
    // The configurator's settings stay as they were.
    EXPECT_FALSE(QFileInfo::exists(App_Dir + QStringLiteral("/Tessara.xml")));
}

// A choice of options with what it must lead to in three places: the updater's record, the
// parameter file and the stage line on standard error.
struct TOption_Case {
    const char* Title;
    QStringList Arguments;
    QStringList Files; // the bank files named, by suffix
    // The text of Ope_Read_Back, "1" for on and "0" for off, expected in each operation of the
    // case.
    const char* Read_Back;
    const char* Shown; // the option as the stage line names it
};

// gtest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of the
// type. Messages then show the title and not the raw bytes of the struct.
void PrintTo(const TOption_Case& c, std::ostream* os)
{
    *os << c.Title;
}

// WithParamInterface adds GetParam alone. TestWithParam would bring in a second ::testing::Test
// base beside the one from Cli_Update.
class Cli_Update_Options : public Cli_Update, public ::testing::WithParamInterface<TOption_Case> {};

TEST_P(Cli_Update_Options, Operations_Follow_The_Option)
{
    const TOption_Case& c = GetParam();
    const TCli_Result run = Update(c.Arguments);
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Shown))) << run.Err.toStdString();
    const QStringList files = Record(QStringLiteral("file"));
    // Fatal, because the loop indexes c.Files with the positions of files and would run past the
    // end of a shorter list.
    ASSERT_EQ(files.size(), c.Files.size());
    for (qsizetype i = 0; i < files.size(); ++i)
        EXPECT_TRUE(files[i].endsWith(c.Files[i])) << files[i].toStdString();

    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_file(QFile::encodeName(Parameter_File()).constData()));
    // For an absent element pugixml returns an empty string, which equals neither "0" nor "1", so
    // an operation without Ope_Read_Back fails here.
    for (pugi::xml_node op : doc.child("Ethernet_Update").child("Operations").children("Operation"))
        EXPECT_STREQ(op.child("Ope_Read_Back").text().get(), c.Read_Back);
}

// Without options both firmware and configuration are sent and read back. The other cases use the
// two spellings of an option with a value, "--option firmware" and "--option=configuration". The
// lambda makes Title the end of the test name, so titles must be unique and consist of letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Cli_Update_Options,
                         ::testing::Values(TOption_Case{"default",
                                                        {},
                                                        {"/Sim52018.sim", "/bank1.bin", "/bank2.bin"},
                                                        "1",
                                                        "(Firmware + Configuration, read back on)"},
                                           TOption_Case{"firmware_no_read_back",
                                                        {"--option", "firmware", "--no-read-back"},
                                                        {"/MASTER/Sim52018.sim"},
                                                        "0",
                                                        "(Firmware, read back off)"},
                                           TOption_Case{"configuration",
                                                        {"--option=configuration"},
                                                        {"/bank1.bin", "/bank2.bin"},
                                                        "1",
                                                        "(Configuration, read back on)"}),
                         [](const auto& info) { return std::string(info.param.Title); });

// Each failing stage has its exit code and its line; nothing after it happens.
struct TFailure_Case {
    const char* Title;
    // Breaks one thing after SetUp and before the run; nullptr where the address or the arguments
    // are what is wrong.
    std::function<void(const QString& config, const QString& app_dir)> Prepare;
    QString Address;
    QStringList Arguments;
    // In these cases 2 stands for the command line, 3 for compile, 4 for banks, 6 for a malformed
    // address, 7 for the parameter file and 8 for an updater that cannot be started. Codes 5 and
    // 10 have tests of their own further down.
    int Code;
    const char* Last_Line; // start of the last line on standard error
    // Judged by bank2.bin alone.
    bool Banks_Written;
    bool Parameters_Written;
};

void PrintTo(const TFailure_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Cli_Update_Failure : public Cli_Update, public ::testing::WithParamInterface<TFailure_Case> {};

// Damages the folders, runs the update and then looks at what is on disk: the code and the last
// line name the stage, and the files show that the stages before it did their work and those after
// it did not.
TEST_P(Cli_Update_Failure, Exit_Code_Names_The_Stage)
{
    const TFailure_Case& c = GetParam();
    // A std::function made from nullptr is empty, and calling it would throw
    // std::bad_function_call.
    if (c.Prepare)
        c.Prepare(Config, App_Dir);
    const TCli_Result run = Update(c.Arguments, c.Address);
    EXPECT_EQ(run.Code, c.Code) << run.Err.toStdString();
    const QStringList lines = run.Err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    // Just the start is compared, because the rest can hold a path in the temporary root or a
    // message of the system.
    EXPECT_TRUE(lines.last().startsWith(QString::fromUtf8(c.Last_Line))) << run.Err.toStdString();
    // QFileInfo follows links, so in the case where bin links to MASTER this would also find a
    // bank written through the link.
    EXPECT_EQ(QFileInfo(Config + QStringLiteral("/bin/bank2.bin")).isFile(), c.Banks_Written);
    // isFile and not exists: in the case where a folder stands at this path, something exists
    // there although no parameter file was written.
    EXPECT_EQ(QFileInfo(Parameter_File()).isFile(), c.Parameters_Written);
    // With updater_not_a_program the parameter file is there already, so the absent record is what
    // shows that nothing ran.
    EXPECT_FALSE(QFileInfo::exists(Record_File())) << "the updater must not run";
}

void Write(const QString& path, const QByteArray& data)
{
    Write_File_Bytes(path, data);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Cli_Update_Failure,
    ::testing::Values(
        TFailure_Case{"address_out_of_range",
                      nullptr,
                      "999.1.1.1",
                      {},
                      2,
                      "Try 'tessara-cli update --help'",
                      false,
                      false},
        TFailure_Case{
            "host_name", nullptr, "localhost", {}, 2, "Try 'tessara-cli update --help'", false, false},
        TFailure_Case{"address_with_blank",
                      nullptr,
                      "127.0.0.1 ",
                      {},
                      2,
                      "Try 'tessara-cli update --help'",
                      false,
                      false},
        TFailure_Case{"parameter_file_is_a_folder",
                      [](const QString&, const QString& app) { QDir().mkpath(app + "/Ethernet_Update.xml"); },
                      "127.0.0.1",
                      {},
                      7,
                      "parameters: ",
                      true,
                      false},
        TFailure_Case{"program_folder_missing",
                      [](const QString&, const QString& app) { QDir(app).removeRecursively(); },
                      "127.0.0.1",
                      {},
                      8,
                      "updater: Error!!! The firmware image ",
                      true,
                      false},
        // What the updater needs is looked for before anything is sent or written.
        TFailure_Case{"updater_missing",
                      [](const QString&, const QString& app) { QFile::remove(app + "/Ethernet_Update.exe"); },
                      "127.0.0.1",
                      {},
                      8,
                      "updater: Error!!! The updater ",
                      true,
                      false},
        TFailure_Case{"firmware_image_missing",
                      [](const QString&, const QString& app) { QFile::remove(app + "/MASTER/Sim52018.sim"); },
                      "127.0.0.1",
                      {"--option", "firmware"},
                      8,
                      "updater: Error!!! The firmware image ",
                      true,
                      false},
        TFailure_Case{"firmware_image_empty",
                      [](const QString&, const QString& app) { Write(app + "/MASTER/Sim52018.sim", ""); },
                      "127.0.0.1",
                      {"--option", "firmware"},
                      8,
                      "updater: Error!!! The firmware image ",
                      true,
                      false},
        TFailure_Case{"updater_not_a_program",
                      [](const QString&, const QString& app) {
                          QFile::remove(app + "/Ethernet_Update.exe");
                          Write(app + "/Ethernet_Update.exe", "neither a script nor a program");
                          QFile::setPermissions(app + "/Ethernet_Update.exe",
                                                QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
                      },
                      "127.0.0.1",
                      {},
                      8,
                      "updater: Error!!! The updater ",
                      true,
                      true},
        TFailure_Case{"configuration_not_XML",
                      [](const QString& config, const QString&) {
                          Write(config + "/IEC61850_Variables.xml", "<IEC61850_Variables><row");
                      },
                      "127.0.0.1",
                      {},
                      3,
                      "compile: ",
                      false,
                      false},
        TFailure_Case{"configuration_missing",
                      [](const QString& config, const QString&) { QDir(config).removeRecursively(); },
                      "127.0.0.1",
                      {},
                      3,
                      "compile: ",
                      false,
                      false},
        // A file that cannot be read is no missing file: nothing is compiled.
        TFailure_Case{"parameters_are_a_fifo",
                      [](const QString& config, const QString&) {
                          QFile::remove(config + "/ParGen.xml");
                          ::mkfifo(QFile::encodeName(config + "/ParGen.xml").constData(), 0644);
                      },
                      "127.0.0.1",
                      {},
                      3,
                      "compile: ",
                      false,
                      false},
        TFailure_Case{
            "bin_links_out_of_the_configuration",
            [](const QString& config, const QString& app) { QFile::link(app + "/MASTER", config + "/bin"); },
            "127.0.0.1",
            {},
            4,
            "banks: ",
            false,
            false},
        TFailure_Case{"bin_is_a_file",
                      [](const QString& config, const QString&) { Write(config + "/bin", "x"); },
                      "127.0.0.1",
                      {},
                      4,
                      "banks: ",
                      false,
                      false},
        TFailure_Case{"no_address",
                      nullptr,
                      "127.0.0.1",
                      {"--ip="},
                      2,
                      "Try 'tessara-cli update --help'",
                      false,
                      false},
        TFailure_Case{"unknown_option_name",
                      nullptr,
                      "127.0.0.1",
                      {"--option", "bootloader"},
                      2,
                      "Try 'tessara-cli update --help'",
                      false,
                      false}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST(Cli_Update_Usage, Address_Is_Required)
{
    QTemporaryDir dir;
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("update"), dir.path()});
    EXPECT_EQ(run.Code, 2);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("missing --ip"))) << run.Err.toStdString();
    // The folder given as configuration stays empty: the command line is refused before anything,
    // such as bin, is made in it.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(Cli_Update_Usage, Help_Names_Every_Exit_Code)
{
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("update"), QStringLiteral("--help")});
    EXPECT_EQ(run.Code, 0);
    for (int code = 2; code <= 11; ++code)
        EXPECT_TRUE(run.Out.contains(QStringLiteral("\n  %1 ").arg(code))) << code;
}

// A program folder that refuses writes: a read-only bind mount over it, made in a
// mount namespace of the test's own, so nothing outside the test sees it.
TEST_F(Cli_Update, Read_Only_Program_Folder_Stops_Before_The_Updater)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a read-only bind mount needs root";
    // After "sh -c script", the next "sh" becomes $0 and the folder $1. The folder is bound over
    // itself and then remounted, because read-only takes effect on a bind mount in the second
    // step. shift drops the folder, and exec puts the program in place of the shell, so its exit
    // code reaches the test.
    const QString script = QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && "
                                          "shift && exec \"$@\"");
    // Tries the same mounts beforehand. The "!" turns the result of touch round, so the probe ends
    // with 0 only if the mounts work and the write is refused.
    QProcess probe;
    probe.start(QStringLiteral("unshare"),
                {QStringLiteral("--mount"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount --bind \"$1\" \"$1\" && mount -o remount,bind,ro \"$1\" && "
                                "! touch \"$1/probe\" 2>/dev/null"),
                 QStringLiteral("sh"), App_Dir});
    // waitForFinished is also false when unshare could not be started, so a machine without it
    // skips the test too.
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        GTEST_SKIP() << "no mount namespace here: " << probe.readAllStandardError().toStdString();

    const TCli_Result run = Run_Tessara_Cli(
        {QStringLiteral("--mount"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
         QStringLiteral("sh"), App_Dir, QStringLiteral(TESSARA_CLI), QStringLiteral("update"), Config,
         QStringLiteral("--ip"), QStringLiteral("127.0.0.1"), QStringLiteral("--app-dir"), App_Dir},
        QStringLiteral("unshare"));
    EXPECT_EQ(run.Code, 7) << run.Err.toStdString();
    // The configuration lies beside the program folder and stays writable, so the banks are still
    // written. Writing the parameter file is what meets the read-only mount, and no updater stage
    // follows.
    EXPECT_EQ(Stages(run.Err), QStringList({"compile", "banks", "check", "parameters"}))
        << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("Read-only file system"))) << run.Err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Parameter_File()));
    // Had the probe's touch gone through to the real folder, its file would still be here.
    EXPECT_FALSE(QFileInfo::exists(App_Dir + QStringLiteral("/probe")));
}

// A device that stays silent: 127.0.0.1 of a network namespace of the test's own, which
// ignores echo requests. The host's loopback and its settings are not touched.
TEST_F(Cli_Update, Silent_Device_Is_Not_Found)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "a network namespace needs root";
    // A new network namespace starts with its loopback down. It has to be up, so that an echo
    // request can be sent and stay unanswered. exec hands the exit code of the program on, as in
    // the test above.
    const QString script =
        QStringLiteral("ip link set lo up && sysctl -qw net.ipv4.icmp_echo_ignore_all=1 && exec \"$@\"");
    const TCli_Result run = Run_Tessara_Cli(
        {QStringLiteral("--net"), QStringLiteral("--"), QStringLiteral("sh"), QStringLiteral("-c"), script,
         QStringLiteral("sh"), QStringLiteral(TESSARA_CLI), QStringLiteral("update"), Config,
         QStringLiteral("--ip"), QStringLiteral("127.0.0.1"), QStringLiteral("--app-dir"), App_Dir},
        QStringLiteral("unshare"));
    // Without a "compile:" line the program never began, so unshare, ip or sysctl failed and the
    // test is skipped. Once that line is there, a wrong code is a failure and must not be hidden
    // by a skip.
    if (run.Code != 5 && !run.Err.contains(QStringLiteral("compile:")))
        GTEST_SKIP() << "no network namespace here: " << run.Err.toStdString();
    EXPECT_EQ(run.Code, 5) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.endsWith(QStringLiteral("check: 127.0.0.1: Device Not Found!\n")))
        << run.Err.toStdString();
    // The check comes before the parameter file, so a silent device leaves neither that file nor a
    // record of the updater.
    EXPECT_FALSE(QFileInfo::exists(Parameter_File()));
    EXPECT_FALSE(QFileInfo::exists(Record_File()));
}

// The time-out the update reports with exit code 9.
TEST(Cli_Update_Wait, The_Starter_Tells_A_Time_Out)
{
    const QString sleeper = QStringLiteral(TESSARA_TEST_HELPERS "/helper_sleeper");
    // The sleeper given 1500 outlasts the limit of 100, the one given 0 does not. Start_Program is
    // true in both cases, as the program did start; the time-out is told apart by Last_Timed_Out.
    TProcess_Starter starter(100);
    ASSERT_TRUE(starter.Start_Program(sleeper, QStringLiteral("1500"), 0));
    EXPECT_TRUE(starter.Last_Timed_Out());
    ASSERT_TRUE(starter.Start_Program(sleeper, QStringLiteral("0"), 0));
    // The flag was true after the start before, so this shows that it speaks of the latest start
    // and is not left over.
    EXPECT_FALSE(starter.Last_Timed_Out());
    // A program that cannot be started returns false and does not count as a time-out.
    EXPECT_FALSE(starter.Start_Program(QStringLiteral("/nonexistent/Ethernet_Update.exe"), QString(), 0));
    EXPECT_FALSE(starter.Last_Timed_Out());
}

// An updater that ends with a status other than 0 has failed, and says so.
TEST_F(Cli_Update, Updater_Failure_Has_Its_Own_Exit_Code)
{
    Write_File_Bytes(App_Dir + QStringLiteral("/updater_exit_status"), "3");
    const TCli_Result run = Update({});
    // The status 3 appears in the message alone. The program's own code stays 10, since its code 3
    // already means a failed compile.
    EXPECT_EQ(run.Code, 10) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.endsWith(QStringLiteral("updater: ended with status 3\n"))) << run.Err.toStdString();
    EXPECT_EQ(Record(QStringLiteral("parsed")), QStringList{"1"}) << "it ran";
}

TEST_F(Cli_Update, Address_Is_Used_Without_Leading_Zeros)
{
    // Each part loses its leading zeros: 000 becomes 0, 00 becomes 0 and 001 becomes 1. The check
    // line and the parameter file the updater reads must both carry the short form.
    const TCli_Result run = Update({}, QStringLiteral("127.000.00.001"));
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("check: 127.0.0.1 answered\n"))) << run.Err.toStdString();
    EXPECT_EQ(Record(QStringLiteral("ip")), QStringList{"127.0.0.1"});
}

// The maker's updater is a Windows program: it runs through the wine on the search path,
// and the parameter file names the files as Wine shows them.
class Cli_Update_Wine : public Cli_Update {
protected:
    void SetUp() override
    {
        // The base comes first because it makes Root and Config. The program folder it fills is
        // left unused once App_Dir is set anew.
        Cli_Update::SetUp();
        // A folder with a blank, as "Program Files" would be.
        App_Dir = Root.path() + QStringLiteral("/my programs");
        QDir().mkpath(App_Dir + QStringLiteral("/MASTER"));
        Write_File_Bytes(App_Dir + QStringLiteral("/MASTER/Sim52018.sim"), "image");
        // Updater() already points into the new folder, since App_Dir was changed above. The bytes
        // mark the file as a Windows program, which cannot be started directly here.
        Write_File_Bytes(Updater(), Windows_Program_Bytes);
        Bin = Root.path() + QStringLiteral("/bin");
    }
    QString Bin;
};

TEST_F(Cli_Update_Wine, Windows_Updater_Runs_Through_Wine_With_Windows_Paths)
{
    Install_Stand_In_Wine(Bin);
    const TCli_Result run = Update({}, QStringLiteral("127.0.0.1"), Path_With(Bin));
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains(QStringLiteral("through wine"))) << run.Err.toStdString();
    // One line is expected although the path contains "my programs", so the blank must not split
    // it into two arguments.
    EXPECT_EQ(Read_File_Bytes(Bin + QStringLiteral("/wine_arguments.txt")), Updater().toUtf8() + '\n')
        << "wine gets the updater alone, which gets no arguments";

    pugi::xml_document doc;
    ASSERT_TRUE(
        doc.load_file(QFile::encodeName(Bin + QStringLiteral("/wine_parameter_file.xml")).constData()));
    QStringList files;
    for (pugi::xml_node op : doc.child("Ethernet_Update").child("Operations").children("Operation"))
        files << QString::fromUtf8(op.child("Ope_FileName").text().get());
    // Wine shows the root of the file system as drive Z:, so "/a/my programs" becomes "Z:\a\my
    // programs". replace changes a string in place, hence the copy of path.
    const auto windows = [](const QString& path) {
        return QStringLiteral("Z:") + QString(path).replace(u'/', u'\\');
    };
    EXPECT_EQ(files, (QStringList{windows(App_Dir + QStringLiteral("/MASTER/Sim52018.sim")),
                                  windows(Config + QStringLiteral("/bin/bank1.bin")),
                                  windows(Config + QStringLiteral("/bin/bank2.bin"))}));
    EXPECT_EQ(QString::fromUtf8(doc.child("Ethernet_Update").child("IP_Address_Dev").text().get()),
              QStringLiteral("127.0.0.1"));
}

TEST_F(Cli_Update_Wine, Status_Of_The_Windows_Updater_Is_Told)
{
    Install_Stand_In_Wine(Bin);
    Write_File_Bytes(Bin + QStringLiteral("/wine_exit_status"), "1");
    const TCli_Result run = Update({}, QStringLiteral("127.0.0.1"), Path_With(Bin));
    EXPECT_EQ(run.Code, 10) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.endsWith(QStringLiteral("updater: ended with status 1\n"))) << run.Err.toStdString();
}

TEST_F(Cli_Update_Wine, Without_Wine_Nothing_Starts)
{
    QDir().mkpath(Bin); // no wine in it
    // Bin is the whole search path here, not an addition to it as with Path_With, so a wine
    // installed on the test machine is not found.
    const TCli_Result run = Update({}, QStringLiteral("127.0.0.1"), QFile::encodeName(Bin));
    EXPECT_EQ(run.Code, 8) << run.Err.toStdString();
    const QStringList lines = run.Err.split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.last(),
              QStringLiteral("updater: Error!!! The updater %1 is a Windows program and needs Wine: "
                             "install Wine (the package wine) and try again")
                  .arg(Updater()));
    EXPECT_FALSE(QFileInfo::exists(Parameter_File()));
    EXPECT_FALSE(run.Err.contains(QStringLiteral("check:"))) << "the device is not asked";
}
// Without --app-dir, tessara-cli works in the program folder the configurator's window
// uses: its own folder when that is a portable folder the user can write, the user's data
// folder when it is installed (/usr/bin) or its folder is not the user's to write.
struct TLayout_Case {
    const char* Title;
    // True puts the program into usr/bin with its files in usr/share/tessara; false keeps both in
    // one folder.
    bool Installed;
    // Whether the folder of the program can be written; false takes its write permission away
    // before the run.
    bool Writable;
};

void PrintTo(const TLayout_Case& c, std::ostream* os)
{
    *os << c.Title;
}

// Does not build on Cli_Update, whose Update passes --app-dir in each run.
class Cli_Update_Layout : public ::testing::TestWithParam<TLayout_Case> {};

TEST_P(Cli_Update_Layout, Without_App_Dir_Uses_The_Windows_Program_Folder)
{
    const TLayout_Case& c = GetParam();
    if (!c.Writable && !Permission_Checks_Possible())
        GTEST_SKIP() << "root that cannot drop CAP_DAC_OVERRIDE writes into any folder";
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    TProgram_Folders folders;
    folders.Executable_Dir =
        root.filePath(c.Installed ? QStringLiteral("usr/bin") : QStringLiteral("Tessara"));
    // cleanPath resolves the "..", so usr/bin/../share/tessara becomes usr/share/tessara.
    folders.Shipped_Dir = QDir::cleanPath(folders.Executable_Dir + QStringLiteral("/../share/tessara"));
    folders.User_Data_Dir = root.filePath(QStringLiteral("home/.local/share/Tessara"));
    // What the program folder ships, where the layout keeps it.
    const QString shipped = c.Installed ? folders.Shipped_Dir : folders.Executable_Dir;
    Write_File_Bytes(shipped + QStringLiteral("/LANGUAGE/English.lng"), "STR0 = Begin");
    Write_File_Bytes(shipped + QStringLiteral("/MASTER/Sim52018.sim"), "image");
    // The two writes above have made the folder shipped, which the copy needs.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_TEST_HELPERS "/helper_fake_updater"),
                            shipped + QStringLiteral("/Ethernet_Update.exe")));
    const QString cli = folders.Executable_Dir + QStringLiteral("/tessara-cli");
    // When installed, shipped is another folder, so usr/bin does not exist yet. mkpath also
    // succeeds for a folder that is there.
    ASSERT_TRUE(QDir().mkpath(folders.Executable_Dir));
    // The place of the executable decides the outcome, so a copy is put into the layout and run
    // from there.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_CLI), cli));
    const QString config = root.filePath(QStringLiteral("Plant A"));
    Copy_Fixture_Files(QStringLiteral("compiler/full"), config);
    if (!c.Writable) {
        // Comes after the copies, because the folder takes no new files from here on. The last
        // line of the test restores 0755; without write permission QTemporaryDir could not delete
        // what the folder contains.
        ASSERT_EQ(::chmod(QFile::encodeName(folders.Executable_Dir).constData(), 0555), 0);
    }

    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Matches User_Data_Dir above, which is this folder plus "/Tessara", and keeps the run away
    // from the data folder of whoever runs the tests.
    environment.insert(QStringLiteral("XDG_DATA_HOME"), root.filePath(QStringLiteral("home/.local/share")));
    process.setProcessEnvironment(environment);
    // Runs in the child between fork and exec. Root would otherwise write into the 0555 folder
    // regardless of its bits, and the portable_not_writable case would pick the wrong folder.
    process.setChildProcessModifier(Drop_Permission_Bypass_Before_Exec);
    process.start(cli,
                  {QStringLiteral("update"), config, QStringLiteral("--ip"), QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QString err = QString::fromUtf8(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err.toStdString();

    // The folder the window would take for the same program folder.
    const QString app_dir = c.Installed || !c.Writable ? folders.User_Data_Dir : folders.Executable_Dir;
    // The lambda answers the question of write access from the case, so the result does not depend
    // on who runs the test.
    EXPECT_EQ(Resolve_App_Dir(folders, [&](const QString&) { return c.Writable; }), app_dir);
    EXPECT_TRUE(QFileInfo::exists(app_dir + QStringLiteral("/Ethernet_Update.xml"))) << err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(app_dir + QStringLiteral("/updater_record.txt")));
    if (app_dir != folders.Executable_Dir) {
        EXPECT_FALSE(QFileInfo::exists(folders.Executable_Dir + QStringLiteral("/Ethernet_Update.xml")));
    }
    ::chmod(QFile::encodeName(folders.Executable_Dir).constData(), 0755);
}

INSTANTIATE_TEST_SUITE_P(Layouts, Cli_Update_Layout,
                         ::testing::Values(TLayout_Case{"installed", true, true},
                                           TLayout_Case{"portable", false, true},
                                           TLayout_Case{"portable_not_writable", false, false}),
                         [](const auto& info) { return std::string(info.param.Title); });

} // namespace
