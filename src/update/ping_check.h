#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QtGlobal>
#include <memory>

class TEcho_Client;

// The time source of the reachability check, with the pauses in which the interface
// handles its pending messages.
class TCheck_Clock {
public:
    virtual ~TCheck_Clock() = default;
    // Milliseconds since some fixed point.
    virtual qint64 Now_Ms() = 0;
    // Waits ms milliseconds and lets the interface handle what is pending, user input
    // excepted (thrown away).
    virtual void Pause_Ms(int ms) = 0;
};

class TSystem_Clock : public TCheck_Clock {
public:
    TSystem_Clock();
    qint64 Now_Ms() override;
    void Pause_Ms(int ms) override;

private:
    QElapsedTimer Timer; // monotonic: a change of the wall clock neither stretches nor cuts a check
};

// The reachability check of the update dialog: echoes until two are answered or the
// time limit has passed; the last echo decides.
class TPing_Check {
public:
    static constexpr int Echo_Timeout_Ms = 400;
    static constexpr int Pause_Ms = 10;
    static constexpr int Limit_Ms = 5000;
    static constexpr int Answers_Needed = 2;

    TPing_Check(TEcho_Client& client, TCheck_Clock& clock);
    ~TPing_Check();

    // The check of a window: on the client and clock given (a test's), else on the
    // system's echo client and clock, which the check then keeps.
    static std::unique_ptr<TPing_Check> Make(TEcho_Client* client, TCheck_Clock* clock);

    // True exactly when the last echo was answered with data. An address the client
    // refuses, or an echo it cannot send, ends the check at once with false.
    bool Send_Ping(const QString& address);
    // Reply of one echo: 1 when it carried data, else 2.
    void PingReply(int bytes_received);

    // 0: no echo completed yet, 1: the last reply carried data, 2: it did not.
    int ping_res = 0;
    // Why the last check ended with an error (empty when it did not).
    QString Error;

private:
    TEcho_Client& Client;
    TCheck_Clock& Clock;
    std::unique_ptr<TEcho_Client> Own_Client;
    std::unique_ptr<TCheck_Clock> Own_Clock;
};
