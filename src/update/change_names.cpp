#include "update/change_names.h"

#include "lang/lang_strings.h"
#include "lang/text_ids.h"

#include <QStringList>
#include <array>

namespace {

struct TField_Label {
    TChange_Section Section;
    const char* Field;
    int Label;
    int Panel; // the Step 2 panel the label stands in; 0 outside Step 2
};

// Step 2's labels; the gateway rows carry theirs on the check box.
constexpr std::array<TField_Label, 23> Labels{{
    {TChange_Section::Parameters, "IEC61850_Server_IP", Txt::ParGen_Server_IP, Txt::ParGen_Server_Panel},
    {TChange_Section::Parameters, "IEC61850_Server_SM", Txt::ParGen_Server_SM, Txt::ParGen_Server_Panel},
    {TChange_Section::Parameters, "IEC61850_Server_GAT", Txt::ParGen_Server_GAT, Txt::ParGen_Server_Panel},
    {TChange_Section::Parameters, "Ethernet_TCP_Port", Txt::ParGen_Ethernet_TCP_Port,
     Txt::ParGen_Ethernet_Panel},
    {TChange_Section::Parameters, "NTP_Poll_Time", Txt::ParGen_NTP_Poll_Time, Txt::ParGen_NTP_Panel},
    {TChange_Section::Parameters, "Ethernet_UDP_Port", Txt::ParGen_Ethernet_UDP_Port,
     Txt::ParGen_Ethernet_Panel},
    {TChange_Section::Parameters, "Ethernet_IP", Txt::ParGen_Ethernet_IP, Txt::ParGen_Ethernet_Panel},
    {TChange_Section::Parameters, "Ethernet_SM", Txt::ParGen_Ethernet_SM, Txt::ParGen_Ethernet_Panel},
    {TChange_Section::Parameters, "Ethernet_GAT", Txt::ParGen_Ethernet_GAT, Txt::ParGen_Ethernet_Panel},
    // The flags hold the one DHCP box of the cable connection.
    {TChange_Section::Parameters, "Network_Flags", Txt::ParGen_DHCP_Cable, Txt::ParGen_Connection_Panel},
    {TChange_Section::Parameters, "Eth_Conn_Device_Name", Txt::ParGen_Device_Name,
     Txt::ParGen_Connection_Panel},
    {TChange_Section::Parameters, "Eth_Conn_Primary_DNS", Txt::ParGen_Primary_DNS,
     Txt::ParGen_Connection_Panel},
    {TChange_Section::Parameters, "Eth_Conn_Secondary_DNS", Txt::ParGen_Secondary_DNS,
     Txt::ParGen_Connection_Panel},
    {TChange_Section::Header, "NTP_Server_Text", Txt::ParGen_NTP_Server_URL, Txt::ParGen_NTP_Panel},
    {TChange_Section::Header, "port", Txt::ParGen_Server_Port, Txt::ParGen_Server_Panel},
    {TChange_Section::Header, "TLS_Enable", Txt::ParGen_TLS_Enable, Txt::ParGen_TLS_Panel},
    {TChange_Section::Secrets, "Key", Txt::ParGen_TLS_Key, Txt::ParGen_TLS_Panel},
    {TChange_Section::Secrets, "Key_Password", Txt::ParGen_TLS_Key_Password, Txt::ParGen_TLS_Panel},
    {TChange_Section::Secrets, "Server_Certificate", Txt::ParGen_TLS_Server_Cert, Txt::ParGen_TLS_Panel},
    {TChange_Section::Secrets, "Root_Certificate", Txt::ParGen_TLS_Root_Cert, Txt::ParGen_TLS_Panel},
    {TChange_Section::Secrets, "Password", Txt::ParGen_Server_Password, Txt::ParGen_Server_Panel},
    {TChange_Section::Known_Certificates, "Certificate", Txt::Certs_Col_Certificate, 0},
    {TChange_Section::Variables, "Name", Txt::Vars_Col_Name, 0},
}};

// Step 3's columns for a variable's fields.
constexpr std::array<std::pair<const char*, int>, 7> Variable_Columns{{
    {"Data_Type", Txt::Vars_Col_Type},
    {"Position", Txt::Vars_Col_Position},
    {"Start_Bit", Txt::Vars_Col_Start_Bit},
    {"Length", Txt::Vars_Col_Length},
    {"Read_Only", Txt::Vars_Col_Read_Only},
    {"Multiplication_Factor", Txt::Vars_Col_Factor},
    {"Operation", Txt::Vars_Col_Conversion},
}};

const TField_Label* Label_Of(const TBank_Change& change)
{
    for (const TField_Label& l : Labels) {
        if (l.Section == change.Section && change.Field == QLatin1String(l.Field))
            return &l;
    }
    return nullptr;
}

} // namespace

QString Change_Field_Label(const TBank_Change& change, const TLang_Strings& texts)
{
    if (change.Section == TChange_Section::Variables) {
        for (const auto& [field, column] : Variable_Columns) {
            if (change.Field == QLatin1String(field))
                return texts[column];
        }
        // Both swap columns go into the one field.
        if (change.Field == QLatin1String("Options"))
            return texts[Txt::Vars_Col_Swap] + QStringLiteral(", ") + texts[Txt::Vars_Col_Swap_Word];
    }
    const TField_Label* own = Label_Of(change);
    if (!own)
        return {};
    const QString label = texts[own->Label];
    if (label.isEmpty())
        return {};
    if (own->Panel == 0)
        return label;
    for (const TField_Label& other : Labels) {
        if (&other != own && other.Panel != 0 && texts[other.Label] == label)
            return QStringLiteral("%1 (%2)").arg(label, texts[own->Panel]);
    }
    return label;
}

QString Change_Subject_Shown(const TBank_Change& change, const TLang_Strings& texts)
{
    TBank_Change named = change;
    if (const QString label = Change_Field_Label(change, texts); !label.isEmpty())
        named.Field = label;
    return Change_Subject(named);
}

TBank_Change Change_In_User_Numbers(const TBank_Change& change, QChar decimal_separator)
{
    TBank_Change shown = change;
    if (decimal_separator == u'.' || change.Change != TChange_Kind::Changed)
        return shown;
    for (auto [value, text] :
         {std::pair{&change.Old, &shown.Old_Shown}, std::pair{&change.New, &shown.New_Shown}}) {
        if (value->isDouble())
            text->replace(u'.', decimal_separator);
    }
    return shown;
}
