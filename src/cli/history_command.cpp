#include "cli/cli_commands.h"

#include "update/update_record.h"
#include "update/updater_params.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// --verify: sound, broken, or nothing to judge.
enum THistory_Exit_Code { Exit_History_Sound = 0, Exit_History_Broken = 1, Exit_History_Trouble = 2 };

int Trouble(TCli_Streams& streams, const QString& message)
{
    streams.Err << "tessara-cli history: " << message << '\n';
    return Exit_History_Trouble;
}

QString Option_Name(int option)
{
    switch (option) {
    case Firmware_And_Configuration:
        return QStringLiteral("firmware+configuration");
    case Firmware_Only:
        return QStringLiteral("firmware");
    case Configuration_Only:
        return QStringLiteral("configuration");
    }
    return QString::number(option);
}

QString Or_Dash(const std::optional<int>& value)
{
    return value ? QString::number(*value) : QStringLiteral("-");
}

QString Records_Table(const std::vector<const TUpdate_Record*>& records)
{
    const QStringList header = {QStringLiteral("TIME"),   QStringLiteral("ADDRESS"),
                                QStringLiteral("OPTION"), QStringLiteral("RESULT"),
                                QStringLiteral("EXIT"),   QStringLiteral("CHANGES")};
    std::vector<QStringList> rows{header};
    for (const TUpdate_Record* r : records)
        rows.push_back(
            {r->Time, r->Address, Option_Name(r->Option), r->Result, Or_Dash(r->Exit), Or_Dash(r->Changes)});
    std::vector<qsizetype> widths(header.size(), 0);
    for (const QStringList& row : rows) {
        for (qsizetype c = 0; c < row.size(); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], row[c].size());
    }
    QString out;
    for (const QStringList& row : rows) {
        QString line;
        for (qsizetype c = 0; c < row.size(); ++c)
            line += c + 1 < row.size() ? row[c].leftJustified(widths[size_t(c)] + 2) : row[c];
        out += line + u'\n';
    }
    return out;
}

} // namespace

int Run_History(const QStringList& arguments, TCli_Streams& streams)
{
    // A broken history is a result of --verify; anything that keeps it from being
    // judged is trouble, also a failing standard output.
    streams.Last_Result = Exit_History_Broken;
    streams.Output_Failure = Exit_History_Trouble;
    const QString json = QStringLiteral("--json");
    const QString verify = QStringLiteral("--verify");
    const TParsed_Arguments parsed = Parse_Arguments(streams, "history", arguments, {json, verify}, {});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "history",
                           parsed.Positional.isEmpty() ? QStringLiteral("missing CONFIG_DIR")
                                                       : QStringLiteral("one CONFIG_DIR at a time"));
    const QString config_dir = QDir::cleanPath(parsed.Positional.first());
    if (!QFileInfo(config_dir).isDir())
        return Trouble(streams, QDir::toNativeSeparators(config_dir) + QStringLiteral(": no such folder"));

    const THistory_Read read = Read_Update_History(config_dir);
    if (!read.Error.isEmpty())
        return Trouble(streams, read.Error);
    std::optional<THistory_Verdict> verdict;
    if (parsed.Has_Flag(verify)) {
        verdict = Verify_Update_History(config_dir);
        if (verdict->Unreadable)
            return Trouble(streams, verdict->What);
    }

    if (read.Missing)
        streams.Err << "history: no update recorded in "
                    << QDir::toNativeSeparators(Update_History_Path(config_dir)) << '\n';
    std::vector<const TUpdate_Record*> records;
    QJsonArray objects;
    for (const THistory_Line& line : read.Lines) {
        if (!line.Record) {
            streams.Err << "warning: line " << line.Line << ": " << line.Problem << '\n';
            continue;
        }
        records.push_back(&*line.Record);
        objects.append(QJsonDocument::fromJson(line.Text).object());
    }

    if (parsed.Has_Flag(json)) {
        QJsonObject out;
        out.insert(QStringLiteral("records"), objects);
        if (verdict) {
            QJsonObject v;
            v.insert(QStringLiteral("sound"), verdict->Sound);
            v.insert(QStringLiteral("line"), verdict->Line > 0 ? QJsonValue(verdict->Line) : QJsonValue());
            v.insert(QStringLiteral("what"), verdict->Sound ? QJsonValue() : QJsonValue(verdict->What));
            out.insert(QStringLiteral("verify"), v);
        }
        streams.Out << QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Indented));
    } else {
        streams.Out << Records_Table(records);
        if (verdict)
            streams.Out << (verdict->Sound ? QStringLiteral("verify: sound")
                                           : QStringLiteral("verify: broken: ") + verdict->What)
                        << '\n';
    }
    return verdict && !verdict->Sound ? Exit_History_Broken : Exit_History_Sound;
}
