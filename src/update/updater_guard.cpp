#include "update/updater_guard.h"

#include "common/file_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 Record_Limit = 256;

QString Record_Path(const QString& app_dir)
{
    return app_dir + u'/' + QLatin1String(Updater_Process_Name);
}

QByteArray Record_Text(const TProcess_Identity& process)
{
    return QByteArray::number(qint64(process.Pid)) + ' ' + QByteArray::number(process.Start_Time) + '\n';
}

// The process a record names; Pid 0 when the text is no record.
TProcess_Identity Parse_Record(const QByteArray& text)
{
    const QList<QByteArray> parts = text.trimmed().split(' ');
    if (parts.size() != 2)
        return {};
    bool pid_ok = false;
    bool start_ok = false;
    const qint64 pid = parts[0].toLongLong(&pid_ok);
    const unsigned long long start = parts[1].toULongLong(&start_ok);
    if (!pid_ok || !start_ok || pid <= 0 || pid > 0x7fffffff)
        return {};
    return {pid_t(pid), start};
}

} // namespace

TProcess_Identity Running_Process(pid_t pid)
{
    if (pid <= 0)
        return {};
    // /proc/<pid>/stat: "pid (name) state ... starttime" (field 22); the name may hold
    // blanks and parentheses, so the fields are counted after the last ')'.
    const QByteArray path = "/proc/" + QByteArray::number(qint64(pid)) + "/stat";
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text(4096, Qt::Uninitialized);
    const ssize_t n = ::read(fd, text.data(), size_t(text.size()));
    ::close(fd);
    if (n <= 0)
        return {};
    text.truncate(n);
    const qsizetype close = text.lastIndexOf(')');
    if (close < 0)
        return {};
    const QList<QByteArray> fields = text.mid(close + 1).simplified().split(' ');
    // fields[0] is the state (field 3), so the start time (field 22) is fields[19].
    if (fields.size() < 20)
        return {};
    // A zombie has ended; only its parent has not yet collected it.
    if (fields[0] == "Z" || fields[0] == "X")
        return {};
    bool ok = false;
    const unsigned long long start = fields[19].toULongLong(&ok);
    if (!ok)
        return {};
    return {pid, start};
}

TUpdater_Claim::~TUpdater_Claim()
{
    if (Held)
        Ended();
}

bool TUpdater_Claim::Claim(const QString& app_dir)
{
    Path = Record_Path(app_dir);
    Is_Still_Running = false;
    Error_Text.clear();
    const TFolder_Lock lock(app_dir);
    const TFile_Content current = Read_Regular_File(Path, Record_Limit);
    if (!current.Missing) {
        // A record that cannot be read is no running updater, but the file is not ours
        // to replace either when it is no regular file.
        if (current.Ok()) {
            const TProcess_Identity named = Parse_Record(current.Data);
            const TProcess_Identity now = Running_Process(named.Pid);
            if (named.Pid != 0 && now.Pid != 0 && now.Start_Time == named.Start_Time
                && named.Pid != ::getpid()) {
                Is_Still_Running = true;
                return false;
            }
        }
    }
    const TProcess_Identity own = Running_Process(::getpid());
    Error_Text = Replace_File_Atomic(Path, Record_Text(own), TFile_Access::Default, Record_Limit);
    Held = Error_Text.isEmpty();
    return true;
}

void TUpdater_Claim::Started(pid_t pid)
{
    if (!Held)
        return;
    const TProcess_Identity updater = Running_Process(pid);
    if (updater.Pid == 0)
        return; // ended already
    const TFolder_Lock lock(QFileInfo(Path).path());
    Replace_File_Atomic(Path, Record_Text(updater), TFile_Access::Default, Record_Limit);
}

void TUpdater_Claim::Ended()
{
    if (!Held)
        return;
    Held = false;
    const TFolder_Lock lock(QFileInfo(Path).path());
    // While the claim stood no other run could take AppDir: the record is this run's.
    struct stat st {};
    if (::lstat(QFile::encodeName(Path).constData(), &st) == 0 && S_ISREG(st.st_mode))
        ::unlink(QFile::encodeName(Path).constData());
}

void TUpdater_Claim::Leave_Running()
{
    Held = false;
}
