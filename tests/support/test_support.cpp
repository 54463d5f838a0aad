#include "support/test_support.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdlib>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

// A file that cannot be opened gives the same empty result as an empty file.
QByteArray Read_File_Bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

unsigned Node_Kind(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return st.st_mode & S_IFMT;
}

void Make_Fifo(const QString& path)
{
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0644), 0) << path.toStdString();
}

void Write_File_Bytes(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

QString Test_Data(const QString& relative)
{
    return QStringLiteral(TESSARA_TEST_DATA) + u'/' + relative;
}

// The initialisers save the old state before the body overwrites it. Name keeps the pointer, not a
// copy, so the string must outlive the object, as a literal does.
TScoped_Env::TScoped_Env(const char* name, const QByteArray& value)
    : Name(name)
    , Was_Set(qEnvironmentVariableIsSet(name))
    , Old(qgetenv(name))
{
    qputenv(name, value);
}

TScoped_Env::~TScoped_Env()
{
    // Was_Set keeps a variable that was unset apart from one that was set but empty.
    if (Was_Set)
        qputenv(Name, Old);
    else
        qunsetenv(Name);
}

void Clear_Proxy_Environment()
{
    for (const char* name : Proxy_Variables)
        qunsetenv(name);
    qputenv("no_proxy", "*");
}

void Install_Stand_In_Wine(const QString& bin_dir)
{
    QDir().mkpath(bin_dir);
    for (const char* name : {"wine", "winepath"})
        QFile::copy(Test_Data(QStringLiteral("wine/") + QString::fromLatin1(name)),
                    bin_dir + u'/' + QString::fromLatin1(name));
}

QByteArray Path_With(const QString& bin_dir)
{
    return QFile::encodeName(bin_dir) + ":/usr/bin:/bin";
}

namespace {

constexpr int Permission_Bypass[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

bool Get_Capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capget, &header, data) == 0;
}

bool Set_Capabilities(__user_cap_data_struct (&data)[2])
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    return ::syscall(SYS_capset, &header, data) == 0;
}

bool Has_Effective(const __user_cap_data_struct (&data)[2], int capability)
{
    // The kernel splits the capabilities into words of 32 bits: CAP_SETPCAP is 8, so it is bit 8
    // of word 0.
    return data[capability / 32].effective & (1u << (capability % 32));
}

} // namespace

bool Permission_Checks_Possible()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_data_struct data[2] = {};
    return Get_Capabilities(data) && Has_Effective(data, CAP_SETPCAP);
}

TPermission_Checks::TPermission_Checks()
{
    __user_cap_data_struct data[2] = {};
    if (!Get_Capabilities(data))
        return;
    // The permitted bits stay, or the destructor could not raise the effective ones again.
    for (const int capability : Permission_Bypass)
        data[capability / 32].effective &= ~(1u << (capability % 32));
    Dropped = Set_Capabilities(data);
}

TPermission_Checks::~TPermission_Checks()
{
    if (!Dropped)
        return;
    __user_cap_data_struct data[2] = {};
    if (!Get_Capabilities(data))
        std::abort();
    // Masked with permitted, because capset refuses an effective bit that is not permitted.
    for (const int capability : Permission_Bypass)
        data[capability / 32].effective |= data[capability / 32].permitted & (1u << (capability % 32));
    if (!Set_Capabilities(data))
        std::abort();
}

void Drop_Permission_Bypass_Before_Exec()
{
    for (const int capability : Permission_Bypass)
        ::prctl(PR_CAPBSET_DROP, capability, 0, 0, 0);
    __user_cap_data_struct data[2] = {};
    if (Get_Capabilities(data)) {
        // Permitted goes too, since nothing restores these in the child.
        for (const int capability : Permission_Bypass) {
            data[capability / 32].effective &= ~(1u << (capability % 32));
            data[capability / 32].permitted &= ~(1u << (capability % 32));
        }
        Set_Capabilities(data);
    }
}

QStringList Tree_Summary(const QString& root)
{
    QStringList lines;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::lstat(native.constData(), &st) != 0) {
            lines << path + QStringLiteral(" (gone)");
            continue;
        }
        // st_mode carries the file type as well: a regular file with 0644 shows as 100644.
        QString line = QDir(root).relativeFilePath(path) + QStringLiteral(" mode %1 ").arg(st.st_mode, 0, 8);
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            // readlink adds no terminating zero, so n sets the length; a failure leaves the target
            // empty.
            const ssize_t n = ::readlink(native.constData(), target, sizeof target);
            line += QStringLiteral("-> ") + QFile::decodeName(QByteArray(target, n > 0 ? int(n) : 0));
        } else if (S_ISREG(st.st_mode)) {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            if (file.open(QIODevice::ReadOnly) && hash.addData(&file))
                line += QString::fromLatin1(hash.result().toHex());
            else
                line += QStringLiteral("(unreadable)");
        }
        lines << line;
    }
    // Directory order is not fixed, so unsorted lists could differ for the same tree.
    lines.sort();
    return lines;
}
