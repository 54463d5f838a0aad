#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <cstdint>

// A private folder for the files a harness writes, made once per process.
inline QString Fuzz_Path(const char* name)
{
    static const QString dir = [] {
        QString d =
            QDir::tempPath() + QStringLiteral("/tessara-fuzz-%1").arg(QCoreApplication::applicationPid());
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

inline QByteArray Fuzz_Read_File(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Harnesses that take several files split their input at this line; the seeds join
// the files of a configuration with it (scripts/fuzz).
inline constexpr char Fuzz_File_Separator[] = "\n====\n";

inline QList<QByteArray> Fuzz_Split_Files(const uint8_t* data, size_t size)
{
    const QByteArray all = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QByteArray separator(Fuzz_File_Separator);
    QList<QByteArray> parts;
    qsizetype from = 0;
    for (qsizetype at; (at = all.indexOf(separator, from)) >= 0; from = at + separator.size())
        parts << QByteArray(all.constData() + from, at - from);
    parts << QByteArray(all.constData() + from, all.size() - from);
    return parts;
}
