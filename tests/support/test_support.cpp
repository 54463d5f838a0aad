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
