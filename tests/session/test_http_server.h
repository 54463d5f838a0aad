#pragma once

#include <QByteArray>
#include <QTcpServer>
#include <QTcpSocket>
#include <atomic>
#include <future>
#include <mutex>
#include <thread>

// An HTTP server on 127.0.0.1 for one behaviour at a time, on its own thread so that the
// client's blocking GET can be served. Every loop is bounded; the destructor stops it.
class TTest_Http_Server {
public:
    enum class TMode {
        Answer, // send Response after the request, then close
        Silent, // read the request and never answer
        Close,  // close right after accepting
    };

    explicit TTest_Http_Server(QByteArray response, TMode mode = TMode::Answer)
        : Response(std::move(response))
        , Mode(mode)
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        Thread = std::thread([this, &port] { Run(port); });
        Port_Number = ready.get();
    }
    ~TTest_Http_Server()
    {
        Stop = true;
        Thread.join();
    }

    quint16 Port() const { return Port_Number; }
    QString Url(const char* path = "/") const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(Port_Number).arg(QString::fromLatin1(path));
    }
    // The request head the last client sent, up to and including the blank line.
    QByteArray Request() const
    {
        std::lock_guard lock(Mutex);
        return Last_Request;
    }
    int Connections() const { return Accepted; }

private:
    void Run(std::promise<quint16>& port)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!Stop) {
            if (!server.waitForNewConnection(20))
                continue;
            QTcpSocket* socket = server.nextPendingConnection();
            ++Accepted;
            if (Mode == TMode::Close) {
                socket->abort();
                delete socket;
                continue;
            }
            QByteArray head;
            for (int k = 0; k < 250 && !Stop && !head.contains("\r\n\r\n"); ++k) {
                if (socket->waitForReadyRead(20))
                    head += socket->readAll();
            }
            {
                std::lock_guard lock(Mutex);
                Last_Request = head;
            }
            if (Mode == TMode::Silent) {
                while (!Stop)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
            } else {
                socket->write(Response);
                while (socket->bytesToWrite() > 0 && socket->waitForBytesWritten(1000)) {
                }
                socket->disconnectFromHost();
                if (socket->state() != QAbstractSocket::UnconnectedState)
                    socket->waitForDisconnected(1000);
            }
            delete socket;
        }
    }

    QByteArray Response;
    TMode Mode;
    std::thread Thread;
    std::atomic<bool> Stop = false;
    std::atomic<int> Accepted = 0;
    quint16 Port_Number = 0;
    mutable std::mutex Mutex;
    QByteArray Last_Request;
};

// An HTTP proxy on 127.0.0.1, on its own thread: it records the request head each client
// sent it and forwards the request to the server it names, which must be on 127.0.0.1
// (any other gets a 502, and no traffic leaves the machine), then relays the answer.
class TTest_Http_Proxy {
public:
    TTest_Http_Proxy()
    {
        std::promise<quint16> port;
        auto ready = port.get_future();
        Thread = std::thread([this, &port] { Run(port); });
        Port_Number = ready.get();
    }
    ~TTest_Http_Proxy()
    {
        Stop = true;
        Thread.join();
    }

    quint16 Port() const { return Port_Number; }
    // The request heads clients sent, in their order.
    QList<QByteArray> Requests() const
    {
        std::lock_guard lock(Mutex);
        return Heads;
    }

private:
    void Run(std::promise<quint16>& port)
    {
        QTcpServer server;
        server.listen(QHostAddress::LocalHost, 0);
        port.set_value(server.serverPort());
        while (!Stop) {
            if (!server.waitForNewConnection(20))
                continue;
            QTcpSocket* client = server.nextPendingConnection();
            QByteArray head;
            for (int k = 0; k < 250 && !Stop && !head.contains("\r\n\r\n"); ++k) {
                if (client->waitForReadyRead(20))
                    head += client->readAll();
            }
            {
                std::lock_guard lock(Mutex);
                Heads << head;
            }
            client->write(Forward(head));
            while (client->bytesToWrite() > 0 && client->waitForBytesWritten(1000)) {
            }
            client->disconnectFromHost();
            if (client->state() != QAbstractSocket::UnconnectedState)
                client->waitForDisconnected(1000);
            delete client;
        }
    }

    // "GET http://127.0.0.1:PORT/path HTTP/1.0" goes to that server as "GET /path HTTP/1.0",
    // the rest of the head unchanged; the answer is whatever came back until it closed.
    QByteArray Forward(const QByteArray& head)
    {
        const qsizetype line_end = head.indexOf("\r\n");
        const QList<QByteArray> parts = head.left(line_end).split(' ');
        const QByteArray prefix = "http://127.0.0.1:";
        if (line_end < 0 || parts.size() != 3 || !parts[1].startsWith(prefix))
            return "HTTP/1.0 502 Bad Gateway\r\n\r\n";
        const QByteArray rest = parts[1].mid(prefix.size());
        const qsizetype slash = rest.indexOf('/');
        bool ok = false;
        const quint16 port = quint16(rest.left(slash).toUShort(&ok));
        if (slash < 0 || !ok)
            return "HTTP/1.0 502 Bad Gateway\r\n\r\n";
        QTcpSocket upstream;
        upstream.connectToHost(QHostAddress::LocalHost, port);
        if (!upstream.waitForConnected(1000))
            return "HTTP/1.0 502 Bad Gateway\r\n\r\n";
        upstream.write(parts[0] + ' ' + rest.mid(slash) + ' ' + parts[2] + head.mid(line_end));
        upstream.waitForBytesWritten(1000);
        QByteArray answer;
        for (int k = 0; k < 250 && !Stop && upstream.state() == QAbstractSocket::ConnectedState; ++k) {
            if (upstream.waitForReadyRead(20))
                answer += upstream.readAll();
        }
        return answer + upstream.readAll();
    }

    std::thread Thread;
    std::atomic<bool> Stop = false;
    quint16 Port_Number = 0;
    mutable std::mutex Mutex;
    QList<QByteArray> Heads;
};

// A plain 200 answer carrying body, with or without a Content-Length.
inline QByteArray Http_Ok(const QByteArray& body, bool with_length = true)
{
    QByteArray r = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    if (with_length)
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
}
