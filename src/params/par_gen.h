#pragma once

#include <QString>
#include <span>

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

// How a key's element text becomes its value.
enum class TPar_Gen_Kind {
    Text,        // taken unchanged
    Flag,        // true exactly for "1"
    Number_Flag, // true when the text reads as the integer 1 ("01", " 1", "$1")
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
    // Value when neither element is usable; "1"/"0" for flags.
    const char* Missing;
};

// The 50 keys, in the order in which they stand in the file.
std::span<const TPar_Gen_Key> Par_Gen_Keys();

struct TPar_Gen_Read {
    TPar_Gen Values;
    // Empty, or the message for an error box when the file exists but gives nothing (not
    // well-formed XML, no usable root, unreadable); Values then hold the no-file defaults.
    QString Error;
};

// Reads ParGen.xml. A missing file, a missing key or an unusable element is not an
// error: each takes its default or fallback. Values are not range-checked here.
TPar_Gen_Read Read_ParGen(const QString& path);

// Builds the document from scratch (root Par_Gen with the 50 keys in order, then the
// version comment; nothing of an earlier file is carried over) and replaces the file
// atomically, readable and writable by its owner only: it carries two passwords and
// the TLS private key.
// Returns an empty text on success, otherwise the message for an error box; the earlier
// file is then left as it was.
QString Write_ParGen(const QString& path, const TPar_Gen& par);
