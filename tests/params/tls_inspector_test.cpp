#include "params/tls_inspector.h"

#include "support/test_support.h"
#include "support/tls_material.h"
#include "tables/tls_known_cert_file.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace Tls_Material;

QDateTime Day(int d)
{
    return QDateTime(QDate(2025, 6, d), QTime(0, 0), Qt::UTC);
}

// A key locked with a password (its key derivation is what takes long) and client
// certificates, one of them twice.
struct TTexts {
    TTexts()
    {
        Par.TLS_Server_Enable = true;
        Par.TLS_Server_Key = Key_Pem(Key, "pass");
        Par.TLS_Server_Key_Password = QStringLiteral("pass");
        Par.TLS_Server_Server_Certificate = Certificate_Pem({.Subject = QStringLiteral("bay1"), .Key = Key});
        const QString client = Certificate_Pem({.Subject = QStringLiteral("scada"), .Key = Ec_Key()});
        Known = {{true, client, {}}, {true, client, {}}};
    }
    TKey Key = Ec_Key();
    TPar_Gen Par;
    QVector<TTLS_Known_Cert_Row> Known;
};

struct THanded {
    QDateTime At;
    QThread* Thread = nullptr;
    TTLS_Inspection Inspection;
};

TEST(TLS_Inspector, Hands_Over_Only_The_Newest_Result_In_The_Owner_Thread)
{
    const TTexts texts;
    std::vector<THanded> handed;
    TTLS_Inspector inspector([&](const TTLS_Inspection& inspection) {
        handed.push_back({inspection.At, QThread::currentThread(), inspection});
    });
    EXPECT_FALSE(inspector.Pending());

    // Typing: each edit asks again before the one before it was handed over, whether
    // its inspection is done (the first, given the time) or still waits (the second).
    inspector.Request(texts.Par, texts.Known, Day(1));
    QThread::msleep(100);
    for (int d = 2; d <= 3; ++d)
        inspector.Request(texts.Par, texts.Known, Day(d));
    EXPECT_TRUE(inspector.Pending());
    ASSERT_TRUE(inspector.Wait());
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].At, Day(3));
    EXPECT_EQ(handed[0].Thread, QThread::currentThread());
    // Kept for drawing again, until the texts it belongs to go.
    ASSERT_TRUE(inspector.Last());
    EXPECT_EQ(inspector.Last()->At, Day(3));
    inspector.Forget();
    EXPECT_FALSE(inspector.Last());

    // The result is the inspection itself, as it would have been made here.
    const TTLS_Inspection direct = Inspect_TLS(texts.Par, texts.Known, Day(3));
    ASSERT_EQ(handed[0].Inspection.Items.size(), direct.Items.size());
    for (int i = 0; i < direct.Items.size(); ++i)
        EXPECT_EQ(handed[0].Inspection.Items[i].Sha256, direct.Items[i].Sha256) << i;
    ASSERT_EQ(handed[0].Inspection.Findings.size(), direct.Findings.size());
    for (int i = 0; i < direct.Findings.size(); ++i)
        EXPECT_EQ(handed[0].Inspection.Findings[i].Code, direct.Findings[i].Code) << i;
    EXPECT_FALSE(handed[0].Inspection.Findings_Of(TTLS_What::Known_Certificate, 2).isEmpty());
    EXPECT_TRUE(handed[0].Inspection.Findings_Of(TTLS_What::Key).isEmpty());

    // A later request, after the result was handed over, is handed over too.
    inspector.Request(texts.Par, {}, Day(4));
    ASSERT_TRUE(inspector.Wait());
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].At, Day(4));
    EXPECT_TRUE(handed[1].Inspection.Findings_Of(TTLS_What::Known_Certificate, 2).isEmpty());
}

// A window holds the inspection while it opens: nothing starts before the release.
TEST(TLS_Inspector, A_Held_Request_Starts_At_The_Release)
{
    const TTexts texts;
    std::vector<QDateTime> handed;
    TTLS_Inspector inspector([&](const TTLS_Inspection& inspection) { handed.push_back(inspection.At); });
    inspector.Hold();
    inspector.Request(texts.Par, texts.Known, Day(1));
    inspector.Request(texts.Par, texts.Known, Day(2));
    EXPECT_FALSE(inspector.Wait(300));
    EXPECT_TRUE(handed.empty());
    inspector.Release();
    ASSERT_TRUE(inspector.Wait());
    EXPECT_EQ(handed, std::vector<QDateTime>{Day(2)});
    // Held again with nothing asked: later requests wait for the next release.
    inspector.Hold();
    inspector.Release();
    inspector.Request(texts.Par, {}, Day(3));
    ASSERT_TRUE(inspector.Wait());
    EXPECT_EQ(handed.back(), Day(3));
}

// A window closed while its texts are read: nothing is handed over later, to a window
// that is gone.
TEST(TLS_Inspector, Ends_With_Its_Owner_While_An_Inspection_Runs_Or_Waits)
{
    const TTexts texts;
    int handed = 0;
    for (int pending = 1; pending <= 3; ++pending) {
        {
            TTLS_Inspector inspector([&](const TTLS_Inspection&) { ++handed; });
            for (int d = 1; d <= pending; ++d)
                inspector.Request(texts.Par, texts.Known, Day(d));
        }
        QCoreApplication::processEvents();
    }
    {
        // One that finished and posted its result before the end.
        TTLS_Inspector inspector([&](const TTLS_Inspection&) { ++handed; });
        inspector.Request(texts.Par, {}, Day(1));
        QThread::msleep(200);
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(handed, 0);
}

// The known certificates read from their file on the inspector's thread, with the reader's
// message when it cannot; and a request cancelled while it runs is never handed over.
TEST(TLS_Inspector, Reads_The_Known_Certificates_File_And_Drops_What_Was_Cancelled)
{
    const TTexts texts;
    QTemporaryDir dir;
    const QString known = dir.filePath(QStringLiteral("TLS_Known_Cert.xml"));
    ASSERT_EQ(Save_TLS_Known_Cert(known, texts.Known), QString());
    std::vector<TTLS_Inspection> handed;
    TTLS_Inspector inspector([&](const TTLS_Inspection& inspection) { handed.push_back(inspection); });

    inspector.Request_With_File(texts.Par, known, Day(1));
    ASSERT_TRUE(inspector.Wait());
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0].Items.size(), 5);
    EXPECT_FALSE(handed[0].Findings_Of(TTLS_What::Known_Certificate, 2).isEmpty());
    EXPECT_TRUE(inspector.Last_Error().isEmpty());

    Write_File_Bytes(known, "<TLS_Server_Known_Cert><row");
    inspector.Request_With_File(texts.Par, known, Day(2));
    ASSERT_TRUE(inspector.Wait());
    ASSERT_EQ(handed.size(), 2u);
    EXPECT_EQ(handed[1].Items.size(), 3);
    EXPECT_TRUE(inspector.Last_Error().contains(QStringLiteral("TLS_Known_Cert.xml")))
        << inspector.Last_Error().toStdString();
    inspector.Forget();
    EXPECT_TRUE(inspector.Last_Error().isEmpty());

    // One running, one waiting: both cancelled, neither handed over.
    inspector.Request(texts.Par, texts.Known, Day(3));
    inspector.Request(texts.Par, texts.Known, Day(4));
    inspector.Cancel();
    EXPECT_FALSE(inspector.Pending());
    QThread::msleep(200);
    QCoreApplication::processEvents();
    EXPECT_EQ(handed.size(), 2u);
    inspector.Request(texts.Par, {}, Day(5));
    ASSERT_TRUE(inspector.Wait());
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_EQ(handed[2].At, Day(5));
}

} // namespace
