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

} // namespace
