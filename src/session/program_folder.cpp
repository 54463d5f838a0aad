#include "session/program_folder.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <unistd.h>

namespace {

bool Folder_Is_Writable(const QString& dir)
{
    // access() asks the system for this user's right, whatever the mode bits say.
    return ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

// Copies every file under from into to where it is missing, keeping the folder layout and
// the permission bits (the updater stays executable).
void Seed_Missing(const QString& from, const QString& to)
{
    if (!QFileInfo(from).isDir())
        return;
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + u'/' + QDir(from).relativeFilePath(source);
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(QFileInfo(target).absolutePath());
        if (QFile::copy(source, target))
            QFile::setPermissions(target, QFileInfo(source).permissions() | QFileDevice::WriteOwner);
    }
}

} // namespace

QString Resolve_App_Dir(const TProgram_Folders& folders, const std::function<bool(const QString&)>& is_writable)
{
    const auto writable = is_writable ? is_writable : Folder_Is_Writable;
    // An installed program (its shipped files under share/, no LANGUAGE folder beside the
    // executable) always keeps the user's files in the user's folder, also for a user
    // who could write the program folder: root would otherwise fill /usr/bin.
    const bool installed = QFileInfo(folders.Shipped_Dir).isDir()
                           && !QFileInfo(folders.Executable_Dir + QStringLiteral("/LANGUAGE")).isDir();
    if (!installed && writable(folders.Executable_Dir))
        return QDir::cleanPath(folders.Executable_Dir);
    const QString user = QDir::cleanPath(folders.User_Data_Dir);
    QDir().mkpath(user);
    Seed_Missing(folders.Shipped_Dir, user);
    return user;
}

TProgram_Folders Running_Program_Folders()
{
    TProgram_Folders folders;
    folders.Executable_Dir = QCoreApplication::applicationDirPath();
    folders.Shipped_Dir = QDir::cleanPath(folders.Executable_Dir + QStringLiteral("/../share/tessara"));
    folders.User_Data_Dir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return folders;
}
