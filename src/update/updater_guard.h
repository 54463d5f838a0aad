#pragma once

#include <QString>
#include <sys/types.h>

// One updater at a time per AppDir: the updater reads its parameter file there, and a
// second one started beside it would be handed another run's file. The process of the
// running updater is recorded in AppDir (Updater_Process_Name: "<pid> <start time>"),
// written atomically and removed when it ends; a recorded process that no longer runs,
// or whose pid now belongs to another process, does not count.

inline constexpr const char* Updater_Process_Name = ".tessara-updater";

// A process as the system knows it: its pid and its start time (clock ticks since boot),
// which tells a pid taken over by another process.
struct TProcess_Identity {
    pid_t Pid = 0;
    unsigned long long Start_Time = 0;
};

// The identity of a running process; nullopt-like Pid 0 when it does not run.
TProcess_Identity Running_Process(pid_t pid);

// AppDir's claim on its updater for one run, held while the run lasts.
class TUpdater_Claim {
public:
    TUpdater_Claim() = default;
    ~TUpdater_Claim();
    TUpdater_Claim(const TUpdater_Claim&) = delete;
    TUpdater_Claim& operator=(const TUpdater_Claim&) = delete;

    // Claims app_dir for this process. False when the updater of an earlier run is still
    // running. A record that cannot be written (a read-only AppDir, which the parameter
    // file then meets as well) leaves the run unguarded, with Error() saying why.
    bool Claim(const QString& app_dir);
    // The updater has started: it is the process the record names from now on.
    void Started(pid_t pid);
    // The updater has ended: the record goes. A claim whose updater was left running
    // (a time-out) is let go without removing the record: Leave_Running().
    void Ended();
    void Leave_Running();

    bool Still_Running() const { return Is_Still_Running; }
    const QString& Error() const { return Error_Text; }

private:
    QString Path;
    bool Held = false;
    bool Is_Still_Running = false;
    QString Error_Text;
};
