#pragma once

#include "common/start_program.h"
#include "update/echo_client.h"
#include "update/ping_check.h"

#include <QString>
#include <QStringList>
#include <functional>

// A clock that moves only when told: by the pauses of the check and by the echoes of
// the fake client.
class TFake_Clock : public TCheck_Clock {
public:
    qint64 Now_Ms() override { return Now; }
    void Pause_Ms(int ms) override
    {
        ++Pauses;
        Now += ms;
    }
    qint64 Now = 100000;
    int Pauses = 0;
};

// How the fake device answers one echo.
struct TFake_Echo {
    bool Ok = true;
    int Bytes = 0;
    int Takes_Ms = 400;
};

// An echo client whose device follows a script: given the number of the echo (from 0)
// and the time since the check began, it says how the echo goes. Refuses the
// addresses the real client refuses.
class TFake_Echo_Client : public TEcho_Client {
public:
    using TScript = std::function<TFake_Echo(int echo, qint64 since_start_ms)>;

    TFake_Echo_Client(TFake_Clock& clock, TScript script)
        : Clock(clock)
        , Script(std::move(script))
    {
    }

    bool Set_Host(const QString& host) override
    {
        Hosts << host;
        Start = Clock.Now;
        return Parse_Device_Address(host).has_value();
    }
    TEcho_Result Echo() override
    {
        if (During_Echo)
            During_Echo();
        const TFake_Echo e = Script(Echoes, Clock.Now - Start);
        ++Echoes;
        Clock.Now += e.Takes_Ms;
        if (!e.Ok)
            return {false, 0, QStringLiteral("fake send failure")};
        return {true, e.Bytes, {}};
    }

    TFake_Clock& Clock;
    TScript Script;
    QStringList Hosts;
    int Echoes = 0;
    qint64 Start = 0;
    std::function<void()> During_Echo;
};

inline TFake_Echo Answered()
{
    return {true, 40, 1};
}
inline TFake_Echo Silent()
{
    return {true, 0, 400};
}

// Records the programs it is asked to start; starts nothing.
class TFake_Program_Starter : public TProgram_Starter {
public:
    struct TCall {
        QString Program;
        QString Parameter;
        int Tipo;
    };
    TProgram_Run Start_Program(const QString& program, const QString& parameter, int tipo) override
    {
        Calls.push_back({program, parameter, tipo});
        TProgram_Run run = Run;
        run.Started = Starts;
        if (!Starts)
            run.Error = QStringLiteral("Exec format error");
        return run;
    }
    std::vector<TCall> Calls;
    bool Starts = true;
    TProgram_Run Run; // how a started program goes
};
