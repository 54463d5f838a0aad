#include "session/single_instance.h"

#include "common/messages.h"
#include "lang/text_ids.h"
#include "session/app_state.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

constexpr char Show_Request[] = "show\n";

} // namespace

QString TSingle_Instance::Lock_File_Path(const QString& app_dir)
{
    return app_dir + QStringLiteral("/.tessara-instance.lock");
}

QString TSingle_Instance::Server_Name(const QString& app_dir)
{
    // The same folder reached by two spellings is one program folder.
    const QString canonical = QFileInfo(app_dir).canonicalFilePath();
    const QByteArray key = (canonical.isEmpty() ? QDir::cleanPath(app_dir) : canonical).toUtf8();
    return QStringLiteral("tessara-")
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

TSingle_Instance::TSingle_Instance(const QString& app_dir, QObject* parent)
    : QObject(parent)
    , App_Dir(app_dir)
{
    Lock_Fd = ::open(QFile::encodeName(Lock_File_Path(app_dir)).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Lock_Fd < 0)
        return;
    int result = 0;
    do {
        result = ::flock(Lock_Fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0 && errno == EWOULDBLOCK)
        First = false;
    if (result != 0) {
        ::close(Lock_Fd);
        Lock_Fd = -1;
    }
}

TSingle_Instance::~TSingle_Instance()
{
    if (Server)
        Server->close();
    if (Lock_Fd >= 0)
        ::close(Lock_Fd);
}

void TSingle_Instance::Listen(std::function<void()> on_request)
{
    if (!First || Server)
        return;
    Server = new QLocalServer(this);
    Server->setSocketOptions(QLocalServer::UserAccessOption);
    const QString name = Server_Name(App_Dir);
    // Holding the lock, a socket of that name can only be left by one that ended.
    QLocalServer::removeServer(name);
    if (!Server->listen(name))
        return;
    connect(Server, &QLocalServer::newConnection, this, [this, on_request] {
        while (QLocalSocket* socket = Server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [socket, on_request] {
                if (socket->readAll().contains(Show_Request) && on_request)
                    on_request();
                socket->disconnectFromServer();
            });
        }
    });
}

bool TSingle_Instance::Ask_First_To_Show(int timeout_ms) const
{
    QLocalSocket socket;
    socket.connectToServer(Server_Name(App_Dir));
    if (!socket.waitForConnected(timeout_ms))
        return false;
    socket.write(Show_Request);
    if (!socket.waitForBytesWritten(timeout_ms))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeout_ms);
    return true;
}

void Tell_Already_Running(TApp_State& app, const TSingle_Instance& instance)
{
    instance.Ask_First_To_Show();
    app.Settings = Read_Settings(app.Settings_Path());
    app.Load_Texts();
    if (app.Messages)
        app.Messages->Warning(app.Lang[Txt::Main_Already_Running] + QStringLiteral("\n\n")
                              + QDir::toNativeSeparators(app.App_Dir));
}
