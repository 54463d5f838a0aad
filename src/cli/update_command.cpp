#include "cli/cli_commands.h"
#include "cli/config_review.h"

#include "session/app_state.h"
#include "session/program_folder.h"
#include "common/messages.h"
#include "common/start_program.h"
#include "compiler/bank_files.h"
#include "common/value_helpers.h"
#include "update/echo_client.h"
#include "update/ping_check.h"
#include "update/update_run.h"
#include "update/updater_params.h"

#include <QDir>
#include <QFileInfo>

namespace {

constexpr int Updater_Limit_Ms = 150000;

struct TOption_Name {
    const char* Name;
    int Index;
    int Text; // the update dialog's name of the option
};

const TOption_Name Option_Names[] = {
    {"firmware+configuration", Firmware_And_Configuration, 1015},
    {"firmware", Firmware_Only, 1016},
    {"configuration", Configuration_Only, 1017},
};

// Keeps the last message the update run would have shown in a box.
class TLast_Message : public TMessages {
public:
    void Error(const QString& text) override { Text = text; }
    void Warning(const QString& text) override { Text = text; }
    bool Question(const QString&) override { return false; }

    QString Text;
};

// The update run calls the updater only after the check passed and the parameter file
// was written, so those two stages are reported from here, before the long wait.
class TReporting_Starter : public TProgram_Starter {
public:
    TReporting_Starter(QTextStream& err, const QString& address, const QString& parameters_line)
        : Real(Updater_Limit_Ms)
        , Err(err)
        , Address(address)
        , Parameters_Line(parameters_line)
    {
    }

    bool Start_Program(const QString& program, const QString& parameter, int tipo) override
    {
        Err << "check: " << Address << " answered\n"
            << Parameters_Line << '\n'
            << "updater: starting " << QDir::toNativeSeparators(program) << ", waiting at most "
            << Updater_Limit_Ms / 1000 << " s for it to end\n";
        Err.flush();
        return Real.Start_Program(program, parameter, tipo);
    }

    TProcess_Starter Real;

private:
    QTextStream& Err;
    QString Address;
    QString Parameters_Line;
};

} // namespace

int Run_Update_Command(const QStringList& arguments, TCli_Streams& streams)
{
    const QString ip_option = QStringLiteral("--ip");
    const QString option_option = QStringLiteral("--option");
    const QString app_dir_option = QStringLiteral("--app-dir");
    const QString no_read_back = QStringLiteral("--no-read-back");
    const TParsed_Arguments parsed =
        Parse_Arguments(arguments, {no_read_back}, {ip_option, option_option, app_dir_option});
    if (!parsed.Error.isEmpty())
        return Usage_Error(streams, "update", parsed.Error);
    if (parsed.Positional.size() != 1)
        return Usage_Error(streams, "update",
                           parsed.Positional.isEmpty()
                               ? QStringLiteral("missing CONFIG_DIR")
                               : QStringLiteral("only one CONFIG_DIR is updated at a time"));
    if (parsed.Value(ip_option).isEmpty())
        return Usage_Error(streams, "update", QStringLiteral("missing --ip A.B.C.D"));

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

    TApp_State app;
    // Without --app-dir, the program folder the configurator's window uses.
    app.Set_App_Dir(parsed.Value(app_dir_option).isEmpty()
                        ? Resolve_App_Dir(Running_Program_Folders())
                        : QDir::cleanPath(QFileInfo(parsed.Value(app_dir_option)).absoluteFilePath()));
    app.Project_Dir = QDir::cleanPath(QFileInfo(parsed.Positional.first()).absoluteFilePath());
    app.Set_Files();
    QTextStream& err = streams.Err;
    const QString config_shown = QDir::toNativeSeparators(app.Project_Dir);

    // 1. Compile and save the banks, as the main window's update step does.
    if (const QString error = Config_Folder_Error(app.Project_Dir); !error.isEmpty()) {
        err << "compile: " << error << '\n';
        return Exit_Update_Compile;
    }
    const TCompiled_Banks banks =
        Compile_Configuration(Config_Paths(app.Project_Dir), Get_Decimal_Separator());
    if (!banks.Ok()) {
        err << "compile: " << banks.Error << '\n';
        return Exit_Update_Compile;
    }
    err << "compile: " << config_shown << ", bank1.bin " << banks.Bank1.size() << " bytes, bank2.bin "
        << banks.Bank2.size() << " bytes\n";
    const QString bin_dir = app.Project_Dir + QStringLiteral("/bin");
    if (const QString error = Save_Bank_Files(bin_dir, banks); !error.isEmpty()) {
        err << "banks: " << error << '\n';
        return Exit_Update_Banks;
    }
    err << "banks: written into " << QDir::toNativeSeparators(bin_dir) << '\n';
    err.flush();

    // 2. The update run: check, parameter file, updater.
    TUpdate_Inputs inputs;
    inputs.Device_Address = parsed.Value(ip_option);
    inputs.Update_Option = option->Index;
    inputs.Read_Back = !parsed.Has_Flag(no_read_back);
    const QString parameters_line =
        QStringLiteral("parameters: %1 written (%2, read back %3)")
            .arg(QDir::toNativeSeparators(Updater_Parameter_Path(app.App_Dir)), lang[option->Text],
                 inputs.Read_Back ? QStringLiteral("on") : QStringLiteral("off"));

    TSystem_Echo_Client echo(TPing_Check::Echo_Timeout_Ms);
    TSystem_Clock clock;
    TPing_Check check(echo, clock);
    TLast_Message messages;
    TReporting_Starter starter(err, inputs.Device_Address, parameters_line);
    app.Program_Starter = &starter;
    // The remembered address of the window's settings is not written: Tessara.xml stays
    // as the configurator left it.
    const TUpdate_Outcome outcome = Run_Update(app, inputs, check, &messages);
    const QString reason = check.Error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(check.Error);
    switch (outcome) {
    case TUpdate_Outcome::Device_Not_Found:
        err << "check: " << inputs.Device_Address << ": " << messages.Text << '\n';
        return Exit_Update_Not_Found;
    case TUpdate_Outcome::Address_Error:
        err << "check: " << inputs.Device_Address << ": " << messages.Text << reason << '\n';
        return Exit_Update_Address;
    case TUpdate_Outcome::Save_Failed:
        err << "check: " << inputs.Device_Address << " answered\n"
            << "parameters: " << messages.Text << '\n';
        return Exit_Update_Parameters;
    case TUpdate_Outcome::Updater_Not_Started: {
        const QString program = QDir::toNativeSeparators(Updater_Program_Path(app.App_Dir));
        err << "updater: " << program << " could not be started"
            << (QFileInfo::exists(Updater_Program_Path(app.App_Dir)) ? QString()
                                                                     : QStringLiteral(" (no such file)"))
            << '\n';
        return Exit_Update_Not_Started;
    }
    case TUpdate_Outcome::Updater_Ran:
        break;
    }
    if (starter.Real.Last_Timed_Out()) {
        err << "updater: still running after " << Updater_Limit_Ms / 1000 << " s; left running\n";
        return Exit_Update_Timed_Out;
    }
    err << "updater: ended\n";
    return Exit_Ok;
}
