#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <sys/types.h>

// How a started program went.
struct TProgram_Run {
    bool Started = false;
    QString Error;          // why it did not start (empty when it did)
    bool Timed_Out = false; // still running at the time limit, left running
    bool Crashed = false;   // ended by a signal (Exit_Status: its number)
    int Exit_Status = 0;    // its exit code when it ended by itself
    pid_t Pid = 0;          // the started process

    explicit operator bool() const { return Started; }
    // It ran to its end and said that all went well.
    bool Succeeded() const { return Started && !Timed_Out && !Crashed && Exit_Status == 0; }
};

// Starts an external program and waits for its end.
class TProgram_Starter {
public:
    virtual ~TProgram_Starter() = default;
    // Starts program with the command-line text parameter (no arguments when empty) and
    // waits until it ends or the time limit passes. tipo 0 asks for a normal window,
    // anything else for a hidden one (desktops here have no such choice). A program that
    // outlives the limit is left running.
    virtual TProgram_Run Start_Program(const QString& program, const QString& parameter, int tipo) = 0;

    // Told the started program's pid as soon as it runs, before the wait.
    std::function<void(pid_t)> On_Started;
};

// Starts the program file directly (no shell) in the configurator's working folder and
// polls its end every 10 ms. While it waits, the window keeps repainting, and clicks and
// keys are thrown away.
class TProcess_Starter : public TProgram_Starter {
public:
    explicit TProcess_Starter(int limit_ms = 150000);
    ~TProcess_Starter() override;

    TProgram_Run Start_Program(const QString& program, const QString& parameter, int tipo) override;

    int Limit_Ms() const { return Limit; }
    // True when the last started program was still running at the limit.
    bool Last_Timed_Out() const { return Timed_Out; }

private:
    void Reap_Finished();

    int Limit;
    bool Timed_Out = false;
    // Programs left running after a time-out; reaped once they end.
    QVector<pid_t> Outstanding;
};

// The command-line text that hands exactly these arguments to a program started by
// Start_Program.
QString Command_Line_Of(const QStringList& arguments);
