#pragma once

#include <QString>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

// ParGen.xml as one definition: the parameter set, and the table of its keys that the
// parameters form reads and writes and the compiler reads.

// The communication parameters of a configuration: one value per key of ParGen.xml.
// Texts are kept exactly as typed or as the file held them (address bytes, ports and the
// poll time included); only the validation and the compiler read them as numbers.
// A default-constructed set holds the values of a configuration without ParGen.xml.
struct TPar_Gen {
    QString IEC61850_Server_IP1 = QStringLiteral("192");
    QString IEC61850_Server_IP2 = QStringLiteral("168");
    QString IEC61850_Server_IP3 = QStringLiteral("0");
    QString IEC61850_Server_IP4 = QStringLiteral("10");
    QString IEC61850_Server_SM1 = QStringLiteral("255");
    QString IEC61850_Server_SM2 = QStringLiteral("255");
    QString IEC61850_Server_SM3 = QStringLiteral("255");
    QString IEC61850_Server_SM4 = QStringLiteral("0");
    QString IEC61850_Server_GAT1 = QStringLiteral("192");
    QString IEC61850_Server_GAT2 = QStringLiteral("168");
    QString IEC61850_Server_GAT3 = QStringLiteral("0");
    QString IEC61850_Server_GAT4 = QStringLiteral("1");
    bool IEC61850_Server_EN_GAT = false;
    QString IEC61850_Server_Port = QStringLiteral("102");
    QString IEC61850_Server_Password;
    QString Eth_Conn_Device_Name;
    bool Eth_Conn_DHCP_Cable = false;
    bool Eth_Conn_DHCP_WiFi = false; // no Wi-Fi on this converter: never read, written "0"
    bool Eth_Conn_Enable_DNS = false;
    QString Eth_Conn_Primary_DNS1 = QStringLiteral("8");
    QString Eth_Conn_Primary_DNS2 = QStringLiteral("8");
    QString Eth_Conn_Primary_DNS3 = QStringLiteral("8");
    QString Eth_Conn_Primary_DNS4 = QStringLiteral("8");
    QString Eth_Conn_Secondary_DNS1 = QStringLiteral("8");
    QString Eth_Conn_Secondary_DNS2 = QStringLiteral("8");
    QString Eth_Conn_Secondary_DNS3 = QStringLiteral("8");
    QString Eth_Conn_Secondary_DNS4 = QStringLiteral("8");
    bool TLS_Server_Enable = false;
    QString TLS_Server_Key;
    QString TLS_Server_Key_Password;
    QString TLS_Server_Server_Certificate;
    QString TLS_Server_Root_Certificate;
    bool TLS_Server_Enable_Known_Cert = false;
    QString Ethernet_IP1 = QStringLiteral("192");
    QString Ethernet_IP2 = QStringLiteral("168");
    QString Ethernet_IP3 = QStringLiteral("0");
    QString Ethernet_IP4 = QStringLiteral("5");
    QString Ethernet_SM1 = QStringLiteral("255");
    QString Ethernet_SM2 = QStringLiteral("255");
    QString Ethernet_SM3 = QStringLiteral("255");
    QString Ethernet_SM4 = QStringLiteral("0");
    QString Ethernet_GAT1 = QStringLiteral("192");
    QString Ethernet_GAT2 = QStringLiteral("168");
    QString Ethernet_GAT3 = QStringLiteral("0");
    QString Ethernet_GAT4 = QStringLiteral("1");
    bool Ethernet_EN_GAT = false;
    QString Ethernet_TCP_Port = QStringLiteral("10001");
    QString Ethernet_UDP_Port = QStringLiteral("10001");
    QString NTP_Server_URL;
    QString NTP_Poll_Time;

    bool operator==(const TPar_Gen&) const = default;
};

// How a key's element text becomes its value in the form.
enum class TPar_Gen_Kind {
    Text,        // taken unchanged
    Flag,        // true exactly for "1"
    Number_Flag, // true when the text reads as the integer 1 ("01", " 1", "$1"); the compiler
                 // keeps the number
    Unread_Flag, // never read from the file (always false after reading)
};

// One key of ParGen.xml. Exactly one of Text and Flag is set, by Kind.
struct TPar_Gen_Key {
    const char* Name;
    TPar_Gen_Kind Kind;
    QString TPar_Gen::*Text;
    bool TPar_Gen::*Flag;
    // Element looked up in place of a missing one (older layouts kept some values under
    // other names), or nullptr.
    const char* Fallback;
    // The form's value when neither element is usable; "1"/"0" for flags.
    const char* Missing;
    // The same two for the compiler, which reads numbers where the form keeps texts: a
    // text that is not a number also takes Compiled_Missing there. They equal the form's
    // unless a row says otherwise.
    const char* Compiled_Fallback;
    const char* Compiled_Missing;

    // A row where the compiler looks up no fallback key.
    constexpr TPar_Gen_Key Compiled_Without_Fallback() const
    {
        TPar_Gen_Key key = *this;
        key.Compiled_Fallback = nullptr;
        return key;
    }
    // A row where the compiler takes another value for a missing key.
    constexpr TPar_Gen_Key Compiled_Missing_As(const char* missing) const
    {
        TPar_Gen_Key key = *this;
        key.Compiled_Missing = missing;
        return key;
    }
};

namespace Par_Gen_Table {

using K = TPar_Gen_Kind;
using P = TPar_Gen;

constexpr TPar_Gen_Key Text_Key(const char* name, QString P::*text, const char* fallback, const char* missing)
{
    return {name, K::Text, text, nullptr, fallback, missing, fallback, missing};
}

constexpr TPar_Gen_Key Flag_Key(const char* name, K kind, bool P::*flag, const char* fallback)
{
    return {name, kind, nullptr, flag, fallback, "0", fallback, "0"};
}

// The 50 keys, in the order in which they stand in the file. The server keys fall back
// byte by byte on the Ethernet interface's keys, the primary DNS and its flag on the keys
// of the older layout (which the compiler no longer reads).
inline constexpr std::array<TPar_Gen_Key, 50> Keys = {{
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
    Flag_Key("Eth_Conn_Enable_DNS", K::Flag, &P::Eth_Conn_Enable_DNS, "IEC61850_Server_EN_DNS")
        .Compiled_Without_Fallback(),
    Text_Key("Eth_Conn_Primary_DNS1", &P::Eth_Conn_Primary_DNS1, "IEC61850_Server_DNS1", "8")
        .Compiled_Without_Fallback(),
    Text_Key("Eth_Conn_Primary_DNS2", &P::Eth_Conn_Primary_DNS2, "IEC61850_Server_DNS2", "8")
        .Compiled_Without_Fallback(),
    Text_Key("Eth_Conn_Primary_DNS3", &P::Eth_Conn_Primary_DNS3, "IEC61850_Server_DNS3", "8")
        .Compiled_Without_Fallback(),
    Text_Key("Eth_Conn_Primary_DNS4", &P::Eth_Conn_Primary_DNS4, "IEC61850_Server_DNS4", "8")
        .Compiled_Without_Fallback(),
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
    Text_Key("Ethernet_IP4", &P::Ethernet_IP4, nullptr, "5").Compiled_Missing_As("10"),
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
    Text_Key("NTP_Poll_Time", &P::NTP_Poll_Time, nullptr, "").Compiled_Missing_As("1000"),
}};

} // namespace Par_Gen_Table

inline std::span<const TPar_Gen_Key> Par_Gen_Keys()
{
    return Par_Gen_Table::Keys;
}

// The row of a key, found while compiling: a name that is not in the table does not
// compile.
consteval const TPar_Gen_Key& Par_Gen_Key(std::string_view name)
{
    for (const TPar_Gen_Key& key : Par_Gen_Table::Keys) {
        if (name == key.Name)
            return key;
    }
    throw "not a key of ParGen.xml";
}

// The rows of the four keys <prefix>1 to <prefix>4 of an address, mask or gateway.
consteval std::array<const TPar_Gen_Key*, 4> Par_Gen_Octet_Keys(std::string_view prefix)
{
    std::array<const TPar_Gen_Key*, 4> keys{};
    for (std::size_t n = 0; n < keys.size(); ++n) {
        // A flag, not the pointer, says whether the key was found: a pointer compared
        // with null is no constant expression under the sanitizers.
        bool found = false;
        for (const TPar_Gen_Key& key : Par_Gen_Table::Keys) {
            const std::string_view name = key.Name;
            if (name.size() == prefix.size() + 1 && name.starts_with(prefix) && name.back() == char('1' + n)) {
                keys[n] = &key;
                found = true;
            }
        }
        if (!found)
            throw "not an address of ParGen.xml";
    }
    return keys;
}
