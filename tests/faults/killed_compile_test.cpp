// A compile killed at any moment (power cut, the user ending the program) leaves the bank
// pair as it was or as one compile makes it, never cut short or one bank of each.
#include "fault_support.h"

#include "common/file_access.h"
#include "compiler/bank_compiler.h"
#include "compiler/bank_diff.h"
#include "compiler/bank_files.h"
#include "params/par_gen.h"
#include "support/test_support.h"
#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <random>
#include <signal.h>

namespace {

// A configuration whose second bank is large (about 420 KB of known certificates),
// so that writing it takes a while.
void Write_Large_Configuration(const QString& folder, int variant)
{
    TPar_Gen par;
    par.TLS_Server_Enable = true;
    par.TLS_Server_Enable_Known_Cert = true;
    par.TLS_Server_Key = QStringLiteral("-----BEGIN PRIVATE KEY-----\nS0VZ\n-----END PRIVATE KEY-----");
    par.NTP_Server_URL = QStringLiteral("ntp%1.example").arg(variant);
    par.NTP_Poll_Time = QString::number(60 + variant);
    ASSERT_EQ(Write_ParGen(folder + QStringLiteral("/ParGen.xml"), par), QString());

    QVector<TTLS_Known_Cert_Row> certificates;
    for (int i = 0; i < TLS_Known_Cert_Table_Rows; ++i)
        certificates << TTLS_Known_Cert_Row{
            true, QStringLiteral("QUJD%1%2").arg(variant).arg(i).repeated(7600), QString()};
    ASSERT_EQ(Save_TLS_Known_Cert(folder + QStringLiteral("/TLS_Known_Cert.xml"), certificates), QString());

    QVector<TIEC61850_Variable_Row> variables;
    for (int i = 0; i < IEC61850_Table_Rows; ++i) {
        TIEC61850_Variable_Row row = New_IEC61850_Row();
        row[IEC61850_Col::Name] = QStringLiteral("Var%1").arg(i);
        row[IEC61850_Col::Length] = QStringLiteral("4");
        row[IEC61850_Col::Position] = QString::number(i * 4);
        variables << row;
    }
    ASSERT_EQ(Save_IEC61850_Variables(folder + QStringLiteral("/IEC61850_Variables.xml"), variables),
              QString());
}

TCompiled_Banks Compile_Folder(const QString& folder)
{
    return Compile_Configuration({folder + QStringLiteral("/ParGen.xml"),
                                  folder + QStringLiteral("/IEC61850_Variables.xml"),
                                  folder + QStringLiteral("/TLS_Known_Cert.xml")},
                                 u'.');
}

bool Same_Pair(const TBank_Pair& pair, const TCompiled_Banks& banks)
{
    return pair.Bank1 == banks.Bank1 && pair.Bank2 == banks.Bank2;
}

// Two configurations compile into one folder and one of the compiles is killed at a
// random moment: whoever reads the pair next (a diff, the update step) reads one
// compile's pair, and the next save puts that pair in place and clears what the killed
// one left.
TEST(Killed_Compile, Leaves_One_Compiles_Pair_For_Every_Reader)
{
#ifndef TESSARA_CLI
    GTEST_SKIP() << "tessara-cli is not built";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString configs[2] = {dir.filePath(QStringLiteral("Bay 1")), dir.filePath(QStringLiteral("Bay 2"))};
    const QString bin = dir.filePath(QStringLiteral("out"));
    ASSERT_TRUE(QDir().mkpath(bin));

    // The old pair: what an earlier update left, from a small configuration.
    const TCompiled_Banks old_banks = Compile_Folder(Test_Data(QStringLiteral("compiler/fallbacks")));
    ASSERT_TRUE(old_banks.Ok());
    TCompiled_Banks new_banks[2];
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(QDir().mkpath(configs[k]));
        ASSERT_NO_FATAL_FAILURE(Write_Large_Configuration(configs[k], k));
        new_banks[k] = Compile_Folder(configs[k]);
        ASSERT_TRUE(new_banks[k].Ok()) << new_banks[k].Error.toStdString();
        ASSERT_GT(new_banks[k].Bank2.size(), 400000);
    }
    ASSERT_NE(new_banks[0].Bank1, new_banks[1].Bank1);
    ASSERT_NE(new_banks[0].Bank2, new_banks[1].Bank2);

    const auto restore_old = [&] { ASSERT_EQ(Save_Bank_Files(bin, old_banks), QString()); };
    const auto start = [&](int k, QProcess& cli) {
        cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        cli.setStandardOutputFile(QProcess::nullDevice());
        cli.start(QStringLiteral(TESSARA_CLI),
                  {QStringLiteral("compile"), configs[k], QStringLiteral("--out"), bin});
        EXPECT_TRUE(cli.waitForStarted());
    };

    // One whole run gives the time span in which the kills land.
    restore_old();
    QElapsedTimer timer;
    timer.start();
    {
        QProcess cli;
        start(0, cli);
        ASSERT_TRUE(cli.waitForFinished(60000));
        ASSERT_EQ(cli.exitCode(), 0);
    }
    const qint64 whole_us = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);

    std::mt19937 random(20270102);
    std::uniform_int_distribution<qint64> delay(0, whole_us * 3 / 2);
    const QRegularExpression leftover(QStringLiteral("^\\.bank[12]\\.bin\\.tessara-save-\\w{6}$"));
    const QStringList pair_names = {QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")};
    int mixed = 0;
    int records_left = 0;
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        // The save before each round also settles what a killed one left.
        restore_old();
        EXPECT_EQ(Folder_Entries(bin), pair_names);
        const int victim = round % 2;
        QProcess killed;
        QProcess other;
        start(victim, killed);
        start(1 - victim, other);
        QThread::usleep(unsigned(delay(random)));
        ::kill(pid_t(killed.processId()), SIGKILL);
        EXPECT_TRUE(killed.waitForFinished(60000));
        EXPECT_TRUE(other.waitForFinished(60000));
        EXPECT_EQ(other.exitCode(), 0);

        QStringList entries = Folder_Entries(bin);
        records_left += entries.contains(QLatin1String(Commit_Record_Name));
        // A killed program cannot clear its temporaries or its commit record; nothing
        // else may appear.
        entries.removeIf([&](const QString& e) {
            return leftover.match(e).hasMatch() || e == QLatin1String(Commit_Record_Name);
        });
        EXPECT_EQ(entries, pair_names);

        TBank_Pair read;
        ASSERT_EQ(Read_Bank_Pair(bin, read), QString());
        const bool one_compiles =
            Same_Pair(read, old_banks) || Same_Pair(read, new_banks[0]) || Same_Pair(read, new_banks[1]);
        EXPECT_TRUE(one_compiles) << read.Bank1.size() << " and " << read.Bank2.size() << " bytes";
        mixed += !one_compiles;
        // What every reader read is what the next holder of the folder puts in place.
        {
            const TFolder_Lock lock(bin);
            ASSERT_TRUE(lock.Held());
            ASSERT_EQ(Settle_Folder(bin), QString());
        }
        EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank1.bin")), read.Bank1);
        EXPECT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank2.bin")), read.Bank2);
        EXPECT_FALSE(QFileInfo::exists(bin + u'/' + QLatin1String(Commit_Record_Name)));
    }
    EXPECT_EQ(mixed, 0);
    RecordProperty("killed_after_the_commit_record", records_left);
#endif
}

} // namespace
