#include "session/app_settings.h"

#include "common/int_reader.h"
#include "common/xml_file.h"

#include <QStringList>
#include <string_view>

namespace {

// The text at root/group/name, or nullopt when an element of the path is missing.
std::optional<QString> Value_At(pugi::xml_node root, const char* group, const char* name)
{
    // A missing group or element gives nullopt, which callers must keep apart from an element that
    // is there but empty.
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
    // Only the exact text "1" is on. A missing element compares unequal, so it reads as off, and
    // so does "true".
    return Value_At(root, "lastinternet", name) == QStringLiteral("1");
}

std::optional<int> Number_At(pugi::xml_node window, const char* name)
{
    const std::optional<QString> text = Single_Text(Find_Child_Element(window, name));
    if (!text)
        return std::nullopt;
    const std::optional<int32_t> n = Read_Integer(*text);
    if (!n)
        return std::nullopt;
    return int(*n);
}

// "34,52,170"; nullopt for anything else.
std::optional<std::vector<int>> Columns_From_Text(const QString& text)
{
    std::vector<int> columns;
    if (text.isEmpty())
        return columns;
    const QStringList parts = text.split(u',');
    if (parts.size() > Window_Place_Limits::Columns)
        return std::nullopt;
    for (const QString& part : parts) {
        const std::optional<int32_t> n = Read_Integer(part);
        if (!n)
            return std::nullopt;
        columns.push_back(int(*n));
    }
    return columns;
}

QString Columns_To_Text(const std::vector<int>& columns)
{
    QStringList parts;
    for (int c : columns)
        parts << QString::number(c);
    return parts.join(u',');
}

// A window whose rectangle is missing or bad is passed over; bad column widths alone
// leave the rectangle standing.
void Read_Window_Places(pugi::xml_node root, TApp_Settings& settings)
{
    const pugi::xml_node group = Find_Child_Element(root, "lastwindows");
    for (pugi::xml_node window = group.first_child(); window; window = window.next_sibling()) {
        if (settings.Window_Places.size() >= Window_Place_Limits::Entries)
            break;
        if (window.type() != pugi::node_element || std::string_view(window.name()) != "window")
            continue;
        TWindow_Place place;
        const std::optional<QString> name = Single_Text(Find_Child_Element(window, "name"));
        const std::optional<int> left = Number_At(window, "left");
        const std::optional<int> top = Number_At(window, "top");
        const std::optional<int> width = Number_At(window, "width");
        const std::optional<int> height = Number_At(window, "height");
        if (!name || !left || !top || !width || !height)
            continue;
        place.Name = *name;
        place.Left = *left;
        place.Top = *top;
        place.Width = *width;
        place.Height = *height;
        if (const std::optional<QString> text = Single_Text(Find_Child_Element(window, "columns"))) {
            if (std::optional<std::vector<int>> columns = Columns_From_Text(*text))
                place.Columns = *columns;
        }
        if (!Valid_Window_Place(place)) {
            place.Columns.clear();
            if (!Valid_Window_Place(place))
                continue;
        }
        // One entry per kind: the first.
        if (!Find_Window_Place(settings, place.Name))
            settings.Window_Places << place;
    }
}

} // namespace

bool Valid_Window_Place(const TWindow_Place& place)
{
    using namespace Window_Place_Limits;
    if (place.Name.isEmpty() || place.Name.size() > Name_Length)
        return false;
    for (QChar c : place.Name) {
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'_')
            return false;
    }
    const auto coordinate = [](int v) { return v >= -Coordinate && v <= Coordinate; };
    const auto extent = [](int v) { return v >= 1 && v <= Coordinate; };
    if (!coordinate(place.Left) || !coordinate(place.Top) || !extent(place.Width) || !extent(place.Height))
        return false;
    if (place.Columns.size() > std::size_t(Columns))
        return false;
    for (int c : place.Columns) {
        if (!extent(c))
            return false;
    }
    return true;
}

const TWindow_Place* Find_Window_Place(const TApp_Settings& settings, const QString& name)
{
    for (const TWindow_Place& place : settings.Window_Places) {
        if (place.Name == name)
            return &place;
    }
    return nullptr;
}

void Remember_Window_Place(TApp_Settings& settings, const TWindow_Place& place)
{
    if (!Valid_Window_Place(place))
        return;
    for (TWindow_Place& kept : settings.Window_Places) {
        if (kept.Name == place.Name) {
            kept = place;
            return;
        }
    }
    if (settings.Window_Places.size() < Window_Place_Limits::Entries)
        settings.Window_Places << place;
}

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
    Read_Window_Places(root, settings);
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
    if (!settings.Window_Places.isEmpty()) {
        pugi::xml_node windows = root.append_child("lastwindows");
        for (const TWindow_Place& place : settings.Window_Places) {
            if (!Valid_Window_Place(place))
                continue;
            pugi::xml_node window = windows.append_child("window");
            Append_Text_Element(window, "name", place.Name);
            Append_Text_Element(window, "left", QString::number(place.Left));
            Append_Text_Element(window, "top", QString::number(place.Top));
            Append_Text_Element(window, "width", QString::number(place.Width));
            Append_Text_Element(window, "height", QString::number(place.Height));
            if (!place.Columns.empty())
                Append_Text_Element(window, "columns", Columns_To_Text(place.Columns));
        }
    }
    return Save_Xml_File(path, doc, File_Limits::Settings_File);
}
