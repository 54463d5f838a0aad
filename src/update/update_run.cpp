#include "update/update_run.h"

#include "common/file_access.h"
#include "common/start_program.h"
#include "compiler/bank_files.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "update/echo_client.h"
#include "update/ping_check.h"
#include "update/sent_banks.h"
#include "update/updater_launch.h"

#include <QDir>
#include <QFileInfo>
#include <cstring>

TUpdate_Outcome Run_Update(const TUpdate_Request& request, TPing_Check& check, TProgram_Starter* starter)
{
    TUpdate_Outcome outcome;
    const auto end = [&outcome](TUpdate_End how, int text, const QString& file = {}) {
        outcome.End = how;
        outcome.Text = text;
        if (!file.isEmpty())
            outcome.File = QDir::toNativeSeparators(file);
        return outcome;
    };

    // Told before anything starts: what the updater would miss.
    if (Includes_Firmware(request.Update_Option) && !QFileInfo(Firmware_Image_Path(request.App_Dir)).isFile())
        return end(TUpdate_End::Firmware_Missing, Txt::Boot_Firmware_Missing,
                   Firmware_Image_Path(request.App_Dir));
    const TUpdater_Launch launch = Find_Updater_Launch(request.App_Dir);
    if (!launch.Exists)
        return end(TUpdate_End::Updater_Missing, Txt::Boot_Updater_Missing, launch.Updater);
    if (launch.Needs_Missing_Wine())
        return end(TUpdate_End::Needs_Wine, Txt::Boot_Updater_Needs_Wine, launch.Updater);
    QStringList file_names;
    if (launch.Windows) {
        // The updater reads the paths of its parameter file as Windows paths.
        const TWindows_Paths windows = Windows_Paths(launch.Winepath, Operation_Files(request));
        if (!windows.Error.isEmpty()) {
            outcome.Error = windows.Error;
            return end(TUpdate_End::Updater_Not_Started, Txt::Boot_Updater_Not_Started, launch.Updater);
        }
        file_names = windows.Paths;
    }

    // One form of the address for the check, the settings and the parameter file: the
    // ping program would read "010" as octal. Text that is no address goes to the check
    // as it is, which refuses it.
    const QString address = Canonical_Device_Address(request.Device_Address).value_or(request.Device_Address);
    const auto passed = [&](TUpdate_Step step) {
        if (request.Step_Passed)
            request.Step_Passed(step, address);
    };
    if (!check.Send_Ping(address)) {
        // ping_res 2: an echo went unanswered; 0: none could be sent at all.
        if (check.ping_res == 2)
            return end(TUpdate_End::Device_Not_Found, Txt::Boot_Device_Not_Found);
        outcome.Error = check.Error;
        return end(TUpdate_End::Address_Error, Txt::Boot_Check_Address);
    }
    outcome.Device_Address = address;
    passed(TUpdate_Step::Device_Answered);

    // The banks as the updater finds them when it starts: what it is given is what is
    // kept, whatever happens to the files while it runs. Missing banks are the
    // updater's to meet, as ever; then nothing was sent to keep.
    const QString bin_dir = request.Project_Dir + QStringLiteral("/bin");
    const bool gives_banks = request.Update_Option != Firmware_Only
                             && QFileInfo::exists(bin_dir + u'/' + QLatin1String(Bank1_File_Name))
                             && QFileInfo::exists(bin_dir + u'/' + QLatin1String(Bank2_File_Name));
    // Held until the updater has ended: a compile from elsewhere waits for it.
    TSettled_Pair_Lock pair_lock;
    TBank_Pair given;
    QString read_error;
    if (gives_banks) {
        pair_lock = Lock_Settled_Pair(bin_dir);
        if (!pair_lock.Error.isEmpty()) {
            outcome.Error = pair_lock.Error;
            return end(TUpdate_End::Banks_Unusable, TUpdate_Outcome::No_Text);
        }
        read_error = Read_Bank_Pair(bin_dir, given);
        if (request.Compiled
            && (!read_error.isEmpty() || given.Bank1 != request.Compiled->Bank1
                || given.Bank2 != request.Compiled->Bank2)) {
            outcome.Error =
                read_error.isEmpty()
                    ? QStringLiteral("%1: the banks were replaced by another save after this update "
                                     "compiled them; not sent")
                          .arg(QDir::toNativeSeparators(bin_dir))
                    : read_error;
            return end(TUpdate_End::Banks_Unusable, TUpdate_Outcome::No_Text);
        }
    }

    TUpdater_Parameters parameters = request;
    parameters.Device_Address = address;
    outcome.Error = Compile_XML_Parameter_New_Boot(parameters, file_names);
    if (!outcome.Error.isEmpty())
        return end(TUpdate_End::Save_Failed, TUpdate_Outcome::No_Text);
    passed(TUpdate_Step::Parameters_Written);

    if (!starter) {
        outcome.Error = QStringLiteral("no way to start programs");
        return end(TUpdate_End::Updater_Not_Started, Txt::Boot_Updater_Not_Started, launch.Updater);
    }
    const TProgram_Run run = starter->Start_Program(launch.Program(), launch.Parameter(), 0);
    if (!run.Started) {
        outcome.Error = launch.Windows ? QStringLiteral("%1: %2").arg(launch.Wine, run.Error) : run.Error;
        return end(TUpdate_End::Updater_Not_Started, Txt::Boot_Updater_Not_Started, launch.Updater);
    }
    // Started with the banks: they are the configuration's last-sent pair from now on.
    if (gives_banks)
        outcome.Sent_Error =
            read_error.isEmpty() ? Keep_Last_Sent_Pair(request.Project_Dir, given) : read_error;
    if (run.Timed_Out) {
        outcome.Limit_Ms = starter->Limit_Ms();
        return end(TUpdate_End::Updater_Timed_Out, TUpdate_Outcome::No_Text, launch.Updater);
    }
    if (!run.Succeeded()) {
        outcome.Exit_Status = run.Exit_Status;
        outcome.Crashed = run.Crashed;
        return end(TUpdate_End::Updater_Failed, TUpdate_Outcome::No_Text, launch.Updater);
    }
    return end(TUpdate_End::Updater_Ran, TUpdate_Outcome::No_Text, launch.Updater);
}

QString Outcome_Message(const TUpdate_Outcome& outcome, const TLang_Strings& lang)
{
    switch (outcome.End) {
    case TUpdate_End::Save_Failed:
    case TUpdate_End::Banks_Unusable:
        return outcome.Error;
    case TUpdate_End::Updater_Not_Started:
        return lang[outcome.Text].arg(outcome.File, outcome.Error);
    case TUpdate_End::Firmware_Missing:
    case TUpdate_End::Updater_Missing:
    case TUpdate_End::Needs_Wine:
        return lang[outcome.Text].arg(outcome.File);
    case TUpdate_End::Device_Not_Found:
    case TUpdate_End::Address_Error:
    case TUpdate_End::Updater_Still_Running:
        return lang[outcome.Text];
    case TUpdate_End::Updater_Failed: {
        // A signal by its name, as a shell would tell it.
        const char* signal = outcome.Crashed ? sigabbrev_np(outcome.Exit_Status) : nullptr;
        const QString status = !outcome.Crashed ? QString::number(outcome.Exit_Status)
                               : signal         ? QStringLiteral("SIG") + QString::fromLatin1(signal)
                                                : QStringLiteral("signal %1").arg(outcome.Exit_Status);
        return lang[Txt::Boot_Updater_Failed].arg(outcome.File, status);
    }
    case TUpdate_End::Updater_Timed_Out:
        return lang[Txt::Boot_Updater_Timed_Out].arg(outcome.File, Minutes_Seconds(outcome.Limit_Ms));
    case TUpdate_End::Updater_Ran:
        break;
    }
    return {};
}

QString Minutes_Seconds(qint64 ms)
{
    const qint64 seconds = qMax<qint64>(ms, 0) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
