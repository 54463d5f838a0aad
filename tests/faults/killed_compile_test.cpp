// A compile killed at any moment (power cut, the user ending the program) leaves each
// bank file as it was or as the compile makes it, never cut short or mixed, and no
// temporary file behind.
#include "fault_support.h"

#include "compiler/bank_compiler.h"
#include "compiler/bank_files.h"
#include "params/par_gen.h"
#include "support/test_support.h"
#include "tables/iec61850_variables_file.h"
#include "tables/tls_known_cert_file.h"

#include <QDir>
#include <QElapsedTimer>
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
void Write_Large_Configuration(const QString& folder)
{
    TPar_Gen par;
    par.TLS_Server_Enable = true;
    par.TLS_Server_Enable_Known_Cert = true;
    par.TLS_Server_Key = QStringLiteral("-----BEGIN PRIVATE KEY-----\nS0VZ\n-----END PRIVATE KEY-----");
    par.NTP_Server_URL = QStringLiteral("ntp.example");
    par.NTP_Poll_Time = QStringLiteral("60");
    ASSERT_EQ(Write_ParGen(folder + QStringLiteral("/ParGen.xml"), par), QString());

    QVector<TTLS_Known_Cert_Row> certificates;
    for (int i = 0; i < TLS_Known_Cert_Table_Rows; ++i)
        certificates << TTLS_Known_Cert_Row{true, QStringLiteral("QUJD%1").arg(i).repeated(8400), QString()};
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

TEST(Killed_Compile, Leaves_Each_Bank_File_Old_Or_New)
{
#ifndef TESSARA_CLI
    GTEST_SKIP() << "tessara-cli is not built";
#else
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString config = dir.filePath(QStringLiteral("Bay 1"));
    const QString bin = config + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(bin));

    // The old pair: what an earlier update left, from a small configuration.
    const QString fallbacks = Test_Data(QStringLiteral("compiler/fallbacks"));
    const TCompiled_Banks old_banks = Compile_Folder(fallbacks);
    ASSERT_TRUE(old_banks.Ok());
    ASSERT_NO_FATAL_FAILURE(Write_Large_Configuration(config));
    const TCompiled_Banks new_banks = Compile_Folder(config);
    ASSERT_TRUE(new_banks.Ok()) << new_banks.Error.toStdString();
    ASSERT_GT(new_banks.Bank2.size(), 400000);

    const auto restore_old = [&] { ASSERT_EQ(Save_Bank_Files(bin, old_banks), QString()); };
    const auto run = [&](int kill_after_us) {
        QProcess cli;
        cli.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        cli.setStandardOutputFile(QProcess::nullDevice());
        cli.start(QStringLiteral(TESSARA_CLI), {QStringLiteral("compile"), config});
        EXPECT_TRUE(cli.waitForStarted());
        if (kill_after_us >= 0) {
            QThread::usleep(unsigned(kill_after_us));
            ::kill(pid_t(cli.processId()), SIGKILL);
        }
        EXPECT_TRUE(cli.waitForFinished(60000));
        return cli.exitStatus() == QProcess::NormalExit && cli.exitCode() == 0;
    };

    // One whole run gives the time span in which the kills land.
    restore_old();
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(run(-1));
    const qint64 whole_us = qMax<qint64>(timer.nsecsElapsed() / 1000, 1000);
    ASSERT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank1.bin")), new_banks.Bank1);
    ASSERT_EQ(Read_File_Bytes(bin + QStringLiteral("/bank2.bin")), new_banks.Bank2);

    std::mt19937 random(20261220);
    std::uniform_int_distribution<qint64> delay(0, whole_us * 5 / 4);
    const QStringList pair = {QStringLiteral("bank1.bin"), QStringLiteral("bank2.bin")};
    int killed_midway = 0;
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        // The save before each round also clears the temporary file a killed one left.
        restore_old();
        EXPECT_EQ(Folder_Entries(bin), pair);
        const bool finished = run(int(delay(random)));
        const QByteArray bank1 = Read_File_Bytes(bin + QStringLiteral("/bank1.bin"));
        const QByteArray bank2 = Read_File_Bytes(bin + QStringLiteral("/bank2.bin"));
        EXPECT_TRUE(bank1 == old_banks.Bank1 || bank1 == new_banks.Bank1) << bank1.size() << " bytes";
        EXPECT_TRUE(bank2 == old_banks.Bank2 || bank2 == new_banks.Bank2) << bank2.size() << " bytes";
        // A killed program cannot remove its temporary file; nothing else may appear.
        QStringList entries = Folder_Entries(bin);
        entries.removeIf([](const QString& e) {
            return QRegularExpression(QStringLiteral("^\\.bank[12]\\.bin\\.tessara-save-\\w{6}$"))
                .match(e)
                .hasMatch();
        });
        EXPECT_EQ(entries, pair);
        if (!finished)
            ++killed_midway;
        if (finished) {
            EXPECT_EQ(bank1, new_banks.Bank1);
            EXPECT_EQ(bank2, new_banks.Bank2);
        }
    }
    RecordProperty("killed_before_the_end", killed_midway);
#endif
}

} // namespace
