#include "update/updater_launch.h"

#include "common/file_access.h"

#include "common/input_block.h"
#include "common/start_program.h"
#include "update/updater_params.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// A new Wine prefix is made at the first start; that can take a minute on a slow disk.
constexpr int Winepath_Limit_Ms = 120000;

} // namespace

QString TUpdater_Launch::Program() const
{
    return Windows ? Wine : Updater;
}

QString TUpdater_Launch::Parameter() const
{
    return Windows ? Command_Line_Of({Updater}) : QString();
}

bool Is_Windows_Program(const QString& path)
{
    // Only its first two bytes are read; a FIFO in its place is never waited on.
    TInput_File file;
    return file.Open(path, File_Limits::Unread) && file.Read(2) == "MZ";
}

TUpdater_Launch Find_Updater_Launch(const QString& app_dir)
{
    TUpdater_Launch launch;
    launch.Updater = Updater_Program_Path(app_dir);
    launch.Exists = QFileInfo(launch.Updater).isFile();
    launch.Windows = launch.Exists && Is_Windows_Program(launch.Updater);
    if (launch.Windows) {
        launch.Wine = QStandardPaths::findExecutable(QStringLiteral("wine"));
        launch.Winepath = QStandardPaths::findExecutable(QStringLiteral("winepath"));
    }
    return launch;
}

TWindows_Paths Windows_Paths(const QString& winepath, const QStringList& paths)
{
    TWindows_Paths result;
    if (winepath.isEmpty()) {
        result.Error = QStringLiteral("winepath was not found on the search path");
        return result;
    }
    QProcess process;
    process.setProgram(winepath);
    process.setArguments(QStringList{QStringLiteral("-w")} + paths);
    process.start(QIODevice::ReadOnly);
    if (!process.waitForStarted(5000)) {
        result.Error = QStringLiteral("winepath: %1").arg(process.errorString());
        return result;
    }
    QElapsedTimer clock;
    clock.start();
    while (!process.waitForFinished(10)) {
        // waitForFinished() returns false both when its 10 ms are over and when the process has
        // already ended, so without this test an ended process could keep the loop going until the
        // time limit.
        if (process.state() == QProcess::NotRunning)
            break;
        if (clock.elapsed() >= Winepath_Limit_Ms) {
            process.kill();
            process.waitForFinished(1000);
            result.Error =
                QStringLiteral("winepath did not answer within %1 s").arg(Winepath_Limit_Ms / 1000);
            return result;
        }
        Process_Events_Without_Input();
    }
    Process_Events_Without_Input();
    const QString errors = QString::fromLocal8Bit(process.readAllStandardError()).trimmed();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        result.Error = QStringLiteral("winepath failed%1").arg(errors.isEmpty() ? QString() : ": " + errors);
        return result;
    }
    QStringList lines = QString::fromLocal8Bit(process.readAllStandardOutput()).split(u'\n');
    // Output that ends with a line break leaves an empty last piece: "a\nb\n" splits into "a", "b"
    // and "". Left in, it would make the count below one too high.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    // Callers match paths to files by position, so a missing, extra or empty line spoils the whole
    // answer.
    if (lines.size() != paths.size() || lines.contains(QString())) {
        result.Error = QStringLiteral("winepath gave no Windows path for every file");
        return result;
    }
    result.Paths = lines;
    return result;
}
