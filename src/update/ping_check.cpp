#include "update/ping_check.h"

#include "common/input_block.h"
#include "update/echo_client.h"

#include <QThread>

TSystem_Clock::TSystem_Clock()
{
    Timer.start();
}

qint64 TSystem_Clock::Now_Ms()
{
    return Timer.elapsed();
}

void TSystem_Clock::Pause_Ms(int ms)
{
    QThread::msleep(ulong(ms));
    // The window repaints, but what is clicked or typed meanwhile is thrown away.
    Process_Events_Without_Input();
}

TPing_Check::TPing_Check(TEcho_Client& client, TCheck_Clock& clock)
    : Client(client)
    , Clock(clock)
{
}

TPing_Check::~TPing_Check() = default;

std::unique_ptr<TPing_Check> TPing_Check::Make(TEcho_Client* client, TCheck_Clock* clock)
{
    std::unique_ptr<TEcho_Client> own_client;
    std::unique_ptr<TCheck_Clock> own_clock;
    if (!client) {
        own_client = std::make_unique<TSystem_Echo_Client>(Echo_Timeout_Ms);
        client = own_client.get();
    }
    if (!clock) {
        own_clock = std::make_unique<TSystem_Clock>();
        clock = own_clock.get();
    }
    auto check = std::make_unique<TPing_Check>(*client, *clock);
    check->Own_Client = std::move(own_client);
    check->Own_Clock = std::move(own_clock);
    return check;
}

void TPing_Check::PingReply(int bytes_received)
{
    ping_res = bytes_received > 0 ? 1 : 2;
}

bool TPing_Check::Send_Ping(const QString& address)
{
    ping_res = 0;
    Error.clear();
    const qint64 start = Clock.Now_Ms();
    if (!Client.Set_Host(address)) {
        Error = QStringLiteral("not a usable address: %1").arg(address);
        return false;
    }
    int successes = 0;
    do {
        const qint64 t = Clock.Now_Ms();
        const TEcho_Result reply = Client.Echo();
        if (!reply.Ok) {
            Error = reply.Error;
            return false;
        }
        PingReply(reply.Bytes);
        do {
            Clock.Pause_Ms(Pause_Ms);
        } while (ping_res == 0 && Clock.Now_Ms() - t <= Echo_Timeout_Ms);
        // Answers need not follow one another: an unanswered echo leaves successes as it is, so
        // answered, unanswered, answered ends the check with true. One answer is enough if it
        // belongs to the last echo before the limit.
        if (ping_res == 1 && ++successes == Answers_Needed)
            break;
    } while (Clock.Now_Ms() - start <= Limit_Ms);
    return ping_res == 1;
}
