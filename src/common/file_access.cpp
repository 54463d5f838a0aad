#include "common/file_access.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <poll.h>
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

QString Kind_Text(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("is a folder, not a file");
    if (S_ISFIFO(mode))
        return QStringLiteral("is a FIFO (named pipe), not a regular file");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("is a device, not a regular file");
    if (S_ISSOCK(mode))
        return QStringLiteral("is a socket, not a regular file");
    return QStringLiteral("is not a regular file");
}

QString Kind_Refusal(mode_t mode)
{
    return Kind_Text(mode) + QStringLiteral("; not read");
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

namespace {

// Reads fd to its end, at most limit bytes. wait_ms < 0 waits as long as it takes;
// otherwise that much silence (no byte, no end) gives up.
QString Read_Stream(int fd, qint64 limit, int wait_ms, TFile_Content& content)
{
    QByteArray data;
    char buffer[64 * 1024];
    for (;;) {
        pollfd ready{fd, POLLIN, 0};
        const int polled = ::poll(&ready, 1, wait_ms);
        if (polled < 0) {
            if (errno == EINTR)
                continue;
            return System_Reason(errno);
        }
        if (polled == 0)
            return QStringLiteral("nothing was written into it for %1 s; not read").arg(wait_ms / 1000.0);
        // One byte beyond the limit tells a stream that is too long.
        const qint64 room = qMin<qint64>(qint64(sizeof buffer), limit - data.size() + 1);
        const ssize_t n = ::read(fd, buffer, size_t(room));
        if (n < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return System_Reason(errno);
        }
        if (n == 0)
            break;
        data.append(buffer, qsizetype(n));
        if (data.size() > limit) {
            content.Too_Large = true;
            return QStringLiteral("gives more than the %1 bytes such a file may have; not read").arg(limit);
        }
    }
    content.Data = std::move(data);
    return {};
}

} // namespace

TFile_Content Read_Named_Input(const QString& path, qint64 limit, int wait_ms)
{
    TFile_Content content;
    const auto failed = [&](const QString& shown, const QString& reason) {
        content.Data.clear();
        content.Reason = reason;
        content.Error = Message(shown, reason);
        return content;
    };
    if (path == QStringLiteral("-")) {
        if (QString reason = Read_Stream(STDIN_FILENO, limit, -1, content); !reason.isEmpty())
            return failed(QStringLiteral("standard input"), reason);
        return content;
    }
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
        return Read_Regular_File(path, limit);
    // Without waiting for a writer to come: the wait is the poll's, and it is bounded.
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return failed(path, System_Reason(errno));
    if (::fstat(fd, &st) != 0 || !(S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
        ::close(fd);
        return Read_Regular_File(path, limit);
    }
    const QString reason = Read_Stream(fd, limit, wait_ms, content);
    ::close(fd);
    if (!reason.isEmpty())
        return failed(path, reason);
    return content;
}

// Writing ------------------------------------------------------------------------------

QString Write_Limit_Refusal(const QString& path, qint64 size, qint64 limit)
{
    if (size <= limit)
        return {};
    return Message(path,
                   QStringLiteral("would be %1 bytes, more than the %2 bytes its readers take; not written")
                       .arg(size)
                       .arg(limit));
}

QString Symbolic_Link_Refusal(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        return Message(path, QStringLiteral("is a symbolic link; not written"));
    return {};
}

QString Write_Target_Refusal(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {}; // missing, or the write itself says why not
    if (S_ISLNK(st.st_mode))
        return Message(path, QStringLiteral("is a symbolic link; not written"));
    if (!S_ISREG(st.st_mode))
        return Message(path, Kind_Text(st.st_mode) + QStringLiteral("; not written"));
    return {};
}

namespace {

// One file of Replace_Files_Atomic on its way: the temporary beside it, open until it
// is synced.
struct TPending_File {
    QString Path;
    QByteArray Target;
    QByteArray Temporary;
    int Fd = -1;
};

bool Sync_Folder(const QString& folder)
{
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return false;
    const bool synced = ::fsync(dir) == 0;
    ::close(dir);
    return synced;
}

// Writes data into a new temporary file beside path and sets its permission bits; the
// file stays open for Sync_Temporaries. Returns an empty text, or the message (the
// temporary then is gone).
QString Write_Temporary(const QString& path, const QByteArray& data, TFile_Access access,
                        TPending_File& pending)
{
    if (QString refusal = Write_Target_Refusal(path); !refusal.isEmpty())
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
    pending.Fd = fd;
    return {};
}

// Makes every written temporary durable and closes it. The write-out of all of them is
// started before the first fsync, so that one journal commit usually carries them all;
// each is still synced and checked on its own. Returns an empty text, or the message of
// the first that failed (every temporary then is closed; the caller removes them).
QString Sync_Temporaries(std::vector<TPending_File>& pending)
{
    for (const TPending_File& file : pending) {
        if (file.Fd >= 0)
            ::sync_file_range(file.Fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    QString first_error;
    for (TPending_File& file : pending) {
        if (file.Fd < 0)
            continue;
        // Some file systems report a full disk only here.
        int error = ::fsync(file.Fd) == 0 ? 0 : errno;
        if (::close(file.Fd) != 0 && error == 0)
            error = errno;
        file.Fd = -1;
        if (error != 0 && first_error.isEmpty())
            first_error = Message(file.Path, System_Reason(error));
    }
    return first_error;
}

void Remove_Temporaries(std::vector<TPending_File>& pending)
{
    for (TPending_File& file : pending) {
        if (file.Fd >= 0) {
            ::close(file.Fd);
            file.Fd = -1;
        }
        if (!file.Temporary.isEmpty())
            ::unlink(file.Temporary.constData());
    }
}

constexpr const char* Commit_Record_Start = "tessara commit 1\n";
constexpr const char* Commit_Record_End = "end\n";
// A record is a few names; anything longer is none of ours.
constexpr qint64 Commit_Record_Limit = 64 * 1024;

QString Commit_Record_Path(const QString& folder)
{
    return folder + u'/' + QLatin1String(Commit_Record_Name);
}

// True when name is what Temporary_Name gives for target: a record names nothing else,
// so that a record planted in a folder from elsewhere can rename no file of the user's.
bool Is_Temporary_Of(const QString& name, const QString& target)
{
    const QString start = u'.' + target + QLatin1String(Temporary_Infix);
    if (!name.startsWith(start) || name.size() != start.size() + Temporary_Random_Length)
        return false;
    for (qsizetype i = start.size(); i < name.size(); ++i) {
        const char16_t c = name[i].unicode();
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

bool Is_Plain_File_Name(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..")
           && !name.contains(u'/') && !name.contains(u'\t') && !name.contains(u'\n')
           && !name.contains(QChar(0));
}

// Writes the commit record of renames into folder and makes it durable. The caller
// holds the folder's lock and has settled it, so no record stands there.
QString Write_Commit_Record(const QString& folder, const std::vector<std::pair<QString, QString>>& renames)
{
    const QString path = Commit_Record_Path(folder);
    if (QString refusal = Write_Target_Refusal(path); !refusal.isEmpty())
        return refusal;
    const QByteArray native = QFile::encodeName(path);
    // A record left by a save that never settled is replaced: whoever holds the lock
    // has settled the folder, so it names nothing that is still to be done.
    ::unlink(native.constData());
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return Message(path, System_Reason(errno));
    int error = 0;
    const bool written =
        Write_All(fd, Commit_Record_Text(renames), error) && (::fsync(fd) == 0 || (error = errno, false));
    if (::close(fd) != 0 && written)
        error = errno;
    if (!written || error != 0) {
        ::unlink(native.constData());
        return Message(path, System_Reason(error ? error : EIO));
    }
    // The record's name reaches the disk before any rename it stands for.
    if (!Sync_Folder(folder)) {
        error = errno;
        ::unlink(native.constData());
        return Message(folder, System_Reason(error));
    }
    return {};
}

} // namespace

QByteArray Commit_Record_Text(const std::vector<std::pair<QString, QString>>& renames)
{
    QByteArray text = Commit_Record_Start;
    for (const auto& [temporary, target] : renames)
        text += QFile::encodeName(temporary) + '\t' + QFile::encodeName(target) + '\n';
    return text + Commit_Record_End;
}

bool Parse_Commit_Record(const QByteArray& text, std::vector<std::pair<QString, QString>>& renames)
{
    renames.clear();
    if (!text.startsWith(Commit_Record_Start) || !text.endsWith(QByteArray("\n") + Commit_Record_End))
        return false;
    const qsizetype start = qsizetype(std::strlen(Commit_Record_Start));
    const qsizetype end = text.size() - qsizetype(std::strlen(Commit_Record_End));
    if (end <= start)
        return false;
    const QList<QByteArray> lines = text.mid(start, end - start - 1).split('\n');
    for (const QByteArray& line : lines) {
        const QList<QByteArray> names = line.split('\t');
        if (names.size() != 2)
            return false;
        const QString temporary = QFile::decodeName(names[0]);
        const QString target = QFile::decodeName(names[1]);
        if (!Is_Plain_File_Name(target) || !Is_Temporary_Of(temporary, target)
            || QFile::encodeName(temporary) != names[0] || QFile::encodeName(target) != names[1])
            return false;
        for (const auto& [other_temporary, other_target] : renames) {
            if (other_target == target)
                return false;
        }
        renames.emplace_back(temporary, target);
    }
    return !renames.empty();
}

std::map<QString, QString> Committed_Replacements(const QString& folder)
{
    std::map<QString, QString> committed;
    const TFile_Content record = Read_Regular_File(Commit_Record_Path(folder), Commit_Record_Limit);
    std::vector<std::pair<QString, QString>> renames;
    if (!record.Ok() || !Parse_Commit_Record(record.Data, renames))
        return committed;
    for (const auto& [temporary, target] : renames)
        committed[target] = folder + u'/' + temporary;
    return committed;
}

QString Settle_Folder(const QString& folder)
{
    const QString path = Commit_Record_Path(folder);
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return {};
    if (!S_ISREG(st.st_mode))
        return Message(path, Kind_Text(st.st_mode) + QStringLiteral("; the folder's files are not replaced"));
    const TFile_Content record = Read_Regular_File(path, Commit_Record_Limit);
    std::vector<std::pair<QString, QString>> renames;
    if (record.Ok() && Parse_Commit_Record(record.Data, renames)) {
        // The save had written every new file: it is carried out.
        for (const auto& [temporary, target] : renames) {
            const QByteArray from = QFile::encodeName(folder + u'/' + temporary);
            const QString to = folder + u'/' + target;
            struct stat file {};
            if (::lstat(from.constData(), &file) != 0 || !S_ISREG(file.st_mode))
                continue; // renamed already
            if (QString refusal = Write_Target_Refusal(to); !refusal.isEmpty())
                return refusal;
            if (::rename(from.constData(), QFile::encodeName(to).constData()) != 0)
                return Message(to, System_Reason(errno));
        }
        if (!Sync_Folder(folder))
            return Message(folder, System_Reason(errno));
    }
    // A record that is not whole stands for a save that never came to its renames: the
    // old files stand, and its temporaries go with the stale ones.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT)
        return Message(path, System_Reason(errno));
    return {};
}

TFile_Content Read_Settled(const QString& folder, const QString& file_name, qint64 limit, bool named)
{
    const std::map<QString, QString> committed = Committed_Replacements(folder);
    if (const auto found = committed.find(file_name); found != committed.end()) {
        struct stat st {};
        if (::lstat(QFile::encodeName(found->second).constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            TFile_Content content = Read_Regular_File(found->second, limit);
            if (!content.Error.isEmpty())
                content.Error = Message(folder + u'/' + file_name, content.Reason);
            return content;
        }
    }
    const QString path = folder + u'/' + file_name;
    return named ? Read_Named_Input(path, limit) : Read_Regular_File(path, limit);
}

QString Replace_Files_Atomic(const std::vector<TFile_Replacement>& files)
{
    for (const TFile_Replacement& file : files) {
        if (QString refusal = Write_Target_Refusal(file.Path); !refusal.isEmpty())
            return refusal;
        if (QString refusal = Write_Limit_Refusal(file.Path, file.Data->size(), file.Limit);
            !refusal.isEmpty())
            return refusal;
    }
    // Every new file is whole on the disk before any name changes: a crash or a full
    // disk up to the renames leaves every old file as it was.
    std::vector<TPending_File> pending(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        if (QString error = Write_Temporary(files[i].Path, *files[i].Data, files[i].Access, pending[i]);
            !error.isEmpty()) {
            Remove_Temporaries(pending);
            return error;
        }
    }
    if (QString error = Sync_Temporaries(pending); !error.isEmpty()) {
        Remove_Temporaries(pending);
        return error;
    }
    // Files that belong together change as one: from the moment their record is whole,
    // the new files stand, whatever happens to this process.
    const QString folder = files.empty() ? QString() : QFileInfo(files.front().Path).path();
    const bool with_record = files.size() > 1;
    if (with_record) {
        std::vector<std::pair<QString, QString>> renames;
        for (const TPending_File& file : pending) {
            if (QFileInfo(file.Path).path() != folder) {
                Remove_Temporaries(pending);
                return Message(file.Path, QStringLiteral("is not in the folder of %1; not written")
                                              .arg(QDir::toNativeSeparators(files.front().Path)));
            }
            renames.emplace_back(QFileInfo(QFile::decodeName(file.Temporary)).fileName(),
                                 QFileInfo(file.Path).fileName());
        }
        if (QString error = Write_Commit_Record(folder, renames); !error.isEmpty()) {
            Remove_Temporaries(pending);
            return error;
        }
    }
    // rename() replaces the name itself: a link put there meanwhile is replaced, never
    // followed.
    for (std::size_t i = 0; i < pending.size(); ++i) {
        if (::rename(pending[i].Temporary.constData(), pending[i].Target.constData()) != 0) {
            const int error = errno;
            if (!with_record)
                ::unlink(pending[i].Temporary.constData());
            // With a record the rest is carried out by the next holder of the folder's
            // lock, and readers meanwhile read the new files by the record.
            return Message(pending[i].Path,
                           System_Reason(error)
                               + (with_record ? QStringLiteral("; the files of this save are put "
                                                               "in place by the next save")
                                              : QString()));
        }
    }
    // The new names reach the disk together with the bytes.
    if (!folder.isEmpty())
        Sync_Folder(folder);
    if (with_record)
        ::unlink(QFile::encodeName(Commit_Record_Path(folder)).constData());
    return {};
}

QString Replace_File_Atomic(const QString& path, const QByteArray& data, TFile_Access access, qint64 limit)
{
    return Replace_Files_Atomic({{path, &data, access, limit}});
}

QString Save_File_Atomic(const QString& path, const QByteArray& data, TFile_Access access, qint64 limit)
{
    if (QString refusal = Write_Target_Refusal(path); !refusal.isEmpty())
        return refusal;
    if (QString refusal = Write_Limit_Refusal(path, data.size(), limit); !refusal.isEmpty())
        return refusal;
    const QFileInfo info(path);
    const TFolder_Lock lock(info.path());
    if (!lock.Error().isEmpty())
        return lock.Error();
    if (lock.Held())
        Remove_Stale_Temporaries(info.path(), info.fileName());
    return Replace_File_Atomic(path, data, access, limit);
}

void Remove_Stale_Temporaries(const QString& folder, const QString& file_name)
{
    // Only a name that begins as the pattern does is looked at (in most folders none
    // ever does).
    const QString start = u'.' + file_name + QLatin1String(Temporary_Infix);
    const QDir dir(folder);
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (name.startsWith(start) && Is_Temporary_Of(name, file_name))
            ::unlink(QFile::encodeName(dir.filePath(name)).constData());
    }
}

namespace {

// fd of the program's own standard output or error when path is that very file.
int Own_Output_Descriptor(const struct stat& target)
{
    for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
        struct stat own {};
        if (::fstat(fd, &own) == 0 && own.st_dev == target.st_dev && own.st_ino == target.st_ino)
            return fd;
    }
    return -1;
}

} // namespace

QString Write_Named_Output(const QString& path, const QByteArray& data, TFile_Access access, qint64 limit)
{
    if (QString refusal = Write_Limit_Refusal(path, data.size(), limit); !refusal.isEmpty())
        return refusal;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return Save_File_Atomic(path, data, access, limit);
    int error = 0;
    if (S_ISREG(st.st_mode)) {
        const int own = Own_Output_Descriptor(st);
        if (own < 0)
            return Save_File_Atomic(path, data, access, limit);
        if (!Write_All(own, data, error))
            return Message(path, System_Reason(error));
        return {};
    }
    if (!S_ISFIFO(st.st_mode) && !S_ISCHR(st.st_mode))
        return Save_File_Atomic(path, data, access, limit);
    // A stream: written into, never replaced. A FIFO nobody reads from is an error at
    // once rather than a wait.
    int fd = -1;
    do {
        fd = ::open(native.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        if (errno == ENXIO)
            return Message(path, QStringLiteral("no program reads from this FIFO; not written"));
        return Message(path, System_Reason(errno));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const bool written = Write_All(fd, data, error);
    if (::close(fd) != 0 && written)
        error = errno;
    if (!written || error != 0)
        return Message(path, System_Reason(error ? error : EIO));
    return {};
}

// TFolder_Lock -------------------------------------------------------------------------

TFolder_Lock::TFolder_Lock(const QString& folder, int wait_ms, TLock_Mode mode)
{
    Fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Fd < 0)
        return;
    const int operation = mode == TLock_Mode::Shared ? LOCK_SH : LOCK_EX;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(Fd, operation | LOCK_NB) == 0) {
            Is_Held = true;
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EWOULDBLOCK) {
            // No locks on this file system: go on as before.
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
        Message(folder, mode == TLock_Mode::Shared
                            ? QStringLiteral("configuration in use: a save into this folder is still "
                                             "running after %1 s; not read")
                                  .arg(wait_ms / 1000.0)
                            : QStringLiteral("configuration in use: another save into this folder is "
                                             "still running after %1 s; not written")
                                  .arg(wait_ms / 1000.0));
}

TFolder_Lock::~TFolder_Lock()
{
    Release();
}

void TFolder_Lock::Release()
{
    // Closing the folder releases the lock.
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    Is_Held = false;
}

TSettled_Pair_Lock Lock_Settled_Pair(const QString& folder, int wait_ms)
{
    TSettled_Pair_Lock result;
    for (int attempt = 0; attempt < 5; ++attempt) {
        result.Lock = std::make_unique<TFolder_Lock>(folder, wait_ms, TLock_Mode::Shared);
        if (!result.Lock->Error().isEmpty()) {
            result.Error = result.Lock->Error();
            result.Lock.reset();
            return result;
        }
        if (Committed_Replacements(folder).empty())
            return result;
        // A killed save's pair is put in place before anyone reads it by its names.
        result.Lock->Release();
        const TFolder_Lock writer(folder, wait_ms);
        if (!writer.Error().isEmpty()) {
            result.Error = writer.Error();
            result.Lock.reset();
            return result;
        }
        if (QString error = Settle_Folder(folder); !error.isEmpty()) {
            result.Error = error;
            result.Lock.reset();
            return result;
        }
    }
    return result;
}
