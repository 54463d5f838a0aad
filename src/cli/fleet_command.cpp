#include "cli/cli_commands.h"
#include "review/config_review.h"

#include "common/terminal_text.h"
#include "fleet/device_list.h"
#include "fleet/fleet_create.h"
#include "fleet/fleet_run.h"
#include "lang/lang_strings.h"
#include "session/program_folder.h"
#include "update/update_job.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

namespace {

// --projects DIR, or the folder the window lists; made as the window makes it at its start
// when make is set.
QString Projects_Folder(const QString& option, bool make)
{
    QString projects_dir = option;
    if (projects_dir.isEmpty()) {
        projects_dir = Resolve_App_Dir(Running_Program_Folders()) + QStringLiteral("/PROJECTS");
        if (make)
            QDir().mkpath(projects_dir);
    }
    return QDir::cleanPath(QFileInfo(projects_dir).absoluteFilePath());
}

// One JSON value as a compact text.
QString Json_Text(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

QJsonValue Text_Or_Null(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

// fleet check|compile|update LIST: the job of the single command for each unit.
int Run_Fleet_Job(const QString& subcommand, TFleet_Job job, const QStringList& arguments,
                  TCli_Streams& streams)
{
    const QString projects_option = QStringLiteral("--projects");
    const QString json_option = QStringLiteral("--json");
    const QString keep_going_option = QStringLiteral("--keep-going");
    const QString option_option = QStringLiteral("--option");
    const QString app_dir_option = QStringLiteral("--app-dir");
    const QString no_read_back = QStringLiteral("--no-read-back");
    QStringList flags{json_option, keep_going_option};
    QStringList value_options{projects_option};
    if (job == TFleet_Job::Update) {
        flags << no_read_back;
        value_options << option_option << app_dir_option;
    }
    const TParsed_Arguments parsed = Parse_Arguments(streams, "fleet", arguments, flags, value_options);
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "fleet",
                           parsed.Positional.isEmpty() ? QStringLiteral("%1 needs LIST").arg(subcommand)
                                                       : QStringLiteral("%1 takes one LIST").arg(subcommand));
    const TUpdate_Option_Name* option = &Update_Option_Names()[0];
    if (const QString name = parsed.Value(option_option); !name.isEmpty()) {
        option = Find_Update_Option(name);
        if (!option)
            return Usage_Error(streams, "fleet",
                               QStringLiteral("unknown --option '%1' (firmware+configuration, firmware or "
                                              "configuration)")
                                   .arg(name));
    }
    const QString error_prefix = QStringLiteral("tessara-cli fleet %1: ").arg(subcommand);
    const TLang_Strings lang;

    // Nothing runs without the folder or the list: told as a usage error, without help.
    const QString projects_dir = Projects_Folder(parsed.Value(projects_option), false);
    if (!QFileInfo(projects_dir).isDir()) {
        streams.Err << error_prefix << QDir::toNativeSeparators(projects_dir) << ": no such folder\n";
        return Exit_Usage;
    }
    const TDevice_List list = Read_Device_List(parsed.Positional[0], lang);
    if (!list.Error.isEmpty()) {
        streams.Err << error_prefix << list.Error << "; nothing run\n";
        return Exit_Usage;
    }

    TFleet_Run_Request request;
    request.Job = job;
    request.Projects_Dir = projects_dir;
    request.Keep_Going = parsed.Has_Flag(keep_going_option);
    request.Update_Option = option->Index;
    request.Read_Back = !parsed.Has_Flag(no_read_back);
    if (job == TFleet_Job::Update) {
        // Without --app-dir, the program folder the configurator's window uses.
        request.App_Dir = QDir::cleanPath(parsed.Value(app_dir_option).isEmpty()
                                              ? Resolve_App_Dir(Running_Program_Folders())
                                              : QFileInfo(parsed.Value(app_dir_option)).absoluteFilePath());
    }
    request.Program_Name = QStringLiteral("tessara-cli");
    const bool json = parsed.Has_Flag(json_option);
    // Every unit's line is a result, also when another unit failed.
    streams.Last_Result = Exit_Failure;
    const auto unit_line = [](const TFleet_Run_Outcome& outcome) {
        QString line = Terminal_Text(outcome.Configuration);
        if (!outcome.Address.isEmpty())
            line += u' ' + Terminal_Text(outcome.Address);
        line += QStringLiteral(": ") + Fleet_Result_Name(outcome.Result);
        if (outcome.Result != TFleet_Result::Not_Run)
            line += QStringLiteral(", %1 s").arg(outcome.Seconds, 0, 'f', 2);
        if (!outcome.Message.isEmpty())
            line += QStringLiteral(": ") + Terminal_Text(outcome.Message);
        return line;
    };
    if (streams.Progress) {
        request.Unit_Started = [&](int index, int count, const QString& configuration) {
            streams.Progress(QStringLiteral("%1/%2 %3 …").arg(index + 1).arg(count).arg(configuration));
        };
    }
    if (!json) {
        request.Unit_Finished = [&](int, const TFleet_Run_Outcome& outcome) {
            if (streams.Progress)
                streams.Progress({});
            streams.Out << unit_line(outcome) << '\n';
            if (streams.Release_Out)
                streams.Release_Out();
        };
    }
    const QVector<TFleet_Run_Outcome> outcomes = Run_Fleet(list, request);
    if (streams.Progress)
        streams.Progress({});

    int counts[4] = {0, 0, 0, 0};
    for (const TFleet_Run_Outcome& outcome : outcomes)
        ++counts[int(outcome.Result)];
    if (json) {
        streams.Out << "{\"results\": [";
        for (qsizetype i = 0; i < outcomes.size(); ++i) {
            const TFleet_Run_Outcome& o = outcomes[i];
            streams.Out << (i == 0 ? "\n" : ",\n")
                        << QStringLiteral(
                               "  {\"configuration\": %1, \"address\": %2, \"result\": %3, \"exit\": %4, "
                               "\"seconds\": %5, \"message\": %6}")
                               .arg(Json_Text(o.Configuration), Json_Text(Text_Or_Null(o.Address)),
                                    Json_Text(Fleet_Result_Name(o.Result)), QString::number(o.Exit),
                                    QString::number(o.Seconds, 'f', 3), Json_Text(Text_Or_Null(o.Message)));
        }
        streams.Out << (outcomes.isEmpty() ? "]}\n" : "\n]}\n");
    } else {
        // Those not run have no line of their own yet.
        for (const TFleet_Run_Outcome& outcome : outcomes) {
            if (outcome.Result == TFleet_Result::Not_Run)
                streams.Out << unit_line(outcome) << '\n';
        }
        streams.Out << "fleet " << subcommand << ": " << outcomes.size()
                    << (outcomes.size() == 1 ? " unit: " : " units: ") << counts[int(TFleet_Result::Ok)]
                    << " ok, " << counts[int(TFleet_Result::Warning)] << " warning, "
                    << counts[int(TFleet_Result::Failed)] << " failed, "
                    << counts[int(TFleet_Result::Not_Run)] << " not_run\n";
    }
    return counts[int(TFleet_Result::Failed)] == 0 && counts[int(TFleet_Result::Not_Run)] == 0 ? Exit_Ok
                                                                                               : Exit_Failure;
}

int Run_Fleet_Create(const QStringList& arguments, TCli_Streams& streams)
{
    const QString projects_option = QStringLiteral("--projects");
    const QString replace_option = QStringLiteral("--replace-values");
    const TParsed_Arguments parsed =
        Parse_Arguments(streams, "fleet", arguments, {replace_option}, {projects_option});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 2)
        return Usage_Error(streams, "fleet",
                           parsed.Positional.size() < 2
                               ? QStringLiteral("create needs TEMPLATE_DIR and LIST")
                               : QStringLiteral("create takes one TEMPLATE_DIR and one LIST"));
    const QString error_prefix = QStringLiteral("tessara-cli fleet create: ");
    const TLang_Strings lang;

    const QString projects_dir = Projects_Folder(parsed.Value(projects_option), true);
    if (!QFileInfo(projects_dir).isDir()) {
        streams.Err << error_prefix << QDir::toNativeSeparators(projects_dir) << ": no such folder\n";
        return Exit_Failure;
    }
    const TFleet_Template fleet_template = Read_Fleet_Template(parsed.Positional[0]);
    if (!fleet_template.Error.isEmpty()) {
        streams.Err << error_prefix << "template: " << fleet_template.Error << "; nothing created\n";
        return Exit_Failure;
    }
    const TDevice_List list = Read_Device_List(parsed.Positional[1], lang);
    if (!list.Error.isEmpty()) {
        streams.Err << error_prefix << list.Error << "; nothing created\n";
        return Exit_Failure;
    }

    // The units made are results, also when another row was refused.
    streams.Last_Result = Exit_Failure;
    TFleet_Create_Request request;
    request.Projects_Dir = projects_dir;
    request.Replace_Values = parsed.Has_Flag(replace_option);
    int created = 0;
    int rewritten = 0;
    int refused = 0;
    const auto told = [&](const TFleet_Unit& unit) {
        const QString where = QStringLiteral("line %1: %2").arg(unit.Line).arg(unit.Configuration);
        switch (unit.Outcome) {
        case TFleet_Outcome::Refused:
            ++refused;
            streams.Err << error_prefix << where << ": " << unit.Column << ": " << unit.Reason;
            if (unit.Refusal == TFleet_Refusal::Exists)
                streams.Err << " (" << replace_option << " rewrites its keys)";
            streams.Err << "; nothing written\n";
            return;
        case TFleet_Outcome::Created:
            ++created;
            streams.Out << where << ": created\n";
            break;
        case TFleet_Outcome::Rewritten:
            ++rewritten;
            streams.Out << where << ": values rewritten\n";
            break;
        }
        if (!unit.Inspection_Error.isEmpty())
            streams.Out << where << ": warning: " << unit.Inspection_Error << '\n';
        for (const QString& warning : TLS_Warning_Lines(unit.Inspection, lang))
            streams.Out << where << ": " << warning << '\n';
    };
    Fleet_Create(fleet_template, list, request, lang, told);
    streams.Out << "fleet create: " << list.Rows.size() << (list.Rows.size() == 1 ? " row: " : " rows: ")
                << created << " created, " << rewritten << " rewritten, " << refused << " refused\n";
    return refused == 0 ? Exit_Ok : Exit_Failure;
}

} // namespace

int Run_Fleet(const QStringList& arguments, TCli_Streams& streams)
{
    QStringList rest = arguments;
    // The help of the whole command, before or without a subcommand.
    if (rest.isEmpty() || rest.first().startsWith(u'-')) {
        const TParsed_Arguments parsed = Parse_Arguments(streams, "fleet", rest, {}, {});
        if (parsed.Finished)
            return *parsed.Finished;
        return Usage_Error(streams, "fleet",
                           QStringLiteral("missing the subcommand (create, check, compile or update)"));
    }
    const QString subcommand = rest.takeFirst();
    if (subcommand == QStringLiteral("create"))
        return Run_Fleet_Create(rest, streams);
    if (subcommand == QStringLiteral("check"))
        return Run_Fleet_Job(subcommand, TFleet_Job::Check, rest, streams);
    if (subcommand == QStringLiteral("compile"))
        return Run_Fleet_Job(subcommand, TFleet_Job::Compile, rest, streams);
    if (subcommand == QStringLiteral("update"))
        return Run_Fleet_Job(subcommand, TFleet_Job::Update, rest, streams);
    return Usage_Error(
        streams, "fleet",
        QStringLiteral("unknown subcommand '%1' (create, check, compile or update)").arg(subcommand));
}
