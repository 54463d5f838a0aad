#pragma once

#include <QString>
#include <QStringList>

// How the updater beside the configurator is started here. The maker ships it as a
// Windows program: such a file (it begins with "MZ") is started through Wine, found on
// the search path; any other file is started directly.
struct TUpdater_Launch {
    QString Updater;      // AppDir/Ethernet_Update.exe
    bool Exists = false;  // a file is there
    bool Windows = false; // a Windows program
    QString Wine;         // wine on the search path; empty when there is none
    QString Winepath;     // winepath on the search path, which tells the Windows form of a path

    bool Needs_Missing_Wine() const { return Windows && Wine.isEmpty(); }
    // What is started and its command line: the updater with none, or wine with the
    // updater alone (which gets none either).
    QString Program() const;
    QString Parameter() const;
};

TUpdater_Launch Find_Updater_Launch(const QString& app_dir);

// True when the file begins with "MZ", as every Windows executable does.
bool Is_Windows_Program(const QString& path);

struct TWindows_Paths {
    QStringList Paths; // one per path asked for, in order ("Z:\home\...")
    QString Error;     // why they could not be had; empty on success
};

// The paths as a program under Wine sees them, from "winepath -w". Waits for it with
// the window repainting and input thrown away (a first start of Wine can take long).
TWindows_Paths Windows_Paths(const QString& winepath, const QStringList& paths);
