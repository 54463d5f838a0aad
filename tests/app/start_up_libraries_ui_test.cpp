// The configurator as a user starts it: once its start-up is over and its window is
// shown, libcurl is not among the libraries it has mapped (it comes with the first
// version check).
#include "session/single_instance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstring>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Connects to the program's socket for later starts and asks for its window; the program
// reads that request in its event loop and then closes the connection, so the end of the
// connection says that start-up is over. False when that does not come within a few
// seconds.
bool Wait_For_Event_Loop(const QString& app_dir)
{
    const QByteArray path = QFile::encodeName(TSingle_Instance::Socket_Path(app_dir));
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= qsizetype(sizeof address.sun_path))
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired()) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return false;
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            QThread::msleep(20);
            continue;
        }
        bool ended = ::send(fd, "show\n", 5, MSG_NOSIGNAL) == 5 && ::shutdown(fd, SHUT_WR) == 0;
        char byte = 0;
        pollfd ready{fd, POLLIN, 0};
        ended = ended && ::poll(&ready, 1, int(qMax<qint64>(1, deadline.remainingTime()))) == 1
                && ::read(fd, &byte, 1) == 0;
        ::close(fd);
        return ended;
    }
    return false;
}

} // namespace

TEST(Start_Up, libcurl_is_not_mapped_by_the_shown_window)
{
    // A portable program folder: the program with its LANGUAGE folder beside it.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString app_dir = QDir(dir.path()).canonicalPath();
    const QString program = app_dir + QStringLiteral("/tessara");
    ASSERT_TRUE(QFile::copy(QStringLiteral(TESSARA_PROGRAM), program));
    ASSERT_TRUE(QDir().mkpath(app_dir + QStringLiteral("/LANGUAGE")));
    const QDir shipped(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE"));
    for (const QString& name : shipped.entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(shipped.filePath(name), app_dir + QStringLiteral("/LANGUAGE/") + name));

    QProcess tessara;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    tessara.setProcessEnvironment(environment);
    tessara.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    tessara.start(program, {});
    ASSERT_TRUE(tessara.waitForStarted(5000));
    const bool started = Wait_For_Event_Loop(app_dir);
    QFile maps(QStringLiteral("/proc/%1/maps").arg(tessara.processId()));
    const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    tessara.kill();
    tessara.waitForFinished(5000);

    ASSERT_TRUE(started) << "the program did not reach its event loop";
    // What was read is the program's map: its window library is in it.
    ASSERT_TRUE(mapped.contains("/libQt6Widgets.so")) << mapped.constData();
    EXPECT_FALSE(mapped.contains("/libcurl.so"));
}
