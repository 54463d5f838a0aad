#include "session/config_store.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

bool Is_Plain_Config_Name(const QString& name)
{
    if (name.isEmpty() || name.startsWith(u'.'))
        return false;
    // Both separators are refused on every platform, so a configuration made here can be
    // opened on the other.
    return !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

TCreate_Config_Result Create_Configuration(const QString& projects_dir, const QString& name)
{
    if (name.isEmpty())
        return TCreate_Config_Result::Empty_Name;
    // Checked before the existence test: ".." and "a/.." name folders that exist, and must
    // still read as invalid names rather than as taken ones.
    if (!Is_Plain_Config_Name(name))
        return TCreate_Config_Result::Not_Valid;
    const QString folder = projects_dir + u'/' + name;
    const QFileInfo info(folder);
    if (info.isDir())
        return TCreate_Config_Result::Already_Exists;
    // A file, a dangling link or anything else that is no folder: the name is not usable,
    // though no folder of it exists.
    if (info.exists() || info.isSymLink())
        return TCreate_Config_Result::Not_Valid;
    // One level only: a missing PROJECTS folder is a failure, not something to create.
    if (!QDir(projects_dir).mkdir(name))
        return TCreate_Config_Result::Not_Valid;
    QDir(folder).mkpath(QStringLiteral("bin"));
    return TCreate_Config_Result::Created;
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
