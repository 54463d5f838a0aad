#include "update/update_run.h"

#include "common/start_program.h"
#include "compiler/bank_files.h"
#include "update/ping_check.h"
#include "update/sent_banks.h"
#include "lang/text_ids.h"

#include <QFileInfo>

TUpdate_Outcome Run_Update(const TUpdate_Request& request, TPing_Check& check, TProgram_Starter* starter)
{
    TUpdate_Outcome outcome;
    const auto passed = [&](TUpdate_Step step) {
        if (request.Step_Passed)
            request.Step_Passed(step);
    };
    if (!check.Send_Ping(request.Device_Address)) {
        // ping_res 2: an echo went unanswered; 0: none could be sent at all.
        if (check.ping_res == 2) {
            outcome.End = TUpdate_End::Device_Not_Found;
            outcome.Text = Txt::Boot_Device_Not_Found;
        } else {
            outcome.End = TUpdate_End::Address_Error;
            outcome.Text = Txt::Boot_Check_Address;
            outcome.Error = check.Error;
        }
        return outcome;
    }
    passed(TUpdate_Step::Device_Answered);

    outcome.Error = Compile_XML_Parameter_New_Boot(request);
    if (!outcome.Error.isEmpty()) {
        outcome.End = TUpdate_End::Save_Failed;
        return outcome;
    }
    passed(TUpdate_Step::Parameters_Written);

    // The banks as the updater finds them when it starts: what it is given is what is
    // kept, whatever happens to the files while it runs. Missing banks are the
    // updater's to meet, as ever; then nothing was sent to keep.
    const QString bin_dir = request.Project_Dir + QStringLiteral("/bin");
    const bool gives_banks = request.Update_Option != Firmware_Only
                             && QFileInfo::exists(bin_dir + u'/' + QLatin1String(Bank1_File_Name))
                             && QFileInfo::exists(bin_dir + u'/' + QLatin1String(Bank2_File_Name));
    TBank_Pair given;
    const QString read_error = gives_banks ? Read_Bank_Pair(bin_dir, given) : QString();

    if (!starter || !starter->Start_Program(Updater_Program_Path(request.App_Dir), QString(), 0)) {
        outcome.End = TUpdate_End::Updater_Not_Started;
        return outcome;
    }
    if (gives_banks)
        outcome.Sent_Error =
            read_error.isEmpty() ? Keep_Last_Sent_Pair(request.Project_Dir, given) : read_error;
    return outcome;
}
