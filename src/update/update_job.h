#pragma once

#include <QDateTime>
#include <QString>
#include <functional>
#include <span>

class TLang_Strings;
class TPing_Check;
class TProgram_Starter;

// update's job on one configuration folder, without its arguments and printing: compile
// and save the banks, then the update run, each stage told as one line. The command line
// runs it for one folder, a fleet for each unit.

// The exit status of the job: 0 the updater ran and ended, else the stage that failed.
enum TUpdate_Exit_Code {
    Exit_Update_Compile = 3,     // the folder is missing, a file cannot be read, or it does not fit
    Exit_Update_Banks = 4,       // bank1.bin or bank2.bin cannot be written
    Exit_Update_Not_Found = 5,   // the device did not answer the echo requests
    Exit_Update_Address = 6,     // no echo could be sent to the address
    Exit_Update_Parameters = 7,  // Ethernet_Update.xml cannot be written
    Exit_Update_Not_Started = 8, // not started: the updater, the firmware image or Wine is missing,
                                 // or it cannot be started
    Exit_Update_Timed_Out = 9,   // the updater was still running at the time limit
    Exit_Update_Failed = 10,     // the updater ended with a status other than 0, or was killed
    Exit_Update_Running = 11,    // the updater of an earlier run from the same AppDir still runs
};

// How long the command line waits for the updater.
inline constexpr int Update_Job_Updater_Limit_Ms = 150000;

// The update options by the names the command line takes them.
struct TUpdate_Option_Name {
    const char* Name;
    int Index; // TUpdate_Option
    int Text;  // the update dialog's name of the option
};
// firmware+configuration (the default, first), firmware, configuration.
std::span<const TUpdate_Option_Name> Update_Option_Names();
// The option of that name, or null.
const TUpdate_Option_Name* Find_Update_Option(const QString& name);

struct TUpdate_Job {
    QString Device_Address; // a device address (checked by the caller)
    int Update_Option = 0;
    bool Read_Back = true;
    QString App_Dir;     // absolute, cleaned
    QString Project_Dir; // absolute, cleaned
    QString Program_Name = QStringLiteral("tessara-cli");
    std::function<QDateTime()> Clock; // the records' time; the system clock when empty
};

enum class TUpdate_Line_Kind {
    Stage,   // a stage passed
    Warning, // the run went on: the pair last sent or the history record was not kept
    Error,   // the stage that ended the run
};

// Runs job, telling each line (no line end) as it happens; returns 0 or a TUpdate_Exit_Code.
// starter runs the updater (null: it would not start).
int Run_Update_Job(const TUpdate_Job& job, TPing_Check& check, TProgram_Starter* starter,
                   const TLang_Strings& lang,
                   const std::function<void(TUpdate_Line_Kind, const QString&)>& tell);
