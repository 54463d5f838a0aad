#pragma once

#include <QString>
#include <functional>

// Where the configurator keeps what it writes or the user supplies (AppDir): the settings
// file, PROJECTS, LANGUAGE, MASTER with the firmware image, the updater and its parameter
// file.
//
// A portable program folder (the executable with LANGUAGE/ beside it) that the user can
// write is AppDir itself. An installed program (bin/ with share/tessara/ beside it), or a
// portable folder the user cannot write, uses the user's data folder as AppDir instead,
// and on every start the files shipped with the program (LANGUAGE/, MASTER/ and the
// updater, from shipped_dir or from the portable folder) are copied into it where they
// are missing, so the user's own files are never overwritten.
struct TProgram_Folders {
    QString Executable_Dir;
    QString Shipped_Dir;   // <prefix>/share/tessara of an installed program
    QString User_Data_Dir; // the platform's per-user data folder
};

QString Resolve_App_Dir(const TProgram_Folders& folders,
                        const std::function<bool(const QString&)>& is_writable = {});

// The folders of the running program; the user's data folder is
// $XDG_DATA_HOME/Tessara (~/.local/share/Tessara) for the window and tessara-cli alike.
TProgram_Folders Running_Program_Folders();
