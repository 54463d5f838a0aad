// tessara-cli diff: two bank folders, or a configuration against the pair last handed
// to the updater. Exit status as diff(1). Echo requests go to 127.0.0.1 only.
#include "cli/cli_process.h"

#include "compiler/bank_compiler.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>
#include <sys/stat.h>

namespace {

// Each test has its own configuration under Root and compiles bank folders beside it as needed.
// The space in "Plant A" means that the configuration path is also tried as an argument containing
// a space.
class Cli_Diff : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Root.isValid());
        Config = Root.path() + QStringLiteral("/PROJECTS/Plant A");
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
    }

    // Compiles the configuration as it stands into folder (created).
    QString Compile_Into(const QString& name) const
    {
        const QString folder = Root.path() + u'/' + name;
        QDir().mkpath(folder);
        // The compiler is called inside the test process, so the folders given to diff do not
        // depend on another tessara-cli command, and nothing is written to the configuration's bin
        // folder.
        const TCompiled_Banks banks = Compile_Configuration(
            {Config + QStringLiteral("/ParGen.xml"), Config + QStringLiteral("/IEC61850_Variables.xml"),
             Config + QStringLiteral("/TLS_Known_Cert.xml")},
            u'.');
        // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in
        // a function that returns a QString. After a failure the banks are still written and the
        // test goes on.
        EXPECT_TRUE(banks.Ok());
        Write_File_Bytes(folder + QStringLiteral("/bank1.bin"), banks.Bank1);
        Write_File_Bytes(folder + QStringLiteral("/bank2.bin"), banks.Bank2);
        return folder;
    }
    // Replaces every occurrence of from, so the callers include the tag to hit one setting only.
    // Banks compiled earlier keep the old value until Compile_Into runs again.
    void Edit_Par_Gen(const QString& from, const QString& to) const
    {
        const QString path = Config + QStringLiteral("/ParGen.xml");
        QString text = QString::fromUtf8(Read_File_Bytes(path));
        // If the fixture no longer held the text, the edit would do nothing and a later diff would
        // find no change for a misleading reason. A failure here leaves only this function; the
        // calling test continues.
        ASSERT_TRUE(text.contains(from));
        Write_File_Bytes(path, text.replace(from, to).toUtf8());
    }

    QTemporaryDir Root;
    QString Config;
};

// The two folders come from separate compilations of an unchanged configuration, so the test also
// requires that compiling twice gives nothing for diff to report.
TEST_F(Cli_Diff, Identical_Pairs_Exit_0_With_Nothing_To_Say)
{
    const QString a = Compile_Into(QStringLiteral("a"));
    const QString b = Compile_Into(QStringLiteral("b"));
    TCli_Result run = Run_Tessara_Cli({QStringLiteral("diff"), a, b});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QString());
    EXPECT_EQ(run.Err, QString());
    run = Run_Tessara_Cli({QStringLiteral("diff"), a, b, QStringLiteral("--json")});
    EXPECT_EQ(run.Code, 0);
    // Text output is empty when nothing changed, but JSON output is still a complete document, so
    // a reader can parse it in both cases.
    EXPECT_EQ(run.Out, QStringLiteral("{\"changes\": []}\n"));
}

TEST_F(Cli_Diff, Changes_Exit_1_As_Text_Or_Json)
{
    const QString a = Compile_Into(QStringLiteral("a"));
    Edit_Par_Gen(QStringLiteral("<IEC61850_Server_Port>3782<"),
                 QStringLiteral("<IEC61850_Server_Port>3783<"));
    // Puts a 1 in front of whatever port is there, so 502 would become 1502. The test does not
    // need to know the fixture's value, which is why the text check below stops at the colon.
    Edit_Par_Gen(QStringLiteral("<Ethernet_TCP_Port>"), QStringLiteral("<Ethernet_TCP_Port>1"));
    const QString b = Compile_Into(QStringLiteral("b"));

    TCli_Result run = Run_Tessara_Cli({QStringLiteral("diff"), a, b});
    EXPECT_EQ(run.Code, 1) << run.Err.toStdString();
    const QStringList lines = run.Out.split(u'\n', Qt::SkipEmptyParts);
    // Two section headings with one change under each. This must be an ASSERT because the lines
    // are indexed next.
    ASSERT_EQ(lines.size(), 4) << run.Out.toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("parameters:"));
    EXPECT_TRUE(lines[1].startsWith(QStringLiteral("  Ethernet_TCP_Port: "))) << lines[1].toStdString();
    EXPECT_EQ(lines[2], QStringLiteral("header:"));
    EXPECT_EQ(lines[3], QStringLiteral("  port: 3782 → 3783"));

    // The option stands before the folders here and after them in the previous test; both orders
    // have to work.
    run = Run_Tessara_Cli({QStringLiteral("diff"), QStringLiteral("--json"), a, b});
    EXPECT_EQ(run.Code, 1);
    // The match runs to the line end with no comma after the brace, so the header change must be
    // the last entry of the array.
    EXPECT_TRUE(
        run.Out.contains(QStringLiteral("  {\"section\": \"header\", \"field\": \"port\", \"name\": null, "
                                        "\"change\": \"changed\", \"old\": 3782, \"new\": 3783}\n")))
        << run.Out.toStdString();
    QJsonParseError error{};
    const QJsonArray changes =
        QJsonDocument::fromJson(run.Out.toUtf8(), &error).object().value(QStringLiteral("changes")).toArray();
    // A failed parse gives an empty document and so an empty array. Checking the error first shows
    // the real cause instead of a wrong count.
    ASSERT_EQ(error.error, QJsonParseError::NoError);
    ASSERT_EQ(changes.size(), 2);
    // QJsonObject returns its keys in sorted order, so this list is alphabetical and not the order
    // in which the fields are printed.
    EXPECT_EQ(changes[0].toObject().keys(),
              (QStringList{"change", "field", "name", "new", "old", "section"}));
}

// The cases are created before any test has its temporary folder, so the arguments carry names in
// braces that the test body replaces with real paths.
struct TTrouble_Case {
    const char* Title;
    QStringList Arguments; // "{a}" a sound bank folder, "{config}" the configuration
    const char* Says;      // part of standard error
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter; without
// it a failing case would be printed as raw bytes.
void PrintTo(const TTrouble_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Cli_Diff_Trouble : public Cli_Diff, public ::testing::WithParamInterface<TTrouble_Case> {};

// All the folders are prepared for every case, including those it does not use, so a case needs
// only its arguments and the expected text. {missing} is never created.
TEST_P(Cli_Diff_Trouble, Exits_2_Saying_Why)
{
    const TTrouble_Case& c = GetParam();
    const QString a = Compile_Into(QStringLiteral("a"));
    const QString half = Root.path() + QStringLiteral("/half");
    QDir().mkpath(half);
    Write_File_Bytes(half + QStringLiteral("/bank1.bin"), Read_File_Bytes(a + QStringLiteral("/bank1.bin")));
    const QString damaged = Compile_Into(QStringLiteral("damaged"));
    QByteArray bank1 = Read_File_Bytes(damaged + QStringLiteral("/bank1.bin"));
    // Flips the lowest bit of one byte and leaves the rest alone, so the stored checksum no longer
    // fits the contents. XOR always changes the byte, whatever its value; the cast is needed
    // because the result is an int.
    bank1[0x36] = char(bank1[0x36] ^ 1);
    Write_File_Bytes(damaged + QStringLiteral("/bank1.bin"), bank1);
    const QString broken = Root.path() + QStringLiteral("/broken");
    // The whole fixture is copied first and only ParGen.xml is then spoilt with unclosed tags, so
    // the message has one file to blame.
    Copy_Fixture_Files(QStringLiteral("compiler/full"), broken);
    Write_File_Bytes(broken + QStringLiteral("/ParGen.xml"), "<Par_Gen><open>");

    QStringList arguments{QStringLiteral("diff")};
    // Taken by value because replace() changes the string in place; the case's own list must stay
    // as it is.
    for (QString argument : c.Arguments)
        arguments << argument.replace(QStringLiteral("{a}"), a)
                         .replace(QStringLiteral("{half}"), half)
                         .replace(QStringLiteral("{damaged}"), damaged)
                         .replace(QStringLiteral("{broken}"), broken)
                         .replace(QStringLiteral("{config}"), Config)
                         .replace(QStringLiteral("{missing}"), Root.path() + QStringLiteral("/missing"));
    const TCli_Result run = Run_Tessara_Cli(arguments);
    // Trouble has to be told apart from 1, which means that differences were found.
    EXPECT_EQ(run.Code, 2) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QString());
    EXPECT_TRUE(run.Err.contains(QString::fromUtf8(c.Says))) << run.Err.toStdString();
}

// One folder is taken as a configuration and two as bank folders, which decides the expected
// message. never_sent uses the fresh configuration, for which no update has run. Each Title
// becomes part of the test's name, so it must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cli_Diff_Trouble,
    ::testing::Values(TTrouble_Case{"no_folder", {}, "missing OLD NEW or CONFIG_DIR"},
                      TTrouble_Case{"three_folders", {"{a}", "{a}", "{a}"}, "too many folders"},
                      TTrouble_Case{"unknown_option", {"{a}", "{a}", "--all"}, "unknown option '--all'"},
                      TTrouble_Case{"missing_folder", {"{a}", "{missing}"}, "missing: no such folder"},
                      TTrouble_Case{"missing_bank", {"{half}", "{a}"}, "half/bank2.bin: "},
                      TTrouble_Case{"damaged_bank",
                                    {"{a}", "{damaged}"},
                                    "damaged/bank1.bin: damaged: the checksum does not hold"},
                      TTrouble_Case{"never_sent", {"{config}"}, "never sent"},
                      TTrouble_Case{"config_cannot_be_compiled", {"{broken}"}, "ParGen.xml"}),
    [](const auto& info) { return std::string(info.param.Title); });

// Step 5 from the command line keeps what it handed over; diff CONFIG_DIR then compares
// the configuration as it now stands with it.
TEST_F(Cli_Diff, A_Configuration_Against_What_Update_Handed_Over)
{
    const QString app_dir = Root.path() + QStringLiteral("/program");
    Write_File_Bytes(app_dir + QStringLiteral("/MASTER/Sim52018.sim"), "image");
    // The helper program is installed under the name of the updater, so the update runs to its end
    // without a real device. QFile::copy() does not create folders, so the image has to be written
    // first, which brings app_dir into being.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_TEST_HELPERS "/helper_fake_updater"),
                            app_dir + QStringLiteral("/Ethernet_Update.exe")));
    const TCli_Result update =
        Run_Tessara_Cli({QStringLiteral("update"), Config, QStringLiteral("--ip"),
                         QStringLiteral("127.0.0.1"), QStringLiteral("--app-dir"), app_dir});
    ASSERT_EQ(update.Code, 0) << update.Err.toStdString();
    // The kept pair must equal the banks in bin/, since later comparisons treat it as what was
    // handed over.
    const QString sent = Config + QStringLiteral("/bin/sent");
    EXPECT_EQ(Read_File_Bytes(sent + QStringLiteral("/bank1.bin")),
              Read_File_Bytes(Config + QStringLiteral("/bin/bank1.bin")));
    EXPECT_EQ(Read_File_Bytes(sent + QStringLiteral("/bank2.bin")),
              Read_File_Bytes(Config + QStringLiteral("/bin/bank2.bin")));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(sent + QStringLiteral("/bank2.bin")).constData(), &st), 0);
    // The mask leaves only the permission bits: the owner may read and write, and nobody else has
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Nothing was edited since the update, so the configuration must compile to exactly the pair
    // that was kept.
    TCli_Result run = Run_Tessara_Cli({QStringLiteral("diff"), Config});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QString());

    // Compiled in memory: the banks in bin/ stay as the update wrote them.
    const QByteArray bank2 = Read_File_Bytes(Config + QStringLiteral("/bin/bank2.bin"));
    // Only the XML changes and no build follows, so diff can see the new port only by compiling
    // the configuration itself.
    Edit_Par_Gen(QStringLiteral("<IEC61850_Server_Port>3782<"),
                 QStringLiteral("<IEC61850_Server_Port>3783<"));
    run = Run_Tessara_Cli({QStringLiteral("diff"), Config, QStringLiteral("--json")});
    EXPECT_EQ(run.Code, 1) << run.Err.toStdString();
    // The old value comes from the kept pair and the new one from the edited configuration. The
    // whole output is compared, so any second difference would fail the test.
    EXPECT_EQ(run.Out, QStringLiteral("{\"changes\": [\n"
                                      "  {\"section\": \"header\", \"field\": \"port\", \"name\": null, "
                                      "\"change\": \"changed\", \"old\": 3782, \"new\": 3783}\n"
                                      "]}\n"));
    EXPECT_EQ(Read_File_Bytes(Config + QStringLiteral("/bin/bank2.bin")), bank2);
}

} // namespace
