/*
 * Finds a shared library in one of two folders derived from the running executable's path, loads
 * it with dlopen and gets its function table by calling a named entry symbol. Load does this for a
 * given table type and reports a failure as text in Error, with Module left null.
 * Load_Picture_Module keeps the result of one such attempt in a static, so callers share it for
 * the life of the process.
 */
#include "cli/cli_modules.h"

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
    // readlink writes no terminating zero, so the returned length, not the buffer's content,
    // bounds the conversion below.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0)
        return {};
    return QFileInfo(QString::fromLocal8Bit(path, length)).path();
}

bool Is_File(const QString& path)
{
    struct stat status;
    return stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISREG(status.st_mode);
}

// purpose: what the module is for, e.g. "draw pictures"; kind: its name, e.g. "picture".
template <typename TModule>
TModule_Load<TModule> Load(const char* file, const char* entry_name, int version, const char* purpose,
                           const char* kind)
{
    TModule_Load<TModule> load;
    const QString cannot = QStringLiteral("cannot %1: ").arg(QLatin1String(purpose));
    const QString module = QStringLiteral("the %1 module").arg(QLatin1String(kind));
    const QString folder = Program_Folder();
    if (folder.isEmpty()) {
        load.Error = cannot + QStringLiteral("the program's own path is unknown");
        return load;
    }
    const QString name = QString::fromLatin1(file);
    // Both candidates are cleaned so that they can be compared as text: when the module folder
    // leads back to the program's own, the path is tried and named in the error once.
    QStringList places{QDir::cleanPath(folder + u'/' + name)};
    const QString installed =
        QDir::cleanPath(folder + QStringLiteral("/" TESSARA_MODULE_DIR_FROM_BIN "/") + name);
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
        load.Error =
            cannot + module
            + QStringLiteral(" is missing (looked for %1)").arg(places.join(QStringLiteral(" and ")));
        return load;
    }
    // Never unloaded: what it made (the application object, texts) lives until the end.
    void* handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of at a later call.
    if (!handle) {
        load.Error =
            cannot + module + QStringLiteral(" cannot be loaded: ") + QString::fromLocal8Bit(dlerror());
        return load;
    }
    using TEntry = const TModule* (*)();
    const auto entry = reinterpret_cast<TEntry>(dlsym(handle, entry_name));
    // A library without the entry symbol and an entry that returns null are refused with the same
    // message.
    const TModule* table = entry ? entry() : nullptr;
    if (!table) {
        load.Error =
            cannot + QStringLiteral("%1 is no %2 module of tessara-cli").arg(path, QLatin1String(kind));
        return load;
    }
    // The version is compared before the table is handed out, because callers go on to call
    // through its members.
    if (table->Version != version) {
        load.Error =
            cannot + module + QStringLiteral(" %1 belongs to another version of tessara-cli").arg(path);
        return load;
    }
    load.Module = table;
    return load;
}

} // namespace

const TModule_Load<TPicture_Module>& Load_Picture_Module()
{
    // A failed attempt is kept too: a module put in place afterwards is not noticed until the
    // program starts again.
    static const TModule_Load<TPicture_Module> load =
        Load<TPicture_Module>(TESSARA_PICTURE_MODULE_FILE, Picture_Module_Entry, Picture_Module_Version,
                              "draw pictures", "picture");
    return load;
}
