// This program links its OpenSSL calls through src/common/openssl_on_demand.cpp, as the
// programs do: libcrypto comes in with the first text there is to read, and the
// calls reach it unchanged.
#include "params/tls_inspection.h"
#include "support/test_support.h"

#include <QDateTime>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace {

bool Crypto_Loaded()
{
    void* handle = dlopen("libcrypto.so.3", RTLD_LAZY | RTLD_NOLOAD);
    if (handle)
        dlclose(handle);
    return handle != nullptr;
}

// Before main: what the loader brought in with the program.
const bool Crypto_Loaded_At_Start = Crypto_Loaded();

TEST(OpenSSL_On_Demand, libcrypto_comes_with_the_first_text_to_read)
{
    ASSERT_FALSE(Crypto_Loaded_At_Start) << "libcrypto was loaded at start";
    ASSERT_FALSE(Crypto_Loaded()) << "an earlier test loaded libcrypto";
    const QDateTime at(QDate(2027, 6, 1), QTime(12, 0), Qt::UTC);

    // What the windows do when they are built: inspect fields that hold nothing.
    TPar_Gen par;
    par.TLS_Server_Enable = true;
    par.TLS_Server_Enable_Known_Cert = true;
    const TTLS_Inspection empty =
        Inspect_TLS(par, QVector<TTLS_Known_Cert_Row>{{true, QString(), QString()}}, at);
    EXPECT_FALSE(Crypto_Loaded());
    ASSERT_EQ(empty.Findings.size(), 3);
    for (const TTLS_Finding& finding : empty.Findings)
        EXPECT_EQ(finding.Code, TTLS_Code::Missing);

    // A certificate that is its own root: reading, the chain and the fingerprint go
    // through the library, loaded now.
    const QString pem =
        QString::fromUtf8(Read_File_Bytes(QStringLiteral(TESSARA_TEST_DATA "/tables/client_cert.pem")));
    par.TLS_Server_Server_Certificate = pem;
    par.TLS_Server_Root_Certificate = pem;
    par.TLS_Server_Key = QStringLiteral("no key here");
    const TTLS_Inspection inspection =
        Inspect_TLS(par, QVector<TTLS_Known_Cert_Row>{{true, pem, QString()}}, at);
    EXPECT_TRUE(Crypto_Loaded());
    const TTLS_Item* server = inspection.Item(TTLS_What::Server_Certificate);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->Present);
    EXPECT_EQ(server->Subject, QStringLiteral("O=Tessara tests,CN=test-client"));
    EXPECT_EQ(server->Not_After, QDateTime(QDate(2036, 12, 17), QTime(19, 41, 33), Qt::UTC));
    EXPECT_EQ(server->Sha256,
              QStringLiteral("434aa32268d72a7e003e781fa606ac0e5478dceb49ac9a35a3802e95f7751de8"));
    // The key field holds no key; nothing else is wrong (the chain verifies).
    ASSERT_EQ(inspection.Findings.size(), 1);
    EXPECT_EQ(inspection.Findings[0].Code, TTLS_Code::Not_Pem);
    EXPECT_EQ(inspection.Findings[0].What, TTLS_What::Key);
}

// An encrypted PKCS#8 key put together here byte by byte (this program makes no keys):
// PBES2 with PBKDF2 (HMAC-SHA256) and AES-256-CBC, the count given, the encrypted bytes
// nonsense.
QByteArray Der(char tag, const QByteArray& body)
{
    QByteArray length;
    if (body.size() < 0x80) {
        length.append(char(body.size()));
    } else {
        for (qsizetype n = body.size(); n > 0; n >>= 8)
            length.prepend(char(n & 0xFF));
        length.prepend(char(0x80 | length.size()));
    }
    return char(tag) + length + body;
}

QString Pbkdf2_Key_Pem(const QByteArray& count)
{
    const QByteArray pbes2 = QByteArray::fromHex("2a864886f70d01050d");
    const QByteArray pbkdf2 = QByteArray::fromHex("2a864886f70d01050c");
    const QByteArray aes = QByteArray::fromHex("60864801650304012a");
    const QByteArray sha256 = QByteArray::fromHex("2a864886f70d0209");
    const QByteArray kdf = Der(0x30, Der(0x06, pbkdf2)
                                         + Der(0x30, Der(0x04, QByteArray(8, 's')) + Der(0x02, count)
                                                         + Der(0x30, Der(0x06, sha256) + Der(0x05, {}))));
    const QByteArray cipher = Der(0x30, Der(0x06, aes) + Der(0x04, QByteArray(16, 'i')));
    const QByteArray key =
        Der(0x30, Der(0x30, Der(0x06, pbes2) + Der(0x30, kdf + cipher)) + Der(0x04, QByteArray(144, 'x')));
    QString pem = QStringLiteral("-----BEGIN ENCRYPTED PRIVATE KEY-----\n");
    const QString base64 = QString::fromLatin1(key.toBase64());
    for (qsizetype at = 0; at < base64.size(); at += 64)
        pem += base64.mid(at, 64) + u'\n';
    return pem + QStringLiteral("-----END ENCRYPTED PRIVATE KEY-----\n");
}

// The derivation's parameters are read through the loaded library too, before anything
// is derived: 2^31-1 rounds are refused at once, 2048 are tried (and the nonsense fails).
TEST(OpenSSL_On_Demand, the_key_derivation_is_read_before_the_key_is_opened)
{
    const QDateTime at(QDate(2027, 6, 1), QTime(12, 0), Qt::UTC);
    TPar_Gen par;
    par.TLS_Server_Key_Password = QStringLiteral("pw");
    par.TLS_Server_Key = Pbkdf2_Key_Pem(QByteArray::fromHex("7fffffff"));
    TTLS_Inspection inspection = Inspect_TLS(par, {}, at);
    ASSERT_EQ(inspection.Findings.size(), 1);
    EXPECT_EQ(inspection.Findings[0].Code, TTLS_Code::Key_Kdf_Cost);
    EXPECT_EQ(inspection.Items[0].Derivation.Iterations, 2147483647u);

    par.TLS_Server_Key = Pbkdf2_Key_Pem(QByteArray::fromHex("0800"));
    inspection = Inspect_TLS(par, {}, at);
    ASSERT_EQ(inspection.Findings.size(), 1);
    EXPECT_EQ(inspection.Findings[0].Code, TTLS_Code::Key_Password);
    EXPECT_EQ(inspection.Items[0].Derivation.Kind, TKey_Derivation_Kind::Pbkdf2);
    EXPECT_EQ(inspection.Items[0].Derivation.Iterations, 2048u);

    // The older form: its header read, the block decrypted once, and the nonsense refused.
    par.TLS_Server_Key =
        QStringLiteral("-----BEGIN EC PRIVATE KEY-----\nProc-Type: 4,ENCRYPTED\nDEK-Info: AES-128-CBC,"
                       "00112233445566778899AABBCCDDEEFF\n\n"
                       "eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4eHh4\n-----END EC PRIVATE KEY-----\n");
    inspection = Inspect_TLS(par, {}, at);
    ASSERT_EQ(inspection.Findings.size(), 1);
    EXPECT_EQ(inspection.Findings[0].Code, TTLS_Code::Key_Password);
    EXPECT_EQ(inspection.Items[0].Derivation.Kind, TKey_Derivation_Kind::Legacy_Pem);
}

} // namespace
