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

// What a program folder supplies to the user's folder: the language files and flags, the
// firmware image and the updater. Nothing else of a portable folder (its PROJECTS, its
// settings) is taken over.
const char* const Shipped_Entries[] = {"LANGUAGE", "MASTER", "Ethernet_Update.exe"};

void Seed_File(const QString& source, const QString& target)
{
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        return;
    QDir().mkpath(QFileInfo(target).absolutePath());
    if (QFile::copy(source, target))
        QFile::setPermissions(target, QFileInfo(source).permissions() | QFileDevice::WriteOwner);
}

// Copies every shipped file under from into to where it is missing, keeping the folder
// layout and the permission bits (the updater stays executable).
void Seed_Missing(const QString& from, const QString& to)
{
    for (const char* entry : Shipped_Entries) {
        const QString source = from + u'/' + QLatin1String(entry);
        const QFileInfo info(source);
        if (info.isFile()) {
            Seed_File(source, to + u'/' + QLatin1String(entry));
            continue;
        }
        if (!info.isDir())
            continue;
        QDirIterator it(source, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            if (it.fileInfo().isFile())
                Seed_File(file, to + u'/' + QDir(from).relativeFilePath(file));
        }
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
    // A portable folder the user cannot write ships its files beside the executable.
    const QString user = QDir::cleanPath(folders.User_Data_Dir);
    QDir().mkpath(user);
    Seed_Missing(installed ? folders.Shipped_Dir : folders.Executable_Dir, user);
    return user;
}

TProgram_Folders Running_Program_Folders()
{
    TProgram_Folders folders;
    folders.Executable_Dir = QCoreApplication::applicationDirPath();
    folders.Shipped_Dir = QDir::cleanPath(folders.Executable_Dir + QStringLiteral("/../share/tessara"));
    // Named here rather than after the running program, so that the window and
    // tessara-cli find the same folder.
    folders.User_Data_Dir =
        QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Tessara");
    return folders;
}
