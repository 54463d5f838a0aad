#include "cli_process.h"

#include "params/par_gen.h"
#include "support/test_support.h"
#include "support/tls_material.h"
#include "tables/tls_known_cert_file.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using namespace Tls_Material;

QDateTime Day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

// A configuration folder with a key, its certificate from a root, and known
// certificates; each test spoils what it needs.
class Cli_Tls : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        Par.TLS_Server_Enable = true;
        Par.TLS_Server_Key = Key_Pem(Server_Key, "Bay-1 key pass");
        Par.TLS_Server_Key_Password = QStringLiteral("Bay-1 key pass");
        Par.TLS_Server_Server_Certificate = Certificate_Pem({.Subject = QStringLiteral("bay1.example"),
                                                             .Key = Server_Key,
                                                             .Issuer = QStringLiteral("Bay Root"),
                                                             .Issuer_Key = Root_Key,
                                                             .Not_Before = Day(2025, 1, 1),
                                                             .Not_After = Day(2025, 6, 11)});
        Par.TLS_Server_Root_Certificate = Certificate_Pem({.Subject = QStringLiteral("Bay Root"),
                                                           .Key = Root_Key,
                                                           .Not_After = Day(2035, 1, 1),
                                                           .Authority = true});
        Par.NTP_Poll_Time = QStringLiteral("60");
        Client = Certificate_Pem({.Subject = QStringLiteral("scada"), .Key = Client_Key});
    }

    void Write(const QVector<TTLS_Known_Cert_Row>& known = {})
    {
        ASSERT_EQ(Write_ParGen(Dir.filePath(QStringLiteral("ParGen.xml")), Par), QString());
        if (!known.isEmpty()) {
            ASSERT_EQ(Save_TLS_Known_Cert(Dir.filePath(QStringLiteral("TLS_Known_Cert.xml")), known),
                      QString());
        }
    }

    QTemporaryDir Dir;
    TKey Root_Key = Ec_Key();
    TKey Server_Key = Ec_Key();
    TKey Client_Key = Ec_Key();
    TPar_Gen Par;
    QString Client;
};

} // namespace

TEST_F(Cli_Tls, Json_Lists_Every_Item_And_Finding)
{
    Par.TLS_Server_Enable_Known_Cert = true;
    Write({{true, Client, QStringLiteral("scada")}, {true, Client, QStringLiteral("again")}});
    const TCli_Result run = Run_Tessara_Cli({QStringLiteral("tls"), Dir.path(), QStringLiteral("--json"),
                                             QStringLiteral("--at"), QStringLiteral("2025-06-01")});
    ASSERT_EQ(run.Code, 0) << run.Err.toStdString();
    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(run.Out.toUtf8(), &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << run.Out.toStdString();

    const QJsonArray items = root[QStringLiteral("items")].toArray();
    ASSERT_EQ(items.size(), 5);
    QStringList whats;
    for (const QJsonValue& item : items) {
        const QJsonObject o = item.toObject();
        EXPECT_EQ(o.keys(), QStringList({"issuer", "key", "not_after", "not_before", "present", "row",
                                         "sha256", "subject", "what"}));
        whats << o[QStringLiteral("what")].toString() + u':'
                     + (o[QStringLiteral("row")].isNull()
                            ? QStringLiteral("null")
                            : QString::number(o[QStringLiteral("row")].toInt()));
        EXPECT_EQ(o[QStringLiteral("present")], true);
    }
    EXPECT_EQ(whats, QStringList({"key:null", "server_certificate:null", "root_certificate:null",
                                  "known_certificate:1", "known_certificate:2"}));
    const QJsonObject server = items[1].toObject();
    EXPECT_EQ(server[QStringLiteral("subject")], "CN=bay1.example,O=Tessara Test");
    EXPECT_EQ(server[QStringLiteral("issuer")], "CN=Bay Root,O=Tessara Test");
    EXPECT_EQ(server[QStringLiteral("not_before")], "2025-01-01T00:00:00Z");
    EXPECT_EQ(server[QStringLiteral("not_after")], "2025-06-11T00:00:00Z");
    EXPECT_EQ(server[QStringLiteral("key")], "EC P-256");
    EXPECT_EQ(server[QStringLiteral("sha256")], Pem_Sha256(Par.TLS_Server_Server_Certificate));
    EXPECT_EQ(items[0].toObject()[QStringLiteral("sha256")], Public_Key_Sha256(Server_Key));
    EXPECT_TRUE(items[0].toObject()[QStringLiteral("subject")].isNull());

    EXPECT_EQ(
        root[QStringLiteral("findings")].toArray(),
        QJsonArray(
            {QJsonObject{{"code", "expires_soon"}, {"what", "server_certificate"}, {"row", QJsonValue()}},
             QJsonObject{{"code", "duplicate"}, {"what", "known_certificate"}, {"row", 2}}}));

    // Nothing of the secrets reaches the output.
    EXPECT_FALSE(run.Out.contains(QStringLiteral("Bay-1 key pass")));
    for (const QString& line : Pem_Body_Lines(Par.TLS_Server_Key) + Pem_Body_Lines(Client))
        ASSERT_FALSE(run.Out.contains(line));
}

TEST_F(Cli_Tls, The_Day_Decides_What_Has_Expired_And_Findings_Do_Not_Fail)
{
    Write();
    struct TCase {
        const char* Day;
        const char* Expect; // in the text output, or nullptr for "no findings"
    };
    for (const TCase& c :
         {TCase{"2024-12-31", "not_yet_valid: server_certificate"}, TCase{"2025-05-01", nullptr},
          TCase{"2025-06-01", "expires_soon: server_certificate: Expires on 2025-06-11, in 10 days"},
          TCase{"2025-06-12", "expired: server_certificate: Expired on 2025-06-11"}}) {
        SCOPED_TRACE(c.Day);
        const TCli_Result run = Run_Tessara_Cli(
            {QStringLiteral("tls"), Dir.path(), QStringLiteral("--at"), QString::fromLatin1(c.Day)});
        EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
        if (c.Expect) {
            EXPECT_TRUE(run.Out.contains(QString::fromLatin1(c.Expect))) << run.Out.toStdString();
        } else {
            EXPECT_TRUE(run.Out.endsWith(QStringLiteral("no findings\n"))) << run.Out.toStdString();
        }
        EXPECT_TRUE(
            run.Out.contains(QStringLiteral("key: encrypted, opened with the key password, EC P-256")))
            << run.Out.toStdString();
        EXPECT_FALSE(run.Out.contains(QStringLiteral("Bay-1 key pass")));
    }
}

TEST_F(Cli_Tls, Usage_And_Unreadable_Configurations)
{
    Write();
    struct TCase {
        QStringList Arguments;
        int Code;
        const char* Err;
    };
    const QString dir = Dir.path();
    const std::vector<TCase> cases = {
        {{"tls"}, 2, "missing CONFIG_DIR"},
        {{"tls", dir, dir}, 2, "one CONFIG_DIR"},
        {{"tls", dir, "--at"}, 2, "'--at' needs a value"},
        {{"tls", dir, "--at", "2025-02-30"}, 2, "YYYY-MM-DD"},
        {{"tls", dir, "--at", "1.6.2025"}, 2, "YYYY-MM-DD"},
        {{"tls", dir, "--strict"}, 2, "unknown option"},
        {{"tls", dir + QStringLiteral("/none")}, 1, "no such folder"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const TCli_Result run = Run_Tessara_Cli(c.Arguments);
        EXPECT_EQ(run.Code, c.Code);
        EXPECT_TRUE(run.Err.contains(QString::fromLatin1(c.Err))) << run.Err.toStdString();
    }
    Write_File_Bytes(Dir.filePath(QStringLiteral("TLS_Known_Cert.xml")), "<TLS_Server_Known_Cert><row");
    TCli_Result run = Run_Tessara_Cli({QStringLiteral("tls"), dir});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Err.contains(QStringLiteral("TLS_Known_Cert.xml"))) << run.Err.toStdString();
    Write_File_Bytes(Dir.filePath(QStringLiteral("ParGen.xml")), "<Par_Gen><TLS_Server_Key>");
    run = Run_Tessara_Cli({QStringLiteral("tls"), dir, QStringLiteral("--json")});
    EXPECT_EQ(run.Code, 1);
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_TRUE(run.Err.contains(QStringLiteral("ParGen.xml"))) << run.Err.toStdString();

    // A folder without files: TLS off, nothing there, nothing wrong.
    QTemporaryDir empty;
    run = Run_Tessara_Cli({QStringLiteral("tls"), empty.path()});
    EXPECT_EQ(run.Code, 0);
    EXPECT_TRUE(run.Out.startsWith(QStringLiteral("TLS disabled"))) << run.Out.toStdString();
    EXPECT_TRUE(run.Out.contains(QStringLiteral("key: empty\n")));
    EXPECT_TRUE(run.Out.endsWith(QStringLiteral("no findings\n")));
}

TEST_F(Cli_Tls, Check_Warns_While_TLS_Is_On_And_Fails_Only_When_Strict)
{
    Par.TLS_Server_Key = Key_Pem(Client_Key); // not the server certificate's key
    Par.TLS_Server_Key_Password.clear();
    const QVector<TTLS_Known_Cert_Row> known = {{true, Client, {}}, {true, Client, {}}};
    const QString key_warning = QStringLiteral(
        "ParGen.xml: warning: key_mismatch: key: The key does not belong to the server certificate\n");
    const QString known_warning = QStringLiteral(
        "TLS_Known_Cert.xml: warning: duplicate: known_certificate row 2: The same certificate as row 1\n");
    struct TCase {
        const char* Title;
        bool Tls;
        bool Known_Only;
        bool Key_Warning;
        bool Known_Warning;
    };
    for (const TCase& c :
         {TCase{"TLS off", false, true, false, false}, TCase{"TLS on", true, false, true, false},
          TCase{"TLS on, only known certificates", true, true, true, true}}) {
        SCOPED_TRACE(c.Title);
        Par.TLS_Server_Enable = c.Tls;
        Par.TLS_Server_Enable_Known_Cert = c.Known_Only;
        Write(known);
        const TCli_Result run = Run_Tessara_Cli({QStringLiteral("check"), Dir.path()});
        EXPECT_EQ(run.Code, 0) << run.Out.toStdString();
        EXPECT_EQ(run.Out.contains(key_warning), c.Key_Warning) << run.Out.toStdString();
        EXPECT_EQ(run.Out.contains(known_warning), c.Known_Warning) << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("banks: ok")));
        const TCli_Result strict =
            Run_Tessara_Cli({QStringLiteral("check"), Dir.path(), QStringLiteral("--strict")});
        EXPECT_EQ(strict.Code, c.Key_Warning ? 1 : 0) << strict.Out.toStdString();
        EXPECT_EQ(strict.Out, run.Out);
    }
}

// A subject that turns its line around (U+202E shows "elpmaxe" as "example") and one
// with a line separator reach the terminal as codes; JSON reads back the names as made.
TEST_F(Cli_Tls, Certificate_Names_Cannot_Turn_A_Line)
{
    const QString turned = QStringLiteral("bay1\u202Eelpmaxe.evil");
    const QString separated = QStringLiteral("Bay\u2028Root\u0085");
    Par.TLS_Server_Server_Certificate = Certificate_Pem({.Subject = turned,
                                                         .Key = Server_Key,
                                                         .Issuer = separated,
                                                         .Issuer_Key = Root_Key,
                                                         .Not_Before = Day(2025, 1, 1),
                                                         .Not_After = Day(2025, 6, 11)});
    Par.TLS_Server_Root_Certificate = Certificate_Pem(
        {.Subject = separated, .Key = Root_Key, .Not_After = Day(2035, 1, 1), .Authority = true});
    Write();
    const QString turned_shown = QStringLiteral("CN=bay1\\u202eelpmaxe.evil,O=Tessara Test");
    const QString separated_shown = QStringLiteral("CN=Bay\\u2028Root\\x85,O=Tessara Test");

    const TCli_Result text = Run_Tessara_Cli(
        {QStringLiteral("tls"), Dir.path(), QStringLiteral("--at"), QStringLiteral("2025-06-01")});
    ASSERT_EQ(text.Code, 0) << text.Err.toStdString();
    for (const QChar c : QStringLiteral("\u202E\u2028\u0085"))
        EXPECT_FALSE(text.Out.contains(c)) << text.Out.toStdString();
    EXPECT_TRUE(text.Out.contains(QStringLiteral("server_certificate: subject ") + turned_shown
                                  + QStringLiteral(", issuer ") + separated_shown + QStringLiteral(", ")))
        << text.Out.toStdString();
    EXPECT_TRUE(text.Out.contains(QStringLiteral("root_certificate: subject ") + separated_shown))
        << text.Out.toStdString();

    const TCli_Result json = Run_Tessara_Cli({QStringLiteral("tls"), Dir.path(), QStringLiteral("--json"),
                                              QStringLiteral("--at"), QStringLiteral("2025-06-01")});
    ASSERT_EQ(json.Code, 0) << json.Err.toStdString();
    for (const QChar c : QStringLiteral("\u202E\u2028\u0085"))
        EXPECT_FALSE(json.Out.contains(c)) << json.Out.toStdString();
    EXPECT_TRUE(
        json.Out.contains(QStringLiteral("\"subject\": \"CN=bay1\\u202eelpmaxe.evil,O=Tessara Test\"")))
        << json.Out.toStdString();
    QJsonParseError error;
    const QJsonArray items =
        QJsonDocument::fromJson(json.Out.toUtf8(), &error).object()[QStringLiteral("items")].toArray();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.Out.toStdString();
    ASSERT_GE(items.size(), 3);
    EXPECT_EQ(items[1].toObject()[QStringLiteral("subject")].toString(),
              QStringLiteral("CN=") + turned + QStringLiteral(",O=Tessara Test"));
    EXPECT_EQ(items[1].toObject()[QStringLiteral("issuer")].toString(),
              QStringLiteral("CN=") + separated + QStringLiteral(",O=Tessara Test"));
}

// A key whose password derivation was raised far beyond what tools write is named at once
// by tls and check, and not opened; before, each of them derived for minutes.
TEST_F(Cli_Tls, A_Key_Raised_To_Rounds_No_Tool_Writes_Is_Named_At_Once)
{
    const QString sentence = QStringLiteral(
        "The key's password protection asks for %1 rounds of derivation, far more than any tool writes; not "
        "opened");
    for (const char* rounds : {"268435456", "2147483647"}) {
        SCOPED_TRACE(rounds);
        Par.TLS_Server_Key = With_Iterations(Key_Pem(Server_Key, "Bay-1 key pass"), rounds);
        Write();
        const QString finding =
            QStringLiteral("key_kdf_cost: key: ") + sentence.arg(QString::fromLatin1(rounds));
        struct TRun {
            QStringList Arguments;
            QString Expect;
        };
        for (const TRun& r :
             {TRun{{QStringLiteral("tls"), Dir.path(), QStringLiteral("--json")},
                   QStringLiteral(R"({"code": "key_kdf_cost", "what": "key", "row": null})")},
              TRun{{QStringLiteral("tls"), Dir.path()},
                   QStringLiteral("key: encrypted, not opened\n") + QStringLiteral("server_certificate: ")},
              TRun{{QStringLiteral("tls"), Dir.path()}, QStringLiteral("  ") + finding + u'\n'},
              TRun{{QStringLiteral("check"), Dir.path()},
                   QStringLiteral("ParGen.xml: warning: ") + finding + u'\n'}}) {
            SCOPED_TRACE(r.Arguments.join(u' ').toStdString());
            QElapsedTimer clock;
            clock.start();
            const TCli_Result run = Run_Tessara_Cli(r.Arguments);
            EXPECT_LT(clock.elapsed(), 1000);
            EXPECT_EQ(run.Code, 0) << run.Err.toStdString();
            EXPECT_TRUE(run.Out.contains(r.Expect)) << run.Out.toStdString();
            // Nothing is judged of a key that was not opened.
            EXPECT_FALSE(run.Out.contains(QStringLiteral("key_password"))) << run.Out.toStdString();
            EXPECT_FALSE(run.Out.contains(QStringLiteral("key_mismatch"))) << run.Out.toStdString();
        }
    }
}
