#include "common/start_program.h"

#include "common/input_block.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QThread>
#include <cstring>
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

TProgram_Run TProcess_Starter::Start_Program(const QString& program, const QString& parameter, int tipo)
{
    Q_UNUSED(tipo);
    Reap_Finished();
    Timed_Out = false;
    TProgram_Run run;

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
    if (const int error = posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ); error != 0) {
        run.Error = QString::fromLocal8Bit(std::strerror(error));
        return run;
    }
    run.Started = true;
    run.Pid = pid;
    if (On_Started)
        On_Started(pid);

    // Input is thrown away for the whole wait, the last events after the end included:
    // a click kept for later would act on the window once it takes input again.
    const TInput_Block block;
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            if (WIFSIGNALED(status)) {
                run.Crashed = true;
                run.Exit_Status = WTERMSIG(status);
            } else if (WIFEXITED(status)) {
                run.Exit_Status = WEXITSTATUS(status);
            }
            break;
        }
        if (done < 0)
            break;
        if (clock.elapsed() >= Limit) {
            Outstanding.push_back(pid);
            Timed_Out = run.Timed_Out = true;
            break;
        }
        Process_Events_Without_Input();
        QThread::msleep(10);
    }
    Process_Events_Without_Input();
    return run;
}

QString Command_Line_Of(const QStringList& arguments)
{
    // Inside double quotes a quote is written as three of them.
    QStringList quoted;
    for (QString a : arguments)
        quoted << u'"' + a.replace(QStringLiteral("\""), QStringLiteral("\"\"\"")) + u'"';
    return quoted.join(u' ');
}
