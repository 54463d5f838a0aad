#pragma once

#include <QString>
#include <QVector>
#include <sys/types.h>

// Starts an external program and waits for its end.
class TProgram_Starter {
public:
    virtual ~TProgram_Starter() = default;
    // Starts program with the command-line text parameter (no arguments when empty) and
    // waits until it ends or the time limit passes. tipo 0 asks for a normal window,
    // anything else for a hidden one (desktops here have no such choice). A program that
    // cannot be started ends the call silently; one that outlives the limit is left
    // running. Returns true when the program started.
    virtual bool Start_Program(const QString& program, const QString& parameter, int tipo) = 0;
};

// Starts the program file directly (no shell) in the configurator's working folder and
// polls its end every 10 ms. While it waits, the window keeps repainting but takes no
// user input.
class TProcess_Starter : public TProgram_Starter {
public:
    explicit TProcess_Starter(int limit_ms = 150000);
    ~TProcess_Starter() override;

    bool Start_Program(const QString& program, const QString& parameter, int tipo) override;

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
