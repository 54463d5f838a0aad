// tessara-cli check: the findings and the messages the forms show for the same files.
#include "cli/cli_process.h"
#include "cli/form_on_folder.h"


#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace {

// Builds rows that are valid one by one: "%1" is filled in twice, so row 7 gets the name V7 and
// position 7. With more than 50 rows the only thing left to complain about is their number.
QByteArray Variable_Rows(int count)
{
    QByteArray xml = "<IEC61850_Variables>";
    for (int i = 1; i <= count; ++i)
        xml += QStringLiteral("<row Enable=\"Y\" Name=\"V%1\" Type=\"Int\" Length=\"2\" Position=\"%1\" "
                              "Conversion=\"None\" MultiplicationFactor=\"None\"/>")
                   .arg(i)
                   .toUtf8();
    return xml + "</IEC61850_Variables>";
}

// Same idea for certificates C1, C2 and so on, where the table has 10 rows.
QByteArray Certificate_Rows(int count)
{
    QByteArray xml = "<TLS_Server_Known_Cert>";
    for (int i = 1; i <= count; ++i)
        xml += "<row Enable=\"Y\" Certificate=\"C" + QByteArray::number(i) + "\" Mnemonic=\"\"/>";
    return xml + "</TLS_Server_Known_Cert>";
}

// The passing configuration of the compiler tests with one file replaced (or removed
// when Content is null).
struct TCheck_Case {
    const char* Title;
    // Also the start of the expected output line.
    const char* File;
    // Null and empty differ here: QByteArray() removes the file, an empty but non-null array would
    // write an empty one.
    QByteArray Content;
    // 0 when there is nothing to refuse, 1 when there is a finding.
    int Code;
    const char* Line_Start; // the finding's line: file name, then this, then Message
    const char* Message;    // what the form shows for the file (empty: nothing to compare)
    TForm Form;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// TCheck_Case. Without it a failing case would be printed as raw bytes.
void PrintTo(const TCheck_Case& c, std::ostream* os)
{
    *os << c.Title;
}

const QByteArray Good_Par_Gen = Read_File_Bytes(Test_Data(QStringLiteral("compiler/full/ParGen.xml")));

// Returns the good parameter file with the text of one element exchanged: for Ethernet_IP2 and
// "300", what stands between <Ethernet_IP2> and </Ethernet_IP2> becomes 300. The element must
// exist in the fixture and have no attributes, since it is found by its exact opening tag. The
// value goes in as it is, without XML escaping.
QByteArray With_Value(const char* key, const char* value)
{
    QByteArray xml = Good_Par_Gen;
    const QByteArray open = QByteArray("<") + key + ">";
    const qsizetype start = xml.indexOf(open) + open.size();
    const qsizetype end = xml.indexOf(QByteArray("</") + key + ">");
    return xml.replace(start, end - start, value);
}

// A row that passes every check. Cases spoil one attribute in a copy, made with
// QByteArray(Row_Start) because replace() works in place, so the finding can only come from that
// attribute.
const QByteArray Row_Start = "<row Enable=\"Y\" Name=\"A\" Type=\"Int\" Length=\"2\" Position=\"0\" "
                             "Conversion=\"None\" MultiplicationFactor=\"None\"/>";

class Cli_Check : public ::testing::TestWithParam<TCheck_Case> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Dir.path());
        const TCheck_Case& c = GetParam();
        // Starting from a folder that passes, exactly one file differs, which ties the finding to
        // that file.
        if (c.File) {
            const QString path = Dir.path() + u'/' + QString::fromLatin1(c.File);
            if (c.Content.isNull())
                QFile::remove(path);
            else
                Write_File_Bytes(path, c.Content);
        }
    }

    // What the form shows when it is opened on the folder and OK is pressed.
    QStringList Form_Messages(TForm form)
    {
        if (form == TForm::None)
            return {};
        // The form works on the same folder the command has just checked, so both judge the same
        // bytes.
        TForm_On_Folder opened(form, Dir.path());
        opened.Press_OK();
        return opened.Messages.Shown;
    }

    QTemporaryDir Dir;
};

TEST_P(Cli_Check, Finding_And_Exit_Code)
{
    const TCheck_Case& c = GetParam();
    // Kept so that the end of the test can show that the check did not rewrite the file.
    const QByteArray before = Read_File_Bytes(Dir.path() + QStringLiteral("/IEC61850_Variables.xml"));
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("check"), Dir.path()});
    EXPECT_EQ(run.Code, c.Code) << run.Out.toStdString() << run.Err.toStdString();
    const QStringList lines = run.Out.split(u'\n', Qt::SkipEmptyParts);
    {
        // For the port case this gives "ParGen.xml: " followed directly by the form's message; for
        // a missing parameter file the text about the refused defaults comes in between. Whole
        // lines are compared, so extra words before or after the message would fail.
        const QString expected = QString::fromLatin1(c.File) + QStringLiteral(": ")
                                 + QString::fromUtf8(c.Line_Start) + QString::fromUtf8(c.Message);
        EXPECT_TRUE(lines.contains(expected)) << "expected: " << expected.toStdString() << "\n"
                                              << run.Out.toStdString();
    }
    // Nothing is written, not even the banks.
    EXPECT_FALSE(QFileInfo::exists(Dir.path() + QStringLiteral("/bin")));
    EXPECT_EQ(Read_File_Bytes(Dir.path() + QStringLiteral("/IEC61850_Variables.xml")), before);

    // The form comes last because OK can save files, which would spoil the checks on the folder
    // above.
    if (c.Form != TForm::None) {
        const QStringList shown = Form_Messages(c.Form);
        // Other messages may be shown as well; the one the command printed must be among them.
        EXPECT_TRUE(shown.contains(QString::fromUtf8(c.Message)))
            << "the form shows: " << shown.join(QStringLiteral(" / ")).toStdString();
    }
}

// Values sit right at the limits: position 1438 is one past the last allowed 1437, and port 10000
// is inside the range but excluded. In variable_length the first row is good, so the message must
// name row 2. An empty name in row 2 of 3 leaves 1 row to save, an empty certificate in row 1 of 2
// leaves 0. A missing variables file is just an empty table and exits with 0, while a missing
// parameter file exits with 1 because the defaults do not pass.
INSTANTIATE_TEST_SUITE_P(
    Cases, Cli_Check,
    ::testing::Values(
        TCheck_Case{"no_variables_file", "IEC61850_Variables.xml", QByteArray(), 0,
                    "not present (an empty table)", "", TForm::None},
        TCheck_Case{"parameter_out_of_range", "ParGen.xml", With_Value("Ethernet_IP2", "300"), 1, "",
                    "Error Ethernet!! IP Address 2 must be between 0 and 255", TForm::Par_Gen},
        TCheck_Case{"port_10000", "ParGen.xml", With_Value("IEC61850_Server_Port", "10000"), 1, "",
                    "Error IEC61850 Server!! Port must be between 0 and 65535, and different from 10000",
                    TForm::Par_Gen},
        TCheck_Case{"no_parameter_file", "ParGen.xml", QByteArray(), 1,
                    "not present; the form's defaults are refused: ",
                    "Error NTP!! Poll Time must be between 0 and 10000000 seconds", TForm::Par_Gen},
        TCheck_Case{"variable_length", "IEC61850_Variables.xml",
                    "<IEC61850_Variables>" + Row_Start
                        + QByteArray(Row_Start).replace("Length=\"2\"", "Length=\"5\"")
                        + "</IEC61850_Variables>",
                    1, "", "Error row 2!! Length must be between 1 and 4", TForm::Variables},
        TCheck_Case{"variable_position", "IEC61850_Variables.xml",
                    "<IEC61850_Variables>"
                        + QByteArray(Row_Start).replace("Position=\"0\"", "Position=\"1438\"")
                        + "</IEC61850_Variables>",
                    1, "", "Error row 1!! Position must be between 0 and 1437", TForm::Variables},
        TCheck_Case{"variables_after_empty_name", "IEC61850_Variables.xml",
                    "<IEC61850_Variables>" + Row_Start + "<row Enable=\"N\" Name=\" \"/>" + Row_Start
                        + "</IEC61850_Variables>",
                    1, "row 2 has an empty Name, which ends the list: OK saves 1 of the file's 3 rows", "",
                    TForm::None},
        TCheck_Case{"variables_beyond_table", "IEC61850_Variables.xml", Variable_Rows(52), 1, "",
                    "The file holds 52 variables, more than the 50 rows of the table: only the first 50 are "
                    "shown, and OK saves only these.",
                    TForm::Variables},
        TCheck_Case{"certificate_after_empty_one", "TLS_Known_Cert.xml",
                    "<TLS_Server_Known_Cert><row Enable=\"Y\" Certificate=\"\" Mnemonic=\"spare\"/>"
                    "<row Enable=\"Y\" Certificate=\"C\"/></TLS_Server_Known_Cert>",
                    1, "row 1 has an empty Certificate, which ends the list: OK saves 0 of the file's 2 rows",
                    "", TForm::None},
        TCheck_Case{
            "certificates_beyond_table", "TLS_Known_Cert.xml", Certificate_Rows(11), 1, "",
            "The file holds 11 certificates, more than the 10 rows of the table: only the first 10 are "
            "shown, and OK saves only these.",
            TForm::Known_Cert}),
    [](const auto& info) { return std::string(info.param.Title); });

// The second bank that would not fit is the compiler's own message; the file itself is
// fine for its form.
TEST(Cli_Check_Banks, Reports_A_Bank_That_Does_Not_Fit)
{
    QTemporaryDir dir;
    Copy_Fixture_Files(QStringLiteral("compiler/full"), dir.path());
    // One name of 600000 bytes is more than the 524288 the second bank may have. The name breaks
    // no rule for the file, so the file's line still says ok and only the banks line fails, with
    // the limit in its text.
    Write_File_Bytes(
        dir.path() + QStringLiteral("/IEC61850_Variables.xml"),
        "<IEC61850_Variables>"
            + QByteArray(Row_Start).replace("Name=\"A\"", "Name=\"" + QByteArray(600000, 'n') + "\"")
            + "</IEC61850_Variables>");
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Out.contains(QStringLiteral("IEC61850_Variables.xml: ok\n")));
    EXPECT_TRUE(run.Out.contains(QStringLiteral("banks: The configuration does not fit into the device")))
        << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("524288")));
}

TEST(Cli_Check_Banks, Passing_Configuration_Names_Every_File_And_The_Bank_Size)
{
    QTemporaryDir dir;
    Copy_Fixture_Files(QStringLiteral("compiler/full"), dir.path());
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("check"), dir.path()});
    // Warnings leave the exit code at 0. Row 4 starts at 1437, the highest position allowed, so it
    // is no finding, but its second byte would be 1438. The full comparison also fixes the order:
    // the files, then the PEM warnings, then the banks.
    EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
    // Its last variable, two bytes at 1437, runs past the end, and its TLS texts are
    // placeholders, not PEM: warnings, not findings.
    EXPECT_EQ(run.Out,
              QStringLiteral(
                  "ParGen.xml: ok\nIEC61850_Variables.xml: ok\n"
                  "warning: row 4 runs past the end of the data array at byte 1438\n"
                  "TLS_Known_Cert.xml: ok\n"
                  "ParGen.xml: warning: not_pem: key: No readable private key in this text\n"
                  "ParGen.xml: warning: not_pem: server_certificate: No readable certificate in this text\n"
                  "ParGen.xml: warning: not_pem: root_certificate: No readable certificate in this text\n"
                  "TLS_Known_Cert.xml: warning: not_pem: known_certificate row 1: No readable certificate "
                  "in this text\n"
                  "TLS_Known_Cert.xml: warning: not_pem: known_certificate row 2: No readable certificate "
                  "in this text\n"
                  "TLS_Known_Cert.xml: warning: not_pem: known_certificate row 3: No readable certificate "
                  "in this text\n"
                  "TLS_Known_Cert.xml: warning: missing: known_certificate: Only known certificates are "
                  "accepted, but no enabled known certificate can be read\n"
                  "banks: ok, bank1.bin 2048 bytes, bank2.bin 1577 of at most 524288 bytes\n"));
    // Warnings belong to the report on standard output, so standard error stays empty.
    EXPECT_TRUE(run.Err.isEmpty());
}

TEST(Cli_Check_Banks, A_File_That_Cannot_Be_Parsed_Is_Named_And_Nothing_Compiled)
{
    QTemporaryDir dir;
    Copy_Fixture_Files(QStringLiteral("compiler/full"), dir.path());
    // The text breaks off inside a tag, so parsing fails and there are no rows to judge.
    Write_File_Bytes(dir.path() + QStringLiteral("/TLS_Known_Cert.xml"), "<TLS_Server_Known_Cert><row");
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("check"), dir.path()});
    EXPECT_EQ(run.Code, 1);
    const QStringList lines = run.Out.split(u'\n', Qt::SkipEmptyParts);
    // Two ok lines, the warning for row 4, the parse error and the banks line. The PEM warnings of
    // the passing run are gone.
    ASSERT_EQ(lines.size(), 5) << run.Out.toStdString();
    EXPECT_TRUE(lines[2].startsWith(QStringLiteral("warning: row 4 "))) << lines[2].toStdString();
    // A parse error names the file with its full path, unlike the findings, which start with the
    // bare file name.
    EXPECT_TRUE(
        lines[3].startsWith(QDir::toNativeSeparators(dir.path() + QStringLiteral("/TLS_Known_Cert.xml: "))))
        << lines[3].toStdString();
    EXPECT_TRUE(lines[3].contains(QStringLiteral("line 1"))) << lines[3].toStdString();
    EXPECT_EQ(lines[4], QStringLiteral("banks: not compiled, a file above cannot be read"));
}

} // namespace
