#include "params/par_gen.h"

#include "common/int_reader.h"
#include "common/xml_file.h"

#include <QDir>
#include <QFileInfo>
#include <array>
#include <optional>

namespace {

using K = TPar_Gen_Kind;
using P = TPar_Gen;

constexpr TPar_Gen_Key Text_Key(const char* name, QString P::*text, const char* fallback, const char* missing)
{
    return {name, K::Text, text, nullptr, fallback, missing};
}

constexpr TPar_Gen_Key Flag_Key(const char* name, K kind, bool P::*flag, const char* fallback)
{
    return {name, kind, nullptr, flag, fallback, "0"};
}

// The server keys fall back byte by byte on the Ethernet interface's keys, the primary
// DNS and its flag on the keys of the older layout.
constexpr std::array<TPar_Gen_Key, 50> Keys = {{
    Text_Key("IEC61850_Server_IP1", &P::IEC61850_Server_IP1, "Ethernet_IP1", "192"),
    Text_Key("IEC61850_Server_IP2", &P::IEC61850_Server_IP2, "Ethernet_IP2", "168"),
    Text_Key("IEC61850_Server_IP3", &P::IEC61850_Server_IP3, "Ethernet_IP3", "0"),
    Text_Key("IEC61850_Server_IP4", &P::IEC61850_Server_IP4, "Ethernet_IP4", "10"),
    Text_Key("IEC61850_Server_SM1", &P::IEC61850_Server_SM1, "Ethernet_SM1", "255"),
    Text_Key("IEC61850_Server_SM2", &P::IEC61850_Server_SM2, "Ethernet_SM2", "255"),
    Text_Key("IEC61850_Server_SM3", &P::IEC61850_Server_SM3, "Ethernet_SM3", "255"),
    Text_Key("IEC61850_Server_SM4", &P::IEC61850_Server_SM4, "Ethernet_SM4", "0"),
    Text_Key("IEC61850_Server_GAT1", &P::IEC61850_Server_GAT1, "Ethernet_GAT1", "192"),
    Text_Key("IEC61850_Server_GAT2", &P::IEC61850_Server_GAT2, "Ethernet_GAT2", "168"),
    Text_Key("IEC61850_Server_GAT3", &P::IEC61850_Server_GAT3, "Ethernet_GAT3", "0"),
    Text_Key("IEC61850_Server_GAT4", &P::IEC61850_Server_GAT4, "Ethernet_GAT4", "1"),
    Flag_Key("IEC61850_Server_EN_GAT", K::Flag, &P::IEC61850_Server_EN_GAT, "Ethernet_EN_GAT"),
    Text_Key("IEC61850_Server_Port", &P::IEC61850_Server_Port, nullptr, "102"),
    Text_Key("IEC61850_Server_Password", &P::IEC61850_Server_Password, nullptr, ""),
    Text_Key("Eth_Conn_Device_Name", &P::Eth_Conn_Device_Name, nullptr, ""),
    Flag_Key("Eth_Conn_DHCP_Cable", K::Flag, &P::Eth_Conn_DHCP_Cable, nullptr),
    Flag_Key("Eth_Conn_DHCP_WiFi", K::Unread_Flag, &P::Eth_Conn_DHCP_WiFi, nullptr),
    Flag_Key("Eth_Conn_Enable_DNS", K::Flag, &P::Eth_Conn_Enable_DNS, "IEC61850_Server_EN_DNS"),
    Text_Key("Eth_Conn_Primary_DNS1", &P::Eth_Conn_Primary_DNS1, "IEC61850_Server_DNS1", "8"),
    Text_Key("Eth_Conn_Primary_DNS2", &P::Eth_Conn_Primary_DNS2, "IEC61850_Server_DNS2", "8"),
    Text_Key("Eth_Conn_Primary_DNS3", &P::Eth_Conn_Primary_DNS3, "IEC61850_Server_DNS3", "8"),
    Text_Key("Eth_Conn_Primary_DNS4", &P::Eth_Conn_Primary_DNS4, "IEC61850_Server_DNS4", "8"),
    // A file without the secondary DNS gets the usual public pair 8.8.4.4.
    Text_Key("Eth_Conn_Secondary_DNS1", &P::Eth_Conn_Secondary_DNS1, nullptr, "8"),
    Text_Key("Eth_Conn_Secondary_DNS2", &P::Eth_Conn_Secondary_DNS2, nullptr, "8"),
    Text_Key("Eth_Conn_Secondary_DNS3", &P::Eth_Conn_Secondary_DNS3, nullptr, "4"),
    Text_Key("Eth_Conn_Secondary_DNS4", &P::Eth_Conn_Secondary_DNS4, nullptr, "4"),
    Flag_Key("TLS_Server_Enable", K::Number_Flag, &P::TLS_Server_Enable, nullptr),
    Text_Key("TLS_Server_Key", &P::TLS_Server_Key, nullptr, ""),
    Text_Key("TLS_Server_Key_Password", &P::TLS_Server_Key_Password, nullptr, ""),
    Text_Key("TLS_Server_Server_Certificate", &P::TLS_Server_Server_Certificate, nullptr, ""),
    Text_Key("TLS_Server_Root_Certificate", &P::TLS_Server_Root_Certificate, nullptr, ""),
    Flag_Key("TLS_Server_Enable_Known_Cert", K::Number_Flag, &P::TLS_Server_Enable_Known_Cert, nullptr),
    Text_Key("Ethernet_IP1", &P::Ethernet_IP1, nullptr, "192"),
    Text_Key("Ethernet_IP2", &P::Ethernet_IP2, nullptr, "168"),
    Text_Key("Ethernet_IP3", &P::Ethernet_IP3, nullptr, "0"),
    Text_Key("Ethernet_IP4", &P::Ethernet_IP4, nullptr, "5"),
    Text_Key("Ethernet_SM1", &P::Ethernet_SM1, nullptr, "255"),
    Text_Key("Ethernet_SM2", &P::Ethernet_SM2, nullptr, "255"),
    Text_Key("Ethernet_SM3", &P::Ethernet_SM3, nullptr, "255"),
    Text_Key("Ethernet_SM4", &P::Ethernet_SM4, nullptr, "0"),
    Text_Key("Ethernet_GAT1", &P::Ethernet_GAT1, nullptr, "192"),
    Text_Key("Ethernet_GAT2", &P::Ethernet_GAT2, nullptr, "168"),
    Text_Key("Ethernet_GAT3", &P::Ethernet_GAT3, nullptr, "0"),
    Text_Key("Ethernet_GAT4", &P::Ethernet_GAT4, nullptr, "1"),
    Flag_Key("Ethernet_EN_GAT", K::Flag, &P::Ethernet_EN_GAT, nullptr),
    Text_Key("Ethernet_TCP_Port", &P::Ethernet_TCP_Port, nullptr, "10001"),
    Text_Key("Ethernet_UDP_Port", &P::Ethernet_UDP_Port, nullptr, "10001"),
    Text_Key("NTP_Server_URL", &P::NTP_Server_URL, nullptr, ""),
    Text_Key("NTP_Poll_Time", &P::NTP_Poll_Time, nullptr, ""),
}};

// The element's text when the root has a usable element of that name.
std::optional<QString> Key_Text(pugi::xml_node root, const char* name)
{
    const pugi::xml_node element = Find_Child_Element(root, name);
    if (!element)
        return std::nullopt;
    return Single_Text(element);
}

void Read_Key(const TPar_Gen_Key& key, pugi::xml_node root, TPar_Gen& par)
{
    if (key.Kind == K::Unread_Flag) {
        par.*key.Flag = false;
        return;
    }
    std::optional<QString> text = Key_Text(root, key.Name);
    if (!text && key.Fallback)
        text = Key_Text(root, key.Fallback);
    switch (key.Kind) {
    case K::Text:
        par.*key.Text = text ? *text : QString::fromLatin1(key.Missing);
        break;
    case K::Flag:
        par.*key.Flag = text ? *text == QLatin1String("1") : key.Missing[0] == '1';
        break;
    case K::Number_Flag:
        // Not a number counts as a missing key, whose value is false.
        par.*key.Flag = text && Read_Integer(*text) == 1;
        break;
    case K::Unread_Flag:
        break;
    }
}

} // namespace

std::span<const TPar_Gen_Key> Par_Gen_Keys()
{
    return Keys;
}

TPar_Gen_Read Read_ParGen(const QString& path)
{
    TPar_Gen_Read result;
    if (!QFileInfo::exists(path))
        return result;
    pugi::xml_document doc;
    // A file that opens with a declaration or a comment has no usable root: an error,
    // with the values of a missing file, as for a file that is not well-formed.
    result.Error = Load_Config_Xml_File(path, doc);
    if (!result.Error.isEmpty())
        return result;
    const pugi::xml_node root = First_Node(doc);
    for (const TPar_Gen_Key& key : Keys)
        Read_Key(key, root, result.Values);
    return result;
}

QString Write_ParGen(const QString& path, const TPar_Gen& par)
{
    // A value the file could not carry is refused before anything is written: saved as a
    // character reference it would make the file unreadable.
    for (const TPar_Gen_Key& key : Keys) {
        if (key.Kind != K::Text)
            continue;
        const QString& value = par.*key.Text;
        if (const qsizetype at = First_Non_Xml_Char(value); at >= 0)
            return QStringLiteral("%1: %2; not written")
                .arg(QDir::toNativeSeparators(path),
                     Non_Xml_Char_Reason(QString::fromLatin1(key.Name), value, at));
    }
    pugi::xml_document doc;
    pugi::xml_node root = New_Xml_Document(doc, "Par_Gen", true);
    for (const TPar_Gen_Key& key : Keys) {
        const QString value =
            key.Kind == K::Text ? par.*key.Text : QString::fromLatin1(par.*key.Flag ? "1" : "0");
        Append_Text_Element(root, key.Name, value);
    }
    return Save_Xml_File(path, doc, TFile_Access::Owner_Only);
}
