#include "cli/cli_commands.h"
#include "review/config_review.h"

#include "fleet/device_list.h"
#include "fleet/fleet_create.h"
#include "lang/lang_strings.h"
#include "session/program_folder.h"

#include <QDir>
#include <QFileInfo>

namespace {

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

    QString projects_dir = parsed.Value(projects_option);
    if (projects_dir.isEmpty()) {
        // The folder the window lists, made as the window makes it at its start.
        projects_dir = Resolve_App_Dir(Running_Program_Folders()) + QStringLiteral("/PROJECTS");
        QDir().mkpath(projects_dir);
    }
    projects_dir = QDir::cleanPath(QFileInfo(projects_dir).absoluteFilePath());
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
            streams.Err << error_prefix << where << ": " << unit.Column << ": " << unit.Reason
                        << "; nothing written\n";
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
        return Usage_Error(streams, "fleet", QStringLiteral("missing the subcommand (create)"));
    }
    const QString subcommand = rest.takeFirst();
    if (subcommand == QStringLiteral("create"))
        return Run_Fleet_Create(rest, streams);
    return Usage_Error(streams, "fleet", QStringLiteral("unknown subcommand '%1' (create)").arg(subcommand));
}
