#pragma once

#include <QString>
#include <QStringList>

// Configuration folders under PROJECTS: one folder per configuration, with a bin
// subfolder for the compiled bank files.

enum class TCreate_Config_Result {
    Created,
    Empty_Name,     // Txt::New_Name_Empty
    Already_Exists, // Txt::New_Name_Exists: a folder of that name is there
    Not_Valid,      // Txt::New_Name_Not_Valid: a name the file system refuses, one leaving
                    // PROJECTS or never listed, or one taken by a file
};

// True when name is one plain folder name directly under PROJECTS: no path separator
// ("/" or "\"), no NUL, and not beginning with "." (so neither "." nor "..", and never
// a folder the open dialog would not list).
bool Is_Plain_Config_Name(const QString& name);

// The folder of the configuration remembered in the settings: projects_dir/name when the
// name passes Is_Plain_Config_Name and that folder exists; otherwise empty, and no
// configuration is open.
QString Remembered_Config_Folder(const QString& projects_dir, const QString& name);

// Creates projects_dir/name as one new folder level and its bin subfolder. The name is
// taken exactly as typed. Nothing is created unless the result is Created; a bin folder
// that cannot be made is not a failure (writing the bank files reports it later).
TCreate_Config_Result Create_Configuration(const QString& projects_dir, const QString& name);

// The configurations: the names of the visible folders of projects_dir (files and hidden
// folders skipped), in one order on every platform: letter case ignored, ties broken by
// the exact text. An unreadable folder gives an empty list.
QStringList Load_Existing_Configuration(const QString& projects_dir);

// Position of the first entry equal to name without regard to letter case, or -1.
int Search_Open_Conf(const QStringList& names, const QString& name);

// The entry the open dialog selects first: the open configuration when listed, else the
// first entry; -1 for an empty list.
int Preselect_Configuration(const QStringList& names, const QString& open_name);

// The configuration's name within project_dir (the part after projects_dir and its
// separator); empty when no configuration is open.
QString Config_Name_Of(const QString& projects_dir, const QString& project_dir);
