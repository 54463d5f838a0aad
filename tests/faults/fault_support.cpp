#include "fault_support.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

QString Errno_Text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Once per process: mounts made from here on stay inside this process and its
// children, and go away with them.
QString Enter_Private_Mount_Namespace()
{
    static const QString reason = []() -> QString {
        if (::geteuid() != 0)
            return QStringLiteral("mounting a file system needs root");
        if (::unshare(CLONE_NEWNS) != 0)
            return QStringLiteral("no mount namespace of our own: ") + Errno_Text(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return QStringLiteral("cannot make the mounts private: ") + Errno_Text(errno);
        return {};
    }();
    return reason;
}

} // namespace

TScratch_Mount::TScratch_Mount(const QString& folder, int size_kb)
    : Folder(folder)
    , Options(QStringLiteral("size=%1k,mode=0755").arg(size_kb))
{
    Reason = Enter_Private_Mount_Namespace();
    if (!Reason.isEmpty())
        return;
    if (!QDir().mkpath(Folder)) {
        Reason = QStringLiteral("cannot create ") + Folder;
        return;
    }
    if (::mount("tmpfs", QFile::encodeName(Folder).constData(), "tmpfs", 0, Options.toLatin1().constData())
        != 0) {
        Reason = QStringLiteral("cannot mount a tmpfs: ") + Errno_Text(errno);
        return;
    }
    Is_Mounted = true;
}

TScratch_Mount::~TScratch_Mount()
{
    if (!Is_Mounted)
        return;
    const QByteArray path = QFile::encodeName(Folder);
    if (::umount2(path.constData(), 0) != 0)
        ::umount2(path.constData(), MNT_DETACH);
}

bool TScratch_Mount::Remount_Read_Only()
{
    return ::mount("tmpfs", QFile::encodeName(Folder).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                   Options.toLatin1().constData())
           == 0;
}

qint64 TScratch_Mount::Fill()
{
    QFile filler(Folder + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return 0;
    const QByteArray chunk(4096, 'f');
    qint64 written = 0;
    // Whole pages first, then single bytes into the last page.
    for (qint64 n; (n = filler.write(chunk)) > 0;)
        written += n;
    for (qint64 n; (n = filler.write("f", 1)) > 0;)
        written += n;
    return written;
}

QStringList Folder_Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Name);
}
