#pragma once

#include "update/updater_params.h"

#include <QString>
#include <functional>

class TPing_Check;
class TProgram_Starter;

// How an update run ended.
enum class TUpdate_End {
    Device_Not_Found,    // echoes went unanswered (text 1036, a warning)
    Address_Error,       // no echo could be sent (text 1037, an error)
    Save_Failed,         // the parameter file could not be written (Error, an error)
    Updater_Not_Started, // the updater is missing or would not start (nothing to show)
    Updater_Ran,
};

// The steps a run passes before it goes on; the wait for the updater can be long.
enum class TUpdate_Step {
    Device_Answered,    // the check passed; the inputs are the ones to remember
    Parameters_Written, // the parameter file is saved; the updater starts next
};

// What the update run works on: the address as typed, the option, the read-back flag
// and the two folders, plus whoever wants to hear of each step passed (may be empty).
struct TUpdate_Request : TUpdater_Parameters {
    std::function<void(TUpdate_Step)> Step_Passed;
};

struct TUpdate_Outcome {
    static constexpr int No_Text = -1;

    TUpdate_End End = TUpdate_End::Updater_Ran;
    int Text = No_Text; // index of the text to show, No_Text for none
    // Save_Failed: the save's message, shown as it is. Address_Error: why no echo could
    // be sent (empty when the check did not say).
    QString Error;
    // The updater started with the banks, but they could not be kept as the
    // configuration's last-sent pair (a warning; the update itself went on).
    QString Sent_Error;

    bool Device_Answered() const
    {
        return End != TUpdate_End::Device_Not_Found && End != TUpdate_End::Address_Error;
    }
};

// The update run: the reachability check, then (only after it succeeded) the parameter
// file and the updater, started with an empty command line and waited for. Once the
// updater has started with the banks, the pair it was given becomes the configuration's
// last-sent pair (bin/sent). Shows nothing and remembers nothing else; a null starter
// counts as an updater that would not start.
TUpdate_Outcome Run_Update(const TUpdate_Request& request, TPing_Check& check, TProgram_Starter* starter);
