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
    Ask(TRequest{std::move(par), std::move(known), std::nullopt, std::move(at)});
}

void TTLS_Inspector::Request_With_File(TPar_Gen par, QString known_cert_path, QDateTime at)
{
    Ask(TRequest{std::move(par), {}, std::move(known_cert_path), std::move(at)});
}

void TTLS_Inspector::Ask(TRequest request)
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        request.Number = ++Asked;
        Next = std::move(request);
    }
    if (!Worker.joinable())
        Worker = std::thread([this] { Work(); });
    Wake.notify_one();
}

void TTLS_Inspector::Cancel()
{
    {
        std::lock_guard<std::mutex> guard(Lock);
        Next.reset();
    }
    // A number no request has: every result on its way is older, and dropped.
    Handed = ++Asked;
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
            Wake.wait(guard, [this] { return Stopping || (Next.has_value() && !Held); });
            if (Stopping)
                return;
            request = std::move(*Next);
            Next.reset();
        }
        if (Before_Inspection)
            Before_Inspection();
        QString error;
        TTLS_Inspection inspection =
            request.Known_Cert_Path ? Inspect_TLS(request.Par, *request.Known_Cert_Path, request.At, &error)
                                    : Inspect_TLS(request.Par, request.Known, request.At);
        const quint64 number = request.Number;
        QMetaObject::invokeMethod(
            this,
            [this, number, inspection = std::move(inspection), error = std::move(error)] {
                // Only the newest request's result: a later one is on its way otherwise.
                if (number != Asked)
                    return;
                Handed = number;
                Last_Result = inspection;
                Last_Error_Text = error;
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
