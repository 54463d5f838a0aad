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

// A plain 200 answer carrying body, with or without a Content-Length.
inline QByteArray Http_Ok(const QByteArray& body, bool with_length = true)
{
    QByteArray r = "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n";
    if (with_length)
        r += "Content-Length: " + QByteArray::number(body.size()) + "\r\n";
    return r + "\r\n" + body;
}
