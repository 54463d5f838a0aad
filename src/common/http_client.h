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

// Plain HTTP/1.0 over a TCP socket: the request line, Host, Accept and User-Agent, no
// cookies, no redirects. Each request is bounded in time and in the size of its answer.
class TTcp_Http_Client : public THttp_Client {
public:
    static constexpr int Default_Timeout_Ms = 10000;
    static constexpr qsizetype Default_Max_Body = 64 * 1024;

    explicit TTcp_Http_Client(int timeout_ms = Default_Timeout_Ms, qsizetype max_body = Default_Max_Body);

    std::optional<QByteArray> Get(const QString& url) override;
    void Get_Async(const QString& url, QObject* context, TDone done) override;

private:
    int Timeout_Ms;
    qsizetype Max_Body;
};

// The bytes of the GET request for url; empty when url is not an http address with a host.
QByteArray Http_Request_Bytes(const QString& url);

// Reads an HTTP/1.x answer as its bytes arrive: the status line, the headers, then a body
// delimited by Content-Length, by chunks, or by the end of the connection.
class THttp_Response_Reader {
public:
    enum class TState { More, Done, Failed };

    explicit THttp_Response_Reader(qsizetype max_body);
    TState Feed(const QByteArray& bytes);
    // The peer closed the connection.
    TState Finish();
    TState State() const { return Current; }
    const QByteArray& Body() const { return Body_Bytes; }

private:
    TState Parse();
    TState Parse_Headers();
    TState Parse_Chunks();

    qsizetype Max_Body;
    TState Current = TState::More;
    QByteArray Buffer;
    bool Headers_Done = false;
    bool Chunked = false;
    qint64 Content_Length = -1;
    QByteArray Body_Bytes;
};
