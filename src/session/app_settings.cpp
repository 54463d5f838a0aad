#include "session/app_settings.h"

#include "common/xml_file.h"

namespace {

// The text at root/group/name, or nullopt when an element of the path is missing.
std::optional<QString> Value_At(pugi::xml_node root, const char* group, const char* name)
{
    const pugi::xml_node parent = Find_Child_Element(root, group);
    if (!parent)
        return std::nullopt;
    const pugi::xml_node element = Find_Child_Element(parent, name);
    if (!element)
        return std::nullopt;
    // The text of the element as it stands; content that is not plain text reads empty.
    return Single_Text(element).value_or(QString());
}

bool Flag_At(pugi::xml_node root, const char* name)
{
    return Value_At(root, "lastinternet", name) == QStringLiteral("1");
}

} // namespace

TApp_Settings Read_Settings(const QString& path, QString* error)
{
    TApp_Settings settings;
    const TFile_Content file = Read_Regular_File(path, File_Limits::Settings_File);
    if (!file.Ok()) {
        if (error)
            *error = file.Error;
        return settings;
    }
    pugi::xml_document doc;
    if (!Load_Xml_Buffer(file.Data, path, doc).isEmpty())
        return settings;
    const pugi::xml_node root = First_Node(doc);
    if (auto v = Value_At(root, "lastproj", "projectname"))
        settings.Project_Name = *v;
    if (auto v = Value_At(root, "lastipadd", "ipaddress"))
        settings.Device_Address = *v;
    if (auto v = Value_At(root, "lastlang", "language"))
        settings.Language = *v;
    settings.Internet_Enabled = Flag_At(root, "enable_internet");
    settings.Update_Check_Enabled = Flag_At(root, "enable_update");
    settings.Jump_On_Enter = Flag_At(root, "enable_jump_field_tables");
    settings.Auto_Size_On_Double_Click = Flag_At(root, "Double_Click_Auto_Size");
    return settings;
}

QString Save_Settings(const QString& path, const TApp_Settings& settings)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "Conf_Settings", false);
    Append_Text_Element(root.append_child("lastproj"), "projectname", settings.Project_Name);
    Append_Text_Element(root.append_child("lastipadd"), "ipaddress", settings.Device_Address);
    Append_Text_Element(root.append_child("lastlang"), "language", settings.Language);
    pugi::xml_node internet = root.append_child("lastinternet");
    Append_Text_Element(internet, "enable_internet", flag(settings.Internet_Enabled));
    Append_Text_Element(internet, "enable_update", flag(settings.Update_Check_Enabled));
    Append_Text_Element(internet, "enable_jump_field_tables", flag(settings.Jump_On_Enter));
    Append_Text_Element(internet, "Double_Click_Auto_Size", flag(settings.Auto_Size_On_Double_Click));
    return Save_Xml_File(path, doc, File_Limits::Settings_File);
}
