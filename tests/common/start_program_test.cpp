#include "common/start_program.h"
#include "support/test_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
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

// The updater's own verdict: its exit status, or the signal that ended it.
TEST(Start_Program, Reports_How_The_Program_Ended)
{
    struct TCase {
        const char* Script;
        bool Crashed;
        int Exit_Status;
    };
    const TCase cases[] = {{"exit 0", false, 0}, {"exit 3", false, 3}, {"kill -9 $$", true, 9}};
    TProcess_Starter starter(10000);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Script);
        const TProgram_Run run = starter.Start_Program(
            QStringLiteral("/bin/sh"), Command_Line_Of({"-c", QString::fromLatin1(c.Script)}), 0);
        ASSERT_TRUE(run.Started) << run.Error.toStdString();
        EXPECT_FALSE(run.Timed_Out);
        EXPECT_EQ(run.Crashed, c.Crashed);
        EXPECT_EQ(run.Exit_Status, c.Exit_Status);
        EXPECT_EQ(run.Succeeded(), !c.Crashed && c.Exit_Status == 0);
    }
    const TProgram_Run missing =
        starter.Start_Program(QStringLiteral("/nonexistent/Ethernet_Update.exe"), {}, 0);
    EXPECT_FALSE(missing.Succeeded());
    EXPECT_EQ(missing.Error, QString::fromLocal8Bit(std::strerror(ENOENT)));
}

// Paths with blanks and quotes reach the program as one argument each.
TEST(Start_Program, Command_Line_Keeps_Each_Argument_Whole)
{
    const QStringList arguments{QStringLiteral("/home/me/Program Files/Ethernet_Update.exe"),
                                QStringLiteral("say \"hi\""), QStringLiteral("a\\b")};
    EXPECT_EQ(QProcess::splitCommand(Command_Line_Of(arguments)), arguments);
}

TEST(Start_Program, Parameter_Text_Is_Never_Run_Through_A_Shell)
{
    QTemporaryDir dir;
    const QString marker = dir.filePath(QStringLiteral("marker"));
    TProcess_Starter starter(5000);
    // A shell would run the touch; the program gets it as plain arguments. (The sleeper
    // writes its end time to its second argument: a file in dir, not in the working
    // folder.)
    ASSERT_TRUE(starter.Start_Program(Sleeper,
                                      QStringLiteral("0 ") + dir.filePath(QStringLiteral("end"))
                                          + QStringLiteral(" ; touch ") + marker,
                                      0));
    EXPECT_FALSE(QFile::exists(marker));
}

} // namespace
