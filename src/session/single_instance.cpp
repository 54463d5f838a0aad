/*
 * Decides through a lock whether this process is the first on its folder, and passes one short
 * request from a later process to the first over a Unix socket. The constructor settles the role,
 * so Listen and Ask_First_To_Show depend on what it found or on the folder it stored. Both sides
 * derive the socket path from App_Dir on their own, and nothing else has to be handed over between
 * the processes. Incoming connections are non-blocking and served by socket notifiers, so a silent
 * peer does not hold up the event loop.
 */
#include "session/single_instance.h"

#include "common/messages.h"
#include "lang/text_ids.h"
#include "session/app_state.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The array also holds a terminating zero, which is not sent: the sender subtracts one from sizeof
// and sends 5 bytes.
constexpr char Show_Request[] = "show\n";

// The address of the socket file at path; false when the path does not fit.
bool Socket_Address(const QByteArray& path, sockaddr_un& address)
{
    // Clearing the whole structure also supplies the zero that ends sun_path after the copy below.
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // A path of exactly the field's size is refused too, because its ending zero would not fit.
    if (path.isEmpty() || std::size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), std::size_t(path.size()));
    return true;
}

// Takes -1 for a descriptor that was never opened or has been given up.
void Close_Fd(int fd)
{
    if (fd >= 0)
        ::close(fd);
}

} // namespace

QString TSingle_Instance::Lock_File_Path(const QString& app_dir)
{
    return app_dir + QStringLiteral("/.tessara-instance.lock");
}

QString TSingle_Instance::Server_Name(const QString& app_dir)
{
    // The same folder reached by two spellings is one program folder.
    const QString canonical = QFileInfo(app_dir).canonicalFilePath();
    // The canonical path is empty when the folder does not exist; the cleaned spelling then stands
    // in for it.
    const QByteArray key = (canonical.isEmpty() ? QDir::cleanPath(app_dir) : canonical).toUtf8();
    // Hashing keeps the name at 32 characters (8 of prefix, 24 hex digits) however deep the folder
    // lies, which matters for the short path field of a socket address.
    return QStringLiteral("tessara-")
           + QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha256).toHex().left(24));
}

QString TSingle_Instance::Socket_Path(const QString& app_dir)
{
    // Two processes meet only if they see the same temporary folder.
    return QDir::cleanPath(QDir::tempPath()) + u'/' + Server_Name(app_dir);
}

TSingle_Instance::TSingle_Instance(const QString& app_dir, QObject* parent)
    : QObject(parent)
    , App_Dir(app_dir)
{
    // O_CLOEXEC keeps a started program from inheriting the descriptor, and with it the lock,
    // beyond the end of this process.
    Lock_Fd = ::open(QFile::encodeName(Lock_File_Path(app_dir)).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (Lock_Fd < 0)
        return;
    int result = 0;
    do {
        result = ::flock(Lock_Fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    // Only EWOULDBLOCK proves another holder. Other failures leave First true, and errno is read
    // here before close can change it.
    if (result != 0 && errno == EWOULDBLOCK)
        First = false;
    if (result != 0) {
        ::close(Lock_Fd);
        Lock_Fd = -1;
    }
}

TSingle_Instance::~TSingle_Instance()
{
    // The notifier goes before its descriptor is closed, as it must not watch a closed one.
    delete Server_Notifier;
    if (Server_Fd >= 0) {
        ::close(Server_Fd);
        ::unlink(Server_Path.constData());
    }
    // The lock is released last. Were it free before the unlink, a new instance could bind its
    // socket at this path and lose it here.
    Close_Fd(Lock_Fd);
}

void TSingle_Instance::Listen(std::function<void()> on_request)
{
    // A second call changes nothing: the first callback stays in place.
    if (!First || Server_Fd >= 0)
        return;
    const QByteArray path = QFile::encodeName(Socket_Path(App_Dir));
    sockaddr_un address;
    if (!Socket_Address(path, address))
        return;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // Holding the lock, a socket of that name can only be left by one that ended.
    ::unlink(path.constData());
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return;
    }
    // Only this user may connect, whatever the umask let bind make.
    if (::chmod(path.constData(), S_IRWXU) != 0 || ::listen(fd, 50) != 0) {
        ::close(fd);
        ::unlink(path.constData());
        return;
    }
    // The members are set only once everything has succeeded, so the destructor removes a socket
    // file only if this object made it.
    Server_Fd = fd;
    Server_Path = path;
    On_Request = std::move(on_request);
    Server_Notifier = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(Server_Notifier, &QSocketNotifier::activated, this, &TSingle_Instance::Accept_Connections);
}

void TSingle_Instance::Accept_Connections()
{
    // One activation can stand for several waiting connections, so they are taken until accept4
    // reports none left.
    for (;;) {
        const int connection = ::accept4(Server_Fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (connection < 0) {
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // The request is read when its bytes are there; the connection then ends,
        // whatever it held.
        auto* notifier = new QSocketNotifier(connection, QSocketNotifier::Read, this);
        connect(notifier, &QSocketNotifier::activated, this, [this, notifier, connection] {
            QByteArray received;
            char buffer[256];
            for (;;) {
                const ssize_t n = ::read(connection, buffer, sizeof buffer);
                if (n > 0) {
                    received.append(buffer, n);
                    continue;
                }
                if (n < 0 && errno == EINTR)
                    continue;
                break;
            }
            // The notifier is switched off before the close, since the descriptor number can be
            // reused at once, and deleted later because this code runs inside its own signal.
            notifier->setEnabled(false);
            notifier->deleteLater();
            ::close(connection);
            if (received.contains(Show_Request) && On_Request)
                On_Request();
        });
    }
}

bool TSingle_Instance::Ask_First_To_Show(int timeout_ms) const
{
    sockaddr_un address;
    if (!Socket_Address(QFile::encodeName(Socket_Path(App_Dir)), address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // Connecting and writing wait at most timeout_ms each (a first instance too busy to
    // take the connection).
    const int ms = timeout_ms > 0 ? timeout_ms : 1;
    // Split into seconds and microseconds: 1500 ms gives 1 and 500000. A limit of zero would mean
    // waiting without end, hence the minimum of 1 ms.
    const timeval limit{ms / 1000, (ms % 1000) * 1000};
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int result = 0;
    do {
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        ::close(fd);
        return false;
    }
    const char* rest = Show_Request;
    std::size_t left = sizeof Show_Request - 1;
    while (left > 0) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE would end the
        // process.
        const ssize_t n = ::send(fd, rest, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ::close(fd);
            return false;
        }
        rest += n;
        left -= std::size_t(n);
    }
    ::close(fd);
    // True means the bytes were handed over, not that the window has appeared.
    return true;
}

// The result of the request is ignored, so the user gets the warning even when the first instance
// cannot be reached.
void Tell_Already_Running(TApp_State& app, const TSingle_Instance& instance)
{
    instance.Ask_First_To_Show();
    app.Settings = Read_Settings(app.Settings_Path());
    app.Load_Texts();
    if (app.Messages)
        app.Messages->Warning(app.Lang[Txt::Main_Already_Running] + QStringLiteral("\n\n")
                              + QDir::toNativeSeparators(app.App_Dir));
}
