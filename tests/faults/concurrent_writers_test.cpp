// Writers of one folder at the same time: two compiles of different configurations into
// one output folder leave the pair of one of them every time, never a mix, and never
// take a file of the user's for a leftover of their own. A writer that finds the folder
// held waits, and after a bounded wait says "configuration in use".
#include "common/file_access.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_diff.h"
#include "compiler/bank_files.h"
#include "params/par_gen.h"
#include "support/test_support.h"
#include "tables/tls_known_cert_file.h"

#include "fault_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

#ifdef TESSARA_CLI

// A configuration with a large second bank (known certificates), so that its save takes
// long enough for the other compile to come in between.
void Write_Large_Configuration(const QString& folder)
{
    TPar_Gen par;
    par.TLS_Server_Enable = true;
    par.TLS_Server_Enable_Known_Cert = true;
    par.NTP_Server_URL = QStringLiteral("ntp.large.example");
    par.NTP_Poll_Time = QStringLiteral("60");
    ASSERT_EQ(Write_ParGen(folder + QStringLiteral("/ParGen.xml"), par), QString());
    QVector<TTLS_Known_Cert_Row> certificates;
    for (int i = 0; i < TLS_Known_Cert_Table_Rows; ++i)
        certificates << TTLS_Known_Cert_Row{true, QStringLiteral("Q0VSVA%1").arg(i).repeated(6000),
                                            QString()};
    ASSERT_EQ(Save_TLS_Known_Cert(folder + QStringLiteral("/TLS_Known_Cert.xml"), certificates), QString());
}

QProcess* Start_Compile(const QString& config, const QString& out, QObject* parent)
{
    auto* cli = new QProcess(parent);
    cli->setProcessChannelMode(QProcess::MergedChannels);
    cli->start(QStringLiteral(TESSARA_CLI),
               {QStringLiteral("compile"), config, QStringLiteral("--out"), out});
    return cli;
}

struct TPair {
    QByteArray Bank1;
    QByteArray Bank2;
    bool operator==(const TPair&) const = default;
};

TPair Read_Pair(const QString& folder)
{
    return {Read_File_Bytes(folder + QStringLiteral("/bank1.bin")),
            Read_File_Bytes(folder + QStringLiteral("/bank2.bin"))};
}

// Compiles each configuration alone into a folder of its own: the pairs to compare with.
void Compile_Alone(const QString (&configs)[2], const QTemporaryDir& dir, TPair (&solo)[2],
                   QString (&solo_dirs)[2])
{
    QObject owner;
    for (int k = 0; k < 2; ++k) {
        solo_dirs[k] = dir.filePath(QStringLiteral("solo%1").arg(k));
        QProcess* cli = Start_Compile(configs[k], solo_dirs[k], &owner);
        ASSERT_TRUE(cli->waitForFinished(60000));
        ASSERT_EQ(cli->exitCode(), 0) << cli->readAll().toStdString();
        solo[k] = Read_Pair(solo_dirs[k]);
    }
}

// tessara-cli diff OLD NEW --json: its exit code and output.
std::pair<int, QByteArray> Diff_Json(const QString& old_dir, const QString& new_dir)
{
    QProcess diff;
    diff.setProcessChannelMode(QProcess::MergedChannels);
    diff.start(QStringLiteral(TESSARA_CLI),
               {QStringLiteral("diff"), old_dir, new_dir, QStringLiteral("--json")});
    diff.waitForFinished(60000);
    return {diff.exitCode(), diff.readAll()};
}

// Files of the user's in the output folder, named like leftovers of a save.
const QStringList User_Files = {QStringLiteral("bank2.bin.OLD001"), QStringLiteral("bank1.bin.OLD001"),
                                QStringLiteral("bank2.bin.240115"), QStringLiteral("bank1.bin.AbC123")};

#endif

TEST(Concurrent_Writers, Two_Compiles_Into_One_Folder_Leave_One_Compiles_Pair)
{
#ifndef TESSARA_CLI
    GTEST_SKIP() << "tessara-cli is not built";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString large = dir.filePath(QStringLiteral("Large"));
    const QString small = Test_Data(QStringLiteral("compiler/full"));
    ASSERT_TRUE(QDir().mkpath(large));
    ASSERT_NO_FATAL_FAILURE(Write_Large_Configuration(large));

    // Each configuration compiled alone gives the pair to compare with.
    QObject owner;
    TPair solo[2];
    QString solo_dirs[2];
    const QString configs[2] = {large, small};
    ASSERT_NO_FATAL_FAILURE(Compile_Alone(configs, dir, solo, solo_dirs));
    ASSERT_NE(solo[0], solo[1]);
    ASSERT_GT(solo[0].Bank2.size(), 300000);

    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    for (const QString& name : User_Files)
        Write_File_Bytes(out + u'/' + name, "the user's " + name.toUtf8());
    QStringList expected_entries =
        User_Files + QStringList{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")};
    expected_entries.sort();

    int mixed = 0;
    int last_large = 0;
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE(round);
        // Alternate which one starts first, so either may end last.
        QProcess* first = Start_Compile(configs[round % 2], out, &owner);
        QProcess* second = Start_Compile(configs[1 - round % 2], out, &owner);
        for (QProcess* cli : {first, second}) {
            ASSERT_TRUE(cli->waitForFinished(60000));
            EXPECT_EQ(cli->exitCode(), 0) << cli->readAll().toStdString();
            delete cli;
        }
        const TPair pair = Read_Pair(out);
        if (pair == solo[0])
            ++last_large;
        else if (!(pair == solo[1]))
            ++mixed;
        QStringList entries = Folder_Entries(out);
        entries.sort();
        ASSERT_EQ(entries, expected_entries);
    }
    EXPECT_EQ(mixed, 0);
    RecordProperty("rounds_ending_with_the_large_configuration", last_large);
    for (const QString& name : User_Files)
        EXPECT_EQ(Read_File_Bytes(out + u'/' + name), "the user's " + name.toUtf8()) << name.toStdString();
#endif
}

// Readers of the pair between two writers: while two shells compile into one folder
// over and over, every read of the pair (as diff and the update step read it) gives one
// compile's pair, in this process and in tessara-cli diff.
TEST(Concurrent_Writers, Readers_Between_Two_Writers_See_One_Compiles_Pair)
{
#ifndef TESSARA_CLI
    GTEST_SKIP() << "tessara-cli is not built";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString large = dir.filePath(QStringLiteral("Large"));
    const QString small = Test_Data(QStringLiteral("compiler/full"));
    ASSERT_TRUE(QDir().mkpath(large));
    ASSERT_NO_FATAL_FAILURE(Write_Large_Configuration(large));
    QObject owner;
    const QString configs[2] = {large, small};
    TPair solo[2];
    QString solo_dirs[2];
    ASSERT_NO_FATAL_FAILURE(Compile_Alone(configs, dir, solo, solo_dirs));
    const QString out = dir.filePath(QStringLiteral("out"));
    {
        QProcess* cli = Start_Compile(small, out, &owner);
        ASSERT_TRUE(cli->waitForFinished(60000));
        ASSERT_EQ(cli->exitCode(), 0);
    }

    const auto [small_code, small_to_large] = Diff_Json(solo_dirs[1], solo_dirs[0]);
    ASSERT_EQ(small_code, 1);

    // Two writers, each compiling its configuration again and again.
    std::atomic<bool> writing{true};
    std::atomic<int> writes{0};
    std::vector<std::thread> writers;
    for (int k = 0; k < 2; ++k) {
        writers.emplace_back([&, k] {
            for (int n = 0; n < 40 && writing; ++n) {
                QProcess cli;
                cli.setProcessChannelMode(QProcess::MergedChannels);
                cli.start(QStringLiteral(TESSARA_CLI),
                          {QStringLiteral("compile"), configs[k], QStringLiteral("--out"), out});
                cli.waitForFinished(60000);
                writes += cli.exitCode() == 0;
            }
        });
    }
    // Readers: this process, and tessara-cli diff against each configuration's own pair
    // (0: the same pair as one of them).
    int reads = 0;
    int mixed = 0;
    int diff_runs = 0;
    int diff_mixed = 0;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 60000 && reads < 400) {
        TBank_Pair pair;
        ASSERT_EQ(Read_Bank_Pair(out, pair), QString());
        ++reads;
        const TPair read{pair.Bank1, pair.Bank2};
        mixed += !(read == solo[0]) && !(read == solo[1]);
        if (reads % 8 == 0) {
            // Against the large configuration's pair: no change, or exactly the changes
            // from the small one's; a mixed pair gives other changes.
            const auto [code, text] = Diff_Json(out, solo_dirs[0]);
            ++diff_runs;
            diff_mixed += !(code == 0 || (code == 1 && text == small_to_large));
        }
    }
    writing = false;
    for (std::thread& writer : writers)
        writer.join();
    EXPECT_EQ(mixed, 0) << "of " << reads << " reads";
    EXPECT_EQ(diff_mixed, 0) << "of " << diff_runs << " diff runs";
    EXPECT_GT(writes, 10);
    RecordProperty("reads", reads);
    RecordProperty("writes", writes.load());
#endif
}

// While another writer holds the folder, a compile waits; it writes once the folder is
// free, and gives up with "configuration in use" when it stays held.
TEST(Concurrent_Writers, A_Held_Folder_Is_Waited_For_Then_Reported_In_Use)
{
#ifndef TESSARA_CLI
    GTEST_SKIP() << "tessara-cli is not built";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString out = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(out));
    const QString config = Test_Data(QStringLiteral("compiler/full"));
    QObject owner;

    {
        auto lock = std::make_unique<TFolder_Lock>(out);
        ASSERT_TRUE(lock->Held());
        QProcess* cli = Start_Compile(config, out, &owner);
        ASSERT_TRUE(cli->waitForStarted());
        QThread::msleep(1500);
        EXPECT_EQ(cli->state(), QProcess::Running) << "the compile waits for the folder";
        EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/bank2.bin")));
        lock.reset();
        ASSERT_TRUE(cli->waitForFinished(60000));
        EXPECT_EQ(cli->exitCode(), 0) << cli->readAll().toStdString();
        EXPECT_EQ(Folder_Entries(out),
                  (QStringList{QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")}));
    }

    const TPair before = Read_Pair(out);
    Write_File_Bytes(out + QStringLiteral("/bank1.bin"), "older bank");
    const TFolder_Lock lock(out);
    ASSERT_TRUE(lock.Held());
    QProcess* cli = Start_Compile(config, out, &owner);
    ASSERT_TRUE(cli->waitForFinished(60000));
    const QString output = QString::fromUtf8(cli->readAll());
    EXPECT_EQ(cli->exitCode(), 1);
    EXPECT_TRUE(output.contains(QStringLiteral("configuration in use"))) << output.toStdString();
    EXPECT_TRUE(output.contains(QDir::toNativeSeparators(out))) << output.toStdString();
    EXPECT_EQ(Read_File_Bytes(out + QStringLiteral("/bank1.bin")), "older bank");
    EXPECT_EQ(Read_File_Bytes(out + QStringLiteral("/bank2.bin")), before.Bank2);
#endif
}

} // namespace
