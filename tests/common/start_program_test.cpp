#include "common/start_program.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace {

const QString Sleeper = QStringLiteral(TESSARA_TEST_HELPERS "/helper_sleeper");

long long Now_Ns()
{
    return std::chrono::steady_clock::now().time_since_epoch().count();
}

TEST(Start_Program, Returns_Soon_After_The_Program_Ends)
{
    QTemporaryDir dir;
    const QString stamp = dir.filePath(QStringLiteral("end"));
    TProcess_Starter starter(150000);
    ASSERT_TRUE(starter.Start_Program(Sleeper, QStringLiteral("2000 ") + stamp, 0));
    const long long returned = Now_Ns();
    const long long ended = Read_File_Bytes(stamp).toLongLong();
    ASSERT_GT(ended, 0);
    // Polled every 10 ms: the call returns well within 50 ms of the end.
    EXPECT_LT((returned - ended) / 1000000, 50);
}

TEST(Start_Program, Gives_Up_At_The_Limit_And_Leaves_The_Program_Running)
{
    QTemporaryDir dir;
    const QString stamp = dir.filePath(QStringLiteral("end"));
    TProcess_Starter starter(300);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(starter.Start_Program(Sleeper, QStringLiteral("1500 ") + stamp, 0));
    const qint64 waited = clock.elapsed();
    EXPECT_GE(waited, 300);
    EXPECT_LT(waited, 1500);
    EXPECT_FALSE(QFile::exists(stamp));
    // Still running after the call: it ends by itself and writes its stamp.
    while (!QFile::exists(stamp) && clock.elapsed() < 10000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(stamp));
}

TEST(Start_Program, A_Program_That_Cannot_Start_Ends_Silently)
{
    TProcess_Starter starter(1000);
    EXPECT_FALSE(starter.Start_Program(QStringLiteral("/nonexistent/Ethernet_Update.exe"), QString(), 0));
    QTemporaryDir dir;
    Write_File_Bytes(dir.filePath(QStringLiteral("not_executable")), "x");
    EXPECT_FALSE(starter.Start_Program(dir.filePath(QStringLiteral("not_executable")), QString(), 0));
}

TEST(Start_Program, Parameter_Text_Is_Never_Run_Through_A_Shell)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    TProcess_Starter starter(5000);
    // A shell would run the touch; the program gets it as plain arguments.
    ASSERT_TRUE(starter.Start_Program(Sleeper, QStringLiteral("0 ; touch ") + marker, 0));
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace
