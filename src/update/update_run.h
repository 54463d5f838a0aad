#pragma once

#include "compiler/bank_diff.h"
#include "update/updater_params.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

class TLang_Strings;
class TPing_Check;
class TProgram_Starter;

// How an update run ended.
enum class TUpdate_End {
    Firmware_Missing,      // the option writes the firmware image and it is not there or empty (an error)
    Updater_Missing,       // no Ethernet_Update.exe beside the configurator (an error)
    Needs_Wine,            // the updater is a Windows program and there is no wine (an error)
    Device_Not_Found,      // echoes went unanswered (text 1036, a warning)
    Address_Error,         // no echo could be sent (text 1037, an error)
    Save_Failed,           // the parameter file could not be written (Error, an error)
    Banks_Unusable,        // the banks are in use by a save, or not the ones compiled (Error, an error)
    Updater_Not_Started,   // the updater would not start (Error tells why; an error)
    Updater_Ran,           // it ran and ended with status 0
    Updater_Failed,        // it ended with another status, or was killed
    Updater_Timed_Out,     // still running at the time limit, left running
    Updater_Still_Running, // the updater of an earlier run from this AppDir still runs (text 1099)
};

// The steps a run passes before it goes on; the wait for the updater can be long.
enum class TUpdate_Step {
    Device_Answered,    // the check passed; the inputs are the ones to remember
    Parameters_Written, // the parameter file is saved; the updater starts next
};

// What the update run works on: the address as typed, the option, the read-back flag
// and the two folders, plus whoever wants to hear of each step passed (may be empty).
// A step is told with the address in the form the run checks and writes.
struct TUpdate_Request : TUpdater_Parameters {
    std::function<void(TUpdate_Step, const QString& device_address)> Step_Passed;
    // The banks this update compiled into bin/, when it did: the updater is started only
    // with these, not with a pair another save put there since.
    std::optional<TBank_Pair> Compiled;
    // Who runs the update, for the history record: "tessara" or "tessara-cli".
    QString Program_Name = QStringLiteral("tessara");
    // The time of the record (UTC); the system clock when empty.
    std::function<QDateTime()> Clock;
};

struct TUpdate_Outcome {
    static constexpr int No_Text = -1;

    TUpdate_End End = TUpdate_End::Updater_Ran;
    int Text = No_Text; // index of the text to show, No_Text for none
    // Save_Failed: the save's message, shown as it is. Address_Error: why no echo could
    // be sent (empty when the check did not say). Updater_Not_Started: why not.
    QString Error;
    // The file the message names (native path), for the missing files and the updater.
    QString File;
    // The address as checked and written: the typed one without leading zeros.
    QString Device_Address;
    // Updater_Failed: its exit status, or the signal that ended it when Crashed.
    int Exit_Status = 0;
    bool Crashed = false;
    // Updater_Timed_Out: the limit it was given, in milliseconds.
    int Limit_Ms = 0;
    // The updater started with the banks, but they could not be kept as the
    // configuration's last-sent pair (a warning; the update itself went on).
    QString Sent_Error;
    // The run's record could not be added to the history (a warning; the run is told
    // as it went).
    QString Record_Error;

    bool Device_Answered() const
    {
        return End == TUpdate_End::Save_Failed || End == TUpdate_End::Banks_Unusable
               || End == TUpdate_End::Updater_Not_Started || End == TUpdate_End::Updater_Ran
               || End == TUpdate_End::Updater_Failed || End == TUpdate_End::Updater_Timed_Out;
    }
};

// The update run. First what the updater needs is looked for: the firmware image when
// the option writes it, the updater itself and, for a Windows updater, Wine (with the
// Windows form of the paths). Then the reachability check, and only after it succeeded
// the parameter file and the updater, started with an empty command line and waited for.
// Once the updater has started with the banks, the pair it was given becomes the
// configuration's last-sent pair (bin/sent). From before the banks are read until the
// updater has ended, bin/ is held with a shared lock: no compile changes the files the
// updater reads. The address is used in its canonical form
// throughout. Shows nothing and remembers nothing else; a null starter counts as an
// updater that would not start.
TUpdate_Outcome Run_Update(const TUpdate_Request& request, TPing_Check& check, TProgram_Starter* starter);

// Records a run that stopped before Run_Update could begin (the command line's compile or
// its banks failed): result "not_started", no banks, with message in English. Returns an
// empty text, or why the record could not be written.
QString Record_Update_Not_Started(const TUpdate_Request& request, const QString& message, double seconds);

// The text of the box that tells the outcome (empty when there is none to show); a
// Device_Not_Found is a warning, every other one an error. An updater that ended with a
// status other than 0, by a signal or not within its limit is named with how it ended.
QString Outcome_Message(const TUpdate_Outcome& outcome, const TLang_Strings& lang);

// A span of time as minutes and seconds: "2:30".
QString Minutes_Seconds(qint64 ms);
