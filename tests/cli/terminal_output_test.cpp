// Texts from a configuration or a bank reach the terminal as codes wherever they could
// move the cursor, forge a line or turn a line around; JSON stays JSON and reads back as
// the original text.
#include "cli/cli_process.h"

#include "common/terminal_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The compile keeps one byte of each character, which the map and the banks show: of the
// characters that break or turn a line, names can carry the C0 and C1 controls that XML
// allows. A name with a line break of its own (U+0085, next line), and one that would
// start a forged line and clear the screen (U+009B: the one-character escape sequence
// introducer; XML carries no ESC).
const QString Broken_Name = QStringLiteral("Pump\u0085Run");
const QString Forging_Name = QStringLiteral("a\nrows 9 and 9 overlap at byte 0\r\u009B2J");

// Any character that must not reach the terminal as itself; line feeds only between lines.
void Expect_No_Control(const QString& output, const std::string& what)
{
    for (const QChar c : output)
        EXPECT_TRUE(!Is_Terminal_Control(c.unicode()) || c == u'\n')
            << what << ": U+" << std::hex << unsigned(c.unicode()) << " in\n"
            << output.toStdString();
}

class Cli_Terminal_Output : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Config = Dir.filePath(QStringLiteral("config"));
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
    }

    // Rows 1 and 2 share bytes and name_1, rows 3 and 4 name_2.
    void Write_Variables(const QString& name_1, const QString& name_2)
    {
        const auto attribute = [](QString text) {
            return text.replace(u'&', QStringLiteral("&amp;"))
                .replace(u'"', QStringLiteral("&quot;"))
                .replace(u'\n', QStringLiteral("&#10;"))
                .replace(u'\r', QStringLiteral("&#13;"));
        };
        const auto row = [&](const QString& name, int position) {
            return QStringLiteral(
                       "<row Enable=\"Y\" Name=\"%1\" Type=\"Int\" Length=\"2\" ReadOnly=\"N\" "
                       "Position=\"%2\" StartBit=\"\" Conversion=\"None\" MultiplicationFactor=\"None\" "
                       "Swap=\"N\" SwapWord=\"N\" Mnemonic=\"\"/>\n")
                .arg(attribute(name))
                .arg(position);
        };
        const QString xml = QStringLiteral("<IEC61850_Variables>\n") + row(name_1, 0) + row(name_1, 1)
                            + row(name_2, 10) + row(name_2, 20) + QStringLiteral("</IEC61850_Variables>\n");
        Write_File_Bytes(Config + QStringLiteral("/IEC61850_Variables.xml"), xml.toUtf8());
    }

    QTemporaryDir Dir;
    QString Config;
};

} // namespace

TEST_F(Cli_Terminal_Output, Map_And_Check_Show_Names_As_Codes)
{
    Write_Variables(Broken_Name, Forging_Name);
    const TCli_Result map = Run_Tessara_Cli({QStringLiteral("map"), Config});
    ASSERT_EQ(map.Code, 0) << map.Err.toStdString();
    Expect_No_Control(map.Out, "map");
    const QStringList lines = map.Out.split(u'\n', Qt::SkipEmptyParts);
    EXPECT_EQ(lines,
              QStringList({QStringLiteral("rows 1 and 2 overlap at byte 1"),
                           QStringLiteral("rows 1 and 2 have the same name \"Pump\\x85Run\""),
                           QStringLiteral("rows 3 and 4 have the same name \"a\\x0arows 9 and 9 overlap at "
                                          "byte 0\\x0d\\x9b2J\"")}))
        << map.Out.toStdString();

    const TCli_Result check = Run_Tessara_Cli({QStringLiteral("check"), Config});
    Expect_No_Control(check.Out, "check");
    EXPECT_TRUE(
        check.Out.contains(QStringLiteral("warning: rows 1 and 2 have the same name \"Pump\\x85Run\"\n")))
        << check.Out.toStdString();
    for (const QString& line : check.Out.split(u'\n'))
        EXPECT_FALSE(line.startsWith(QStringLiteral("rows 9"))) << "a forged line";
}

TEST_F(Cli_Terminal_Output, Map_Json_Escapes_And_Reads_Back)
{
    Write_Variables(Broken_Name, Forging_Name);
    const TCli_Result map = Run_Tessara_Cli({QStringLiteral("map"), Config, QStringLiteral("--json")});
    ASSERT_EQ(map.Code, 0) << map.Err.toStdString();
    Expect_No_Control(map.Out, "map --json");
    EXPECT_TRUE(map.Out.contains(QStringLiteral("\"name\": \"Pump\\u0085Run\""))) << map.Out.toStdString();
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(map.Out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << map.Out.toStdString();
    const QJsonArray variables = root[QStringLiteral("variables")].toArray();
    ASSERT_EQ(variables.size(), 4);
    EXPECT_EQ(variables[0].toObject()[QStringLiteral("name")].toString(), Broken_Name);
    EXPECT_EQ(variables[2].toObject()[QStringLiteral("name")].toString(), Forging_Name);
}

// Bank texts are one byte a character: the C1 controls are what a bank can hold.
TEST_F(Cli_Terminal_Output, Dump_And_Diff_Show_Bank_Texts_As_Codes)
{
    const QString c1_name = QStringLiteral("x\u0085y\u009B2J");
    Write_Variables(c1_name, QStringLiteral("plain"));
    const QString old_pair = Dir.filePath(QStringLiteral("old"));
    const QString new_pair = Dir.filePath(QStringLiteral("new"));
    Copy_Fixture_Files(QStringLiteral("compiler/full"), Dir.filePath(QStringLiteral("original")));
    ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("compile"), Dir.filePath(QStringLiteral("original")),
                               QStringLiteral("--out"), old_pair})
                  .Code,
              0);
    ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("compile"), Config, QStringLiteral("--out"), new_pair}).Code,
              0);
    const QString bank2 = new_pair + QStringLiteral("/bank2.bin");

    const TCli_Result dump = Run_Tessara_Cli({QStringLiteral("dump"), bank2});
    ASSERT_EQ(dump.Code, 0) << dump.Err.toStdString();
    Expect_No_Control(dump.Out, "dump");
    EXPECT_TRUE(dump.Out.contains(QStringLiteral("Name: \"x\\x85y\\x9b2J\"\n"))) << dump.Out.toStdString();

    const TCli_Result dump_json = Run_Tessara_Cli({QStringLiteral("dump"), bank2, QStringLiteral("--json")});
    ASSERT_EQ(dump_json.Code, 0) << dump_json.Err.toStdString();
    Expect_No_Control(dump_json.Out, "dump --json");
    EXPECT_TRUE(dump_json.Out.contains(QStringLiteral("\"x\\u0085y\\u009b2J\"")))
        << dump_json.Out.toStdString();
    QJsonParseError error;
    QJsonDocument::fromJson(dump_json.Out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);

    const TCli_Result diff = Run_Tessara_Cli({QStringLiteral("diff"), old_pair, new_pair});
    ASSERT_EQ(diff.Code, 1) << diff.Err.toStdString();
    Expect_No_Control(diff.Out, "diff");
    EXPECT_TRUE(diff.Out.contains(QStringLiteral("x\\x85y\\x9b2J"))) << diff.Out.toStdString();

    const TCli_Result diff_json =
        Run_Tessara_Cli({QStringLiteral("diff"), old_pair, new_pair, QStringLiteral("--json")});
    ASSERT_EQ(diff_json.Code, 1) << diff_json.Err.toStdString();
    Expect_No_Control(diff_json.Out, "diff --json");
    const QJsonArray changes =
        QJsonDocument::fromJson(diff_json.Out.toUtf8(), &error).object()[QStringLiteral("changes")].toArray();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << diff_json.Out.toStdString();
    bool named = false;
    for (const QJsonValue& change : changes)
        named = named || change.toObject()[QStringLiteral("name")].toString() == c1_name;
    EXPECT_TRUE(named) << diff_json.Out.toStdString();
}

// Messages on standard error quote paths; a path's controls are codes there too.
TEST_F(Cli_Terminal_Output, Standard_Error_Shows_Controls_As_Codes)
{
    const QString missing = Dir.filePath(QStringLiteral("bank\u202Enib.1\x1B[2J"));
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("dump"), missing});
    EXPECT_EQ(run.Code, 1);
    Expect_No_Control(run.Err, "dump's error");
    EXPECT_TRUE(run.Err.contains(QStringLiteral("bank\\u202enib.1\\u001b[2J"))) << run.Err.toStdString();
}
