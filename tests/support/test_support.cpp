#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

QByteArray Read_File_Bytes(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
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

TScoped_Env::TScoped_Env(const char* name, const QByteArray& value)
    : Name(name)
    , Was_Set(qEnvironmentVariableIsSet(name))
    , Old(qgetenv(name))
{
    qputenv(name, value);
}

TScoped_Env::~TScoped_Env()
{
    if (Was_Set)
        qputenv(Name, Old);
    else
        qunsetenv(Name);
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
