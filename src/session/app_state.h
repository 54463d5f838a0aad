#pragma once

#include "lang/lang_strings.h"
#include "lang/language_change.h"
#include "session/app_settings.h"
#include "session/row_clipboard.h"

#include <QString>
#include <QStringList>

class THttp_Client;
class TMessages;
class TProgram_Starter;
class TUrl_Opener;

// The per-configuration file paths: ProjectDir followed by a fixed name (bare names while
// no configuration is open).
struct TConfig_Files {
    QString Par_Gen;
    QString TLS_Known_Cert;
    QString IEC61850_Variables;
};

// Application-wide state, created by main and handed to every window by reference.
struct TApp_State {
    QString App_Dir; // folder of the executable, no trailing separator
    QString Master_Dir;
    QString Projects_Dir;
    QString Language_Dir;

    QString Active_Config_Name;
    QString Project_Dir; // not empty exactly while a configuration is open
    TConfig_Files Files;

    TApp_Settings Settings;
    TLang_Strings Lang;
    TLang_Windows Lang_Windows; // the windows that follow a language change
    TRow_Clipboard Row_Clipboard;

    // Remembered by the update dialog until the program ends; never saved.
    int Update_Option_Index = 0;
    bool Read_Back = true;
    // The folder the table windows last imported from or exported to; never saved.
    QString Csv_Folder;
    // The "Formulas as text" check box of those file dialogs, as the user left it last.
    bool Csv_Formulas_As_Text = false;

    // Outside services; main sets the real ones, tests pass fakes.
    TMessages* Messages = nullptr;
    TUrl_Opener* Url_Opener = nullptr;
    TProgram_Starter* Program_Starter = nullptr;
    THttp_Client* Http_Client = nullptr; // the version check's GET

    // Sets App_Dir and the three folders under it.
    void Set_App_Dir(const QString& dir);
    // Hands url to the web browser; when none takes it, an error box says so with the
    // address, which the user can then open by hand.
    void Open_Link(const QString& url) const;
    // Creates MASTER, PROJECTS and LANGUAGE where they are missing (failures are silent).
    void Create_App_Folders() const;
    bool Is_Config_Open() const { return !Project_Dir.isEmpty(); }
    QString Settings_Path() const;
    // Recomputes Files from Project_Dir.
    void Set_Files();
    // Loads the texts for Settings.Language (which may fall back to "English"); returns
    // why a language file that is there could not be read (empty otherwise).
    QString Load_Texts();
    // The start-up sequence on App_Dir, before any window is made: the folders, the
    // settings with their defaults, the texts of the remembered language and the
    // remembered configuration when its folder still exists. A settings or language file
    // that is there but cannot be read leaves its error in Start_Up_Errors, for the main
    // window to show.
    void Start_Up();
    QStringList Start_Up_Errors;
};
