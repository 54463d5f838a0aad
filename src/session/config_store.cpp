#include "session/config_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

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

} // namespace

TCreate_Config_Outcome Create_Configuration(const QString& projects_dir, const QString& name)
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
