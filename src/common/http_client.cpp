#include "common/http_client.h"

#include <cstring>

#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

constexpr qsizetype Max_Header_Bytes = 16 * 1024;

const char* const Accept_Header = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
const char* const User_Agent_Header = "Mozilla/3.0 (compatible; Indy Library)";

// The socket calls of the system: one GET needs a lookup, a connection and a byte stream,
// which the program had from a network library it loaded at every start for this alone.

struct TAddress {
    sockaddr_storage Address{};
    socklen_t Length = 0;
    int Family = 0;
};

// The addresses of a host, looked up on a thread of its own: the system's resolver
// blocks for as long as it takes, and must hold up neither the window nor the time
// limit. The lookup outlives an exchange that gives up on it.
class TLookup {
public:
    // Starts the lookup; when it ends, done runs on receiver's thread unless Cancel came
    // first.
    static std::shared_ptr<TLookup> Start(const QByteArray& host, quint16 port, QObject* receiver,
                                          std::function<void()> done)
    {
        auto lookup = std::make_shared<TLookup>();
        lookup->Receiver = receiver;
        lookup->Done_Call = std::move(done);
        // An address written as numbers needs no resolver.
        if (Resolve(host, port, AI_NUMERICHOST, lookup->Addresses)) {
            lookup->Finished = true;
            lookup->Post();
            return lookup;
        }
        std::thread([lookup, host, port] {
            std::vector<TAddress> addresses;
            Resolve(host, port, 0, addresses);
            std::lock_guard lock(lookup->Mutex);
            lookup->Addresses = std::move(addresses);
            lookup->Finished = true;
            lookup->Ended.notify_all();
            lookup->Post();
        }).detach();
        return lookup;
    }

    // Waits until the lookup has ended or the deadline has passed.
    bool Wait(const QDeadlineTimer& deadline)
    {
        std::unique_lock lock(Mutex);
        return Ended.wait_for(lock, std::chrono::milliseconds(qMax<qint64>(0, deadline.remainingTime())),
                              [this] { return Finished; });
    }

    void Cancel()
    {
        std::lock_guard lock(Mutex);
        Receiver = nullptr;
    }

    std::vector<TAddress> Result()
    {
        std::lock_guard lock(Mutex);
        return Addresses;
    }

private:
    static bool Resolve(const QByteArray& host, quint16 port, int flags, std::vector<TAddress>& out)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = flags;
        addrinfo* list = nullptr;
        if (getaddrinfo(host.constData(), QByteArray::number(port).constData(), &hints, &list) != 0)
            return false;
        for (const addrinfo* a = list; a; a = a->ai_next) {
            if (a->ai_addrlen > sizeof(sockaddr_storage))
                continue;
            TAddress address;
            std::memcpy(&address.Address, a->ai_addr, a->ai_addrlen);
            address.Length = a->ai_addrlen;
            address.Family = a->ai_family;
            out.push_back(address);
        }
        freeaddrinfo(list);
        return !out.empty();
    }

    // Called with Mutex held (or before any other thread knows the lookup), so that
    // Cancel from the receiver's destructor cannot pass it.
    void Post()
    {
        if (Receiver && Done_Call)
            QMetaObject::invokeMethod(Receiver, Done_Call, Qt::QueuedConnection);
    }

    std::mutex Mutex;
    std::condition_variable Ended;
    bool Finished = false;
    std::vector<TAddress> Addresses;
    QObject* Receiver = nullptr;
    std::function<void()> Done_Call;
};

// One GET on one socket: the lookup, a connection to each address in turn until one
// takes it, the request, then the answer. Driven by the event loop (socket notifiers and
// a timer), or by Wait without one.
class THttp_Exchange : public QObject {
public:
    THttp_Exchange(int timeout_ms, qsizetype max_body, QObject* parent)
        : QObject(parent)
        , Reader(max_body)
        , Timeout_Ms(timeout_ms)
    {
        Timer.setSingleShot(true);
        connect(&Timer, &QTimer::timeout, this, [this] { Finish(false); });
    }

    ~THttp_Exchange() override
    {
        Finished = true;
        if (Lookup)
            Lookup->Cancel();
        Close_Socket();
    }

    // async: driven by the event loop; otherwise by Wait.
    void Start(const QString& url, bool async)
    {
        Async = async;
        Request = Http_Request_Bytes(url);
        if (Request.isEmpty()) {
            Finish(false);
            return;
        }
        const QUrl u(url);
        Deadline = QDeadlineTimer(Timeout_Ms);
        if (Async)
            Timer.start(Timeout_Ms);
        // QUrl gives an IPv6 address without its brackets, as the resolver wants it.
        Lookup = TLookup::Start(u.host(QUrl::FullyEncoded).toLatin1(), quint16(u.port(80)),
                                Async ? this : nullptr, [this] { Looked_Up(); });
    }

    // Drives the exchange without an event loop until it ends or the time is up.
    void Wait()
    {
        if (!Finished && Lookup) {
            if (!Lookup->Wait(Deadline)) {
                Finish(false);
                return;
            }
            Looked_Up();
        }
        while (!Finished) {
            const qint64 ms = Deadline.remainingTime();
            if (Deadline.hasExpired() || ms <= 0) {
                Finish(false);
                break;
            }
            pollfd fd{Socket, short(Connecting || Sent < Request.size() ? POLLOUT : POLLIN), 0};
            const int ready = ::poll(&fd, 1, int(qMin<qint64>(ms, 1000)));
            if (ready < 0 && errno != EINTR) {
                Finish(false);
                break;
            }
            if (ready > 0)
                Socket_Ready();
        }
    }

    bool Finished = false;
    std::optional<QByteArray> Result;
    std::function<void()> On_Finish;

private:
    void Looked_Up()
    {
        if (Finished || Addresses_Taken)
            return;
        Addresses_Taken = true;
        Addresses = Lookup->Result();
        Lookup.reset();
        Connect_Next();
    }

    // Tries the next address; an exchange with none left fails.
    void Connect_Next()
    {
        Close_Socket();
        while (Next_Address < Addresses.size()) {
            const TAddress& address = Addresses[Next_Address++];
            Socket = ::socket(address.Family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            if (Socket < 0)
                continue;
            if (::connect(Socket, reinterpret_cast<const sockaddr*>(&address.Address), address.Length) == 0
                || errno == EINPROGRESS) {
                Connecting = true;
                Watch();
                return;
            }
            Close_Socket();
        }
        Finish(false);
    }

    void Watch()
    {
        if (!Async || Socket < 0)
            return;
        if (!Read_Notifier) {
            Read_Notifier = new QSocketNotifier(qintptr(Socket), QSocketNotifier::Read, this);
            Write_Notifier = new QSocketNotifier(qintptr(Socket), QSocketNotifier::Write, this);
            connect(Read_Notifier, &QSocketNotifier::activated, this, [this] { Socket_Ready(); });
            connect(Write_Notifier, &QSocketNotifier::activated, this, [this] { Socket_Ready(); });
        }
        const bool writing = Connecting || Sent < Request.size();
        Write_Notifier->setEnabled(writing);
        Read_Notifier->setEnabled(!writing);
    }

    void Socket_Ready()
    {
        if (Finished || Socket < 0)
            return;
        if (Connecting) {
            int error = 0;
            socklen_t length = sizeof error;
            if (::getsockopt(Socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
                Connect_Next();
                return;
            }
            Connecting = false;
        }
        if (Sent < Request.size()) {
            // MSG_NOSIGNAL: a peer that has gone away must not end the program.
            const ssize_t n =
                ::send(Socket, Request.constData() + Sent, size_t(Request.size() - Sent), MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                Finish(false);
                return;
            }
            if (n > 0)
                Sent += n;
            Watch();
            return;
        }
        Read_Available();
    }

    void Read_Available()
    {
        char buffer[16 * 1024];
        for (;;) {
            const ssize_t n = ::recv(Socket, buffer, sizeof buffer, 0);
            if (n > 0) {
                const auto state = Reader.Feed(QByteArray(buffer, qsizetype(n)));
                if (state == THttp_Response_Reader::TState::Done) {
                    Finish(true);
                    return;
                }
                if (state == THttp_Response_Reader::TState::Failed) {
                    Finish(false);
                    return;
                }
                continue;
            }
            if (n == 0) {
                // The peer closed the connection.
                Finish(Reader.Finish() == THttp_Response_Reader::TState::Done);
                return;
            }
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) {
                // A reset after the whole answer arrived still ends it as a close would.
                Finish(errno == ECONNRESET && Reader.Finish() == THttp_Response_Reader::TState::Done);
            }
            return;
        }
    }

    void Close_Socket()
    {
        // The notifiers go later: this may run inside one of their signals.
        for (QSocketNotifier* notifier : {Read_Notifier, Write_Notifier}) {
            if (notifier) {
                notifier->setEnabled(false);
                notifier->deleteLater();
            }
        }
        Read_Notifier = nullptr;
        Write_Notifier = nullptr;
        if (Socket >= 0)
            ::close(Socket);
        Socket = -1;
    }

    void Finish(bool ok)
    {
        if (Finished)
            return;
        Finished = true;
        Timer.stop();
        if (Lookup) {
            Lookup->Cancel();
            Lookup.reset();
        }
        if (ok)
            Result = Reader.Body();
        Close_Socket();
        if (On_Finish)
            On_Finish();
    }

    bool Async = false;
    QTimer Timer;
    QDeadlineTimer Deadline;
    std::shared_ptr<TLookup> Lookup;
    bool Addresses_Taken = false;
    std::vector<TAddress> Addresses;
    std::size_t Next_Address = 0;
    int Socket = -1;
    bool Connecting = false;
    QSocketNotifier* Read_Notifier = nullptr;
    QSocketNotifier* Write_Notifier = nullptr;
    QByteArray Request;
    qsizetype Sent = 0;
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
    exchange.Start(url, false);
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
    exchange->Start(url, true);
}
