#include "cli/cli_commands.h"
#include "review/config_review.h"

#include "common/start_program.h"
#include "common/value_helpers.h"
#include "compiler/bank_files.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "session/program_folder.h"
#include "update/echo_client.h"
#include "update/ping_check.h"
#include "update/update_run.h"
#include "update/updater_launch.h"
#include "update/updater_params.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {

constexpr int Updater_Limit_Ms = 150000;

struct TOption_Name {
    const char* Name;
    int Index;
    int Text; // the update dialog's name of the option
};

const TOption_Name Option_Names[] = {
    {"firmware+configuration", Firmware_And_Configuration, Txt::Boot_Firmware_And_Configuration},
    {"firmware", Firmware_Only, Txt::Boot_Firmware},
    {"configuration", Configuration_Only, Txt::Boot_Configuration},
};

} // namespace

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
    const TOption_Name* option = &Option_Names[0];
    if (const QString name = parsed.Value(option_option); !name.isEmpty()) {
        option = nullptr;
        for (const TOption_Name& o : Option_Names) {
            if (name == QLatin1String(o.Name))
                option = &o;
        }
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
    const QString config_shown = QDir::toNativeSeparators(project_dir);

    // 1. Compile and save the banks, as the main window's update step does.
    if (const QString error = Config_Folder_Error(project_dir); !error.isEmpty()) {
        err << "compile: " << error << '\n';
        return Exit_Update_Compile;
    }
    TUpdate_Request request;
    request.Device_Address = parsed.Value(ip_option);
    request.Update_Option = option->Index;
    request.Read_Back = !parsed.Has_Flag(no_read_back);
    request.App_Dir = app_dir;
    request.Project_Dir = project_dir;
    request.Program_Name = QStringLiteral("tessara-cli");
    QElapsedTimer compiling;
    compiling.start();
    // A run that stops at its compile or its banks is in the history too; a record that
    // cannot be written is told before the stage's own last line.
    const auto not_started = [&](const QString& message) {
        const QString record_error =
            Record_Update_Not_Started(request, message, double(compiling.elapsed()) / 1000.0);
        if (!record_error.isEmpty())
            err << "history: " << record_error << '\n';
    };
    const QString bin_dir = project_dir + QStringLiteral("/bin");
    const TSaved_Banks saved =
        Compile_And_Save_Banks(Config_Paths(project_dir), bin_dir, Get_Decimal_Separator());
    if (!saved.Compiled()) {
        not_started(QStringLiteral("compile: ") + saved.Banks.Error);
        err << "compile: " << saved.Banks.Error << '\n';
        return Exit_Update_Compile;
    }
    err << "compile: " << config_shown << ", bank1.bin " << saved.Banks.Bank1.size() << " bytes, bank2.bin "
        << saved.Banks.Bank2.size() << " bytes\n";
    if (!saved.Save_Error.isEmpty()) {
        not_started(QStringLiteral("banks: ") + saved.Save_Error);
        err << "banks: " << saved.Save_Error << '\n';
        return Exit_Update_Banks;
    }
    err << "banks: written into " << QDir::toNativeSeparators(bin_dir) << '\n';
    err.flush();

    // 2. The update run: check, parameter file, updater. The remembered address of the
    // window's settings is not written: Tessara.xml stays as the configurator left it.
    request.Compiled = TBank_Pair{saved.Banks.Bank1, saved.Banks.Bank2, bin_dir};
    const QString program = QDir::toNativeSeparators(Updater_Program_Path(app_dir));
    // Told before the long wait for the updater, so these lines come while it runs.
    request.Step_Passed = [&](TUpdate_Step step, const QString& address) {
        switch (step) {
        case TUpdate_Step::Device_Answered:
            err << "check: " << address << " answered\n";
            break;
        case TUpdate_Step::Parameters_Written:
            err << "parameters: " << QDir::toNativeSeparators(Updater_Parameter_Path(app_dir)) << " written ("
                << lang[option->Text] << ", read back " << (request.Read_Back ? "on" : "off") << ")\n"
                << "updater: starting " << program
                << (Is_Windows_Program(Updater_Program_Path(app_dir)) ? " through wine" : "")
                << ", waiting at most " << Updater_Limit_Ms / 1000 << " s for it to end\n";
            break;
        }
        err.flush();
    };

    TSystem_Echo_Client echo(TPing_Check::Echo_Timeout_Ms);
    TSystem_Clock clock;
    TPing_Check check(echo, clock);
    TProcess_Starter starter(Updater_Limit_Ms);
    const TUpdate_Outcome outcome = Run_Update(request, check, &starter);
    // The address as the check used it (the typed one when it is none).
    const QString address = Canonical_Device_Address(request.Device_Address).value_or(request.Device_Address);
    // The update went on; only the next comparison with the last update lacks its pair.
    if (!outcome.Sent_Error.isEmpty())
        err << "sent: " << outcome.Sent_Error << '\n';
    if (!outcome.Record_Error.isEmpty())
        err << "history: " << outcome.Record_Error << '\n';
    switch (outcome.End) {
    case TUpdate_End::Firmware_Missing:
    case TUpdate_End::Updater_Missing:
    case TUpdate_End::Needs_Wine:
    case TUpdate_End::Updater_Not_Started:
        err << "updater: " << Outcome_Message(outcome, lang) << '\n';
        return Exit_Update_Not_Started;
    case TUpdate_End::Device_Not_Found:
        err << "check: " << address << ": " << lang[outcome.Text] << '\n';
        return Exit_Update_Not_Found;
    case TUpdate_End::Address_Error:
        err << "check: " << address << ": " << lang[outcome.Text]
            << (outcome.Error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(outcome.Error)) << '\n';
        return Exit_Update_Address;
    case TUpdate_End::Save_Failed:
        err << "parameters: " << outcome.Error << '\n';
        return Exit_Update_Parameters;
    case TUpdate_End::Banks_Unusable:
        err << "banks: " << outcome.Error << '\n';
        return Exit_Update_Banks;
    case TUpdate_End::Updater_Timed_Out:
        err << "updater: still running after " << Updater_Limit_Ms / 1000 << " s; left running\n";
        return Exit_Update_Timed_Out;
    case TUpdate_End::Updater_Failed:
        if (outcome.Crashed)
            err << "updater: ended by signal " << outcome.Exit_Status << '\n';
        else
            err << "updater: ended with status " << outcome.Exit_Status << '\n';
        return Exit_Update_Failed;
    case TUpdate_End::Updater_Still_Running:
        err << "updater: " << lang[outcome.Text] << '\n';
        return Exit_Update_Running;
    case TUpdate_End::Updater_Ran:
        break;
    }
    err << "updater: ended\n";
    return Exit_Ok;
}
