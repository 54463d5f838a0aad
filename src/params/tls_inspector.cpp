/*
 * Runs inspections one at a time on a worker thread fed through a single slot, Next, which Lock
 * guards together with Stopping and Held. Work takes the request out, inspects it unlocked and
 * posts the result to the thread that owns this object. Asked, Handed and Last_Result carry no
 * lock for that thread's sake, so Request, Wait and Pending belong there too.
 */
#include "params/tls_inspector.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

TTLS_Inspector::TTLS_Inspector(TResult_Handler on_result, QObject* parent)
    : QObject(parent)
    , On_Result(std::move(on_result))
{
}

TTLS_Inspector::~TTLS_Inspector()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Stopping = true;
        Next.reset();
    }
    Wake.notify_one();
    if (Worker.joinable())
        Worker.join();
    // A result the worker posted before it ended is dropped with this object's events.
}

void TTLS_Inspector::Request(TPar_Gen par, QVector<TTLS_Known_Cert_Row> known, QDateTime at)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        // Overwrites a request still waiting: with 2 and 3 made while 1 runs, 2 is never inspected
        // and the result of 1 is dropped, as Asked is 3 by then.
        Next = TRequest{std::move(par), std::move(known), std::move(at), ++Asked};
    }
    if (!Worker.joinable())
        Worker = std::thread([this] { Work(); });
    Wake.notify_one();
}

void TTLS_Inspector::Hold()
{
    std::lock_guard<std::mutex> guard(Lock);
    Held = true;
}

void TTLS_Inspector::Release()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Held = false;
    }
    Wake.notify_one();
}

void TTLS_Inspector::Work()
{
    for (;;) {
        TRequest request;
        {
            std::unique_lock<std::mutex> guard(Lock);
            // The condition is tested before sleeping, so a notification sent earlier is not lost.
            // Stopping comes first, which lets the destructor end a held worker.
            Wake.wait(guard, [this] { return Stopping || (Next.has_value() && !Held); });
            if (Stopping)
                return;
            request = std::move(*Next);
            Next.reset();
        }
        TTLS_Inspection inspection = Inspect_TLS(request.Par, request.Known, request.At);
        const quint64 number = request.Number;
        QMetaObject::invokeMethod(
            this,
            [this, number, inspection = std::move(inspection)] {
                // Only the newest request's result: a later one is on its way otherwise.
                if (number != Asked)
                    return;
                // Set before the handler runs, so Pending is already false inside it.
                Handed = number;
                Last_Result = inspection;
                if (On_Result)
                    On_Result(inspection);
            },
            Qt::QueuedConnection);
    }
}

bool TTLS_Inspector::Wait(int timeout_ms)
{
    const QDeadlineTimer deadline(timeout_ms);
    while (Pending()) {
        if (deadline.hasExpired())
            return false;
        // Runs the posted result. While held, a waiting request can finish only if one of these
        // events calls Release.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (Pending())
            QThread::msleep(1);
    }
    return true;
}
