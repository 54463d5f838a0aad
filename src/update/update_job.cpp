#include "update/update_job.h"

#include "common/start_program.h"
#include "common/value_helpers.h"
#include "compiler/bank_files.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "review/config_review.h"
#include "update/echo_client.h"
#include "update/update_run.h"
#include "update/updater_launch.h"
#include "update/updater_params.h"

#include <QDir>
#include <QElapsedTimer>

namespace {

const TUpdate_Option_Name Option_Names[] = {
    {"firmware+configuration", Firmware_And_Configuration, Txt::Boot_Firmware_And_Configuration},
    {"firmware", Firmware_Only, Txt::Boot_Firmware},
    {"configuration", Configuration_Only, Txt::Boot_Configuration},
};

} // namespace

std::span<const TUpdate_Option_Name> Update_Option_Names()
{
    return Option_Names;
}

const TUpdate_Option_Name* Find_Update_Option(const QString& name)
{
    for (const TUpdate_Option_Name& option : Option_Names) {
        if (name == QLatin1String(option.Name))
            return &option;
    }
    return nullptr;
}

int Run_Update_Job(const TUpdate_Job& job, TPing_Check& check, TProgram_Starter* starter,
                   const TLang_Strings& lang,
                   const std::function<void(TUpdate_Line_Kind, const QString&)>& tell)
{
    const auto stage = [&](const QString& line) { tell(TUpdate_Line_Kind::Stage, line); };
    const auto warning = [&](const QString& line) { tell(TUpdate_Line_Kind::Warning, line); };
    const auto error = [&](const QString& line) { tell(TUpdate_Line_Kind::Error, line); };
    const QString project_dir = job.Project_Dir;
    const QString app_dir = job.App_Dir;
    const QString config_shown = QDir::toNativeSeparators(project_dir);
    int option_text = Option_Names[0].Text;
    for (const TUpdate_Option_Name& option : Option_Names) {
        if (option.Index == job.Update_Option)
            option_text = option.Text;
    }

    // 1. Compile and save the banks, as the main window's update step does.
    if (const QString folder_error = Config_Folder_Error(project_dir); !folder_error.isEmpty()) {
        error(QStringLiteral("compile: ") + folder_error);
        return Exit_Update_Compile;
    }
    TUpdate_Request request;
    request.Device_Address = job.Device_Address;
    request.Update_Option = job.Update_Option;
    request.Read_Back = job.Read_Back;
    request.App_Dir = app_dir;
    request.Project_Dir = project_dir;
    request.Program_Name = job.Program_Name;
    request.Clock = job.Clock;
    QElapsedTimer compiling;
    compiling.start();
    // A run that stops at its compile or its banks is in the history too; a record that
    // cannot be written is told before the stage's own last line.
    const auto not_started = [&](const QString& message) {
        const QString record_error =
            Record_Update_Not_Started(request, message, double(compiling.elapsed()) / 1000.0);
        if (!record_error.isEmpty())
            warning(QStringLiteral("history: ") + record_error);
    };
    const QString bin_dir = project_dir + QStringLiteral("/bin");
    const TSaved_Banks saved =
        Compile_And_Save_Banks(Config_Paths(project_dir), bin_dir, Get_Decimal_Separator());
    if (!saved.Compiled()) {
        not_started(QStringLiteral("compile: ") + saved.Banks.Error);
        error(QStringLiteral("compile: ") + saved.Banks.Error);
        return Exit_Update_Compile;
    }
    stage(QStringLiteral("compile: %1, bank1.bin %2 bytes, bank2.bin %3 bytes")
              .arg(config_shown, QString::number(saved.Banks.Bank1.size()),
                   QString::number(saved.Banks.Bank2.size())));
    if (!saved.Save_Error.isEmpty()) {
        not_started(QStringLiteral("banks: ") + saved.Save_Error);
        error(QStringLiteral("banks: ") + saved.Save_Error);
        return Exit_Update_Banks;
    }
    stage(QStringLiteral("banks: written into ") + QDir::toNativeSeparators(bin_dir));

    // 2. The update run: check, parameter file, updater. The remembered address of the
    // window's settings is not written: Tessara.xml stays as the configurator left it.
    request.Compiled = TBank_Pair{saved.Banks.Bank1, saved.Banks.Bank2, bin_dir};
    const QString program = QDir::toNativeSeparators(Updater_Program_Path(app_dir));
    const int limit_ms =
        starter && starter->Limit_Ms() > 0 ? starter->Limit_Ms() : Update_Job_Updater_Limit_Ms;
    // Told before the long wait for the updater, so these lines come while it runs.
    request.Step_Passed = [&](TUpdate_Step step, const QString& address) {
        switch (step) {
        case TUpdate_Step::Device_Answered:
            stage(QStringLiteral("check: %1 answered").arg(address));
            break;
        case TUpdate_Step::Parameters_Written:
            stage(QStringLiteral("parameters: %1 written (%2, read back %3)")
                      .arg(QDir::toNativeSeparators(Updater_Parameter_Path(app_dir)), lang[option_text],
                           request.Read_Back ? QStringLiteral("on") : QStringLiteral("off")));
            stage(QStringLiteral("updater: starting %1%2, waiting at most %3 s for it to end")
                      .arg(program,
                           Is_Windows_Program(Updater_Program_Path(app_dir)) ? QStringLiteral(" through wine")
                                                                             : QString(),
                           QString::number(limit_ms / 1000)));
            break;
        }
    };

    const TUpdate_Outcome outcome = Run_Update(request, check, starter);
    // The address as the check used it (the typed one when it is none).
    const QString address = Canonical_Device_Address(request.Device_Address).value_or(request.Device_Address);
    // The update went on; only the next comparison with the last update lacks its pair.
    if (!outcome.Sent_Error.isEmpty())
        warning(QStringLiteral("sent: ") + outcome.Sent_Error);
    if (!outcome.Record_Error.isEmpty())
        warning(QStringLiteral("history: ") + outcome.Record_Error);
    switch (outcome.End) {
    case TUpdate_End::Firmware_Missing:
    case TUpdate_End::Updater_Missing:
    case TUpdate_End::Needs_Wine:
    case TUpdate_End::Updater_Not_Started:
        error(QStringLiteral("updater: ") + Outcome_Message(outcome, lang));
        return Exit_Update_Not_Started;
    case TUpdate_End::Device_Not_Found:
        error(QStringLiteral("check: %1: %2").arg(address, lang[outcome.Text]));
        return Exit_Update_Not_Found;
    case TUpdate_End::Address_Error:
        error(QStringLiteral("check: %1: %2%3")
                  .arg(address, lang[outcome.Text],
                       outcome.Error.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(outcome.Error)));
        return Exit_Update_Address;
    case TUpdate_End::Save_Failed:
        error(QStringLiteral("parameters: ") + outcome.Error);
        return Exit_Update_Parameters;
    case TUpdate_End::Banks_Unusable:
        error(QStringLiteral("banks: ") + outcome.Error);
        return Exit_Update_Banks;
    case TUpdate_End::Updater_Timed_Out:
        error(QStringLiteral("updater: still running after %1 s; left running")
                  .arg((outcome.Limit_Ms > 0 ? outcome.Limit_Ms : limit_ms) / 1000));
        return Exit_Update_Timed_Out;
    case TUpdate_End::Updater_Failed:
        error((outcome.Crashed ? QStringLiteral("updater: ended by signal %1")
                               : QStringLiteral("updater: ended with status %1"))
                  .arg(outcome.Exit_Status));
        return Exit_Update_Failed;
    case TUpdate_End::Updater_Still_Running:
        error(QStringLiteral("updater: ") + lang[outcome.Text]);
        return Exit_Update_Running;
    case TUpdate_End::Updater_Ran:
        break;
    }
    stage(QStringLiteral("updater: ended"));
    return 0;
}
