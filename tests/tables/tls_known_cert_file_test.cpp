#include "tables/tls_known_cert_file.h"

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

void PrintTo(const TTLS_Known_Cert_Row& row, std::ostream* out)
{
    *out << (row.Enable ? "Y|" : "N|") << row.Certificate.toStdString() << "|" << row.Mnemonic.toStdString();
}

namespace {

class TLS_Known_Cert_File : public ::testing::Test {
protected:
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath(QStringLiteral("TLS_Known_Cert.xml")); }
};

TEST_F(TLS_Known_Cert_File, Only_Exactly_N_Unchecks)
{
    const TTLS_Known_Cert_Read read = Read_TLS_Known_Cert(Test_Data("tables/known_cert_flags.xml"));
    ASSERT_EQ(read.Error, QString());
    const QVector<TTLS_Known_Cert_Row> expected = {{true, "A", "lower n"},
                                                   {true, "B", "yes"},
                                                   {true, "C", ""},
                                                   {false, "D", "off"},
                                                   {true, "", "no certificate"}};
    EXPECT_EQ(read.Rows, expected);

    // Saved again, "n" and "yes" become "Y"; the row without a certificate ends the list.
    ASSERT_EQ(Save_TLS_Known_Cert(Path(), read.Rows), QString());
    EXPECT_EQ(Read_File_Bytes(Path()).toStdString(),
              std::string("<TLS_Server_Known_Cert>"
                          "<row Enable=\"Y\" Certificate=\"A\" Mnemonic=\"lower n\"/>"
                          "<row Enable=\"Y\" Certificate=\"B\" Mnemonic=\"yes\"/>"
                          "<row Enable=\"Y\" Certificate=\"C\" Mnemonic=\"\"/>"
                          "<row Enable=\"N\" Certificate=\"D\" Mnemonic=\"off\"/>"
                          "</TLS_Server_Known_Cert><!--SW_VERSION = 1.004-->"));
}

TEST_F(TLS_Known_Cert_File, An_Empty_Certificate_Ends_The_List)
{
    const struct {
        const char* Name;
        QVector<TTLS_Known_Cert_Row> Rows;
        int Saved;
    } cases[] = {
        {"empty third row with a mnemonic",
         {{true, "c1", ""}, {true, "c2", ""}, {true, "", "m3"}, {true, "c4", ""}},
         2},
        {"blanks-only certificate", {{true, "c1", ""}, {false, " \n\t ", "m2"}, {true, "c3", ""}}, 1},
        {"empty first row", {{true, "", ""}, {true, "c2", ""}}, 0},
        {"ten rows", QVector<TTLS_Known_Cert_Row>(10, {true, "c", "m"}), 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_EQ(Save_TLS_Known_Cert(Path(), c.Rows), QString());
        const TTLS_Known_Cert_Read read = Read_TLS_Known_Cert(Path());
        EXPECT_EQ(read.File_Row_Count, c.Saved);
        EXPECT_EQ(read.Rows, c.Rows.mid(0, c.Saved));
    }
}

TEST(TLS_Known_Cert_Rows_Lost, From_The_First_Empty_Certificate_The_Rows_With_Data)
{
    const struct {
        const char* Name;
        QVector<TTLS_Known_Cert_Row> Rows;
        QVector<int> Lost;
    } cases[] = {
        {"nothing after the list", {{true, "c1", ""}, {true, "", ""}, {false, "", ""}}, {}},
        {"the empty row holds a mnemonic", {{true, "c1", ""}, {true, "", "m2"}, {true, "c3", ""}}, {2, 3}},
        {"blanks only are no data", {{true, "", " \n "}, {true, "\t", ""}}, {}},
        {"an unchecked box alone is no data", {{true, "c1", ""}, {false, "", ""}, {true, "c3", ""}}, {3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TLS_Known_Cert_Rows_Lost_On_Save(c.Rows), c.Lost) << c.Name;
}

TEST_F(TLS_Known_Cert_File, A_Certificate_Xml_Cannot_Carry_Is_Not_Written)
{
    const QString error = Save_TLS_Known_Cert(Path(), {{true, QStringLiteral("ab\uFFFF"), QString()}});
    EXPECT_EQ(error,
              QDir::toNativeSeparators(Path())
                  + QStringLiteral(": row 1, Certificate holds U+FFFF (character 3), which an XML file "
                                   "cannot carry; not written"));
    EXPECT_FALSE(QFile::exists(Path()));
}

TEST_F(TLS_Known_Cert_File, Save_Then_Load_Keeps_Lines_And_States)
{
    const QString pem = QString::fromUtf8(Read_File_Bytes(Test_Data("tables/client_cert.pem")));
    const QVector<TTLS_Known_Cert_Row> rows = {
        {true, pem, "SCADA front end"},
        {false, "line 1\r\nline 2\n\tline 3 \"quoted\" <&>", "Zählerplatz \u2713"},
    };
    ASSERT_EQ(Save_TLS_Known_Cert(Path(), rows), QString());
    const TTLS_Known_Cert_Read read = Read_TLS_Known_Cert(Path());
    EXPECT_EQ(read.Rows, rows);
    EXPECT_GT(read.Rows[0].Certificate.count(u'\n'), 5);
}

TEST_F(TLS_Known_Cert_File, Malformed_File_Gives_No_Row)
{
    Write_File_Bytes(Path(), "<TLS_Server_Known_Cert><row Certificate=\"A\"></TLS_Server_Known_Cert>");
    const TTLS_Known_Cert_Read read = Read_TLS_Known_Cert(Path());
    EXPECT_TRUE(read.Error.contains(QStringLiteral("TLS_Known_Cert.xml"))) << read.Error.toStdString();
    EXPECT_TRUE(read.Rows.isEmpty());
}

TEST(Pem_Certificate, Takes_The_First_Certificate_Block_Only)
{
    const QByteArray cert = Read_File_Bytes(Test_Data("tables/client_cert.pem"));
    const QString cert_text = QString::fromUtf8(cert).trimmed();
    const QByteArray key = "-----BEGIN PRIVATE KEY-----\nMIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg\n"
                           "-----END PRIVATE KEY-----\n";
    QByteArray crlf = cert;
    crlf.replace("\n", "\r\n");
    const struct {
        const char* Name;
        QByteArray Data;
        TPem_Certificate::TStatus Status;
    } cases[] = {
        {"plain certificate", cert, TPem_Certificate::Ok},
        {"windows line ends", crlf, TPem_Certificate::Ok},
        {"key before the certificate", key + cert, TPem_Certificate::Ok},
        {"text around and a second certificate", "Subject: test\n" + cert + "\n" + cert,
         TPem_Certificate::Ok},
        {"key only", key, TPem_Certificate::No_Certificate},
        {"truncated certificate", cert.left(cert.size() / 2), TPem_Certificate::No_Certificate},
        {"binary file", QByteArray("\x30\x82\x01\xff\xfe\x00", 6), TPem_Certificate::No_Certificate},
        // A zero byte would cut the text short in the table file.
        {"zero bytes inside the block", Read_File_Bytes(Test_Data("tables/zero_in_cert.pem")),
         TPem_Certificate::No_Certificate},
        {"control character inside the block", QByteArray(cert).replace("\n-----END", "\x01\n-----END"),
         TPem_Certificate::No_Certificate},
        // U+FFFE is no XML character: the table file could not be read back.
        {"non-character inside the block", QByteArray(cert).replace("\n-----END", "\xEF\xBF\xBE\n-----END"),
         TPem_Certificate::No_Certificate},
        {"empty file", QByteArray(), TPem_Certificate::No_Certificate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const TPem_Certificate pem = Extract_Pem_Certificate(c.Data);
        EXPECT_EQ(pem.Status, c.Status);
        if (c.Status == TPem_Certificate::Ok) {
            EXPECT_EQ(pem.Text, cert_text);
        }
        EXPECT_FALSE(pem.Text.contains(QStringLiteral("PRIVATE")));
    }
}

TEST(Pem_Certificate, Reports_An_Unreadable_File)
{
    const TPem_Certificate pem = Read_Pem_Certificate(QStringLiteral("/nonexistent/cert.pem"));
    EXPECT_EQ(pem.Status, TPem_Certificate::Unreadable);
    EXPECT_FALSE(pem.Reason.isEmpty());
}

// A FIFO or a device picked in the file dialog is refused at once, not waited on.
TEST(Pem_Certificate, Refuses_What_Is_No_Regular_File_At_Once)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath(QStringLiteral("cert.pem"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0644), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        const TPem_Certificate pem = Read_Pem_Certificate(path);
        EXPECT_EQ(pem.Status, TPem_Certificate::Unreadable) << path.toStdString();
        EXPECT_TRUE(pem.Reason.contains(QStringLiteral("not a regular file"))) << pem.Reason.toStdString();
    }
}

} // namespace
