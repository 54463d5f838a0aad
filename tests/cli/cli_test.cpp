/*
 * Runs tessara-cli as a separate process and checks its exit code, both output streams and the
 * bank files it writes. Exit code 2 stands for a wrong command line, 1 for input that cannot be
 * used and 0 for success. The compile tests work on a copied fixture or a nearly empty folder; the
 * dump tests read the banks back, mostly as JSON, some after bytes were changed in between. Tests
 * that write do so in a temporary folder of their own, so the fixtures stay as they are.
 */
#include "compiler/bank_compiler.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

struct TRun {
    // Stays -1 when the program crashes, does not start or does not finish in time, so it matches
    // none of the exit codes the tests expect.
    int Code = -1;
    QString Out;
    QString Err;
};

TRun Run_Cli(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TESSARA_CLI), arguments);
    TRun run;
    // Both streams are read into buffers while waiting, so a long dump cannot block on a full
    // pipe. After a timeout the program is killed and waited for, because a QProcess should not be
    // destroyed while its program runs.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // After a crash exitCode() means nothing, so it is used only for a normal exit.
    run.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = QString::fromUtf8(process.readAllStandardOutput());
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

// Asks for the secrets too, because the expected values are compared with the real texts. Output
// that is not JSON gives an empty object, and the caller's checks then fail on missing values.
QJsonObject Dump_Json(const QString& file)
{
    const TRun run =
        Run_Cli({QStringLiteral("dump"), file, QStringLiteral("--json"), QStringLiteral("--show-secrets")});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    return QJsonDocument::fromJson(run.Out.toUtf8()).object();
}

// Every value in expected appears in actual; lists must have the same length.
void Expect_Subset(const QJsonValue& expected, const QJsonValue& actual, const QString& path)
{
    // Only the expected keys are visited, so a dump may hold more fields than expected.json names.
    // The path grows on the way down, for example to "bank2.Variables[1]", so that a failure tells
    // where it is.
    if (expected.isObject()) {
        ASSERT_TRUE(actual.isObject()) << path.toStdString();
        const QJsonObject e = expected.toObject();
        const QJsonObject a = actual.toObject();
        for (auto it = e.begin(); it != e.end(); ++it) {
            // A fatal failure ends only this level of the recursion; the caller goes on with the
            // next key.
            ASSERT_TRUE(a.contains(it.key())) << (path + u'.' + it.key()).toStdString();
            Expect_Subset(it.value(), a.value(it.key()), path + u'.' + it.key());
        }
    } else if (expected.isArray()) {
        ASSERT_TRUE(actual.isArray()) << path.toStdString();
        const QJsonArray e = expected.toArray();
        const QJsonArray a = actual.toArray();
        // Checked before the loop, which uses the same index for both lists.
        ASSERT_EQ(e.size(), a.size()) << path.toStdString();
        for (qsizetype i = 0; i < e.size(); ++i)
            Expect_Subset(e[i], a[i], path + QStringLiteral("[%1]").arg(i));
    } else {
        // The values are wrapped in arrays for the message because a QJsonDocument takes only an
        // object or an array at its top.
        EXPECT_EQ(expected, actual)
            << path.toStdString() << ": expected "
            << QJsonDocument(QJsonArray{expected}).toJson(QJsonDocument::Compact).toStdString() << ", got "
            << QJsonDocument(QJsonArray{actual}).toJson(QJsonDocument::Compact).toStdString();
    }
}

// A copy of a fixture configuration in a temporary folder.
QString Copy_Fixture(const QTemporaryDir& dir, const QString& name)
{
    // By default compile writes into a bin folder inside the configuration, so it must never run
    // on the fixture itself. Only the plain files are copied; subfolders are left out.
    const QString target = dir.path() + u'/' + name;
    QDir().mkpath(target);
    const QDir source(Test_Data(QStringLiteral("compiler/") + name));
    for (const QString& file : source.entryList(QDir::Files))
        QFile::copy(source.filePath(file), target + u'/' + file);
    return target;
}

} // namespace

struct TUsage_Case {
    const char* Title;
    QStringList Arguments;
    int Code;
    const char* Out; // part of standard output, or nullptr
    const char* Err; // part of standard error, or nullptr
};

class Cli_Usage : public ::testing::TestWithParam<TUsage_Case> {};

TEST_P(Cli_Usage, Exit_Code_And_Message)
{
    const TUsage_Case& c = GetParam();
    const TRun run = Run_Cli(c.Arguments);
    EXPECT_EQ(run.Code, c.Code) << run.Err.toStdString();
    if (c.Out) {
        EXPECT_TRUE(run.Out.contains(QString::fromUtf8(c.Out))) << run.Out.toStdString();
    }
    if (c.Err) {
        EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Err))) << run.Err.toStdString();
    }
}

// Code 2 is for a command line that is wrong in itself: no command, an unknown one, a missing or
// surplus argument. A well-formed line that names a folder or file that does not exist gives 1.
// Help that was asked for goes to standard output with code 0, while the usage text after a call
// without arguments goes to standard error.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cli_Usage,
    ::testing::Values(
        TUsage_Case{"no_arguments", {}, 2, nullptr, "Usage: tessara-cli COMMAND"},
        TUsage_Case{"help", {"--help"}, 0, "compile", nullptr},
        TUsage_Case{"help_command", {"help", "dump"}, 0, "--show-secrets", nullptr},
        TUsage_Case{"command_help", {"compile", "--help"}, 0, "--out DIR", nullptr},
        TUsage_Case{"version", {"--version"}, 0, "tessara-cli 1.000 (CF52018", nullptr},
        TUsage_Case{"unknown_command", {"frob"}, 2, nullptr, "unknown command 'frob'"},
        TUsage_Case{"compile_without_folder", {"compile"}, 2, nullptr, "missing CONFIG_DIR"},
        TUsage_Case{"compile_two_folders", {"compile", "a", "b"}, 2, nullptr, "one CONFIG_DIR"},
        TUsage_Case{
            "compile_unknown_option", {"compile", ".", "--bogus"}, 2, nullptr, "unknown option '--bogus'"},
        TUsage_Case{
            "compile_out_without_value", {"compile", ".", "--out"}, 2, nullptr, "'--out' needs a value"},
        TUsage_Case{
            "compile_missing_folder", {"compile", "/nonexistent/tessara"}, 1, nullptr, "no such folder"},
        TUsage_Case{"dump_without_file", {"dump"}, 2, nullptr, "missing FILE"},
        TUsage_Case{"dump_unknown_option", {"dump", "x", "--xml"}, 2, nullptr, "unknown option"},
        TUsage_Case{"dump_missing_file", {"dump", "/nonexistent/bank1.bin"}, 1, nullptr, "bank1.bin"}),
    [](const auto& info) { return std::string(info.param.Title); });

// What compile writes, dump reads back as the configuration says.
class Cli_Round_Trip : public ::testing::TestWithParam<const char*> {};

TEST_P(Cli_Round_Trip, Dump_Matches_The_Configuration)
{
    QTemporaryDir dir;
    const QString config = Copy_Fixture(dir, QString::fromLatin1(GetParam()));
    const TRun run = Run_Cli({QStringLiteral("compile"), config});
    // Fatal, because without the banks the dumps below would only repeat the same failure.
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("bank2.bin"))) << run.Out.toStdString();

    const QJsonObject expected =
        QJsonDocument::fromJson(Read_File_Bytes(config + QStringLiteral("/expected.json"))).object();
    // An unreadable or malformed expected.json gives an empty object, and is reported here instead
    // of as odd differences below.
    ASSERT_FALSE(expected.isEmpty());
    Expect_Subset(expected[QStringLiteral("bank1")], Dump_Json(config + QStringLiteral("/bin/bank1.bin")),
                  QStringLiteral("bank1"));
    Expect_Subset(expected[QStringLiteral("bank2")], Dump_Json(config + QStringLiteral("/bin/bank2.bin")),
                  QStringLiteral("bank2"));

    // The CLI writes exactly what the window's compile gives.
    const TCompiled_Banks banks = Compile_Configuration({config + QStringLiteral("/ParGen.xml"),
                                                         config + QStringLiteral("/IEC61850_Variables.xml"),
                                                         config + QStringLiteral("/TLS_Known_Cert.xml")},
                                                        u'.');
    // Compared byte for byte, which also covers fields that expected.json does not mention.
    EXPECT_EQ(Read_File_Bytes(config + QStringLiteral("/bin/bank1.bin")), banks.Bank1);
    EXPECT_EQ(Read_File_Bytes(config + QStringLiteral("/bin/bank2.bin")), banks.Bank2);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, Cli_Round_Trip, ::testing::Values("full", "fallbacks"));

TEST(Cli, Compile_Into_Another_Folder)
{
    QTemporaryDir dir;
    const QString config = Copy_Fixture(dir, QStringLiteral("full"));
    // Both spellings of the option, with the value as the next argument and after "=". For a/b
    // neither level exists yet, so the parent folder has to be created as well.
    for (const QStringList& out :
         {QStringList{QStringLiteral("--out"), dir.path() + QStringLiteral("/a/b")},
          QStringList{QStringLiteral("--out=") + dir.path() + QStringLiteral("/c")}}) {
        const TRun run = Run_Cli(QStringList{QStringLiteral("compile"), config} + out);
        ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    }
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/a/b/bank1.bin")).size(), 2048);
    EXPECT_TRUE(QFileInfo::exists(dir.path() + QStringLiteral("/c/bank2.bin")));
    // With --out given, the default folder inside the configuration must not appear.
    EXPECT_FALSE(QFileInfo::exists(config + QStringLiteral("/bin")));
}

// A folder named with --out may be a link the user made: the banks go where it points.
TEST(Cli, Compile_Into_A_Linked_Out_Folder)
{
    QTemporaryDir dir;
    const QString config = Copy_Fixture(dir, QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + QStringLiteral("/target")));
    ASSERT_TRUE(QFile::link(dir.path() + QStringLiteral("/target"), dir.path() + QStringLiteral("/link")));
    const TRun run = Run_Cli(
        {QStringLiteral("compile"), config, QStringLiteral("--out"), dir.path() + QStringLiteral("/link")});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(QFileInfo(dir.path() + QStringLiteral("/target/bank1.bin")).size(), 2048);
    // Replacing the link with a real folder would also leave banks under its name, so both the
    // target's content and the link itself are checked.
    EXPECT_TRUE(QFileInfo(dir.path() + QStringLiteral("/link")).isSymLink());
}

// dump takes regular files no larger than the largest bank; anything else is refused at
// once, without a byte read.
TEST(Cli, Dump_Refuses_What_Cannot_Be_A_Bank_File)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("fifo.bin"));
    // Nobody writes to this pipe, so a plain open for reading would wait without end and the run
    // would come back with -1 after the timeout.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    const QString huge = dir.filePath(QStringLiteral("disk.img"));
    {
        QFile file(huge);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(file.resize(qint64(1) << 30)); // 1 GiB, a hole on disk
    }
    const QString one_more = dir.filePath(QStringLiteral("bank2.bin"));
    // One byte more than the limit of 524288, the smallest size to refuse. The name is that of a
    // real bank, so the size alone must decide.
    Write_File_Bytes(one_more, QByteArray(524289, '\0'));
    const struct {
        QString Path;
        QString Says;
    } cases[] = {
        {QStringLiteral("/dev/zero"), QStringLiteral("/dev/zero: is a device, not a regular file; not read")},
        {fifo, fifo + QStringLiteral(": is a FIFO (named pipe), not a regular file; not read")},
        {huge, huge + QStringLiteral(": is 1073741824 bytes, more than the 524288 bytes")},
        {one_more, one_more + QStringLiteral(": is 524289 bytes, more than the 524288 bytes")},
    };
    for (const auto& c : cases) {
        const TRun run = Run_Cli({QStringLiteral("dump"), c.Path});
        EXPECT_EQ(run.Code, 1) << c.Path.toStdString();
        EXPECT_TRUE(run.Err.contains(c.Says)) << run.Err.toStdString();
    }
}

struct TCompile_Failure {
    const char* Title;
    const char* File;
    QByteArray Content;
    const char* Message;
};

class Cli_Compile_Failure : public ::testing::TestWithParam<TCompile_Failure> {};

TEST_P(Cli_Compile_Failure, Exit_1_Nothing_Written)
{
    const TCompile_Failure& c = GetParam();
    QTemporaryDir dir;
    // The case's file is the only one in the folder, so the failure comes from it and not from the
    // missing ones, which compile accepts.
    Write_File_Bytes(dir.path() + u'/' + QString::fromLatin1(c.File), c.Content);
    const TRun run = Run_Cli({QStringLiteral("compile"), dir.path()});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Message))) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
    // Both banks are looked for, so a run that fails after writing the first one is caught too.
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/bin/bank1.bin")));
    EXPECT_FALSE(QFileInfo::exists(dir.path() + QStringLiteral("/bin/bank2.bin")));
}

// In too_large the name alone has 524288 bytes, the whole size allowed, so together with the
// header it cannot fit. In bin_is_a_file a plain file stands where the output folder would be
// made, so the failure comes at writing and not at reading.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cli_Compile_Failure,
    ::testing::Values(TCompile_Failure{"not_XML", "IEC61850_Variables.xml", "<IEC61850_Variables><row",
                                       "IEC61850_Variables.xml"},
                      TCompile_Failure{"too_large", "IEC61850_Variables.xml",
                                       "<r><row Enable=\"Y\" Name=\"" + QByteArray(524288, 'n') + "\"/></r>",
                                       "524288"},
                      TCompile_Failure{"bin_is_a_file", "bin", "x", "bin"}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST(Cli, Dump_Of_An_Empty_Configuration)
{
    QTemporaryDir dir;
    // An empty folder is a valid configuration: missing files are replaced by defaults.
    ASSERT_EQ(Run_Cli({QStringLiteral("compile"), dir.path()}).Code, 0);
    const QJsonObject bank1 = Dump_Json(dir.path() + QStringLiteral("/bin/bank1.bin"));
    EXPECT_EQ(bank1[QStringLiteral("Block_Checksum")].toInteger(), 3470);
    EXPECT_EQ(bank1[QStringLiteral("Checksum_Holds")].toBool(), true);
    EXPECT_EQ(bank1[QStringLiteral("Parameter_Version")].toString(), QString());
    const QJsonObject bank2 = Dump_Json(dir.path() + QStringLiteral("/bin/bank2.bin"));
    EXPECT_EQ(bank2[QStringLiteral("Size")].toInteger(), 1079);
    // Offset 1078 in the file is 0x436, so addresses in this bank count from 0x80000. In an empty
    // bank of 1079 bytes the key address points at the last byte.
    EXPECT_EQ(bank2[QStringLiteral("Header")][QStringLiteral("key_add")].toInteger(), 0x80436);

    // The text form for people names the fields too.
    const TRun text = Run_Cli({QStringLiteral("dump"), dir.path() + QStringLiteral("/bin/bank1.bin")});
    EXPECT_EQ(text.Code, 0);
    EXPECT_TRUE(text.Out.contains(QStringLiteral("IEC61850_Server_IP: \"192.168.2.205\"")))
        << text.Out.toStdString();
    EXPECT_TRUE(text.Out.contains(QStringLiteral("Checksum_Holds: yes")));
}

TEST(Cli, Dump_Reports_A_Broken_Checksum)
{
    QTemporaryDir dir;
    ASSERT_EQ(Run_Cli({QStringLiteral("compile"), dir.path()}).Code, 0);
    const QString bank1 = dir.path() + QStringLiteral("/bin/bank1.bin");
    QByteArray data = Read_File_Bytes(bank1);
    // Raising one byte from 0 to 1 raises the computed sum by one, from 3470 to 3471, while the
    // stored sum stays. The dump still exits with 0, as Dump_Json checks: a broken checksum is
    // reported, not refused.
    data[0x100] = '\x01'; // a reserved byte
    Write_File_Bytes(bank1, data);
    const QJsonObject dump = Dump_Json(bank1);
    EXPECT_EQ(dump[QStringLiteral("Checksum_Holds")].toBool(), false);
    EXPECT_EQ(dump[QStringLiteral("Checksum_Computed")].toInteger(), 3471);
    EXPECT_EQ(dump[QStringLiteral("Reserved_Nonzero_Bytes")].toInteger(), 1);
}

// A damaged second bank: the addresses are reported, never followed out of the file.
TEST(Cli, Dump_Does_Not_Follow_Addresses_Out_Of_The_File)
{
    QTemporaryDir dir;
    // Two named rows, so that one address can be set too high and the other too low.
    Write_File_Bytes(dir.path() + QStringLiteral("/IEC61850_Variables.xml"),
                     "<r><row Enable=\"Y\" Name=\"A\"/><row Enable=\"Y\" Name=\"B\"/></r>");
    ASSERT_EQ(Run_Cli({QStringLiteral("compile"), dir.path()}).Code, 0);
    const QString bank2 = dir.path() + QStringLiteral("/bin/bank2.bin");
    QByteArray data = Read_File_Bytes(bank2);
    // Writes the lowest byte first, so 0x90000 becomes 00 00 09 00. The offset counts from the
    // start of the file.
    const auto put_u32 = [&](qsizetype offset, uint32_t value) {
        for (int i = 0; i < 4; ++i)
            data[offset + i] = char(value >> (8 * i));
    };
    // The variable entries start at 1078 and are 32 bytes long. Less the base 0x80000, address
    // 0x90000 means offset 65536, far past the end of this small file.
    put_u32(1078, 0x90000);      // first name far beyond the end
    // One below the base, so a subtraction without a check would give a negative offset or wrap
    // round to a huge one.
    put_u32(1078 + 32, 0x7FFFF); // second name before the bank
    put_u32(1024 + 6, 0x100000); // key address beyond the end, with a length
    // The length makes the key address count: with a length of zero there would be no text to read
    // from it.
    put_u32(1024 + 10, 5);
    put_u32(1024 + 46, 1000000); // more variables than the file holds
    Write_File_Bytes(bank2, data);

    const QJsonObject dump = Dump_Json(bank2);
    const QJsonArray variables = dump[QStringLiteral("Variables")].toArray();
    // Only the two entries the file really holds are listed, not the million it claims. Fatal,
    // because the entries are indexed below.
    ASSERT_EQ(variables.size(), 2);
    EXPECT_EQ(variables[0][QStringLiteral("Name_Problem")].toString(),
              QStringLiteral("the address lies outside the file"));
    EXPECT_EQ(variables[1][QStringLiteral("Name_Problem")].toString(),
              QStringLiteral("the address lies outside the file"));
    // The false count must appear in the report and not just be cut down without a word.
    EXPECT_TRUE(dump[QStringLiteral("Variables_Problem")].toString().contains(QStringLiteral("1000000")));
    EXPECT_EQ(dump[QStringLiteral("Key")][QStringLiteral("Text_Problem")].toString(),
              QStringLiteral("the address lies outside the file"));
}

TEST(Cli, Dump_Hides_Secrets_Unless_Asked)
{
    QTemporaryDir dir;
    const QString config = Copy_Fixture(dir, QStringLiteral("full"));
    ASSERT_EQ(Run_Cli({QStringLiteral("compile"), config}).Code, 0);
    const QString bank2 = config + QStringLiteral("/bin/bank2.bin");
    // Both the text form and the JSON form have to hide them.
    for (const QStringList& format : {QStringList{}, QStringList{QStringLiteral("--json")}}) {
        const TRun run = Run_Cli(QStringList{QStringLiteral("dump"), bank2} + format);
        ASSERT_EQ(run.Code, 0);
        EXPECT_FALSE(run.Out.contains(QStringLiteral("MIIBVgIBADANBgkqhkiG9w0BAQEFAASCAUAwggE8AgEAAkEA")));
        EXPECT_FALSE(run.Out.contains(QStringLiteral("Srv&Pass")));
        EXPECT_FALSE(run.Out.contains(QStringLiteral("k3y-p")));
        // Shows that the dump prints texts of this bank at all, so the absences above mean hiding
        // and not an empty dump.
        EXPECT_TRUE(run.Out.contains(QStringLiteral("U2VydmVyIGNlcnRpZmljYXRl")))
            << "certificates are public";
    }
    // The switch must bring back a text that was missing above, which proves that it is in the
    // bank and that the search for it can succeed.
    const TRun shown = Run_Cli({QStringLiteral("dump"), bank2, QStringLiteral("--show-secrets")});
    EXPECT_TRUE(shown.Out.contains(QStringLiteral("Srv&Pass"))) << shown.Out.toStdString();
}

class Cli_Not_A_Bank : public ::testing::TestWithParam<QByteArray> {};

TEST_P(Cli_Not_A_Bank, Exit_1)
{
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/file.bin");
    Write_File_Bytes(file, GetParam());
    const TRun run = Run_Cli({QStringLiteral("dump"), file});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("neither bank1.bin nor bank2.bin"))) << run.Err.toStdString();
    // Nothing on standard output, so a script cannot take a failed dump for a result.
    EXPECT_TRUE(run.Out.isEmpty());
}

// Size alone must not be enough: 2048 zero bytes have the length of a first bank but not its
// content. 1078 bytes are one short of the second bank of an empty configuration. The empty file
// and the XML text are cases of a wrong file being named.
INSTANTIATE_TEST_SUITE_P(Files, Cli_Not_A_Bank,
                         ::testing::Values(QByteArray(), QByteArray(2048, '\0'), QByteArray(1078, '\0'),
                                           QByteArray("<Par_Gen></Par_Gen>")));
