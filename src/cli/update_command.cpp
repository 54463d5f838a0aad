#include "cli/cli_commands.h"

#include "common/start_program.h"
#include "lang/lang_strings.h"
#include "session/program_folder.h"
#include "update/echo_client.h"
#include "update/ping_check.h"
#include "update/update_job.h"

#include <QDir>
#include <QFileInfo>

int Run_Update_Command(const QStringList& arguments, TCli_Streams& streams)
{
    const QString ip_option = QStringLiteral("--ip");
    const QString option_option = QStringLiteral("--option");
    const QString app_dir_option = QStringLiteral("--app-dir");
    const QString no_read_back = QStringLiteral("--no-read-back");
    const TParsed_Arguments parsed = Parse_Arguments(streams, "update", arguments, {no_read_back},
                                                     {ip_option, option_option, app_dir_option});
    if (parsed.Finished)
        return *parsed.Finished;
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "update",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is updated at a time"));
    if (parsed.Value(ip_option).isEmpty())
        return Usage_Error(streams, "update", QStringLiteral("missing --ip A.B.C.D"));
    // Judged before the banks are written: a mistyped address changes nothing.
    if (!Canonical_Device_Address(parsed.Value(ip_option)))
        return Usage_Error(streams, "update",
                           QStringLiteral("--ip takes a device address A.B.C.D (four numbers 0 to 255, the "
                                          "first not 0), not '%1'")
                               .arg(parsed.Value(ip_option)));

    const TLang_Strings lang;
    const TUpdate_Option_Name* option = &Update_Option_Names()[0];
    if (const QString name = parsed.Value(option_option); !name.isEmpty()) {
        option = Find_Update_Option(name);
        if (!option)
            return Usage_Error(streams, "update",
                               QStringLiteral("unknown --option '%1' (firmware+configuration, firmware or "
                                              "configuration)")
                                   .arg(name));
    }

    // Without --app-dir, the program folder the configurator's window uses.
    const QString app_dir = QDir::cleanPath(parsed.Value(app_dir_option).isEmpty()
                                                ? Resolve_App_Dir(Running_Program_Folders())
                                                : QFileInfo(parsed.Value(app_dir_option)).absoluteFilePath());
    const QString project_dir = QDir::cleanPath(QFileInfo(parsed.Positional.first()).absoluteFilePath());
    QTextStream& err = streams.Err;

    TUpdate_Job job;
    job.Device_Address = parsed.Value(ip_option);
    job.Update_Option = option->Index;
    job.Read_Back = !parsed.Has_Flag(no_read_back);
    job.App_Dir = app_dir;
    job.Project_Dir = project_dir;
    job.Program_Name = QStringLiteral("tessara-cli");
    TSystem_Echo_Client echo(TPing_Check::Echo_Timeout_Ms);
    TSystem_Clock clock;
    TPing_Check check(echo, clock);
    TProcess_Starter starter(Update_Job_Updater_Limit_Ms);
    // Each stage at once: the lines before the updater come while it runs.
    return Run_Update_Job(job, check, &starter, lang, [&](TUpdate_Line_Kind, const QString& line) {
        err << line << '\n';
        err.flush();
    });
}
