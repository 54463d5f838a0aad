#include "common/http_client.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

namespace {

constexpr qsizetype Max_Header_Bytes = 16 * 1024;

const char* const Accept_Header = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const char* const User_Agent_Header = "Mozilla/3.0 (compatible; Indy Library)";

// One GET on one socket. The socket's signals drive it, from the event loop or from the
// socket's own wait functions.
class THttp_Exchange : public QObject {
public:
    THttp_Exchange(int timeout_ms, qsizetype max_body, QObject* parent)
        : QObject(parent)
        , Reader(max_body)
        , Timeout_Ms(timeout_ms)
    {
        Timer.setSingleShot(true);
        connect(&Timer, &QTimer::timeout, this, [this] { Finish(false); });
        connect(&Socket, &QTcpSocket::connected, this, [this] { Socket.write(Request); });
        connect(&Socket, &QTcpSocket::readyRead, this, [this] { Read_Available(); });
        connect(&Socket, &QTcpSocket::disconnected, this, [this] { Peer_Closed(); });
        connect(&Socket, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError error) {
            if (error == QAbstractSocket::RemoteHostClosedError)
                Peer_Closed();
            else
                Finish(false);
        });
    }

    // The socket, a member, outlives the timer and says "disconnected" as it goes: the
    // exchange must not hear it by then.
    ~THttp_Exchange() override
    {
        Finished = true;
        Socket.disconnect(this);
        Timer.disconnect(this);
    }

    void Start(const QString& url)
    {
        Request = Http_Request_Bytes(url);
        if (Request.isEmpty()) {
            Finish(false);
            return;
        }
        const QUrl u(url);
        Timer.start(Timeout_Ms);
        Socket.connectToHost(u.host(), quint16(u.port(80)));
    }

    // Drives the exchange without an event loop until it ends or the time is up.
    void Wait()
    {
        const QDeadlineTimer deadline(Timeout_Ms);
        while (!Finished) {
            const int ms = int(deadline.remainingTime());
            if (deadline.hasExpired() || ms <= 0) {
                Finish(false);
                break;
            }
            switch (Socket.state()) {
            case QAbstractSocket::HostLookupState:
            case QAbstractSocket::ConnectingState:
                Socket.waitForConnected(ms);
                break;
            case QAbstractSocket::ConnectedState:
                if (Socket.bytesToWrite() > 0)
                    Socket.waitForBytesWritten(ms);
                else
                    Socket.waitForReadyRead(ms);
                break;
            case QAbstractSocket::ClosingState:
                Socket.waitForDisconnected(ms);
                break;
            default:
                // Unconnected without a signal having ended the exchange.
                Peer_Closed();
                break;
            }
        }
    }

    bool Finished = false;
    std::optional<QByteArray> Result;
    std::function<void()> On_Finish;

private:
    void Read_Available()
    {
        if (Finished)
            return;
        const auto state = Reader.Feed(Socket.readAll());
        if (state == THttp_Response_Reader::TState::Done)
            Finish(true);
        else if (state == THttp_Response_Reader::TState::Failed)
            Finish(false);
    }

    void Peer_Closed()
    {
        if (Finished)
            return;
        if (Socket.bytesAvailable() > 0)
            Read_Available();
        if (!Finished)
            Finish(Reader.Finish() == THttp_Response_Reader::TState::Done);
    }

    void Finish(bool ok)
    {
        if (Finished)
            return;
        Finished = true;
        Timer.stop();
        if (ok)
            Result = Reader.Body();
        Socket.abort();
        if (On_Finish)
            On_Finish();
    }

    QTcpSocket Socket;
    QTimer Timer;
    QByteArray Request;
    THttp_Response_Reader Reader;
    int Timeout_Ms;
};

std::optional<qint64> Parse_Length(const QByteArray& text, int base)
{
    const QByteArray t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    for (const char c : t) {
        const bool digit =
            (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit)
            return std::nullopt;
    }
    bool ok = false;
    const qint64 value = t.toLongLong(&ok, base);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace

QByteArray Http_Request_Bytes(const QString& url)
{
    const QUrl u(url);
    if (!u.isValid() || u.scheme() != QStringLiteral("http") || u.host().isEmpty())
        return {};
    QByteArray target = u.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (u.hasQuery())
        target += '?' + u.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = u.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (u.port() != -1 && u.port() != 80)
        host += ':' + QByteArray::number(u.port());
    QByteArray request;
    request += "GET " + target + " HTTP/1.0\r\n";
    request += "Host: " + host + "\r\n";
    request += QByteArray("Accept: ") + Accept_Header + "\r\n";
    request += QByteArray("User-Agent: ") + User_Agent_Header + "\r\n";
    request += "\r\n";
    return request;
}

THttp_Response_Reader::THttp_Response_Reader(qsizetype max_body)
    : Max_Body(max_body)
{
}

THttp_Response_Reader::TState THttp_Response_Reader::Feed(const QByteArray& bytes)
{
    if (Current != TState::More)
        return Current;
    Buffer += bytes;
    Current = Parse();
    return Current;
}

THttp_Response_Reader::TState THttp_Response_Reader::Finish()
{
    if (Current != TState::More)
        return Current;
    // Only a body that runs to the end of the connection may end here.
    if (Headers_Done && !Chunked && Content_Length < 0 && Body_Bytes.size() <= Max_Body)
        Current = TState::Done;
    else
        Current = TState::Failed;
    return Current;
}

THttp_Response_Reader::TState THttp_Response_Reader::Parse()
{
    if (!Headers_Done) {
        const TState state = Parse_Headers();
        if (state != TState::Done)
            return state;
    }
    if (Chunked)
        return Parse_Chunks();
    Body_Bytes += Buffer;
    Buffer.clear();
    if (Content_Length >= 0 && Body_Bytes.size() >= Content_Length) {
        Body_Bytes.truncate(Content_Length);
        return TState::Done;
    }
    if (Body_Bytes.size() > Max_Body)
        return TState::Failed;
    return TState::More;
}

THttp_Response_Reader::TState THttp_Response_Reader::Parse_Headers()
{
    qsizetype end = Buffer.indexOf("\r\n\r\n");
    qsizetype skip = 4;
    const qsizetype lf_end = Buffer.indexOf("\n\n");
    if (lf_end >= 0 && (end < 0 || lf_end < end)) {
        end = lf_end;
        skip = 2;
    }
    if (end < 0)
        return Buffer.size() > Max_Header_Bytes ? TState::Failed : TState::More;
    if (end > Max_Header_Bytes)
        return TState::Failed;
    const QList<QByteArray> lines = Buffer.left(end).split('\n');
    // Status line: HTTP/1.x, a blank, three digits; only 2xx carries the answer.
    const QByteArray status = lines.front().trimmed();
    const QList<QByteArray> parts = status.split(' ');
    if (parts.size() < 2 || !parts[0].startsWith("HTTP/1.") || parts[1].size() != 3)
        return TState::Failed;
    const std::optional<qint64> code = Parse_Length(parts[1], 10);
    if (!code || *code < 200 || *code > 299)
        return TState::Failed;
    for (qsizetype k = 1; k < lines.size(); ++k) {
        const QByteArray& line = lines[k];
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            continue;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        if (name == "content-length") {
            const std::optional<qint64> length = Parse_Length(value, 10);
            if (!length || (Content_Length >= 0 && *length != Content_Length))
                return TState::Failed;
            Content_Length = *length;
        } else if (name == "transfer-encoding") {
            if (value.toLower() != "chunked")
                return TState::Failed;
            Chunked = true;
        }
    }
    if (Chunked)
        Content_Length = -1;
    else if (Content_Length > Max_Body)
        return TState::Failed;
    Buffer.remove(0, end + skip);
    Headers_Done = true;
    return TState::Done;
}

THttp_Response_Reader::TState THttp_Response_Reader::Parse_Chunks()
{
    for (;;) {
        const qsizetype line_end = Buffer.indexOf("\r\n");
        if (line_end < 0)
            return Buffer.size() > Max_Header_Bytes ? TState::Failed : TState::More;
        QByteArray size_text = Buffer.left(line_end);
        if (const qsizetype ext = size_text.indexOf(';'); ext >= 0)
            size_text.truncate(ext);
        const std::optional<qint64> size = Parse_Length(size_text, 16);
        if (!size || *size > Max_Body || Body_Bytes.size() + *size > Max_Body)
            return TState::Failed;
        if (*size == 0) {
            // The last chunk; trailers, if any, are not needed.
            return TState::Done;
        }
        if (Buffer.size() < line_end + 2 + *size + 2)
            return TState::More;
        Body_Bytes += Buffer.mid(line_end + 2, *size);
        if (Buffer.mid(line_end + 2 + *size, 2) != "\r\n")
            return TState::Failed;
        Buffer.remove(0, line_end + 2 + *size + 2);
    }
}

TTcp_Http_Client::TTcp_Http_Client(int timeout_ms, qsizetype max_body)
    : Timeout_Ms(timeout_ms)
    , Max_Body(max_body)
{
}

std::optional<QByteArray> TTcp_Http_Client::Get(const QString& url)
{
    THttp_Exchange exchange(Timeout_Ms, Max_Body, nullptr);
    exchange.Start(url);
    exchange.Wait();
    return exchange.Result;
}

void TTcp_Http_Client::Get_Async(const QString& url, QObject* context, TDone done)
{
    // Owned by the context: destroying it aborts the request and drops the callback.
    auto* exchange = new THttp_Exchange(Timeout_Ms, Max_Body, context);
    exchange->On_Finish = [exchange, done = std::move(done)] {
        // Never from inside Get_Async or a socket signal: the caller's state is settled.
        QMetaObject::invokeMethod(
            exchange,
            [exchange, done] {
                const std::optional<QByteArray> result = exchange->Result;
                exchange->deleteLater();
                done(result);
            },
            Qt::QueuedConnection);
    };
    exchange->Start(url);
}
