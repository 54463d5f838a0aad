#pragma once

#include <QString>

// The values the configurator remembers from one run to the next (Tessara.xml).
struct TApp_Settings {
    QString Project_Name;                                 // remembered configuration
    QString Device_Address = QStringLiteral("192.168.2.205");
    QString Language = QStringLiteral("English");
    bool Internet_Enabled = false;
    bool Update_Check_Enabled = false;
    bool Jump_On_Enter = false;
    bool Auto_Size_On_Double_Click = false;

    bool operator==(const TApp_Settings&) const = default;
};

inline constexpr const char* Settings_File_Name = "Tessara.xml";

// Reads the settings file. A missing or malformed file gives the defaults silently; so
// does a file whose first node is not the settings root. A file that is there but cannot
// be read (no permission, a FIFO or device in its place, beyond the size limit) gives the
// defaults too, and error (when given) says why.
TApp_Settings Read_Settings(const QString& path, QString* error = nullptr);

// Writes every value, replacing the file. Returns an empty text on success, otherwise
// the message for the error box.
QString Save_Settings(const QString& path, const TApp_Settings& settings);
