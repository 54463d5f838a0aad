#pragma once

#include <QString>

struct TApp_State;
class TMessages;
class TPing_Check;

// What the update dialog hands to the update run.
struct TUpdate_Inputs {
    QString Device_Address; // the four fields joined with ".", as typed
    int Update_Option = 0;
    bool Read_Back = true;
};

enum class TUpdate_Outcome {
    Device_Not_Found,    // echoes went unanswered (message 1036)
    Address_Error,       // no echo could be sent (message 1037)
    Save_Failed,         // the parameter file could not be written (its error shown)
    Updater_Not_Started, // the updater is missing or would not start (silent)
    Updater_Ran,
};

// The update run: the reachability check, then (only after it succeeded) the
// remembered values, the parameter file and the updater, started with an empty command
// line and waited for. Messages go to messages, or to app.Messages when it is null.
TUpdate_Outcome Run_Update(TApp_State& app, const TUpdate_Inputs& inputs, TPing_Check& check,
                           TMessages* messages = nullptr);
