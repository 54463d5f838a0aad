/*
 * Finds, opens and checks the shared library that draws the pictures. Load tries two places worked
 * out from the running program's folder, opens the first regular file found, calls its entry
 * function and compares versions. The result has either Module set or an Error text, and
 * Load_Picture_Module keeps it for the life of the process.
 */
#include "cli/picture_loader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <dlfcn.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The program's own folder, from the kernel's link to the running executable.
QString Program_Folder()
{
    char path[PATH_MAX];
    // readlink adds no terminating zero, so the returned length must go along with the buffer
    // below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return QFileInfo(QString::fromLocal8Bit(path, length)).path();
}

bool Is_File(const QString& path)
{
    // stat follows symbolic links, so a link to a regular file counts; a folder of that name does
    // not.
    struct stat status;
    return stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

TPicture_Module_Load Load()
{
    TPicture_Module_Load load;
    const QString folder = Program_Folder();
    if (folder.isEmpty()) {
        load.Error = QStringLiteral("cannot draw pictures: the program's own path is unknown");
        return load;
    }
    const QString name = QStringLiteral(TESSARA_PICTURE_MODULE_FILE);
    QStringList places{QDir::cleanPath(folder + u'/' + name)};
    const QString installed =
        QDir::cleanPath(folder + QStringLiteral("/" TESSARA_PICTURE_MODULE_FROM_BIN "/") + name);
    // When both paths clean to the same text, it is listed once, so the error below does not name
    // one place twice.
    if (installed != places.first())
        places << installed;
    QString path;
    for (const QString& place : places) {
        if (Is_File(place)) {
            path = place;
            break;
        }
    }
    if (path.isEmpty()) {
        load.Error = QStringLiteral("cannot draw pictures: the picture module is missing (looked for %1)")
                         .arg(places.join(QStringLiteral(" and ")));
        return load;
    }
    // Never unloaded: the application object it makes lives until the program ends.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW resolves the module's symbols at load time, so a missing function shows here as a
    // null handle instead of in the middle of drawing.
    if (!handle) {
        load.Error = QStringLiteral("cannot draw pictures: the picture module cannot be loaded: %1")
                         .arg(QString::fromLocal8Bit(dlerror()));
        return load;
    }
    const auto entry = reinterpret_cast<TPicture_Module_Entry>(dlsym(handle, Picture_Module_Entry));
    const TPicture_Module* module = entry ? entry() : nullptr;
    if (!module) {
        load.Error = QStringLiteral("cannot draw pictures: %1 is no picture module of tessara-cli").arg(path);
        return load;
    }
    // Compared before the function pointers are handed out, because another version may lay them
    // out differently.
    if (module->Version != Picture_Module_Version) {
        load.Error =
            QStringLiteral(
                "cannot draw pictures: the picture module %1 belongs to another version of tessara-cli")
                .arg(path);
        return load;
    }
    load.Module = module;
    return load;
}

} // namespace

const TPicture_Module_Load& Load_Picture_Module()
{
    // Initialised on the first call only, so a failure is kept too: later calls return the same
    // Error without another try.
    static const TPicture_Module_Load load = Load();
    return load;
}
