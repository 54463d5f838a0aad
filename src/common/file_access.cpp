#include "common/file_access.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString Message(const QString& path, const QString& reason)
{
    return QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(path), reason);
}

// stat() of path with the rule of Probe_Path: false with missing set when nothing is
// there, false with reason set when the path cannot be examined.
bool Stat_Path(const QByteArray& native, struct stat& st, bool& missing, QString& reason)
{
    missing = false;
    if (::stat(native.constData(), &st) == 0)
        return true;
    const int error = errno;
    if (error == ENOENT) {
        struct stat link {};
        if (::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode)) {
            reason = QStringLiteral("a symbolic link to nothing (%1)").arg(System_Reason(error));
            return false;
        }
        missing = true;
        return false;
    }
    reason = System_Reason(error);
    return false;
}

QString Kind_Refusal(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file; not read");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a FIFO (named pipe), not a regular file; not read");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a regular file; not read");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket, not a regular file; not read");
    return QStringLiteral("is not a regular file; not read");
}

QString Size_Refusal(qint64 size, qint64 limit)
{
    return QStringLiteral("is %1 bytes, more than the %2 bytes such a file may have; not read")
        .arg(size)
        .arg(limit);
}

// Temporary files of Replace_File_Atomic: hidden, and named so that nobody mistakes
// them for a file of their own.
constexpr const char* Temporary_Infix = ".tessara-save-";
constexpr int Temporary_Random_Length = 6;

QString Temporary_Name(const QString& file_name)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QString suffix;
    for (int i = 0; i < Temporary_Random_Length; ++i)
        suffix += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))]);
    return u'.' + file_name + QLatin1String(Temporary_Infix) + suffix;
}

bool Write_All(int fd, const QByteArray& data, int& error)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error = errno;
            return false;
        }
        if (n == 0) {
            error = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

} // namespace

QString System_Reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

TPath_Probe Probe_Path(const QString& path)
{
    struct stat st {};
    bool missing = false;
    QString reason;
    if (Stat_Path(QFile::encodeName(path), st, missing, reason))
        return {TPath_State::Present, {}};
    if (missing)
        return {TPath_State::Missing, {}};
    return {TPath_State::Unusable, Message(path, reason)};
}

// TInput_File -------------------------------------------------------------------------

TInput_File::~TInput_File()
{
    Close();
}

void TInput_File::Close()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
}

void TInput_File::Fail(const QString& reason)
{
    Close();
    Reason_Text = reason;
    Error_Text = Message(Path, reason);
}

bool TInput_File::Regular_Within(const struct stat& st, qint64 limit)
{
    if (!S_ISREG(st.st_mode)) {
        Fail(Kind_Refusal(st.st_mode));
        return false;
    }
    if (st.st_size > limit) {
        Is_Too_Large = true;
        Fail(Size_Refusal(st.st_size, limit));
        return false;
    }
    return true;
}

bool TInput_File::Open(const QString& path, qint64 limit)
{
    Close();
    Path = path;
    Limit = limit;
    File_Size = 0;
    Taken = 0;
    Is_Missing = false;
    Is_Too_Large = false;
    Error_Text.clear();
    Reason_Text.clear();

    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    QString reason;
    if (!Stat_Path(native, st, Is_Missing, reason)) {
        if (!Is_Missing)
            Fail(reason);
        return false;
    }
    // What the path is decides before anything is opened: opening a device can do
    // something, and a FIFO waits for a writer.
    if (!Regular_Within(st, limit))
        return false;
    do {
        Fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (Fd < 0 && errno == EINTR);
    if (Fd < 0) {
        Fail(System_Reason(errno));
        return false;
    }
    // The path may have been swapped for something else between the look and the open.
    if (::fstat(Fd, &st) != 0) {
        Fail(System_Reason(errno));
        return false;
    }
    if (!Regular_Within(st, limit))
        return false;
    ::fcntl(Fd, F_SETFL, ::fcntl(Fd, F_GETFL) & ~O_NONBLOCK);
    File_Size = st.st_size;
    return true;
}

qint64 TInput_File::Read_Into(char* buffer, qint64 max)
{
    if (Fd < 0 || max <= 0)
        return 0;
    // One byte beyond the limit tells a file that grew past it since it was opened.
    const qint64 wanted = qMin(max, Limit - Taken + 1);
    qint64 got = 0;
    while (got < wanted) {
        const ssize_t n = ::read(Fd, buffer + got, size_t(wanted - got));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            Fail(System_Reason(errno));
            return -1;
        }
        if (n == 0)
            break;
        got += n;
    }
    Taken += got;
    if (Taken > Limit) {
        Is_Too_Large = true;
        Fail(QStringLiteral("grew beyond the %1 bytes such a file may have while it was read; not read")
                 .arg(Limit));
        return -1;
    }
    return got;
}

QByteArray TInput_File::Read(qint64 max)
{
    if (Fd < 0 || max <= 0)
        return {};
    QByteArray buffer(qsizetype(qMin(max, Limit - Taken + 1)), Qt::Uninitialized);
    const qint64 got = Read_Into(buffer.data(), buffer.size());
    if (got < 0)
        return {};
    buffer.truncate(qsizetype(got));
    return buffer;
}

bool TInput_File::Rewind()
{
    if (Fd < 0)
        return false;
    if (::lseek(Fd, 0, SEEK_SET) != 0) {
        Fail(System_Reason(errno));
        return false;
    }
    Taken = 0;
    return true;
}

TFile_Content Read_Regular_File(const QString& path, qint64 limit)
{
    TFile_Content content;
    TInput_File file;
    if (!file.Open(path, limit)) {
        content.Missing = file.Missing();
        content.Too_Large = file.Too_Large();
        content.Error = file.Error();
        content.Reason = file.Reason();
        return content;
    }
    // Usually one read takes the whole file; the next one meets its end.
    const qint64 step = qMax<qint64>(file.Size() + 1, 64 * 1024);
    for (;;) {
        QByteArray chunk = file.Read(step);
        if (!file.Error().isEmpty()) {
            content.Too_Large = file.Too_Large();
            content.Error = file.Error();
            content.Reason = file.Reason();
            content.Data.clear();
            return content;
        }
        if (chunk.isEmpty())
            break;
        if (content.Data.isEmpty())
            content.Data = std::move(chunk);
        else
            content.Data += chunk;
    }
    return content;
}

// Writing ------------------------------------------------------------------------------

QString Symbolic_Link_Refusal(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return Message(path, QStringLiteral("is a symbolic link; not written"));
    return {};
}

namespace {

// One file of Replace_Files_Atomic on its way: the synced temporary beside it.
struct TPending_File {
    QString Path;
    QByteArray Target;
    QByteArray Temporary;
};

// Writes data into a new temporary file beside path, sets its permission bits and syncs
// it. Returns an empty text, or the message (the temporary then is gone).
QString Write_Synced_Temporary(const QString& path, const QByteArray& data, TFile_Access access,
                               TPending_File& pending)
{
    if (QString refusal = Symbolic_Link_Refusal(path); !refusal.isEmpty())
        return refusal;
    const QFileInfo info(path);
    pending.Path = path;
    pending.Target = QFile::encodeName(path);

    struct stat old {};
    const bool existed = ::lstat(pending.Target.constData(), &old) == 0 && S_ISREG(old.st_mode);
    // Nobody else may read the new file before its permissions are set.
    const mode_t create_mode = access == TFile_Access::Owner_Only || existed ? 0600 : 0666;

    int fd = -1;
    for (int attempt = 0; fd < 0; ++attempt) {
        pending.Temporary = QFile::encodeName(info.path() + u'/' + Temporary_Name(info.fileName()));
        fd = ::open(pending.Temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                    create_mode);
        if (fd < 0 && (errno != EEXIST || attempt >= 100)) {
            pending.Temporary.clear();
            return Message(path, System_Reason(errno));
        }
    }
    const auto fail = [&](int error) {
        ::close(fd);
        ::unlink(pending.Temporary.constData());
        pending.Temporary.clear();
        return Message(path, System_Reason(error));
    };
    int error = 0;
    if (!Write_All(fd, data, error))
        return fail(error);
    if (access == TFile_Access::Owner_Only) {
        if (::fchmod(fd, 0600) != 0)
            return fail(errno);
    } else if (existed && ::fchmod(fd, old.st_mode & 07777) != 0) {
        return fail(errno);
    }
    // Some file systems report a full disk only here.
    if (::fsync(fd) != 0)
        return fail(errno);
    if (::close(fd) != 0) {
        error = errno;
        ::unlink(pending.Temporary.constData());
        pending.Temporary.clear();
        return Message(path, System_Reason(error));
    }
    return {};
}

void Remove_Temporaries(const std::vector<TPending_File>& pending)
{
    for (const TPending_File& file : pending) {
        if (!file.Temporary.isEmpty())
            ::unlink(file.Temporary.constData());
    }
}

} // namespace

QString Replace_Files_Atomic(const std::vector<TFile_Replacement>& files)
{
    // Every new file is whole on the disk before any name changes: a crash or a full
    // disk up to the renames leaves every old file as it was.
    std::vector<TPending_File> pending(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (QString error =
                Write_Synced_Temporary(files[i].Path, *files[i].Data, files[i].Access, pending[i]);
            !error.isEmpty()) {
            Remove_Temporaries(pending);
            return error;
        }
    }
    // rename() replaces the name itself: a link put there meanwhile is replaced, never
    // followed. The renames follow one another with no wait for the disk between them.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (::rename(pending[i].Temporary.constData(), pending[i].Target.constData()) != 0) {
            const int error = errno;
            for (std::size_t k = i; k < pending.size(); ++k)
                ::unlink(pending[k].Temporary.constData());
            return Message(pending[i].Path, System_Reason(error));
        }
    }
    // The new names reach the disk together with the bytes: one sync of each folder.
    QStringList folders;
    for (const TPending_File& file : pending) {
        const QString folder = QFileInfo(file.Path).path();
        if (folders.contains(folder))
            continue;
        folders << folder;
        const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
    }
    return {};
}

QString Replace_File_Atomic(const QString& path, const QByteArray& data, TFile_Access access)
{
    return Replace_Files_Atomic({{path, &data, access}});
}

void Remove_Stale_Temporaries(const QString& folder, const QString& file_name)
{
    // Only a name that begins as the pattern does is matched against it; the pattern is
    // made the first time one does (in most folders none ever does).
    const QString start = u'.' + file_name + QLatin1String(Temporary_Infix);
    std::optional<QRegularExpression> ours;
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!name.startsWith(start))
            continue;
        if (!ours)
            ours.emplace(QStringLiteral("^\\.%1%2[A-Za-z0-9]{%3}$")
                             .arg(QRegularExpression::escape(file_name),
                                  QRegularExpression::escape(QLatin1String(Temporary_Infix)))
                             .arg(Temporary_Random_Length));
        if (ours->match(name).hasMatch())
            ::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
}

// TFolder_Lock -------------------------------------------------------------------------

TFolder_Lock::TFolder_Lock(const QString& folder, int wait_ms)
{
    Fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(Fd, LOCK_EX | LOCK_NB) == 0) {
            Is_Held = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            // No locks on this file system: write as before.
            ::close(Fd);
            Fd = -1;
            return;
        }
        if (waited.elapsed() >= wait_ms)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(Fd);
    Fd = -1;
    Error_Text =
        Message(folder, QStringLiteral("configuration in use: another save into this folder is still "
                                       "running after %1 s; not written")
                            .arg(wait_ms / 1000.0));
}

TFolder_Lock::~TFolder_Lock()
{
    // Closing the folder releases the lock.
    if (Fd >= 0)
        ::close(Fd);
}
