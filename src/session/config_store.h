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
    Not_Copied,     // Txt::New_Copy_Refused: the configuration to copy cannot be read
};

// Why a name is refused, beside the result: the dialog's message says it after the
// result's own text.
enum class TConfig_Name_Reason {
    None,
    Blank,         // empty, or blanks only
    Separator,     // holds "/" or "\" (Detail: which)
    Control_Char,  // holds a control character (NUL, line break, tab...)
    Leading_Dot,   // begins with "." (hidden, and so never listed)
    Too_Long,      // more than Config_Name_Max_Chars characters
    Same_But_Case, // a configuration of that name in other letter case (Detail: its name)
    File_Exists,   // a file or a link that leads to no folder holds the name
    Not_Created,   // the system refused the folder (Detail: its reason)
    Unreadable,    // a file of the configuration to copy (Detail: the file and the reason)
};

struct TCreate_Config_Outcome {
    TCreate_Config_Result Result = TCreate_Config_Result::Not_Valid;
    TConfig_Name_Reason Reason = TConfig_Name_Reason::None;
    QString Detail;
};

// The files of a configuration this build reads and writes, in the order of Set_Files.
inline constexpr const char* Config_File_Names[] = {"ParGen.xml", "TLS_Known_Cert.xml",
                                                    "IEC61850_Variables.xml"};
// The one of them that carries the passwords and the TLS key: its owner's only.
inline constexpr const char* Secret_Config_File_Name = "ParGen.xml";

// The longest name taken, in characters: four UTF-8 bytes each stay within the 255 bytes
// a folder name may have, and the header shows such a name whole.
constexpr int Config_Name_Max_Chars = 60;

// True when name is one plain folder name directly under PROJECTS: no path separator
// ("/" or "\"), no NUL, and not beginning with "." (so neither "." nor "..", and never
// a folder the open dialog would not list).
bool Is_Plain_Config_Name(const QString& name);

// The folder of the configuration remembered in the settings: projects_dir/name when the
// name passes Is_Plain_Config_Name and that folder exists; otherwise empty, and no
// configuration is open.
QString Remembered_Config_Folder(const QString& projects_dir, const QString& name);

// Creates projects_dir/name as one new folder level and its bin subfolder. The name is
// taken exactly as typed, but one that is blank after trimming, or that differs from a
// listed configuration only in letter case, is refused. Nothing is created unless the
// result is Created; a bin folder that cannot be made is not a failure (writing the bank
// files reports it later).
// copy_of, when not empty, names a configuration of projects_dir whose files
// (Config_File_Names, those it has; never its bin/) the new one starts with, byte for
// byte and with their permission bits (ParGen.xml its owner's only). They are read first,
// between the saves of anyone editing them (the folder's shared lock); one that cannot be
// read refuses the copy (Not_Copied). The new folder is built under a hidden name and
// renamed into place whole, so a failure leaves nothing a list would show.
TCreate_Config_Outcome Create_Configuration(const QString& projects_dir, const QString& name,
                                            const QString& copy_of = {});

// The configurations: the names of the visible folders of projects_dir (files and hidden
// folders skipped), in one order on every platform: letter case ignored, ties broken by
// the exact text. An unreadable folder gives an empty list.
QStringList Load_Existing_Configuration(const QString& projects_dir);

// A new configuration is built whole in a folder of PROJECTS that no list shows (its name
// begins with ".") and then renamed into place. Returns the new folder, or an empty text
// with the errno in error.
QString Make_Building_Folder(const QString& projects_dir, int& error);

// Renames the folder from to to unless something of that name is there by then (the
// rename never replaces). Returns 0 or the errno.
int Rename_Folder_Into_Place(const QString& from, const QString& to);

// Position of the first entry equal to name without regard to letter case, or -1.
int Search_Open_Conf(const QStringList& names, const QString& name);

// The entry the open dialog selects first: the open configuration when listed, else the
// first entry; -1 for an empty list.
int Preselect_Configuration(const QStringList& names, const QString& open_name);

// The configuration's name within project_dir (the part after projects_dir and its
// separator); empty when no configuration is open.
QString Config_Name_Of(const QString& projects_dir, const QString& project_dir);
