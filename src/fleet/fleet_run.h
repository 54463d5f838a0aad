#pragma once

#include "fleet/device_list.h"
#include "update/updater_params.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <functional>

class TPing_Check;
class TProgram_Starter;

// check, compile or update of every unit of a device list, one unit after the other, in
// one process: the same jobs as the single commands, on PROJECTS/<Configuration>.

enum class TFleet_Job { Check, Compile, Update };

enum class TFleet_Result {
    Ok,      // the job's exit status 0, nothing to warn of
    Warning, // exit status 0 with warnings (check's findings, TLS, an update's record or sent pair)
    Failed,  // any other exit status, or the unit's configuration is not there
    Not_Run, // not started: the run ended before it
};

// "ok", "warning", "failed", "not_run".
QString Fleet_Result_Name(TFleet_Result result);

// One unit of the run.
struct TFleet_Run_Outcome {
    QString Configuration;
    QString Address; // the row's Address (empty when the row has none)
    TFleet_Result Result = TFleet_Result::Not_Run;
    int Exit = 0; // what the single command would exit with for this unit
    double Seconds = 0;
    QString Message; // English, one line: the first error or warning (empty when none)
};

struct TFleet_Run_Request {
    TFleet_Job Job = TFleet_Job::Check;
    QString Projects_Dir;    // the units' folder: PROJECTS/<Configuration>
    bool Keep_Going = false; // a failed unit does not end the run
    // Update only, as update takes them.
    QString App_Dir;
    int Update_Option = Firmware_And_Configuration;
    bool Read_Back = true;
    QString Program_Name = QStringLiteral("tessara-cli"); // who runs it, for the history record
    // The time of the records and of the TLS inspection (UTC); the system clock when empty.
    std::function<QDateTime()> Clock;
    // Told as a unit starts (index from 0, of count) and as it is done.
    std::function<void(int index, int count, const QString& configuration)> Unit_Started;
    std::function<void(int index, const TFleet_Run_Outcome& outcome)> Unit_Finished;
    // Asked before each unit (so between units): true ends the run, that unit and the
    // ones after it not_run. A unit that has started always runs to its end.
    std::function<bool()> Stop_Requested;
};

// What an update unit uses of the outside world; a null member is the system's own (the
// echo client with its clock, a process starter with the updater's time limit).
struct TFleet_Services {
    TPing_Check* Check = nullptr;
    TProgram_Starter* Starter = nullptr;
};

// Runs the job for each row of list in list order, one unit at a time; one outcome per
// row, in the list's order. A row whose configuration is not in Projects_Dir is a failed
// unit ("configuration not found"); an update row without Address is a failed unit too.
// Without Keep_Going the run ends after the first failed unit. The callbacks are called on
// the calling thread. During an update unit the system's echo check and the updater's wait
// let the event loop repaint but throw input away, as the update dialog's do: a click on a
// Stop button then is lost unless the run is on a thread of its own.
QVector<TFleet_Run_Outcome> Run_Fleet(const TDevice_List& list, const TFleet_Run_Request& request,
                                      const TFleet_Services& services = {});
