#pragma once

#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

// Runs of tessara-cli as a separate process, as a script would run it.
struct TCli_Result {
    int Code = -1; // -1: crashed or hung
    QString Out;
    QString Err;
};

// Starts program in process (set up by the caller) and collects what it printed.
inline TCli_Result Run_Process(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.start(program, arguments);
    TCli_Result result;
    if (!process.waitForFinished(60000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    result.Code = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.Out = QString::fromUtf8(process.readAllStandardOutput());
    result.Err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// search_path: PATH of the program. permission_checks: the program meets permission bits also when the test runs as root
// (Permission_Checks_Possible() tells whether it can).
inline TCli_Result Run_Tessara_Cli(const QStringList& arguments,
                                   const QString& program = QStringLiteral(TESSARA_CLI),
                                   const QByteArray& search_path = qgetenv("PATH"),
                                   bool permission_checks = false)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PATH"), QString::fromLocal8Bit(search_path));
    process.setProcessEnvironment(environment);
    if (permission_checks)
        process.setChildProcessModifier(Drop_Permission_Bypass_Before_Exec);
    return Run_Process(process, program, arguments);
}

// Copies the files of a fixture folder of tests/data into target (created).
inline void Copy_Fixture_Files(const QString& fixture, const QString& target)
{
    QDir().mkpath(target);
    const QDir source(Test_Data(fixture));
    for (const QString& file : source.entryList(QDir::Files))
        QFile::copy(source.filePath(file), target + u'/' + file);
}
