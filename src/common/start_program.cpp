#include "common/start_program.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QThread>
#include <spawn.h>
#include <sys/wait.h>
#include <string>
#include <vector>

extern char** environ;

TProcess_Starter::TProcess_Starter(int limit_ms)
    : Limit(limit_ms)
{
}

TProcess_Starter::~TProcess_Starter()
{
    Reap_Finished();
}

void TProcess_Starter::Reap_Finished()
{
    for (qsizetype k = Outstanding.size() - 1; k >= 0; --k) {
        int status = 0;
        if (waitpid(Outstanding[k], &status, WNOHANG) != 0)
            Outstanding.removeAt(k);
    }
}

bool TProcess_Starter::Start_Program(const QString& program, const QString& parameter, int tipo)
{
    Q_UNUSED(tipo);
    Reap_Finished();
    Timed_Out = false;

    // The program file is run directly: its path and the split command line are passed
    // as they are, never through a shell.
    std::vector<std::string> args;
    args.push_back(program.toLocal8Bit().toStdString());
    for (const QString& a : QProcess::splitCommand(parameter))
        args.push_back(a.toLocal8Bit().toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid || done < 0)
            return true;
        if (clock.elapsed() >= Limit) {
            Outstanding.push_back(pid);
            Timed_Out = true;
            return true;
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
    }
}
