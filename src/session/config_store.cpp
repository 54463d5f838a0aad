#include "session/config_store.h"

#include "common/file_access.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

bool Is_Plain_Config_Name(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    // Both separators are refused on every platform, so a configuration made here can be
    // opened on the other.
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

namespace {

// The first reason the name itself is refused, before any folder is looked at.
TCreate_Config_Outcome Name_Refusal(const QString& name)
{
    using R = TConfig_Name_Reason;
    if (name.trimmed().isEmpty())
        return {TCreate_Config_Result::Empty_Name, R::Blank, {}};
    for (const QChar c : {QChar(u'/'), QChar(u'\\')}) {
        if (name.contains(c))
            return {TCreate_Config_Result::Not_Valid, R::Separator, QString(c)};
    }
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return {TCreate_Config_Result::Not_Valid, R::Control_Char, {}};
    }
    // Checked before the existence test: ".." names a folder that exists, and must still
    // read as an invalid name rather than as a taken one.
    if (name.startsWith(u'.'))
        return {TCreate_Config_Result::Not_Valid, R::Leading_Dot, {}};
    if (name.toUcs4().size() > Config_Name_Max_Chars)
        return {TCreate_Config_Result::Not_Valid, R::Too_Long, QString::number(Config_Name_Max_Chars)};
    return {TCreate_Config_Result::Created, R::None, {}};
}

// One file of the configuration to copy, as read.
struct TCopied_File {
    QString Name;
    QByteArray Data;
    mode_t Mode = 0600;
};

// The files of source that are there, read under the folder's shared lock; nullopt with
// error set when one of them, or the folder, cannot be read.
std::optional<std::vector<TCopied_File>> Read_Source_Files(const QString& source, QString& error)
{
    struct stat st {};
    if (::stat(QFile::encodeName(source).constData(), &st) != 0) {
        error = QDir::toNativeSeparators(source) + QStringLiteral(": ") + System_Reason(errno);
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = QDir::toNativeSeparators(source) + QStringLiteral(": not a folder");
        return std::nullopt;
    }
    const TFolder_Lock lock(source, TFolder_Lock::Default_Wait_Ms, TLock_Mode::Shared);
    if (!lock.Error().isEmpty()) {
        error = lock.Error();
        return std::nullopt;
    }
    std::vector<TCopied_File> files;
    for (const char* name : Config_File_Names) {
        const QString path = source + u'/' + QLatin1String(name);
        TFile_Content content = Read_Regular_File(path, File_Limits::Configuration_File);
        if (content.Missing)
            continue;
        if (!content.Error.isEmpty()) {
            error = content.Error;
            return std::nullopt;
        }
        TCopied_File file;
        file.Name = QLatin1String(name);
        file.Data = std::move(content.Data);
        if (std::strcmp(name, Secret_Config_File_Name) != 0) {
            struct stat mode {};
            if (::stat(QFile::encodeName(path).constData(), &mode) != 0) {
                error = QDir::toNativeSeparators(path) + QStringLiteral(": ") + System_Reason(errno);
                return std::nullopt;
            }
            file.Mode = mode.st_mode & 0777;
        }
        files.push_back(std::move(file));
    }
    return files;
}

// The copy under a hidden name, then renamed to folder unless something of that name is
// there by then. Returns 0 or the errno of the step that failed, with what it concerned.
int Build_Copy(const QString& projects_dir, const QString& folder, const std::vector<TCopied_File>& files,
               QString& what)
{
    int error = 0;
    const QString building = Make_Building_Folder(projects_dir, error);
    if (building.isEmpty()) {
        what = projects_dir;
        return error;
    }
    const auto fail = [&](const QString& concerned, int e) {
        QDir(building).removeRecursively();
        what = concerned;
        return e;
    };
    if (::mkdir(QFile::encodeName(building + QStringLiteral("/bin")).constData(), 0777) != 0)
        return fail(building + QStringLiteral("/bin"), errno);
    for (const TCopied_File& file : files) {
        const QString path = building + u'/' + file.Name;
        const QByteArray native = QFile::encodeName(path);
        // A new file in a folder of our own: created owner-only, given its mode once whole.
        const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0)
            return fail(path, errno);
        qint64 done = 0;
        int e = 0;
        while (done < file.Data.size() && e == 0) {
            const ssize_t n = ::write(fd, file.Data.constData() + done, size_t(file.Data.size() - done));
            if (n < 0 && errno != EINTR)
                e = errno;
            else if (n > 0)
                done += n;
        }
        if (e == 0 && ::fchmod(fd, file.Mode) != 0)
            e = errno;
        if (e == 0 && ::fsync(fd) != 0)
            e = errno;
        if (::close(fd) != 0 && e == 0)
            e = errno;
        if (e != 0)
            return fail(path, e);
    }
    if (const int e = Rename_Folder_Into_Place(building, folder); e != 0)
        return fail(folder, e);
    return 0;
}

} // namespace

QString Make_Building_Folder(const QString& projects_dir, int& error)
{
    error = EEXIST;
    for (int attempt = 0; attempt < 100 && error == EEXIST; ++attempt) {
        const QString folder = projects_dir
                               + QStringLiteral("/.tessara-new-%1")
                                     .arg(QRandomGenerator::global()->generate(), 8, 16, QChar(u'0'));
        if (::mkdir(QFile::encodeName(folder).constData(), 0777) == 0)
            return folder;
        error = errno;
    }
    return {};
}

int Rename_Folder_Into_Place(const QString& from, const QString& to)
{
    const QByteArray a = QFile::encodeName(from);
    const QByteArray b = QFile::encodeName(to);
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    return errno;
}

TCreate_Config_Outcome Create_Configuration(const QString& projects_dir, const QString& name,
                                            const QString& copy_of)
{
    using R = TConfig_Name_Reason;
    if (const TCreate_Config_Outcome refused = Name_Refusal(name);
        refused.Result != TCreate_Config_Result::Created)
        return refused;
    const QString folder = projects_dir + u'/' + name;
    const QFileInfo info(folder);
    if (info.isDir())
        return {TCreate_Config_Result::Already_Exists, R::None, {}};
    // A file, a dangling link or anything else that is no folder: the name is not usable,
    // though no folder of it exists.
    if (info.exists() || info.isSymLink())
        return {TCreate_Config_Result::Not_Valid, R::File_Exists, {}};
    // The open dialog finds configurations without regard to letter case: two names that
    // differ only there would be one entry to it, and one folder on other systems.
    const QStringList listed = Load_Existing_Configuration(projects_dir);
    if (const int same = Search_Open_Conf(listed, name); same >= 0)
        return {TCreate_Config_Result::Already_Exists, R::Same_But_Case, listed[same]};
    if (!copy_of.isEmpty()) {
        // Read before anything is made: a source that cannot be read makes nothing.
        QString error;
        const std::optional<std::vector<TCopied_File>> files =
            Is_Plain_Config_Name(copy_of) ? Read_Source_Files(projects_dir + u'/' + copy_of, error)
                                          : std::nullopt;
        if (!files) {
            if (error.isEmpty())
                error = QDir::toNativeSeparators(projects_dir + u'/' + copy_of) + QStringLiteral(": ")
                        + System_Reason(ENOENT);
            return {TCreate_Config_Result::Not_Copied, R::Unreadable, error};
        }
        QString what;
        if (const int e = Build_Copy(projects_dir, folder, *files, what); e != 0) {
            if (e == EEXIST || e == ENOTEMPTY)
                return {TCreate_Config_Result::Already_Exists, R::None, {}};
            return {TCreate_Config_Result::Not_Valid, R::Not_Created,
                    QDir::toNativeSeparators(what) + QStringLiteral(": ") + System_Reason(e)};
        }
        return {TCreate_Config_Result::Created, R::None, {}};
    }
    // One level only: a missing PROJECTS folder is a failure, not something to create.
    if (::mkdir(QFile::encodeName(folder).constData(), 0777) != 0) {
        const int error = errno;
        return {TCreate_Config_Result::Not_Valid, R::Not_Created,
                QString::fromLocal8Bit(std::strerror(error))};
    }
    QDir(folder).mkpath(QStringLiteral("bin"));
    return {TCreate_Config_Result::Created, R::None, {}};
}

QString Remembered_Config_Folder(const QString& projects_dir, const QString& name)
{
    if (!Is_Plain_Config_Name(name))
        return {};
    const QString folder = projects_dir + u'/' + name;
    return QFileInfo(folder).isDir() ? folder : QString();
}

QStringList Load_Existing_Configuration(const QString& projects_dir)
{
    // No QDir::Hidden: names beginning with "." are left out, "." and ".." too.
    QStringList names = QDir(projects_dir).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::NoSort);
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int c = a.compare(b, Qt::CaseInsensitive);
        return c != 0 ? c < 0 : a < b;
    });
    return names;
}

int Search_Open_Conf(const QStringList& names, const QString& name)
{
    for (int k = 0; k < names.size(); ++k) {
        if (names[k].compare(name, Qt::CaseInsensitive) == 0)
            return k;
    }
    return -1;
}

int Preselect_Configuration(const QStringList& names, const QString& open_name)
{
    const int found = Search_Open_Conf(names, open_name);
    if (found >= 0)
        return found;
    return names.isEmpty() ? -1 : 0;
}

QString Config_Name_Of(const QString& projects_dir, const QString& project_dir)
{
    if (project_dir.isEmpty())
        return {};
    const QString prefix = projects_dir + u'/';
    if (project_dir.startsWith(prefix))
        return project_dir.mid(prefix.size());
    return QFileInfo(project_dir).fileName();
}
