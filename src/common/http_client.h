#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

class QObject;

// One HTTP GET returning the answer's body, or nothing on any failure (unreachable host,
// error status, an answer that does not end in time or is too long).
class THttp_Client {
public:
    using TDone = std::function<void(const std::optional<QByteArray>& body)>;

    virtual ~THttp_Client() = default;
    // Waits for the answer; window events are not handled meanwhile.
    virtual std::optional<QByteArray> Get(const QString& url) = 0;
    // Returns at once. done runs later on this thread, exactly once, unless context is
    // destroyed first (which also abandons the request).
    virtual void Get_Async(const QString& url, QObject* context, TDone done) = 0;
};
