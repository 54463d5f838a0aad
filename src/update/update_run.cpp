#include "update/update_run.h"

#include "session/app_state.h"
#include "common/messages.h"
#include "common/start_program.h"
#include "update/ping_check.h"
#include "update/updater_params.h"
#include "lang/text_ids.h"

TUpdate_Outcome Run_Update(TApp_State& app, const TUpdate_Inputs& inputs, TPing_Check& check,
                           TMessages* messages)
{
    if (!messages)
        messages = app.Messages;
    if (!check.Send_Ping(inputs.Device_Address)) {
        // ping_res 2: an echo went unanswered; 0: none could be sent at all.
        if (check.ping_res == 2) {
            if (messages)
                messages->Warning(app.Lang[Txt::Boot_Device_Not_Found]);
            return TUpdate_Outcome::Device_Not_Found;
        }
        if (messages)
            messages->Error(app.Lang[Txt::Boot_Check_Address]);
        return TUpdate_Outcome::Address_Error;
    }

    app.Settings.Device_Address = inputs.Device_Address;
    app.Update_Option_Index = inputs.Update_Option;
    app.Read_Back = inputs.Read_Back;

    TUpdater_Parameters parameters;
    parameters.Device_Address = inputs.Device_Address;
    parameters.Update_Option = inputs.Update_Option;
    parameters.Read_Back = inputs.Read_Back;
    parameters.App_Dir = app.App_Dir;
    parameters.Project_Dir = app.Project_Dir;
    const QString error = Compile_XML_Parameter_New_Boot(parameters);
    if (!error.isEmpty()) {
        if (messages)
            messages->Error(error);
        return TUpdate_Outcome::Save_Failed;
    }

    if (!app.Program_Starter
        || !app.Program_Starter->Start_Program(Updater_Program_Path(app.App_Dir), QString(), 0))
        return TUpdate_Outcome::Updater_Not_Started;
    return TUpdate_Outcome::Updater_Ran;
}
