#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>

// A private folder for the files a harness writes, made once per process.
inline QString Fuzz_Path(const char* name)
{
    static const QString dir = [] {
        QString d = QDir::tempPath() + QStringLiteral("/tessara-fuzz-%1").arg(QCoreApplication::applicationPid());
        QDir().mkpath(d);
        return d;
    }();
    return dir + u'/' + QString::fromLatin1(name);
}

inline QString Fuzz_Write_Input(const char* name, const uint8_t* data, size_t size)
{
    const QString path = Fuzz_Path(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(reinterpret_cast<const char*>(data), qint64(size));
    return path;
}
