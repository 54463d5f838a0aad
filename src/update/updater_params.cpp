#include "update/updater_params.h"

#include "common/xml_file.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The values that differ from one written file to the next; Append_Operation supplies the rest.
// The pointers are not owned and must outlive the operation, which the string literals used here
// do.
struct TOperation {
    QString File_Name;
    const char* Start_Address;
    const char* Bank_Type;
    const char* Write_CSS;
};

// A relative path is resolved against the current folder of this process, so the result does not
// depend on the folder the updater runs in.
QString Native_Absolute(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

void Append_Operation(pugi::xml_node operations, const TOperation& operation, bool read_back, bool last)
{
    pugi::xml_node o = operations.append_child("Operation");
    const auto add = [&o](const char* name, const QString& text) { Append_Text_Element(o, name, text); };
    const auto fixed = [&add](const char* name, const char* text) { add(name, QString::fromLatin1(text)); };
    add("Ope_Protection_Enabled", {});
    fixed("Ope_GoToBoot_Before", "0");
    fixed("Ope_GoToApp_Before", "0");
    add("Ope_IP_Address", {});
    fixed("Ope_Port", "2008");
    fixed("Ope_Port_Sec", "2007");
    fixed("Ope_Erase_Memory", "0");
    add("Ope_FileName", operation.File_Name);
    fixed("Ope_Start_Address", operation.Start_Address);
    fixed("Ope_Memory_Type", "0");
    fixed("Ope_Bank_Type", operation.Bank_Type);
    fixed("Ope_Read_Back", read_back ? "1" : "0");
    fixed("Ope_Write_CSS", operation.Write_CSS);
    fixed("Ope_Address_CSS", "0x07A00");
    fixed("Ope_Command_CSS", "0x02");
    fixed("Ope_Write_Internal_Data", "0");
    fixed("Ope_WID_Address", "0x07810");
    fixed("Ope_WID_Command", "0x02");
    fixed("Ope_WID_Data", "0x00, 0x00, 0x00, 0x01");
    // The device restarts into its application after the last write only.
    fixed("Ope_GoToApp_After", last ? "1" : "0");
}

} // namespace

QString Updater_Program_Path(const QString& app_dir)
{
    return app_dir + u'/' + QString::fromLatin1(Updater_Program_Name);
}

QString Updater_Parameter_Path(const QString& app_dir)
{
    return app_dir + u'/' + QString::fromLatin1(Updater_Parameter_Name);
}

QString Firmware_Image_Path(const QString& app_dir)
{
    return app_dir + QStringLiteral("/MASTER/") + QString::fromLatin1(Firmware_Image_Name);
}

bool Includes_Firmware(int update_option)
{
    // Any value other than Configuration_Only counts as including the firmware, just as the
    // default branch of Chosen_Operations does. The two must change together, or Run_Update would
    // look for the image in the wrong cases.
    return update_option != Configuration_Only;
}

namespace {

// The operations of the chosen option, in their order.
QList<TOperation> Chosen_Operations(const TUpdater_Parameters& p)
{
    // Memory map of the converter: firmware at 0x8000, first bank at 0x07000, second
    // bank at 0x80000 (the addresses inside the bank files assume these).
    const TOperation firmware{Native_Absolute(Firmware_Image_Path(p.App_Dir)), "0x8000", "1", "1"};
    const TOperation first_bank{Native_Absolute(p.Project_Dir + QStringLiteral("/bin/bank1.bin")), "0x07000",
                                "2", "0"};
    const TOperation second_bank{Native_Absolute(p.Project_Dir + QStringLiteral("/bin/bank2.bin")), "0x80000",
                                 "2", "0"};
    // The order of each list is the order of the operations in the file, and its last entry is the
    // one that restarts the device.
    switch (p.Update_Option) {
    case Firmware_Only:
        return {firmware};
    case Configuration_Only:
        return {first_bank, second_bank};
    default:
        return {firmware, first_bank, second_bank};
    }
}

} // namespace

QStringList Operation_Files(const TUpdater_Parameters& parameters)
{
    QStringList files;
    for (const TOperation& o : Chosen_Operations(parameters))
        files << o.File_Name;
    return files;
}

QString Compile_XML_Parameter_New_Boot(const TUpdater_Parameters& p, const QStringList& file_names)
{
    QList<TOperation> chosen = Chosen_Operations(p);
    if (file_names.size() == chosen.size()) {
        for (qsizetype k = 0; k < chosen.size(); ++k)
            chosen[k].File_Name = file_names[k];
    }

    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "Ethernet_Update", false);
    const auto fixed = [&root](const char* name, const char* text) {
        Append_Text_Element(root, name, QString::fromLatin1(text));
    };
    fixed("Version", "1000");
    fixed("Title", "Norvik - CF52018 Ethernet Update");
    Append_Text_Element(root, "IP_Address_Dev", p.Device_Address);
    fixed("Application_Port", "10000");
    fixed("Boot_Port", "2008");
    fixed("Boot_Port_Sec", "2007");
    fixed("Address_Protection", "0x07800");
    Append_Text_Element(root.append_child("Protections"), "Protection", QStringLiteral("0x490"));
    pugi::xml_node operations = root.append_child("Operations");
    for (qsizetype k = 0; k < chosen.size(); ++k)
        Append_Operation(operations, chosen[k], p.Read_Back, k == chosen.size() - 1);

    return Save_Xml_File(Updater_Parameter_Path(p.App_Dir), doc, File_Limits::Updater_Parameter_File);
}
