#pragma once

#include <QString>
#include <QStringList>

// The updater beside the configurator and its parameter file.
inline constexpr const char* Updater_Program_Name = "Ethernet_Update.exe";
inline constexpr const char* Updater_Parameter_Name = "Ethernet_Update.xml";
// The converter's firmware image in the MASTER folder; only the updater opens it.
inline constexpr const char* Firmware_Image_Name = "Sim52018.sim";

// What the update dialog offers (the index of its option list).
enum TUpdate_Option : int { Firmware_And_Configuration = 0, Firmware_Only = 1, Configuration_Only = 2 };

struct TUpdater_Parameters {
    QString Device_Address; // as typed
    int Update_Option = Firmware_And_Configuration;
    bool Read_Back = true;
    QString App_Dir;
    QString Project_Dir;
};

QString Updater_Program_Path(const QString& app_dir);
QString Updater_Parameter_Path(const QString& app_dir);
QString Firmware_Image_Path(const QString& app_dir);
// True when the option writes the firmware image.
bool Includes_Firmware(int update_option);

// The files the operations of the chosen option write, in their order, by absolute
// native paths.
QStringList Operation_Files(const TUpdater_Parameters& parameters);

// Builds the updater's parameter file from scratch and saves it over App_Dir's
// Ethernet_Update.xml (UTF-8, atomically). The files it names are given by absolute
// native paths, or by file_names (one per entry of Operation_Files, the paths as the
// updater sees them) when given. Returns an empty text on success, else the message for
// the error box.
QString Compile_XML_Parameter_New_Boot(const TUpdater_Parameters& parameters,
                                       const QStringList& file_names = {});
