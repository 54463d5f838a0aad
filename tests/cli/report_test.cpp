// tessara-cli report: the commissioning report as a PDF, read back with poppler's
// pdftotext and pdftoppm and qpdf, as a reviewer or a script would read it.

#include "cli_process.h"

#include "params/par_gen.h"
#include "support/test_support.h"
#include "support/tls_material.h"
#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"
#include "update/update_record.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Tls_Material;

const QString Server_Password = QStringLiteral("Srv-Pass-7731");
const QString Key_Password = QStringLiteral("Key-Pass-5519");

QString Sha256_Of_File(const QString& path)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(Read_File_Bytes(path), QCryptographicHash::Sha256).toHex());
}

// A tool's standard output; an empty text when it cannot be run.
QByteArray Tool_Output(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

int Page_Count(const QString& pdf)
{
    const QString info = QString::fromUtf8(Tool_Output(QStringLiteral("pdfinfo"), {pdf}));
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

QString Page_Text(const QString& pdf, int page)
{
    return QString::fromUtf8(Tool_Output(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                          QString::number(page), pdf, QStringLiteral("-")}))
        .simplified();
}

// The text with every run of blanks and line breaks as one blank: a value that wraps in
// its cell is still found.
QString All_Text(const QString& pdf)
{
    return QString::fromUtf8(Tool_Output(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")}))
        .simplified();
}

// The same with each line of the page kept together: a caption and its value.
QString Layout_Text(const QString& pdf)
{
    return QString::fromUtf8(Tool_Output(QStringLiteral("pdftotext"),
                                         {QStringLiteral("-layout"), pdf, QStringLiteral("-")}))
        .simplified();
}

// A configuration with TLS material, a server password, a list of known certificates,
// variables enough for the table to run over a page (two of them on one byte), and a
// kept pair that differs from the configuration in one parameter.
class Cli_Report : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Config = Dir.filePath(QStringLiteral("Bay7"));
        ASSERT_TRUE(QDir().mkpath(Config));
        Par.Eth_Conn_Device_Name = QStringLiteral("bay7-ied");
        Par.IEC61850_Server_Port = QStringLiteral("3782");
        Par.IEC61850_Server_Password = Server_Password;
        Par.NTP_Server_URL = QStringLiteral("ntp.report.example");
        Par.NTP_Poll_Time = QStringLiteral("60");
        Par.Ethernet_TCP_Port = QStringLiteral("10002");
        Par.TLS_Server_Enable = true;
        Par.TLS_Server_Enable_Known_Cert = true;
        Par.TLS_Server_Key = Key_Pem(Server_Key, Key_Password.toLatin1().constData());
        Par.TLS_Server_Key_Password = Key_Password;
        Par.TLS_Server_Server_Certificate = Certificate_Pem({.Subject = QStringLiteral("bay7.example"),
                                                             .Key = Server_Key,
                                                             .Issuer = QStringLiteral("Bay Root"),
                                                             .Issuer_Key = Root_Key});
        Par.TLS_Server_Root_Certificate =
            Certificate_Pem({.Subject = QStringLiteral("Bay Root"), .Key = Root_Key, .Authority = true});
        Client = Certificate_Pem({.Subject = QStringLiteral("scada"), .Key = Client_Key});
        ASSERT_EQ(Write_ParGen(Config + QStringLiteral("/ParGen.xml"), Par), QString());
        ASSERT_EQ(Save_TLS_Known_Cert(Config + QStringLiteral("/TLS_Known_Cert.xml"),
                                      {{true, Client, QStringLiteral("SCADA client")}}),
                  QString());
        QVector<TIEC61850_Variable_Row> rows;
        for (int n = 1; n <= 40; ++n) {
            TIEC61850_Variable_Row row = New_IEC61850_Row();
            row[IEC61850_Col::Name] = QStringLiteral("Point_%1").arg(n, 2, 10, QChar(u'0'));
            row[IEC61850_Col::Type] = QStringLiteral("Int");
            row[IEC61850_Col::Length] = QStringLiteral("2");
            // Rows 3 and 4 share byte 5.
            row[IEC61850_Col::Position] = QString::number(n == 4 ? 5 : 2 * (n - 1));
            row[IEC61850_Col::Conversion] = QStringLiteral("None");
            row[IEC61850_Col::Multiplication_Factor] = QStringLiteral("None");
            row[IEC61850_Col::Mnemonic] =
                QStringLiteral("meaning of point %1, a description long enough to wrap in its cell").arg(n);
            rows << row;
        }
        // A bidirectional control would show the text turned around on the sheet.
        rows[1][IEC61850_Col::Mnemonic] = QStringLiteral("gate \u202Eopen");
        ASSERT_EQ(Save_IEC61850_Variables(Config + QStringLiteral("/IEC61850_Variables.xml"), rows),
                  QString());

        // The pair sent last, then one parameter changed since.
        ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("compile"), Config, QStringLiteral("--out"),
                                   Config + QStringLiteral("/bin/sent")})
                      .Code,
                  0);
        Par.Ethernet_TCP_Port = QStringLiteral("10003");
        ASSERT_EQ(Write_ParGen(Config + QStringLiteral("/ParGen.xml"), Par), QString());
    }

    // Runs the report into Dir/name; returns the exit status.
    TCli_Result Report(const QString& name, const QStringList& more = {})
    {
        return Run_Tessara_Cli(
            QStringList{QStringLiteral("report"), Config, QStringLiteral("--pdf"), Dir.filePath(name)}
            + more);
    }

    QTemporaryDir Dir;
    QString Config;
    TKey Root_Key = Ec_Key();
    TKey Server_Key = Ec_Key();
    TKey Client_Key = Ec_Key();
    TPar_Gen Par;
    QString Client;
};

} // namespace

TEST_F(Cli_Report, Shows_Values_Names_And_Bank_Hashes)
{
    // The pair that would be sent now, as compile writes it.
    const QString now = Dir.filePath(QStringLiteral("now"));
    ASSERT_EQ(Run_Tessara_Cli({QStringLiteral("compile"), Config, QStringLiteral("--out"), now}).Code, 0);
    const TCli_Result run = Report(QStringLiteral("report.pdf"));
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QString());
    const QString pdf = Dir.filePath(QStringLiteral("report.pdf"));
    const QString text = All_Text(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext found no text";

    const QStringList expected{
        QStringLiteral("Commissioning Report"), QStringLiteral("CF52018"), QStringLiteral("Bay7"),
        QStringLiteral("bay7-ied"), QStringLiteral("Tessara 1.000"),
        // The panels of the parameters form with their captions and values.
        QStringLiteral("1. Ethernet Connection"), QStringLiteral("2. IEC61850 Server"),
        QStringLiteral("5. NTP (Network Time Protocol)"), QStringLiteral("ntp.report.example"),
        QStringLiteral("3782"), QStringLiteral("10003"),
        // The TLS material: names and fingerprints.
        QStringLiteral("CN=bay7.example"), QStringLiteral("CN=Bay Root"), QStringLiteral("EC P-256"),
        Pem_Sha256(Par.TLS_Server_Server_Certificate), Pem_Sha256(Par.TLS_Server_Root_Certificate),
        // Every column of the variables table, and its rows.
        QStringLiteral("Molt."), QStringLiteral("Factor"), QStringLiteral("Mnemonic"),
        QStringLiteral("Point_01"), QStringLiteral("Point_40"),
        QStringLiteral("meaning of point 40, a description long enough to wrap in its cell"),
        QStringLiteral("gate <U+202E>open"),
        // The map's problem.
        QStringLiteral("rows 3 and 4 overlap at byte 5"),
        // The known certificates.
        QStringLiteral("SCADA client"), QStringLiteral("CN=scada"), Pem_Sha256(Client),
        // Both pairs, and the change between them.
        Sha256_Of_File(now + QStringLiteral("/bank1.bin")),
        Sha256_Of_File(now + QStringLiteral("/bank2.bin")),
        Sha256_Of_File(Config + QStringLiteral("/bin/sent/bank1.bin")),
        Sha256_Of_File(Config + QStringLiteral("/bin/sent/bank2.bin")),
        QString::number(QFileInfo(now + QStringLiteral("/bank2.bin")).size()),
        QStringLiteral("Ethernet_TCP_Port"), QStringLiteral("10002 → 10003"),
        // No record yet, and the sign-off.
        QStringLiteral("No update has been recorded"), QStringLiteral("Commissioned by"),
        QStringLiteral("Accepted by"), QStringLiteral("Signature")};
    for (const QString& value : expected)
        EXPECT_TRUE(text.contains(value)) << value.toStdString();
    // The secrets only as set.
    const QString lines = Layout_Text(pdf);
    for (const QString& value :
         {QStringLiteral("Password set"), QStringLiteral("Key Password set"), QStringLiteral("Key set"),
          QStringLiteral("Server URL ntp.report.example"), QStringLiteral("TCP Port 10003"),
          QStringLiteral("Mnemonic SCADA client"), QStringLiteral("Subject CN=scada,O=Tessara Test")})
        EXPECT_TRUE(lines.contains(value)) << value.toStdString();

    // "Page N of M" at the foot of every page.
    const int pages = Page_Count(pdf);
    ASSERT_GE(pages, 3);
    for (int page = 1; page <= pages; ++page)
        EXPECT_TRUE(Page_Text(pdf, page).contains(QStringLiteral("Page %1 of %2").arg(page).arg(pages)))
            << "page " << page;
}

TEST_F(Cli_Report, Holds_No_Password_Or_Key_Text)
{
    ASSERT_EQ(Report(QStringLiteral("report.pdf")).Code, 0);
    const QString pdf = Dir.filePath(QStringLiteral("report.pdf"));
    // The file as written, with every stream decompressed, and as text.
    const QByteArray raw = Read_File_Bytes(pdf);
    const QByteArray expanded = Tool_Output(
        QStringLiteral("qpdf"),
        {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), pdf, QStringLiteral("-")});
    ASSERT_FALSE(expanded.isEmpty()) << "qpdf could not expand the file";
    const QByteArray text = All_Text(pdf).toUtf8();
    QStringList secrets{Server_Password, Key_Password, QStringLiteral("PRIVATE KEY")};
    secrets << Pem_Body_Lines(Par.TLS_Server_Key);
    for (const QString& secret : secrets) {
        for (const auto& [what, bytes] : {std::pair{"file", raw}, {"expanded", expanded}, {"text", text}})
            EXPECT_FALSE(bytes.contains(secret.toUtf8())) << what << ": " << secret.toStdString();
    }
}

TEST_F(Cli_Report, Tables_Break_Across_Pages_With_Their_Header)
{
    ASSERT_EQ(Report(QStringLiteral("report.pdf")).Code, 0);
    const QString pdf = Dir.filePath(QStringLiteral("report.pdf"));
    int pages_with_rows = 0;
    for (int page = 1; page <= Page_Count(pdf); ++page) {
        const QString text = Page_Text(pdf, page);
        if (!text.contains(QStringLiteral("Point_")))
            continue;
        ++pages_with_rows;
        // The header's last columns, which only the variables table has.
        EXPECT_TRUE(text.contains(QStringLiteral("Conversion")) && text.contains(QStringLiteral("Mnemonic")))
            << "page " << page << " continues the variables table without its header";
    }
    EXPECT_GE(pages_with_rows, 2) << "the fixture's table should run over a page";
}

TEST_F(Cli_Report, Writes_The_Language_Asked_For)
{
    const TCli_Result run =
        Report(QStringLiteral("bericht.pdf"), {QStringLiteral("--lang"), QStringLiteral("Deutsch")});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    const QString pdf = Dir.filePath(QStringLiteral("bericht.pdf"));
    const QString text = All_Text(pdf);
    for (const QString& value : {QStringLiteral("Inbetriebnahmebericht"), QStringLiteral("gesetzt"),
                                 QStringLiteral("In Betrieb genommen von"), QStringLiteral("Bay7")})
        EXPECT_TRUE(text.contains(value)) << value.toStdString();
    const int pages = Page_Count(pdf);
    EXPECT_TRUE(text.contains(QStringLiteral("Seite %1 von %1").arg(pages)));
    EXPECT_FALSE(text.contains(QStringLiteral("Commissioning Report")));

    // Every page can be drawn; TESSARA_REPORT_PICTURES keeps the pictures for a look.
    const QByteArray keep = qgetenv("TESSARA_REPORT_PICTURES");
    const QString pictures =
        keep.isEmpty() ? Dir.filePath(QStringLiteral("pages")) : QString::fromLocal8Bit(keep);
    QDir().mkpath(pictures);
    for (const auto& [name, file] : {std::pair{"de", pdf}, {"en", QString()}}) {
        QString source = file;
        if (source.isEmpty()) {
            ASSERT_EQ(Report(QStringLiteral("report.pdf")).Code, 0);
            source = Dir.filePath(QStringLiteral("report.pdf"));
        }
        QProcess process;
        process.start(QStringLiteral("pdftoppm"),
                      {QStringLiteral("-r"), QStringLiteral("70"), QStringLiteral("-png"), source,
                       pictures + u'/' + QLatin1String(name)});
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitCode(), 0);
        const QStringList drawn =
            QDir(pictures).entryList({QLatin1String(name) + QStringLiteral("-*.png")}, QDir::Files);
        EXPECT_EQ(drawn.size(), Page_Count(source)) << name;
    }
}

TEST_F(Cli_Report, Follows_The_Interface_Language_Of_The_Program_Folder)
{
    // A portable program folder of its own: the program, its module, the languages and
    // a settings file that chose German.
    const QString program = Dir.filePath(QStringLiteral("Program"));
    ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/LANGUAGE")));
    const QString built = QFileInfo(QStringLiteral(TESSARA_CLI)).path();
    for (const QString& file : {QStringLiteral("tessara-cli"), QStringLiteral("tessara-cli-picture.so")})
        ASSERT_TRUE(QFile::copy(built + u'/' + file, program + u'/' + file));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng"),
                            program + QStringLiteral("/LANGUAGE/Deutsch.lng")));
    Write_File_Bytes(program + QStringLiteral("/Tessara.xml"),
                     "<Conf_Settings><lastlang><language>Deutsch</language></lastlang></Conf_Settings>");
    const QString pdf = Dir.filePath(QStringLiteral("portable.pdf"));
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("report"), Config, QStringLiteral("--pdf"), pdf},
                                            program + QStringLiteral("/tessara-cli"));
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    EXPECT_TRUE(All_Text(pdf).contains(QStringLiteral("Inbetriebnahmebericht")));
}

TEST_F(Cli_Report, Refuses_What_It_Cannot_Do_And_Writes_Nothing)
{
    const QString pdf = Dir.filePath(QStringLiteral("refused.pdf"));
    const QString spoiled = Dir.filePath(QStringLiteral("Spoiled"));
    ASSERT_TRUE(QDir().mkpath(spoiled));
    Write_File_Bytes(spoiled + QStringLiteral("/ParGen.xml"), "<Par_Gen><IEC61850_Server_IP1>");
    struct TCase {
        const char* What;
        QStringList Arguments;
        int Code;
        const char* Message;
    };
    const TCase cases[] = {
        {"no --pdf", {QStringLiteral("report"), Config}, 2, "missing --pdf FILE"},
        {"no folder", {QStringLiteral("report"), QStringLiteral("--pdf"), pdf}, 2, "missing CONFIG_DIR"},
        {"two folders",
         {QStringLiteral("report"), Config, Config, QStringLiteral("--pdf"), pdf},
         2,
         "only one"},
        {"a path for a language",
         {QStringLiteral("report"), Config, QStringLiteral("--pdf"), pdf,
          QStringLiteral("--lang=../Deutsch")},
         2,
         "--lang takes a language name"},
        {"an unknown language",
         {QStringLiteral("report"), Config, QStringLiteral("--pdf"), pdf, QStringLiteral("--lang"),
          QStringLiteral("Klingon")},
         1,
         "Klingon.lng: no such language file"},
        {"a missing folder",
         {QStringLiteral("report"), Dir.filePath(QStringLiteral("missing")), QStringLiteral("--pdf"), pdf},
         1,
         "no such folder"},
        {"a file that is no XML",
         {QStringLiteral("report"), spoiled, QStringLiteral("--pdf"), pdf},
         1,
         "ParGen.xml"},
        {"a folder in place of the file",
         {QStringLiteral("report"), Config, QStringLiteral("--pdf"), Dir.path()},
         1,
         "is a folder"},
    };
    for (const TCase& c : cases) {
        const TCli_Result run = Run_Tessara_Cli(c.Arguments);
        EXPECT_EQ(run.Code, c.Code) << c.What << ": " << run.Err.toStdString();
        EXPECT_TRUE(run.Err.contains(QLatin1String(c.Message))) << c.What << ": " << run.Err.toStdString();
        EXPECT_EQ(run.Out, QString()) << c.What;
        EXPECT_FALSE(QFileInfo::exists(pdf)) << c.What;
    }
}

TEST_F(Cli_Report, Says_A_Configuration_Was_Never_Sent_And_Writes_Into_A_Device)
{
    ASSERT_TRUE(QDir(Config + QStringLiteral("/bin/sent")).removeRecursively());
    const QString pdf = Dir.filePath(QStringLiteral("first.pdf"));
    ASSERT_EQ(Report(QStringLiteral("first.pdf")).Code, 0);
    EXPECT_TRUE(All_Text(pdf).contains(QStringLiteral("First update of this configuration")));
    // A device named on the command line is written into, never replaced.
    const TCli_Result run = Run_Tessara_Cli(
        {QStringLiteral("report"), Config, QStringLiteral("--pdf"), QStringLiteral("/dev/null")});
    EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
}

TEST_F(Cli_Report, Lists_The_Last_Ten_Updates)
{
    for (int n = 1; n <= 12; ++n) {
        TUpdate_Record record;
        record.Time = QStringLiteral("2027-01-01T10:%1:00Z").arg(n, 2, 10, QChar(u'0'));
        record.Address = QStringLiteral("127.0.0.%1").arg(n);
        record.Option = n == 12 ? 2 : 0;
        record.Result = n == 11 ? QString::fromLatin1(Update_Result::Not_Reachable)
                                : QString::fromLatin1(Update_Result::Ended);
        if (n != 11)
            record.Exit = n == 10 ? 3 : 0;
        record.Changes = n;
        ASSERT_EQ(Append_Update_Record(Config, record), QString());
    }
    ASSERT_EQ(Report(QStringLiteral("report.pdf")).Code, 0);
    const QString text = Layout_Text(Dir.filePath(QStringLiteral("report.pdf")));
    for (int n = 1; n <= 12; ++n) {
        const QString time = QStringLiteral("2027-01-01T10:%1:00Z").arg(n, 2, 10, QChar(u'0'));
        EXPECT_EQ(text.contains(time), n > 2) << time.toStdString();
    }
    // Each row as the history holds it; the option as the update dialog names it.
    for (const QString& row :
         {QStringLiteral("2027-01-01T10:10:00Z 127.0.0.10 Firmware + Configuration ended 3 10"),
          QStringLiteral("2027-01-01T10:11:00Z 127.0.0.11 Firmware + Configuration not_reachable – 11"),
          QStringLiteral("2027-01-01T10:12:00Z 127.0.0.12 Configuration ended 0 12")})
        EXPECT_TRUE(text.contains(row)) << row.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("No update has been recorded")));
}
