#include "params/tls_inspection.h"

#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "support/test_support.h"
#include "support/tls_material.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <set>
#include <tuple>

namespace {

using namespace Tls_Material;

const QDateTime At(QDate(2025, 6, 1), QTime(0, 0), Qt::UTC);

// The material every case starts from, made once: a root authority, a server key with
// its certificate from that root, and strangers.
struct TMaterial {
    TKey Root_Key = Rsa_Key(2048);
    TKey Other_Root_Key = Ec_Key();
    TKey Server_Key = Ec_Key();
    TKey Stranger_Key = Ec_Key();
    TKey Client_Key = Ec_Key();
    QString Root = Authority(QStringLiteral("Test Root"), Root_Key, Day(2040, 1, 1));
    QString Other_Root = Authority(QStringLiteral("Other Root"), Other_Root_Key, Day(2040, 1, 1));
    QString Client = Certificate_Pem({.Subject = QStringLiteral("client one"),
                                      .Key = Client_Key,
                                      .Issuer = QStringLiteral("Test Root"),
                                      .Issuer_Key = Root_Key});

    static QDateTime Day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC); }
    // A self-signed authority valid from 2020 until until.
    static QString Authority(const QString& name, const TKey& key, const QDateTime& until)
    {
        return Certificate_Pem({.Subject = name,
                                .Key = key,
                                .Not_Before = Day(2020, 1, 1),
                                .Not_After = until,
                                .Authority = true});
    }

    // A server certificate from the root for key, valid from..until, signed with digest.
    QString Server(const TKey& key, QDateTime from = QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
                   QDateTime until = QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC),
                   const EVP_MD* digest = EVP_sha256()) const
    {
        return Certificate_Pem({.Subject = QStringLiteral("server.example"),
                                .Key = key,
                                .Issuer = QStringLiteral("Test Root"),
                                .Issuer_Key = Root_Key,
                                .Not_Before = from,
                                .Not_After = until,
                                .Digest = digest,
                                .Serial = 2});
    }
};

const TMaterial& Material()
{
    static const TMaterial material;
    return material;
}

// TLS on with a key, its certificate and the root that signed it.
TPar_Gen Good()
{
    const TMaterial& m = Material();
    TPar_Gen par;
    par.TLS_Server_Enable = true;
    par.TLS_Server_Key = Key_Pem(m.Server_Key);
    par.TLS_Server_Server_Certificate = m.Server(m.Server_Key);
    par.TLS_Server_Root_Certificate = m.Root;
    return par;
}

using TExpected = std::tuple<TTLS_Code, TTLS_What, int>;

struct TCase {
    const char* Name;
    std::function<void(TPar_Gen&, QVector<TTLS_Known_Cert_Row>&)> Change;
    std::set<TExpected> Expected;
};

QString Half(const QString& text)
{
    return text.left(text.size() / 2);
}

std::set<TExpected> Codes(const TTLS_Inspection& inspection)
{
    std::set<TExpected> codes;
    for (const TTLS_Finding& f : inspection.Findings)
        codes.insert({f.Code, f.What, f.Row});
    return codes;
}

std::string Describe(const std::set<TExpected>& codes)
{
    std::string s;
    for (const auto& [code, what, row] : codes)
        s += std::string(TLS_Code_Name(code)) + "/" + TLS_What_Name(what) + "/" + std::to_string(row) + " ";
    return s.empty() ? "none" : s;
}

using K = TTLS_What;
using C = TTLS_Code;

} // namespace

TEST(TLS_Inspection, finds_what_would_fail_on_the_device)
{
    const TMaterial& m = Material();
    const QDateTime day = At;
    const std::vector<TCase> cases = {
        {"matching key, certificate and root", [](TPar_Gen&, auto&) {}, {}},
        {"mismatched key",
         [&](TPar_Gen& p, auto&) { p.TLS_Server_Key = Key_Pem(m.Stranger_Key); },
         {{C::Key_Mismatch, K::Key, 0}}},
        {"encrypted key, right password",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Key = Key_Pem(m.Server_Key, "s3cret pass");
             p.TLS_Server_Key_Password = QStringLiteral("s3cret pass");
         },
         {}},
        {"encrypted key, wrong password",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Key = Key_Pem(m.Server_Key, "s3cret pass");
             p.TLS_Server_Key_Password = QStringLiteral("s3cret");
         },
         {{C::Key_Password, K::Key, 0}}},
        {"encrypted key, no password",
         [&](TPar_Gen& p, auto&) { p.TLS_Server_Key = Key_Pem(m.Server_Key, "s3cret pass"); },
         {{C::Key_Password, K::Key, 0}}},
        {"chain that does not verify: another root",
         [&](TPar_Gen& p, auto&) { p.TLS_Server_Root_Certificate = m.Other_Root; },
         {{C::Chain, K::Server_Certificate, 0}}},
        {"chain that does not verify: self-signed server certificate",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Server_Certificate =
                 Certificate_Pem({.Subject = QStringLiteral("server.example"), .Key = m.Server_Key});
         },
         {{C::Chain, K::Server_Certificate, 0}}},
        {"no root: no chain to check", [](TPar_Gen& p, auto&) { p.TLS_Server_Root_Certificate.clear(); }, {}},
        {"expired",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Server_Certificate =
                 m.Server(m.Server_Key, QDateTime(QDate(2020, 1, 1), QTime(0, 0), Qt::UTC),
                          QDateTime(QDate(2025, 5, 31), QTime(23, 59), Qt::UTC));
         },
         {{C::Expired, K::Server_Certificate, 0}}},
        {"not yet valid",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Server_Certificate = m.Server(m.Server_Key, day.addSecs(60), day.addYears(2));
         },
         {{C::Not_Yet_Valid, K::Server_Certificate, 0}}},
        {"expiring in 10 days",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Server_Certificate = m.Server(m.Server_Key, day.addYears(-1), day.addDays(10));
         },
         {{C::Expires_Soon, K::Server_Certificate, 0}}},
        {"expiring in 31 days",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Server_Certificate = m.Server(m.Server_Key, day.addYears(-1), day.addDays(31));
         },
         {}},
        {"RSA 1024",
         [&](TPar_Gen& p, auto&) {
             const TKey weak = Rsa_Key(1024);
             p.TLS_Server_Key = Key_Pem(weak);
             p.TLS_Server_Server_Certificate = m.Server(weak);
         },
         {{C::Weak_Key, K::Key, 0}, {C::Weak_Key, K::Server_Certificate, 0}}},
        {"SHA-1 signature",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Server_Certificate =
                 m.Server(m.Server_Key, QDateTime(QDate(2024, 1, 1), QTime(0, 0), Qt::UTC),
                          QDateTime(QDate(2030, 1, 1), QTime(0, 0), Qt::UTC), EVP_sha1());
         },
         {{C::Weak_Signature, K::Server_Certificate, 0}}},
        {"half-pasted server certificate",
         [](TPar_Gen& p, auto&) { p.TLS_Server_Server_Certificate = Half(p.TLS_Server_Server_Certificate); },
         {{C::Not_Pem, K::Server_Certificate, 0}}},
        {"half-pasted key",
         [](TPar_Gen& p, auto&) { p.TLS_Server_Key = Half(p.TLS_Server_Key); },
         {{C::Not_Pem, K::Key, 0}}},
        {"a certificate in the key field",
         [](TPar_Gen& p, auto&) { p.TLS_Server_Key = p.TLS_Server_Root_Certificate; },
         {{C::Not_Pem, K::Key, 0}}},
        {"key and certificate in one field, with CR LF",
         [](TPar_Gen& p, auto&) {
             p.TLS_Server_Key = QString(p.TLS_Server_Server_Certificate + p.TLS_Server_Key)
                                    .replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
         },
         {}},
        {"TLS on with an empty key",
         [](TPar_Gen& p, auto&) { p.TLS_Server_Key = QStringLiteral(" \n "); },
         {{C::Missing, K::Key, 0}}},
        {"TLS on with an empty server certificate",
         [](TPar_Gen& p, auto&) { p.TLS_Server_Server_Certificate.clear(); },
         {{C::Missing, K::Server_Certificate, 0}}},
        {"TLS off with an empty key",
         [](TPar_Gen& p, auto&) {
             p.TLS_Server_Enable = false;
             p.TLS_Server_Key.clear();
         },
         {}},
        {"expired root",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Root_Certificate =
                 TMaterial::Authority(QStringLiteral("Test Root"), m.Root_Key, TMaterial::Day(2025, 1, 1));
         },
         {{C::Expired, K::Root_Certificate, 0}}},
        {"known certificates in order",
         [&](TPar_Gen& p, auto& known) {
             p.TLS_Server_Enable_Known_Cert = true;
             known = {{true, m.Client, QStringLiteral("one")}, {true, m.Root, QStringLiteral("two")}};
         },
         {}},
        {"duplicate known certificate",
         [&](TPar_Gen& p, auto& known) {
             p.TLS_Server_Enable_Known_Cert = true;
             known = {{true, m.Client, {}}, {true, m.Root, {}}, {true, m.Client + QStringLiteral("\n"), {}}};
         },
         {{C::Duplicate, K::Known_Certificate, 3}}},
        {"a duplicate that is disabled",
         [&](TPar_Gen& p, auto& known) {
             p.TLS_Server_Enable_Known_Cert = true;
             known = {{true, m.Client, {}}, {false, m.Client, {}}};
         },
         {}},
        {"half-pasted known certificate",
         [&](TPar_Gen&, auto& known) {
             known = {{true, m.Root, {}}, {true, Half(m.Client), {}}};
         },
         {{C::Not_Pem, K::Known_Certificate, 2}}},
        {"only known certificates, none enabled",
         [&](TPar_Gen& p, auto& known) {
             p.TLS_Server_Enable_Known_Cert = true;
             known = {{false, m.Client, {}}};
         },
         {{C::Missing, K::Known_Certificate, 0}}},
        {"only known certificates but TLS off",
         [&](TPar_Gen& p, auto&) {
             p.TLS_Server_Enable = false;
             p.TLS_Server_Enable_Known_Cert = true;
         },
         {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TPar_Gen par = Good();
        QVector<TTLS_Known_Cert_Row> known;
        c.Change(par, known);
        const TTLS_Inspection inspection = Inspect_TLS(par, known, At);
        EXPECT_EQ(Describe(Codes(inspection)), Describe(c.Expected));
        EXPECT_EQ(ERR_peek_error(), 0ul) << "errors left queued";
    }
}

namespace {

// A key in the older per-type form ("RSA PRIVATE KEY", "EC PRIVATE KEY"), encrypted with the
// password when one is given.
QString Traditional_Key_Pem(const TKey& key, const char* password = nullptr)
{
    BIO* bio = BIO_new(BIO_s_mem());
    const EVP_CIPHER* cipher = password ? EVP_aes_128_cbc() : nullptr;
    PEM_write_bio_PrivateKey_traditional(bio, key.get(), cipher,
                                         reinterpret_cast<unsigned char*>(const_cast<char*>(password)),
                                         password ? int(strlen(password)) : 0, nullptr, nullptr);
    return Bio_Text(bio);
}

QString Relabelled(QString pem, const QString& from, const QString& to)
{
    return pem.replace(QStringLiteral("BEGIN ") + from, QStringLiteral("BEGIN ") + to)
        .replace(QStringLiteral("END ") + from, QStringLiteral("END ") + to);
}

int Pass_On(char* buffer, int size, int, void* user)
{
    const QByteArray& password = *static_cast<const QByteArray*>(user);
    if (password.isEmpty() || password.size() > size)
        return 0;
    memcpy(buffer, password.constData(), size_t(password.size()));
    return int(password.size());
}

// What OpenSSL's general reader makes of the text: the hash of the key's public half,
// empty when it reads no key.
QString General_Reader_Key(const QString& text, const QString& password)
{
    const QByteArray bytes = text.toUtf8();
    const QByteArray secret = password.toUtf8();
    BIO* bio = BIO_new_mem_buf(bytes.constData(), int(bytes.size()));
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, Pass_On, const_cast<QByteArray*>(&secret));
    BIO_free(bio);
    ERR_clear_error();
    return key ? Public_Key_Sha256(Own(key)) : QString();
}

} // namespace

TEST(TLS_Inspection, reads_every_form_of_key_as_the_general_reader_does)
{
    const TMaterial& m = Material();
    const TKey ed25519 = Own(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
    const QString rsa_key = Traditional_Key_Pem(m.Root_Key);
    const QString ec_key = Traditional_Key_Pem(m.Server_Key);
    struct TKey_Case {
        const char* Name;
        QString Text;
        QString Password;
    };
    const std::vector<TKey_Case> cases = {
        {"PKCS#8 EC", Key_Pem(m.Server_Key), {}},
        {"PKCS#8 RSA", Key_Pem(m.Root_Key), {}},
        {"PKCS#8 Ed25519", Key_Pem(ed25519), {}},
        {"PKCS#8 with a password that is not needed", Key_Pem(m.Server_Key), QStringLiteral("pw")},
        {"encrypted PKCS#8, right password", Key_Pem(m.Server_Key, "pw"), QStringLiteral("pw")},
        {"encrypted PKCS#8, wrong password", Key_Pem(m.Server_Key, "pw"), QStringLiteral("px")},
        {"RSA PRIVATE KEY", rsa_key, {}},
        {"EC PRIVATE KEY", ec_key, {}},
        {"encrypted RSA PRIVATE KEY, right password", Traditional_Key_Pem(m.Root_Key, "pw"),
         QStringLiteral("pw")},
        {"encrypted EC PRIVATE KEY, wrong password", Traditional_Key_Pem(m.Server_Key, "pw"),
         QStringLiteral("px")},
        {"encrypted EC PRIVATE KEY, no password", Traditional_Key_Pem(m.Server_Key, "pw"), {}},
        {"an RSA key under the EC label",
         Relabelled(rsa_key, QStringLiteral("RSA PRIVATE KEY"), QStringLiteral("EC PRIVATE KEY")),
         {}},
        {"an RSA key under the PKCS#8 label",
         Relabelled(rsa_key, QStringLiteral("RSA PRIVATE KEY"), QStringLiteral("PRIVATE KEY")),
         {}},
        {"a PKCS#8 key under the RSA label",
         Relabelled(Key_Pem(m.Root_Key), QStringLiteral("PRIVATE KEY"), QStringLiteral("RSA PRIVATE KEY")),
         {}},
        {"a certificate under the PKCS#8 label",
         Relabelled(m.Root, QStringLiteral("CERTIFICATE"), QStringLiteral("PRIVATE KEY")),
         {}},
        {"PKCS#8 with scrypt, right password", Scrypt_Key_Pem(m.Server_Key, "pw"), QStringLiteral("pw")},
        {"PKCS#8 with scrypt, wrong password", Scrypt_Key_Pem(m.Server_Key, "pw"), QStringLiteral("px")},
        {"PKCS#8 with a PKCS#12 id, right password",
         Pbe_Key_Pem(m.Root_Key, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, "pw"), QStringLiteral("pw")},
        {"a plain PKCS#8 key under the encrypted label",
         Relabelled(Key_Pem(m.Server_Key), QStringLiteral("PRIVATE KEY"),
                    QStringLiteral("ENCRYPTED PRIVATE KEY")),
         QStringLiteral("pw")},
        {"an encrypted PKCS#8 key under the plain label",
         Relabelled(Key_Pem(m.Server_Key, "pw"), QStringLiteral("ENCRYPTED PRIVATE KEY"),
                    QStringLiteral("PRIVATE KEY")),
         QStringLiteral("pw")},
    };
    for (const TKey_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPar_Gen par = Good();
        par.TLS_Server_Key = c.Text;
        par.TLS_Server_Key_Password = c.Password;
        const QString expected = General_Reader_Key(c.Text, c.Password);
        const TTLS_Inspection inspection = Inspect_TLS(par, {}, At);
        ASSERT_FALSE(inspection.Items.isEmpty());
        const TTLS_Item& key = inspection.Items[0];
        EXPECT_EQ(key.Sha256, expected);
        EXPECT_EQ(key.Key.isEmpty(), expected.isEmpty());
        EXPECT_EQ(ERR_peek_error(), 0ul) << "errors left queued";
    }
}

TEST(TLS_Inspection, reads_the_facts_of_each_item)
{
    const TMaterial& m = Material();
    TPar_Gen par = Good();
    par.TLS_Server_Key = Key_Pem(m.Server_Key, "pw");
    par.TLS_Server_Key_Password = QStringLiteral("pw");
    const QVector<TTLS_Known_Cert_Row> known = {{true, m.Client, {}}, {true, {}, QStringLiteral("no text")}};
    const TTLS_Inspection inspection = Inspect_TLS(par, known, At);
    ASSERT_EQ(inspection.Items.size(), 5);

    const TTLS_Item& key = inspection.Items[0];
    EXPECT_EQ(key.What, TTLS_What::Key);
    EXPECT_TRUE(key.Present);
    EXPECT_TRUE(key.Encrypted);
    EXPECT_EQ(key.Key, "EC P-256");
    EXPECT_EQ(key.Sha256, Public_Key_Sha256(m.Server_Key));
    EXPECT_TRUE(key.Subject.isEmpty());

    const TTLS_Item& server = inspection.Items[1];
    EXPECT_TRUE(server.Present);
    EXPECT_EQ(server.Subject, "CN=server.example,O=Tessara Test");
    EXPECT_EQ(server.Issuer, "CN=Test Root,O=Tessara Test");
    EXPECT_EQ(TLS_Time_Text(server.Not_Before), "2024-01-01T00:00:00Z");
    EXPECT_EQ(TLS_Time_Text(server.Not_After), "2030-01-01T00:00:00Z");
    EXPECT_EQ(server.Key, "EC P-256");
    EXPECT_EQ(server.Sha256, Pem_Sha256(par.TLS_Server_Server_Certificate));
    EXPECT_EQ(server.Signature, "sha256WithRSAEncryption");

    const TTLS_Item& root = inspection.Items[2];
    EXPECT_EQ(root.Key, "RSA 2048");
    EXPECT_EQ(root.Subject, root.Issuer);

    EXPECT_EQ(inspection.Items[3].Row, 1);
    EXPECT_EQ(inspection.Items[3].Subject, "CN=client one,O=Tessara Test");
    EXPECT_EQ(inspection.Items[4].Row, 2);
    EXPECT_FALSE(inspection.Items[4].Has_Text);
    EXPECT_FALSE(inspection.Items[4].Present);
    EXPECT_TRUE(inspection.Findings.isEmpty());

    // A key that the password does not open is there, but nothing of it can be known.
    par.TLS_Server_Key_Password = QStringLiteral("wrong");
    const TTLS_Item locked = Inspect_TLS(par, {}, At).Items[0];
    EXPECT_TRUE(locked.Present);
    EXPECT_TRUE(locked.Key.isEmpty());
    EXPECT_TRUE(locked.Sha256.isEmpty());
}

TEST(TLS_Inspection, texts_name_facts_and_findings_but_never_the_secrets)
{
    const TMaterial& m = Material();
    TPar_Gen par = Good();
    par.TLS_Server_Key = Key_Pem(m.Stranger_Key, "Pa55-w0rd!");
    par.TLS_Server_Key_Password = QStringLiteral("Pa55-w0rd!");
    par.TLS_Server_Enable_Known_Cert = true;
    const QVector<TTLS_Known_Cert_Row> known = {{true, m.Client, {}}, {true, m.Client, {}}};
    const TTLS_Inspection inspection = Inspect_TLS(par, known, At);
    const TLang_Strings english;

    const QString report = TLS_Inspection_Report(inspection, english);
    const QString json = QString::fromUtf8(TLS_Inspection_Json(inspection));
    for (const QString& out : {report, json}) {
        EXPECT_FALSE(out.contains(QStringLiteral("Pa55-w0rd!")));
        for (const QString& secret : {par.TLS_Server_Key, par.TLS_Server_Server_Certificate, m.Client})
            for (const QString& line : Pem_Body_Lines(secret))
                ASSERT_FALSE(out.contains(line)) << line.toStdString();
        EXPECT_FALSE(out.contains(QStringLiteral("BEGIN")));
    }
    EXPECT_TRUE(report.contains(english[Txt::ParGen_TLS_Key_Mismatch])) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("The same certificate as row 1"))) << report.toStdString();
    EXPECT_TRUE(report.contains(english[Txt::ParGen_TLS_Encrypted]));

    const TTLS_Item& server = inspection.Items[1];
    EXPECT_EQ(TLS_Item_Summary(server, english), "CN=server.example,O=Tessara Test, valid until 2030-01-01");
    EXPECT_EQ(TLS_Item_Summary(inspection.Items[0], english), "EC P-256 private key");
    EXPECT_EQ(TLS_Item_Facts(server, english),
              "Subject: CN=server.example,O=Tessara Test\nIssuer: CN=Test Root,O=Tessara Test\n"
              "Valid until: 2030-01-01\nSHA-256 fingerprint: "
                  + server.Sha256);
    // Told against a time, the date says what is left of it.
    const QDateTime end = server.Not_After;
    const std::pair<QDateTime, const char*> left[] = {
        {end.addSecs(1), "Expired"},
        {end.addSecs(-3600), "Expires today"},
        {end.addSecs(-86400), "Expires in 1 day"},
        {end.addDays(-10).addSecs(-5), "Expires in 10 days"},
    };
    for (const auto& [at, text] : left)
        EXPECT_EQ(TLS_Item_Facts(server, english, at).section(u'\n', 2, 2),
                  QStringLiteral("Valid until: 2030-01-01 (%1)").arg(QLatin1StringView(text)))
            << text;

    // A finding's sentence carries its dates and numbers.
    TTLS_Inspection soon = Inspect_TLS(
        [&] {
            TPar_Gen p = Good();
            p.TLS_Server_Server_Certificate = m.Server(m.Server_Key, At.addYears(-1), At.addDays(10));
            return p;
        }(),
        {}, At);
    ASSERT_EQ(soon.Findings.size(), 1);
    EXPECT_EQ(TLS_Finding_Text(soon.Findings[0], soon, english), "Expires on 2025-06-11, in 10 days");
}

TEST(TLS_Inspection, json_has_the_keys_in_order_and_nulls_where_nothing_applies)
{
    const TMaterial& m = Material();
    TPar_Gen par = Good();
    par.TLS_Server_Key = Key_Pem(m.Stranger_Key);
    par.TLS_Server_Root_Certificate.clear();
    const TTLS_Inspection inspection = Inspect_TLS(par, {{true, m.Client, {}}}, At);
    const QByteArray text = TLS_Inspection_Json(inspection);

    QJsonParseError error;
    const QJsonObject root = QJsonDocument::fromJson(text, &error).object();
    ASSERT_EQ(error.error, QJsonParseError::NoError) << text.toStdString();
    EXPECT_EQ(root.keys(), QStringList({"findings", "items"}));
    const QJsonArray items = root[QStringLiteral("items")].toArray();
    ASSERT_EQ(items.size(), 4);
    const QJsonObject key = items[0].toObject();
    EXPECT_EQ(key[QStringLiteral("what")], "key");
    EXPECT_TRUE(key[QStringLiteral("row")].isNull());
    EXPECT_EQ(key[QStringLiteral("present")], true);
    EXPECT_TRUE(key[QStringLiteral("subject")].isNull());
    EXPECT_TRUE(key[QStringLiteral("not_after")].isNull());
    EXPECT_EQ(key[QStringLiteral("key")], "EC P-256");
    const QJsonObject server = items[1].toObject();
    EXPECT_EQ(server[QStringLiteral("subject")], "CN=server.example,O=Tessara Test");
    EXPECT_EQ(server[QStringLiteral("not_before")], "2024-01-01T00:00:00Z");
    EXPECT_EQ(server[QStringLiteral("sha256")].toString().size(), 64);
    const QJsonObject absent = items[2].toObject();
    EXPECT_EQ(absent[QStringLiteral("what")], "root_certificate");
    EXPECT_EQ(absent[QStringLiteral("present")], false);
    for (const char* k : {"subject", "issuer", "not_before", "not_after", "key", "sha256"})
        EXPECT_TRUE(absent[QString::fromLatin1(k)].isNull()) << k;
    EXPECT_EQ(items[3].toObject()[QStringLiteral("row")], 1);
    EXPECT_EQ(root[QStringLiteral("findings")].toArray(),
              QJsonArray({QJsonObject{{"code", "key_mismatch"}, {"what", "key"}, {"row", QJsonValue()}}}));

    // People read the keys in this order.
    const QRegularExpression order(QStringLiteral(
        R"re(\{"what": "server_certificate", "row": null, "present": true, "subject": "[^"]*", "issuer": "[^"]*", )re"
        R"re("not_before": "[^"]*", "not_after": "[^"]*", "key": "EC P-256", "sha256": "[0-9a-f]{64}"\})re"));
    EXPECT_TRUE(order.match(QString::fromUtf8(text)).hasMatch()) << text.toStdString();
    EXPECT_TRUE(text.contains(R"({"code": "key_mismatch", "what": "key", "row": null})"));
}

TEST(TLS_Inspection, reads_the_configuration_files)
{
    const TMaterial& m = Material();
    QTemporaryDir dir;
    const QString par_gen = dir.filePath(QStringLiteral("ParGen.xml"));
    const QString known = dir.filePath(QStringLiteral("TLS_Known_Cert.xml"));
    TPar_Gen par = Good();
    par.TLS_Server_Enable_Known_Cert = true;
    ASSERT_EQ(Write_ParGen(par_gen, par), QString());

    // No list yet: only known certificates but none there.
    QString error;
    TTLS_Inspection inspection = Inspect_TLS_Files(par_gen, known, At, &error);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(Describe(Codes(inspection)), Describe({{C::Missing, K::Known_Certificate, 0}}));

    // Every row of the file, also one past an empty certificate, as the compiler takes them.
    Write_File_Bytes(
        known, "<TLS_Server_Known_Cert><row Enable=\"Y\" Certificate=\"\"/><row Enable=\"Y\" Certificate=\""
                   + m.Client.toUtf8().replace("\n", "&#10;") + "\"/></TLS_Server_Known_Cert>");
    inspection = Inspect_TLS_Files(par_gen, known, At, &error);
    EXPECT_TRUE(error.isEmpty());
    ASSERT_EQ(inspection.Items.size(), 5);
    EXPECT_TRUE(inspection.Items[4].Present);
    EXPECT_EQ(inspection.Items[4].Row, 2);
    EXPECT_TRUE(inspection.Findings.isEmpty());

    Write_File_Bytes(known, "<TLS_Server_Known_Cert><row");
    Inspect_TLS_Files(par_gen, known, At, &error);
    EXPECT_TRUE(error.contains(QStringLiteral("TLS_Known_Cert.xml"))) << error.toStdString();
    Write_File_Bytes(par_gen, "<Par_Gen>");
    Inspect_TLS_Files(par_gen, known, At, &error);
    EXPECT_TRUE(error.contains(QStringLiteral("ParGen.xml"))) << error.toStdString();
}

TEST(TLS_Inspection, survives_texts_that_are_no_pem)
{
    // Garbage around and inside PEM lines: no crash, no prompt, nothing left queued.
    const QString cert = Material().Client;
    const QStringList texts = {
        QStringLiteral("-----BEGIN CERTIFICATE-----"),
        QStringLiteral("-----BEGIN CERTIFICATE-----\n-----END CERTIFICATE-----"),
        QStringLiteral("-----BEGIN ENCRYPTED PRIVATE KEY-----\nAAAA\n-----END ENCRYPTED PRIVATE KEY-----"),
        QString(cert).replace(u'A', u'B'),
        QString(u'\0') + cert,
        QStringLiteral("\xFF\xFE")};
    for (const QString& text : texts) {
        const TTLS_Item c = Inspect_Certificate_Text(text);
        const TTLS_Item k = Inspect_Key_Text(text, QStringLiteral("pw"));
        EXPECT_FALSE(k.Present && !k.Key.isEmpty());
        EXPECT_EQ(ERR_peek_error(), 0ul);
        (void)c;
    }
    EXPECT_TRUE(
        Inspect_Certificate_Text(QStringLiteral("noise\n") + cert + QStringLiteral("\nmore noise")).Present);
}

namespace {

// The DER body of a PEM text.
QByteArray Der_Of(const QString& pem)
{
    return QByteArray::fromBase64(Pem_Body_Lines(pem).join(QString()).toLatin1());
}

} // namespace

// A key whose password derivation asks for a cost no tool writes is named as such at once
// and left unopened (nothing else is judged of it); the costs tools do write still open.
TEST(TLS_Inspection, a_key_derivation_beyond_what_tools_write_is_refused_at_once)
{
    const TMaterial& m = Material();
    const QString pbkdf2 = Key_Pem(m.Server_Key, "pw");
    const QString pkcs12 = Pbe_Key_Pem(m.Server_Key, NID_pbe_WithSHA1And3_Key_TripleDES_CBC, "pw");
    const QString scrypt = Scrypt_Key_Pem(m.Server_Key, "pw");
    const QString rounds_far_more = QStringLiteral(
        "The key's password protection asks for %1 rounds of derivation, far more than any tool writes; "
        "not opened");
    const QString below_one = QStringLiteral(
        "The key's password protection gives a round count below one, which no tool writes; not opened");
    const QString scrypt_far_more = QStringLiteral(
        "The key's password protection asks for scrypt with N = %1, r = %2, p = %3 (%4 MiB of work), far "
        "more than any tool writes; not opened");
    struct TKdf_Case {
        const char* Name;
        QString Text;
        const char* Password;
        std::set<TExpected> Expected;
        QString Sentence; // of key_kdf_cost
    };
    const std::vector<TKdf_Case> cases = {
        {"PBKDF2 with 2048 rounds, as OpenSSL writes it", pbkdf2, "pw", {}, {}},
        {"PBKDF2 with 2048 rounds, wrong password", pbkdf2, "px", {{C::Key_Password, K::Key, 0}}, {}},
        {"PBKDF2 raised to 2^28",
         With_Iterations(pbkdf2, "268435456"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         rounds_far_more.arg(QStringLiteral("268435456"))},
        {"PBKDF2 raised to 2^31-1",
         With_Iterations(pbkdf2, "2147483647"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         rounds_far_more.arg(QStringLiteral("2147483647"))},
        {"PBKDF2 raised to 2^31-1, no password",
         With_Iterations(pbkdf2, "2147483647"),
         "",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         rounds_far_more.arg(QStringLiteral("2147483647"))},
        {"PBKDF2 one round past the bound",
         With_Iterations(pbkdf2, "10000001"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         rounds_far_more.arg(QStringLiteral("10000001"))},
        {"PBKDF2 beyond 64 bits",
         With_Iterations(pbkdf2, "36893488147419103232"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         rounds_far_more.arg(QStringLiteral("≥ 18446744073709551615"))},
        {"PBKDF2 with 2^32+1 rounds, one once cut to 32 bits",
         With_Iterations(pbkdf2, "4294967297"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         rounds_far_more.arg(QStringLiteral("4294967297"))},
        {"PBKDF2 with no rounds",
         With_Iterations(pbkdf2, "0"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         below_one},
        {"PBKDF2 with a negative count, 2^31-1 once cut to 32 bits",
         With_Iterations(pbkdf2, "-2147483649"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         below_one},
        {"PKCS#12 id with 2048 rounds, as OpenSSL writes it", pkcs12, "pw", {}, {}},
        {"PKCS#12 id raised to 2^28",
         With_Iterations(pkcs12, "268435456"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         rounds_far_more.arg(QStringLiteral("268435456"))},
        {"scrypt as OpenSSL writes it", scrypt, "pw", {}, {}},
        {"scrypt with N = 2^20",
         With_Scrypt(scrypt, "1048576", "8", "1"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         scrypt_far_more.arg(QStringLiteral("1048576"), QStringLiteral("8"), QStringLiteral("1"),
                             QStringLiteral("1024"))},
        {"scrypt with p = 1024",
         With_Scrypt(scrypt, "16384", "8", "1024"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         scrypt_far_more.arg(QStringLiteral("16384"), QStringLiteral("8"), QStringLiteral("1024"),
                             QStringLiteral("16384"))},
        {"scrypt whose work overflows 64 bits",
         With_Scrypt(scrypt, "4611686018427387904", "8", "1"),
         "pw",
         {{C::Key_Kdf_Cost, K::Key, 0}},
         scrypt_far_more.arg(QStringLiteral("4611686018427387904"), QStringLiteral("8"), QStringLiteral("1"),
                             QStringLiteral("≥ 17592186044415"))},
        {"the older encrypted form, one MD5 round", Traditional_Key_Pem(m.Server_Key, "pw"), "pw", {}, {}},
    };
    const TLang_Strings english;
    for (const TKdf_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TPar_Gen par = Good();
        par.TLS_Server_Key = c.Text;
        par.TLS_Server_Key_Password = QString::fromLatin1(c.Password);
        QElapsedTimer clock;
        clock.start();
        const TTLS_Inspection inspection = Inspect_TLS(par, {}, At);
        const qint64 ms = clock.elapsed();
        EXPECT_EQ(Describe(Codes(inspection)), Describe(c.Expected));
        const TTLS_Item& key = inspection.Items[0];
        EXPECT_TRUE(key.Present);
        EXPECT_TRUE(key.Encrypted);
        EXPECT_EQ(key.Key.isEmpty(), !c.Expected.empty());
        EXPECT_EQ(ERR_peek_error(), 0ul) << "errors left queued";
        if (c.Sentence.isEmpty())
            continue;
        EXPECT_LT(ms, 1000) << "the key was derived";
        EXPECT_TRUE(key.Sha256.isEmpty());
        ASSERT_EQ(inspection.Findings.size(), 1);
        EXPECT_EQ(TLS_Finding_Text(inspection.Findings[0], inspection, english), c.Sentence);
        EXPECT_TRUE(TLS_Inspection_Json(inspection)
                        .contains(R"({"code": "key_kdf_cost", "what": "key", "row": null})"));
        EXPECT_TRUE(TLS_Inspection_Report(inspection, english).contains(c.Sentence));
    }
}

// The reader of the derivation parameters on its own, at the bounds and on what is not
// such a structure: nothing in it derives.
TEST(TLS_Inspection, reads_the_key_derivation_parameters_as_written)
{
    const TMaterial& m = Material();
    const QString pbkdf2 = Key_Pem(m.Server_Key, "pw");
    const QString scrypt = Scrypt_Key_Pem(m.Server_Key, "pw");
    using D = TKey_Derivation_Kind;
    struct TReader_Case {
        const char* Name;
        QByteArray Der;
        D Kind;
        quint64 Iterations;
        quint64 N, R, P;
        bool Refused;
    };
    const quint64 beyond = Key_Derivation_Beyond;
    QByteArray truncated = Der_Of(pbkdf2);
    truncated.chop(1);
    const std::vector<TReader_Case> cases = {
        {"PBKDF2 as OpenSSL writes it", Der_Of(pbkdf2), D::Pbkdf2, 2048, 0, 0, 0, false},
        {"PBKDF2 at the bound", Der_Of(With_Iterations(pbkdf2, "10000000")), D::Pbkdf2, 10000000, 0, 0, 0,
         false},
        {"PBKDF2 past the bound", Der_Of(With_Iterations(pbkdf2, "10000001")), D::Pbkdf2, 10000001, 0, 0, 0,
         true},
        {"PBKDF2 at 2^64-1", Der_Of(With_Iterations(pbkdf2, "18446744073709551615")), D::Pbkdf2, beyond, 0, 0,
         0, true},
        {"PBKDF2 with one round", Der_Of(With_Iterations(pbkdf2, "1")), D::Pbkdf2, 1, 0, 0, 0, false},
        {"PKCS#12 id", Der_Of(Pbe_Key_Pem(m.Server_Key, NID_pbe_WithSHA1And2_Key_TripleDES_CBC, "pw")),
         D::Pbe, 2048, 0, 0, 0, false},
        {"scrypt as OpenSSL writes it", Der_Of(scrypt), D::Scrypt, 0, 16384, 8, 1, false},
        {"scrypt at the bound: 256 MiB", Der_Of(With_Scrypt(scrypt, "16384", "8", "16")), D::Scrypt, 0, 16384,
         8, 16, false},
        {"scrypt past the bound", Der_Of(With_Scrypt(scrypt, "16384", "8", "17")), D::Scrypt, 0, 16384, 8, 17,
         true},
        {"scrypt beyond 64 bits", Der_Of(With_Scrypt(scrypt, "36893488147419103232", "1", "1")), D::Scrypt, 0,
         beyond, 1, 1, true},
        {"scrypt with a negative p: OpenSSL refuses it", Der_Of(With_Scrypt(scrypt, "16384", "8", "-1")),
         D::Unknown, 0, 0, 0, 0, false},
        {"a plain PKCS#8 key", Der_Of(Key_Pem(m.Server_Key)), D::Unknown, 0, 0, 0, 0, false},
        {"a truncated structure", truncated, D::Unknown, 0, 0, 0, 0, false},
        {"nothing", QByteArray(), D::Unknown, 0, 0, 0, 0, false},
    };
    for (const TReader_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TKey_Derivation d = Read_Key_Derivation(c.Der);
        EXPECT_EQ(int(d.Kind), int(c.Kind));
        EXPECT_EQ(d.Iterations, c.Iterations);
        EXPECT_EQ(d.N, c.N);
        EXPECT_EQ(d.R, c.R);
        EXPECT_EQ(d.P, c.P);
        EXPECT_EQ(d.Refused(), c.Refused);
        EXPECT_EQ(d.Derivable(), c.Kind != D::Unknown && !c.Refused);
        EXPECT_EQ(ERR_peek_error(), 0ul) << "errors left queued";
    }
}
