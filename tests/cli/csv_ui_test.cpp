// tessara-cli export and import: what goes out comes back unchanged, and what comes in
// passes the checks the window's OK runs, or changes nothing.
#include "cli/cli_process.h"

#include "session/app_state.h"
#include "tables/iec61850_variables_form.h"
#include "tables/table_csv.h"

#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// A run whose standard output is kept as bytes.
struct TRaw_Run {
    // -1 marks a run with no exit code to report: it did not start, did not finish in time, or
    // crashed. It matches none of the codes the tests expect (0, 1 or 2), so such a run fails the
    // code check.
    int Code = -1;
    QByteArray Out;
    QString Err;
};

// Standard output stays a QByteArray so that the byte order mark and the \r\n line ends can be
// compared byte for byte. Standard error is decoded, because it is compared as text.
TRaw_Run Run_Raw(const QStringList& arguments)
{
    QProcess process;
    process.start(QStringLiteral(TESSARA_CLI), arguments);
    TRaw_Run run;
    // waitForFinished() is also false when the program could not be started, so this branch covers
    // both that and the 60 second limit. The second wait lets the killed process end before the
    // QProcess is destroyed.
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return run;
    }
    // exitCode() means something only after a normal exit. A crash is turned into -1 so that it
    // cannot pass for a real exit status.
    run.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.Out = process.readAllStandardOutput();
    run.Err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

class Csv_Cli : public ::testing::Test {
protected:
    // Every test gets its own copy of the fixture in a temporary folder, so it may overwrite or
    // delete tables without touching the fixture or another test.
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Config = Dir.filePath(QStringLiteral("config"));
        Copy_Fixture_Files(QStringLiteral("compiler/full"), Config);
        Variables = Config + QStringLiteral("/IEC61850_Variables.xml");
        Certificates = Config + QStringLiteral("/TLS_Known_Cert.xml");
    }
    // Writing the same name again replaces the file. The loops below rely on this: each case of
    // the refusal test reuses refused.csv, so its path is good only until the next call.
    QString Csv(const char* name, const QByteArray& bytes)
    {
        const QString path = Dir.filePath(QString::fromLatin1(name));
        Write_File_Bytes(path, bytes);
        return path;
    }

    QTemporaryDir Dir;
    QString Config;
    QString Variables;
    QString Certificates;
};

TEST_F(Csv_Cli, Export_Then_Import_Gives_A_Byte_Identical_Table_File)
{
    Write_File_Bytes(Certificates, Read_File_Bytes(Test_Data("tables/known_cert_multiline.xml")));
    // The tables as OK writes them.
    ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("resave"), Config}).Code, 0);
    const struct {
        const char* Table;
        QString File;
        QString Warning;
    } tables[] = {
        {"variables", Variables, {}},
        {"certificates", Certificates,
         // A PEM text begins with "-".
         QStringLiteral("tessara-cli export: warning: cells that a spreadsheet evaluates as formulas: "
                        "line 2 Certificate\n")}};
    for (const auto& table : tables) {
        SCOPED_TRACE(table.Table);
        const QByteArray saved = Read_File_Bytes(table.File);
        const TRaw_Run out = Run_Raw({QStringLiteral("export"), Config, QString::fromLatin1(table.Table)});
        ASSERT_EQ(out.Code, 0) << out.Err.toStdString();
        EXPECT_EQ(out.Err, table.Warning);
        EXPECT_TRUE(out.Out.startsWith("\xEF\xBB\xBF"
                                       "Enable,"));
        // --out writes the same bytes, with the separator asked for.
        const QString semicolons = Dir.filePath(QStringLiteral("semicolons.csv"));
        ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("export"), Config, QString::fromLatin1(table.Table),
                                   QStringLiteral("--separator"), QStringLiteral(";"),
                                   QStringLiteral("--out"), semicolons})
                      .Code,
                  0);
        EXPECT_TRUE(Read_File_Bytes(semicolons)
                        .startsWith("\xEF\xBB\xBF"
                                    "Enable;"));

        for (const QString& csv : {Csv("stdout.csv", out.Out), semicolons}) {
            Write_File_Bytes(table.File, "<stale/>");
            const TCli_Result in =
                Run_Tessara_Cli({QStringLiteral("import"), Config, QString::fromLatin1(table.Table), csv});
            ASSERT_EQ(in.Code, 0) << in.Err.toStdString();
            EXPECT_EQ(in.Out, QFileInfo(table.File).fileName() + QStringLiteral(": written\n"));
            EXPECT_EQ(Read_File_Bytes(table.File), saved);
        }
    }
    EXPECT_TRUE(Read_File_Bytes(Dir.filePath(QStringLiteral("stdout.csv")))
                    .contains("\"client \"\"A\"\"; site 2, rack 3\""));
}

// The same CSV goes through the command line and through the form, each into its own folder, and
// the two XML files must match byte for byte.
TEST_F(Csv_Cli, Import_Writes_What_The_Window_Writes)
{
    const QString csv = Test_Data(QStringLiteral("csv/variables_semicolon_1252.csv"));
    const TCli_Result in =
        Run_Tessara_Cli({QStringLiteral("import"), Config, QStringLiteral("variables"), csv});
    ASSERT_EQ(in.Code, 0) << in.Err.toStdString();
    const QByteArray by_cli = Read_File_Bytes(Variables);
    // The ü has to reach the XML as UTF-8, C3 BC. The literal is split because the d after \xBC is
    // a hex digit and would be taken into the escape.
    EXPECT_TRUE(by_cli.contains("Name=\"Feeder S\xC3\xBC"
                                "d\""));

    // The form reports through this object instead of opening message boxes, and Shown is checked
    // after the clicks. A refusal by import or OK would appear there.
    TFake_Messages messages;
    messages.Answers = {true};
    TApp_State app;
    app.Messages = &messages;
    // The window works in a new, empty folder, so its result can come only from the CSV and not
    // from the table the command line has just written.
    app.Project_Dir = Dir.filePath(QStringLiteral("window"));
    QDir().mkpath(app.Project_Dir);
    app.Set_Files();
    TFIEC61850_Variables form(app);
    // Takes the place of the file dialog, which would block the test. The lambda holds csv by
    // reference, which is sound because csv is declared before form and outlives it.
    form.Choose_Import_File = [&] { return csv; };
    form.show();
    // Runs the event loop briefly so that the form is shown before the clicks arrive.
    QTest::qWait(20);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Btn_Import")), Qt::LeftButton);
    QTest::mouseClick(form.findChild<QPushButton*>(QStringLiteral("Btn_OK")), Qt::LeftButton);
    EXPECT_TRUE(messages.Shown.isEmpty()) << messages.Shown.join(u'\n').toStdString();
    EXPECT_EQ(Read_File_Bytes(app.Files.IEC61850_Variables), by_cli);
}

TEST_F(Csv_Cli, A_Refused_Import_Says_Why_And_Writes_Nothing)
{
    QByteArray fifty_one = "Name,Length,Position,Conversion\r\n";
    for (int i = 0; i < 51; ++i)
        fifty_one += "V,4,0,None\r\n";
    const struct {
        const char* Name;
        QByteArray Csv;
        QStringList Options;
        QString Reason;
    } cases[] = {
        {"unterminated quote",
         "Name,Mnemonic\r\nA,a\r\nB,b\r\nC,c\r\nD,d\r\nE,e\r\nF,\"f\r\nG,g\r\n",
         {},
         QStringLiteral("Line 7: a quoted field is not closed")},
        {"unknown column", "Name,Size\r\nA,4\r\n", {}, QStringLiteral("Line 1: unknown column \"Size\"")},
        {"51 rows", fifty_one, {}, QStringLiteral("Line 52: more than 50 rows; the table holds 50")},
        {"a control character", "Name\r\nA\x01\r\n", {}, QStringLiteral("the character U+0001")},
        {"the form's check",
         "Name,Length,Position,Conversion\r\nA,9,0,None\r\n",
         {},
         QStringLiteral("Error row 1!! Length must be between 1 and 4")},
        {"rows OK would drop",
         "Name,Length,Position,Conversion,MultiplicationFactor\r\nA,4,0,None,None\r\n,4,0,None,None\r\nC,4,0,"
         "None,None\r\n",
         {},
         QStringLiteral("row 2 has an empty Name, which ends the list: OK saves 1 of the file's 3 rows")},
        {"a check box that is neither Y nor N",
         "Name,Length,Position,Conversion,ReadOnly\r\nA,4,0,None,yes\r\nB,4,4,None,maybe\r\n",
         {},
         QStringLiteral("refused.csv: Line 3: ReadOnly is \"maybe\", not Y or N; nothing written")},
        {"a second byte-order mark in Enable",
         "Name,Length,Position,Conversion,Enable\r\nA,4,0,None,\xEF\xBB\xBFY\r\n",
         {},
         QStringLiteral("refused.csv: Line 2: Enable is \"<U+FEFF>Y\", not Y or N; nothing written")},
        {"a UTF-8 mark before Windows-1252 bytes",
         "\xEF\xBB\xBFName,Length,Position,Conversion\r\nA,4,0,None\r\nS\xFC"
         "d,4,4,None\r\n",
         {},
         QStringLiteral(
             "refused.csv: Line 3: the bytes are not UTF-8, as the byte-order mark at the start of "
             "the file says; nothing written")},
        {"a separator that is not the file's",
         "Name;Length\r\nA;4\r\n",
         {QStringLiteral("--separator"), QStringLiteral("tab")},
         QStringLiteral("Line 1: unknown column \"Name;Length\"")},
    };
    const QByteArray before = Read_File_Bytes(Variables);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const QString csv = Csv("refused.csv", c.Csv);
        const TCli_Result in = Run_Tessara_Cli(
            QStringList{QStringLiteral("import"), Config, QStringLiteral("variables"), csv} + c.Options);
        EXPECT_EQ(in.Code, 1);
        EXPECT_TRUE(in.Err.contains(c.Reason)) << in.Err.toStdString();
        EXPECT_TRUE(in.Err.contains(QStringLiteral("nothing written"))) << in.Err.toStdString();
        EXPECT_EQ(in.Out, QString());
        EXPECT_EQ(Read_File_Bytes(Variables), before);
    }
    // The separator named on the command line wins over the header's.
    const TCli_Result tab = Run_Tessara_Cli({QStringLiteral("import"), Config, QStringLiteral("variables"),
                                             Test_Data(QStringLiteral("csv/variables_tab.csv")),
                                             QStringLiteral("--separator"), QStringLiteral("tab")});
    EXPECT_EQ(tab.Code, 0) << tab.Err.toStdString();
    EXPECT_TRUE(Read_File_Bytes(Variables).contains("Name=\"Flow\""));
}

// A cell a spreadsheet evaluates is named on standard error and the export still
// succeeds byte for byte; --formulas-as-text writes it behind a quote, and only the
// import with the same option takes the quote away again.
TEST_F(Csv_Cli, Formula_Cells_Are_Named_And_Can_Travel_As_Text)
{
    const QString csv = Csv("in.csv", "Name,Type,Length,Position,Conversion,MultiplicationFactor,Mnemonic\r\n"
                                      "A,Int,2,0,None,None,plain\r\n"
                                      "=B,Int,2,2,None,None,\"two\r\nlines\"\r\n"
                                      "C,Int,2,4,None,None,@C\r\n");
    ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("import"), Config, QStringLiteral("variables"), csv}).Code, 0);
    const QByteArray saved = Read_File_Bytes(Variables);

    const TRaw_Run as_is = Run_Raw({QStringLiteral("export"), Config, QStringLiteral("variables")});
    EXPECT_EQ(as_is.Code, 0);
    EXPECT_EQ(as_is.Err, QStringLiteral("tessara-cli export: warning: cells that a spreadsheet evaluates as "
                                        "formulas: line 3 Name, line 5 Mnemonic\n"));
    EXPECT_TRUE(as_is.Out.contains("\r\nY,=B,Int,"));

    const TRaw_Run as_text = Run_Raw({QStringLiteral("export"), Config, QStringLiteral("variables"),
                                      QStringLiteral("--formulas-as-text")});
    EXPECT_EQ(as_text.Code, 0);
    EXPECT_EQ(as_text.Err, QString());
    EXPECT_TRUE(as_text.Out.contains("\r\nY,'=B,Int,"));
    EXPECT_TRUE(as_text.Out.contains(",'@C\r\n"));
    const QString quoted = Csv("quoted.csv", as_text.Out);

    const struct {
        const char* Name;
        QStringList Options;
        QByteArray Name_Attribute;
    } imports[] = {
        {"with the option", {QStringLiteral("--formulas-as-text")}, "Name=\"=B\""},
        {"without it, the quote stays", {}, "Name=\"'=B\""},
    };
    for (const auto& c : imports) {
        SCOPED_TRACE(c.Name);
        Write_File_Bytes(Variables, "<stale/>");
        const TCli_Result in = Run_Tessara_Cli(
            QStringList{QStringLiteral("import"), Config, QStringLiteral("variables"), quoted} + c.Options);
        ASSERT_EQ(in.Code, 0) << in.Err.toStdString();
        EXPECT_TRUE(Read_File_Bytes(Variables).contains(c.Name_Attribute));
    }
    Write_File_Bytes(Variables, "<stale/>");
    ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("import"), Config, QStringLiteral("variables"), quoted,
                               QStringLiteral("--formulas-as-text")})
                  .Code,
              0);
    EXPECT_EQ(Read_File_Bytes(Variables), saved);

    for (const char* command : {"export", "import"}) {
        const TCli_Result help = Run_Tessara_Cli({QString::fromLatin1(command), QStringLiteral("--help")});
        EXPECT_EQ(help.Code, 0);
        EXPECT_TRUE(help.Out.contains(QStringLiteral("[--formulas-as-text]"))) << command;
        EXPECT_TRUE(help.Out.contains(QStringLiteral("  --formulas-as-text  "))) << command;
    }
}

// Exit status 2 means the command line itself is wrong; 1 means it was understood but could not be
// carried out, as with a folder or file that does not exist.
TEST_F(Csv_Cli, Usage_Errors_And_Missing_Things)
{
    // The file exists, so the cases that name it must fail for another reason: the separator | or
    // the missing configuration folder.
    const QString csv = Csv("ok.csv", "Certificate\r\nA\r\n");
    const struct {
        QStringList Arguments;
        int Code;
    } cases[] = {
        {{QStringLiteral("export")}, 2},
        {{QStringLiteral("export"), Config}, 2},
        {{QStringLiteral("export"), Config, QStringLiteral("tables")}, 2},
        {{QStringLiteral("export"), Config, QStringLiteral("variables"), QStringLiteral("--separator"),
          QStringLiteral("tab")},
         2},
        {{QStringLiteral("export"), Config, QStringLiteral("variables"), QStringLiteral("--bom")}, 2},
        {{QStringLiteral("import"), Config, QStringLiteral("certificates")}, 2},
        {{QStringLiteral("import"), Config, QStringLiteral("certificates"), csv,
          QStringLiteral("--separator"), QStringLiteral("|")},
         2},
        {{QStringLiteral("export"), Dir.filePath(QStringLiteral("none")), QStringLiteral("variables")}, 1},
        {{QStringLiteral("import"), Dir.filePath(QStringLiteral("none")), QStringLiteral("certificates"),
          csv},
         1},
        {{QStringLiteral("import"), Config, QStringLiteral("certificates"),
          Dir.filePath(QStringLiteral("none.csv"))},
         1},
        {{QStringLiteral("export"), Config, QStringLiteral("variables"), QStringLiteral("--out"),
          Dir.filePath(QStringLiteral("no/such/folder/out.csv"))},
         1},
    };
    // Every import among the cases names the certificates table, so this is the file a wrongly
    // accepted one would change.
    const QByteArray before = Read_File_Bytes(Certificates);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const TCli_Result run = Run_Tessara_Cli(c.Arguments);
        EXPECT_EQ(run.Code, c.Code) << run.Err.toStdString();
        EXPECT_FALSE(run.Err.isEmpty());
    }
    EXPECT_EQ(Read_File_Bytes(Certificates), before);

    // A missing table file exports as an empty table: the header line only.
    QFile::remove(Certificates);
    const TRaw_Run empty = Run_Raw({QStringLiteral("export"), Config, QStringLiteral("certificates")});
    EXPECT_EQ(empty.Code, 0);
    EXPECT_EQ(empty.Out, QByteArray("\xEF\xBB\xBF"
                                    "Enable,Certificate,Mnemonic\r\n"));
}

// Row 3 of 4 has no Name and ends the list, so rows 1 and 2 are exported and row 4 is lost
// although it comes after the gap.
TEST_F(Csv_Cli, Export_Warns_About_Rows_The_Form_Would_Drop)
{
    const QString fallbacks = Dir.filePath(QStringLiteral("fallbacks"));
    Copy_Fixture_Files(QStringLiteral("compiler/fallbacks"), fallbacks);
    const TRaw_Run out = Run_Raw({QStringLiteral("export"), fallbacks, QStringLiteral("variables")});
    // Dropped rows are a warning, not a failure. The text goes to standard error, so the CSV on
    // standard output is not mixed with it.
    EXPECT_EQ(out.Code, 0);
    EXPECT_EQ(out.Err,
              QStringLiteral("tessara-cli export: warning: row 3 has an empty Name, which ends the list: 2 "
                             "of the file's 4 rows exported\n"));
    // Three line ends: the header and the two exported rows.
    EXPECT_EQ(out.Out.count("\r\n"), 3);
}

} // namespace
