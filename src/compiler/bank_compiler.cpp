#include "compiler/bank_compiler.h"

#include "common/int_reader.h"
#include "common/plain_rows.h"
#include "common/table_attributes.h"
#include "common/value_helpers.h"
#include "common/xml_file.h"
#include "compiler/compiled_texts.h"
#include "compiler/variable_cells.h"
#include "params/par_gen_keys.h"

#include <QDir>
#include <QtEndian>
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <utility>

using namespace Parameter_Block;

namespace {

// A key is the root's first child element of that name whose content is a single
// text; anything else counts as missing. A missing key reads the key's compiled fallback
// in its place, when it has one.
std::optional<QString> Key_Text(pugi::xml_node root, const TPar_Gen_Key& key)
{
    std::optional<QString> text = Single_Text(Find_Child_Element(root, key.Name));
    // The fallback name is also tried when the key itself is present but does not hold a single
    // text, for example because it has child elements.
    if (!text && key.Compiled_Fallback)
        text = Single_Text(Find_Child_Element(root, key.Compiled_Fallback));
    return text;
}

// The compiled default is used when neither the key nor its fallback gives a text.
QString Key_String(pugi::xml_node root, const TPar_Gen_Key& key)
{
    return Key_Text(root, key).value_or(QString::fromLatin1(key.Compiled_Missing));
}

// An integer key: missing, or a text that is not a number (the fallback is not
// consulted then), gives the key's compiled default.
int32_t Key_Integer(pugi::xml_node root, const TPar_Gen_Key& key)
{
    // The default is itself kept as text; one that is not a number counts as 0. With a default of
    // "102", both a missing key and the text "abc" give 102.
    const int32_t default_value = Read_Integer_Or(QString::fromLatin1(key.Compiled_Missing), 0);
    const std::optional<QString> text = Key_Text(root, key);
    if (!text)
        return default_value;
    return Read_Integer_Or(*text, default_value);
}

// The text must be exactly "1": "01" or "true" counts as off. For a missing key the first
// character of the compiled default decides.
bool Key_Is_One(pugi::xml_node root, const TPar_Gen_Key& key)
{
    const std::optional<QString> text = Key_Text(root, key);
    return text ? *text == u"1" : key.Compiled_Missing[0] == '1';
}

// Four octets of an address, each key read on its own, truncated to their low 8 bits.
std::array<uint8_t, 4> Key_Octets(pugi::xml_node root, const std::array<const TPar_Gen_Key*, 4>& keys)
{
    // The cast keeps the value modulo 256, so a key that reads as 300 gives the octet 44. A
    // missing octet gets its own default without changing the other three.
    std::array<uint8_t, 4> octets{};
    for (std::size_t n = 0; n < octets.size(); ++n)
        octets[n] = uint8_t(Key_Integer(root, *keys[n]));
    return octets;
}

// Counts bytes, not characters, and leaves out the closing zero; callers that reserve room for a
// stored text add 1. It must convert as Put_UTF8_Text does, or addresses and written bytes drift
// apart.
uint32_t Utf8_Length(const QString& text)
{
    return uint32_t(text.toUtf8().size());
}

// The row elements of a table file: the child elements of its first node.
template <typename Row_Handler> void For_Each_Row(const pugi::xml_document& doc, Row_Handler handle)
{
    for (pugi::xml_node row = First_Node(doc).first_child(); row; row = row.next_sibling()) {
        if (row.type() == pugi::node_element)
            handle(row);
    }
}

// A missing attribute counts as not set, and so does a lower-case "y".
bool Attribute_Is_Y(pugi::xml_node row, const char* name)
{
    const pugi::xml_attribute attribute = row.attribute(name);
    return attribute && std::strcmp(attribute.value(), "Y") == 0;
}

// The same test as Attribute_Is_Y for a cell already taken out of its row, where a null pointer
// stands for a missing cell.
bool Is_Y(const char* value)
{
    return value && value[0] == 'Y' && value[1] == '\0';
}

namespace VA = IEC61850_Variables_Attributes;
namespace KA = TLS_Known_Cert_Attributes;

// Appends a variable's name to names as the bank stores it, one byte per UTF-16 code unit
// (its low 8 bits). An ASCII name is those bytes already; any other is judged for the
// characters the device would not get.
void Append_Name(const char* name, std::string& names, TIEC61850_Var& v, int row,
                 std::vector<TCompile_Finding>& findings)
{
    v.Name_Offset = uint32_t(names.size());
    const std::size_t length = std::strlen(name);
    if (std::all_of(name, name + length, [](char c) { return uint8_t(c) < 0x80; })) {
        names.append(name, length);
    } else {
        const QString text = Cell_Text(name, qsizetype(length));
        for (const QChar c : text)
            names.push_back(char(uint8_t(c.unicode())));
        Add_Byte_Text_Findings(findings, TCompile_File::Variables, row, "Name", text, -1, false);
    }
    v.Name_Size = uint32_t(names.size() - v.Name_Offset);
}

// The multiplication factor of a cell: 1.0 when it is none or not a number. Plain ASCII
// is read in place, a short decimal without the general conversion.
float Factor_Value(const char* value, QChar decimal_separator)
{
    if (!value || Is_Exactly(value, "None"))
        return 1.0f;
    // A cell that starts with a digit, a sign or a decimal mark is no "NONE" however it
    // is folded.
    const char first = value[0];
    const bool number_like =
        (first >= '0' && first <= '9') || first == '-' || first == '+' || first == '.' || first == ',';
    if (!number_like && Cell_Is(value, "NONE"))
        return 1.0f;
    // One pass finds both the length and whether a byte of 80 hex or above occurs. Such a cell has
    // to be decoded from UTF-8 before it can be read as a number.
    std::size_t length = 0;
    bool ascii = true;
    for (; value[length]; ++length)
        ascii = ascii && uint8_t(value[length]) < 0x80;
    TFloat_Result number;
    if (!ascii) {
        number = Text_To_Float(QString::fromUtf8(value, qsizetype(length)), decimal_separator);
    } else {
        const std::string_view text(value, length);
        // An empty result means that the short form does not cover this text, not that it is no
        // number; the general conversion then decides.
        const std::optional<TFloat_Result> quick = Short_Decimal_To_Float(text, decimal_separator);
        number = quick ? *quick : Text_To_Float(text, decimal_separator);
    }
    return number.Ok ? number.Value : 1.0f;
}

// Writes the low byte first whatever the host's byte order, and p needs no alignment, so a field
// may start at any offset of the buffer.
void Put_U16(uint8_t* p, uint16_t value)
{
    qToUnaligned(qToLittleEndian(value), p);
}

void Put_U32(uint8_t* p, uint32_t value)
{
    qToUnaligned(qToLittleEndian(value), p);
}

// The bits are copied instead of read through a cast pointer, which the language does not allow
// between these types. The factor 1.0 has the bits 3F800000 hex and is written as 00 00 80 3F.
void Put_Float(uint8_t* p, float value)
{
    uint32_t bits = 0;
    static_assert(sizeof bits == sizeof value);
    std::memcpy(&bits, &value, sizeof bits);
    Put_U32(p, bits);
}

} // namespace

QString TBank_Compiler::Load_ParGen_Parameters(const QString& path)
{
    pugi::xml_document doc;
    bool missing = false;
    if (QString error = Load_Config_Xml_File(path, doc, &missing); !error.isEmpty() || missing)
        return error;
    const pugi::xml_node root = First_Node(doc);
    Block.Set_Parameter_Version();

    Block.Put_IP(IEC61850_Server_IP, Key_Octets(root, Par_Gen_Octet_Keys("IEC61850_Server_IP")));
    Block.Put_IP(IEC61850_Server_SM, Key_Octets(root, Par_Gen_Octet_Keys("IEC61850_Server_SM")));
    std::array<uint8_t, 4> gateway = Key_Octets(root, Par_Gen_Octet_Keys("IEC61850_Server_GAT"));
    if (!Key_Is_One(root, Par_Gen_Key("IEC61850_Server_EN_GAT")))
        gateway = {255, 255, 255, 255};
    Block.Put_IP(IEC61850_Server_GAT, gateway);

    IEC61850.port = uint16_t(Key_Integer(root, Par_Gen_Key("IEC61850_Server_Port")));
    IEC61850.Password = Key_String(root, Par_Gen_Key("IEC61850_Server_Password"));

    const QString name = Key_String(root, Par_Gen_Key("Eth_Conn_Device_Name"));
    const qsizetype name_length = qMin(name.size(), qsizetype(Device_Name_Max));
    for (qsizetype i = 0; i < name_length; ++i)
        Block.Put_U8(Eth_Conn_Device_Name + std::size_t(i), uint8_t(name[i].unicode()));

    Block.Put_U16(Network_Flags, Key_Is_One(root, Par_Gen_Key("Eth_Conn_DHCP_Cable")) ? 1 : 0);

    if (Key_Is_One(root, Par_Gen_Key("Eth_Conn_Enable_DNS"))) {
        Block.Put_IP(Eth_Conn_Primary_DNS, Key_Octets(root, Par_Gen_Octet_Keys("Eth_Conn_Primary_DNS")));
        Block.Put_IP(Eth_Conn_Secondary_DNS, Key_Octets(root, Par_Gen_Octet_Keys("Eth_Conn_Secondary_DNS")));
    }

    TTLS_Bank& tls = IEC61850.TLS_Data;
    IEC61850.TLS_Enable = uint32_t(Key_Integer(root, Par_Gen_Key("TLS_Server_Enable")));
    tls.key = Key_String(root, Par_Gen_Key("TLS_Server_Key"));
    tls.Key_Length = Utf8_Length(tls.key) + 1;
    tls.Key_Password = Key_String(root, Par_Gen_Key("TLS_Server_Key_Password"));
    tls.Server_Cert.Certificate = Key_String(root, Par_Gen_Key("TLS_Server_Server_Certificate"));
    tls.Server_Cert.Certificate_Length = Utf8_Length(tls.Server_Cert.Certificate) + 1;
    tls.Root_Cert.Certificate = Key_String(root, Par_Gen_Key("TLS_Server_Root_Certificate"));
    tls.Root_Cert.Certificate_Length = Utf8_Length(tls.Root_Cert.Certificate) + 1;
    tls.Known_Cert_En = uint32_t(Key_Integer(root, Par_Gen_Key("TLS_Server_Enable_Known_Cert")));

    Block.Put_IP(Ethernet_IP, Key_Octets(root, Par_Gen_Octet_Keys("Ethernet_IP")));
    Block.Put_IP(Ethernet_SM, Key_Octets(root, Par_Gen_Octet_Keys("Ethernet_SM")));
    gateway = Key_Octets(root, Par_Gen_Octet_Keys("Ethernet_GAT"));
    if (!Key_Is_One(root, Par_Gen_Key("Ethernet_EN_GAT")))
        gateway = {255, 255, 255, 255};
    Block.Put_IP(Ethernet_GAT, gateway);

    Block.Put_U16(Ethernet_TCP_Port, uint16_t(Key_Integer(root, Par_Gen_Key("Ethernet_TCP_Port"))));
    Block.Put_U16(Ethernet_UDP_Port, uint16_t(Key_Integer(root, Par_Gen_Key("Ethernet_UDP_Port"))));

    MQTT.NTP_Server_Address = Key_String(root, Par_Gen_Key("NTP_Server_URL"));
    NTP_Server_Text = MQTT.NTP_Server_Address;
    MQTT.NTP_Server_Poll = uint32_t(Key_Integer(root, Par_Gen_Key("NTP_Poll_Time")));
    Block.Put_U32(Parameter_Block::NTP_Poll_Time, MQTT.NTP_Server_Poll);

    // The device name, the server password and the NTP text went in one byte per code unit.
    const QString stored[] = {name, IEC61850.Password, NTP_Server_Text};
    static_assert(std::size(stored) == std::tuple_size_v<std::array<TByte_Text_Key, 3>>);
    for (std::size_t i = 0; i < std::size(stored); ++i) {
        const TByte_Text_Key& k = Par_Gen_Byte_Text_Keys()[i];
        Add_Byte_Text_Findings(Findings, TCompile_File::Par_Gen, 0, k.Key, stored[i], k.Stored_Units,
                               k.Secret);
    }
    return {};
}

void TBank_Compiler::Reset_IEC61850_Data()
{
    IEC61850 = TIEC61850();
}

QString TBank_Compiler::Load_IEC61850_Variables(const QString& path, QChar decimal_separator)
{
    uint32_t place_in_file = 0;
    // The findings of an earlier file stay; those of a reading begun again do not.
    const std::size_t earlier_findings = Findings.size();
    const auto start = [&](std::size_t rows) {
        Findings.erase(Findings.begin() + std::ptrdiff_t(earlier_findings), Findings.end());
        IEC61850.Var_Number = 0;
        IEC61850.Variables.clear();
        Variable_Rows.clear();
        IEC61850.Names.clear();
        place_in_file = 0;
        IEC61850.Variables.reserve(rows);
        Variable_Rows.reserve(rows);
        // Room for names of the usual length, so that the pool is not copied as it grows;
        // what is never written is never touched.
        IEC61850.Names.reserve(rows * 16);
    };
    const auto take_row = [&](const char* const* a) {
        ++place_in_file;
        const auto cell = [&](VA::Id id) { return a[id]; };
        if (const char* enable = cell(VA::Enable); !Is_Y(enable)) {
            if (!Enable_Is_Plain(enable)) {
                TCompile_Finding f;
                f.Kind = enable ? TCompile_Finding::TKind::Enable_Unclear
                                : TCompile_Finding::TKind::Enable_Missing;
                f.File = TCompile_File::Variables;
                f.Row = int(place_in_file);
                if (enable)
                    f.Value = Cell_Text(enable);
                Findings.push_back(std::move(f));
            }
            return;
        }
        TIEC61850_Var v;
        if (const char* name = cell(VA::Name))
            Append_Name(name, IEC61850.Names, v, int(place_in_file), Findings);

        const char* type = cell(VA::Type);
        const char* length = cell(VA::Length);
        const char* read_only = cell(VA::ReadOnly);
        const char* position = cell(VA::Position);
        const char* start_bit = cell(VA::StartBit);
        const TVariable_Place place = Read_Variable_Place(type, length, position, start_bit);
        v.Data_Type = place.Data_Type;
        v.Length = place.Length;
        if (read_only && !Is_Exactly(read_only, "N"))
            v.Read_Only = Is_Exactly(read_only, "Y") || Cell_Is(read_only, "Y") ? 1 : 0;
        v.Position = place.Position;
        v.Start_Bit = place.Start_Bit;

        if (const char* conversion = cell(VA::Conversion); !conversion || Is_Exactly(conversion, "None"))
            v.Operation = 0;
        else if (Is_Exactly(conversion, "Int to Float"))
            v.Operation = 1;
        else if (Is_Exactly(conversion, "Float to Int"))
            v.Operation = 2;
        else if (Cell_Is(conversion, "INT TO FLOAT"))
            v.Operation = 1;
        else if (Cell_Is(conversion, "FLOAT TO INT"))
            v.Operation = 2;

        v.Multiplication_Factor = Factor_Value(cell(VA::MultiplicationFactor), decimal_separator);

        if (Is_Y(cell(VA::Swap)))
            v.Options |= 1;
        if (Is_Y(cell(VA::SwapWord)))
            v.Options |= 2;

        IEC61850.Variables.push_back(std::move(v));
        Variable_Rows.push_back(place_in_file);
        ++IEC61850.Var_Number;
    };

    start(0);
    // A file of the plain shape the table editor writes is read from its bytes, without
    // building a document; any other file is loaded as one.
    bool read_plain = false;
    const TXml_Bytes_Reader plain = [&](char* data, std::size_t size) {
        // An editor's row takes about 200 bytes; a guess too small only costs a copy.
        start(size / 128);
        read_plain = Read_Plain_Rows(data, size, VA::Names, take_row);
        return read_plain;
    };
    pugi::xml_document doc;
    bool missing = false;
    if (QString error = Load_Config_Xml_File(path, doc, &missing, plain); !error.isEmpty() || missing) {
        start(0);
        return error;
    }
    if (read_plain)
        return {};
    std::size_t rows = 0;
    For_Each_Row(doc, [&](pugi::xml_node) { ++rows; });
    start(rows);
    Read_Document_Rows(doc, VA::Names, take_row);
    return {};
}

QString TBank_Compiler::Load_TLS_Known_Certificates(const QString& path)
{
    TTLS_Bank& tls = IEC61850.TLS_Data;
    // Cleared before loading, so a missing or faulty file leaves no certificates. The other TLS
    // data comes from Load_ParGen_Parameters and is not touched.
    tls.Known_Cert_Num = 0;
    tls.Known_Cert.clear();
    pugi::xml_document doc;
    bool missing = false;
    if (QString error = Load_Config_Xml_File(path, doc, &missing); !error.isEmpty() || missing)
        return error;
    For_Each_Row(doc, [&](pugi::xml_node row) {
        if (!Attribute_Is_Y(row, KA::Names[KA::Enable]))
            return;
        TTLS_Certificate certificate;
        // An enabled row without a certificate text still takes an entry. Its length is then 1,
        // for the closing zero alone, and is written to the bank as 0.
        certificate.Certificate = Attribute_Text(row, KA::Names[KA::Certificate]).value_or(QString());
        certificate.Certificate_Length = Utf8_Length(certificate.Certificate) + 1;
        tls.Known_Cert.push_back(std::move(certificate));
        ++tls.Known_Cert_Num;
    });
    return {};
}

// Both values must be exactly 1. Address assignment and writing both ask this method, and they
// have to agree: the entry table and the certificate texts are either counted and written or left
// out of both.
bool TBank_Compiler::Known_Certificates_Active() const
{
    return IEC61850.TLS_Enable == 1 && IEC61850.TLS_Data.Known_Cert_En == 1;
}

// Returns the size of the section in bytes, without the NTP text in front of it. It writes no
// buffer and gives the same result for the same data and base, so it can serve first for the size
// check and again before writing. Its order of parts must match Put_IEC61850_Section step by step.
uint64_t TBank_Compiler::Assign_IEC61850_Addresses(uint32_t base_address)
{
    using namespace Bank2_Layout;
    TTLS_Bank& tls = IEC61850.TLS_Data;
    const bool active = Known_Certificates_Active();
    // 64 bits so that an absurd file cannot wrap the size below the limit check.
    const uint64_t a = base_address;
    // d is the offset from the start of the section to the next free byte. The stored addresses
    // are cut to 32 bits, so they are usable once the caller has checked the returned size.
    uint64_t d = Header_Size;
    tls.Known_Cert_Add = uint32_t(a + d);
    if (active)
        d += Known_Cert_Entry_Size * tls.Known_Cert_Num;
    // Without active certificates their table takes no room, so Known_Cert_Add and Var_Add are the
    // same address, base_address plus Header_Size.
    IEC61850.Var_Add = uint32_t(a + d);
    // The count is widened before the multiplication; widening the product afterwards would be too
    // late.
    d += Variable_Record_Size * uint64_t(IEC61850.Var_Number);
    // One zero byte after the records serves the empty texts that need a valid address. An empty
    // key or certificate points to it, while an empty password is given address 0 instead.
    const uint32_t empty_text = uint32_t(a + d);
    d += 1;

    if (!tls.key.isEmpty()) {
        tls.key_add = uint32_t(a + d);
        d += tls.Key_Length;
    } else {
        tls.key_add = empty_text;
    }
    if (!tls.Key_Password.isEmpty()) {
        tls.Key_Password_Add = uint32_t(a + d);
        d += Utf8_Length(tls.Key_Password) + 1;
    } else {
        tls.Key_Password_Add = 0;
    }
    for (TTLS_Certificate* certificate : {&tls.Server_Cert, &tls.Root_Cert}) {
        if (!certificate->Certificate.isEmpty()) {
            certificate->Certificate_Add = uint32_t(a + d);
            d += certificate->Certificate_Length;
        } else {
            certificate->Certificate_Add = empty_text;
        }
    }
    if (!IEC61850.Password.isEmpty()) {
        IEC61850.Password_Add = uint32_t(a + d);
        // The password is stored as one byte per code unit by Put_Byte_Text, so its size is
        // counted in code units and not with Utf8_Length.
        d += uint64_t(IEC61850.Password.size()) + 1;
    } else {
        IEC61850.Password_Add = 0;
    }
    if (active) {
        // An empty certificate carries the address where the next text begins; its
        // length field 0 tells the device there is nothing there.
        for (TTLS_Certificate& certificate : tls.Known_Cert) {
            certificate.Certificate_Add = uint32_t(a + d);
            if (!certificate.Certificate.isEmpty())
                d += certificate.Certificate_Length;
        }
    }
    // A variable without a name points at the shared zero byte, so the device reads an
    // empty name rather than the next variable's.
    for (TIEC61850_Var& v : IEC61850.Variables) {
        if (v.Name_Size != 0) {
            v.Name_Add = uint32_t(a + d);
            d += uint64_t(v.Name_Size) + 1;
        } else {
            v.Name_Add = empty_text;
        }
    }
    return d;
}

// Fills a field of fixed size: a shorter text is padded with zeros, and a longer one is cut and
// then has no closing zero within the field. The returned position does not depend on the text.
std::size_t TBank_Compiler::Put_NTP_Text(std::size_t position, uint8_t* buffer) const
{
    const qsizetype length = NTP_Server_Text.size();
    for (std::size_t i = 0; i < Bank2_Layout::NTP_Text_Size; ++i)
        buffer[position + i] = qsizetype(i) < length ? uint8_t(NTP_Server_Text[qsizetype(i)].unicode()) : 0;
    return position + Bank2_Layout::NTP_Text_Size;
}

// The buffer must have room from position for the size that Assign_IEC61850_Addresses returns,
// since nothing here checks it. Base_address has to be the device address of the byte at position,
// or the stored addresses point elsewhere.
std::size_t TBank_Compiler::Put_IEC61850_Section(uint32_t base_address, std::size_t position, uint8_t* buffer)
{
    using namespace Bank2_Layout;
    Assign_IEC61850_Addresses(base_address);
    const TTLS_Bank& tls = IEC61850.TLS_Data;
    const bool active = Known_Certificates_Active();

    uint8_t* h = buffer + position;
    // Clears the header first, so bytes between or after the fields set below are zero.
    std::memset(h, 0, Header_Size);
    Put_U16(h + H_Port, IEC61850.port);
    Put_U32(h + H_TLS_Enable, IEC61850.TLS_Enable);
    Put_U32(h + H_Key_Add, tls.key_add);
    Put_U32(h + H_Key_Length, tls.Key_Length - 1);
    Put_U32(h + H_Key_Password_Add, tls.Key_Password_Add);
    Put_U32(h + H_Server_Cert_Add, tls.Server_Cert.Certificate_Add);
    Put_U32(h + H_Server_Cert_Length, tls.Server_Cert.Certificate_Length - 1);
    Put_U32(h + H_Root_Cert_Add, tls.Root_Cert.Certificate_Add);
    Put_U32(h + H_Root_Cert_Length, tls.Root_Cert.Certificate_Length - 1);
    // The count is 0 when the certificates are not active, even if some were loaded, because no
    // table follows the header then.
    Put_U32(h + H_Known_Cert_Num, active ? tls.Known_Cert_Num : 0);
    Put_U32(h + H_Known_Cert_Add, tls.Known_Cert_Add);
    Put_U32(h + H_Password_Add, IEC61850.Password_Add);
    Put_U32(h + H_Var_Number, IEC61850.Var_Number);
    Put_U32(h + H_Var_Add, IEC61850.Var_Add);
    position += Header_Size;

    if (active) {
        // Empty certificates get an entry too, which keeps the table at Known_Cert_Num entries,
        // the size reserved for it.
        for (const TTLS_Certificate& certificate : tls.Known_Cert) {
            Put_U32(buffer + position, certificate.Certificate_Add);
            Put_U32(buffer + position + 4, certificate.Certificate_Length - 1);
            position += Known_Cert_Entry_Size;
        }
    }
    for (const TIEC61850_Var& v : IEC61850.Variables) {
        uint8_t* r = buffer + position;
        Put_U32(r + V_Name_Add, v.Name_Add);
        Put_U32(r + V_Data_Type, v.Data_Type);
        Put_U32(r + V_Position, v.Position);
        Put_U32(r + V_Start_Bit, v.Start_Bit);
        Put_U32(r + V_Length, v.Length);
        Put_U32(r + V_Read_Only, v.Read_Only);
        Put_Float(r + V_Multiplication_Factor, v.Multiplication_Factor);
        Put_U16(r + V_Operation, v.Operation);
        Put_U16(r + V_Options, v.Options);
        position += Variable_Record_Size;
    }
    buffer[position++] = 0; // the shared empty text

    // From here the order must be that of the address assignment: key, key password, server and
    // root certificate, password, known certificates, names. Empty texts write nothing, just as
    // they were given no room there.
    position = Put_UTF8_Text(tls.key, position, buffer);
    position = Put_UTF8_Text(tls.Key_Password, position, buffer);
    position = Put_UTF8_Text(tls.Server_Cert.Certificate, position, buffer);
    position = Put_UTF8_Text(tls.Root_Cert.Certificate, position, buffer);
    position = Put_Byte_Text(IEC61850.Password, position, buffer);
    if (active) {
        for (const TTLS_Certificate& certificate : tls.Known_Cert)
            position = Put_UTF8_Text(certificate.Certificate, position, buffer);
    }
    // Nameless variables are skipped because they share the zero byte above. A name of 5 bytes
    // takes 6 here, as counted in the assignment.
    for (const TIEC61850_Var& v : IEC61850.Variables) {
        if (v.Name_Size == 0)
            continue;
        std::memcpy(buffer + position, IEC61850.Names.data() + v.Name_Offset, v.Name_Size);
        position += v.Name_Size;
        buffer[position++] = 0;
    }
    return position;
}

// Returns the position after the closing zero, or the same position for an empty text, which gets
// no zero of its own.
std::size_t TBank_Compiler::Put_UTF8_Text(const QString& text, std::size_t position, uint8_t* buffer)
{
    if (text.isEmpty())
        return position;
    const QByteArray bytes = text.toUtf8();
    std::memcpy(buffer + position, bytes.constData(), std::size_t(bytes.size()));
    position += std::size_t(bytes.size());
    buffer[position++] = 0;
    return position;
}

// Keeps the low 8 bits of each code unit, so "é" takes one byte and the closing zero, where
// Put_UTF8_Text would write two and the zero.
std::size_t TBank_Compiler::Put_Byte_Text(const QString& text, std::size_t position, uint8_t* buffer)
{
    if (text.isEmpty())
        return position;
    for (const QChar c : text)
        buffer[position++] = uint8_t(c.unicode());
    buffer[position++] = 0;
    return position;
}

QString TBank_Compiler::Compile_Configuration(const TConfig_Paths& paths, QChar decimal_separator)
{
    Block.Set_Default_Parameters();
    Reset_IEC61850_Data();
    MQTT = TMQTT();
    NTP_Server_Text.clear();
    Findings.clear();
    Bank1_Length = 0;
    Bank2_Length = 0;
    Bank2_Buffer.clear();
    Bank1_Buffer.resize(qsizetype(Parameter_Block::Size));

    if (QString error = Load_ParGen_Parameters(paths.Par_Gen); !error.isEmpty())
        return error;
    if (QString error = Load_IEC61850_Variables(paths.IEC61850_Variables, decimal_separator);
        !error.isEmpty())
        return error;
    if (QString error = Load_TLS_Known_Certificates(paths.TLS_Known_Cert); !error.isEmpty())
        return error;
    for (const TCompile_Finding& finding : Findings) {
        if (finding.Refused())
            return Compile_Refusal_Text(finding,
                                        QDir::toNativeSeparators(finding.File == TCompile_File::Par_Gen
                                                                     ? paths.Par_Gen
                                                                     : paths.IEC61850_Variables));
    }

    Block.Put_U32(Parameter_Block::NTP_Text_Address, NTP_Server_Text.isEmpty() ? 0 : NTP_Text_Device_Address);
    Block.Put_U32(Parameter_Block::IEC61850_Data_Address, IEC61850_Section_Device_Address);

    // Size the second bank before writing a byte of it: the device has no more room.
    const uint64_t needed =
        Bank2_Layout::NTP_Text_Size + Assign_IEC61850_Addresses(IEC61850_Section_Device_Address);
    if (needed > Bank2_Layout::Capacity) {
        return QStringLiteral("The configuration does not fit into the device: the second bank would need "
                              "%1 bytes, but at most %2 bytes fit (%3 variables, %4 known certificates).")
            .arg(needed)
            .arg(Bank2_Layout::Capacity)
            .arg(IEC61850.Var_Number)
            .arg(Known_Certificates_Active() ? IEC61850.TLS_Data.Known_Cert_Num : 0);
    }
    Bank2_Buffer = QByteArray(qsizetype(needed), '\0');
    uint8_t* bank2 = reinterpret_cast<uint8_t*>(Bank2_Buffer.data());
    Bank2_Length = Put_NTP_Text(0, bank2);
    Bank2_Length = Put_IEC61850_Section(IEC61850_Section_Device_Address, Bank2_Length, bank2);

    Bank1_Length = Block.Put_Parameter_Block(0, reinterpret_cast<uint8_t*>(Bank1_Buffer.data()));
    return {};
}

TCompiled_Banks Compile_Configuration(const TConfig_Paths& paths, QChar decimal_separator)
{
    TCompiled_Banks banks;
    TBank_Compiler compiler;
    banks.Error = compiler.Compile_Configuration(paths, decimal_separator);
    // On an error the caller gets the error text and no bank data.
    if (!banks.Ok())
        return banks;
    // The buffers are cut to the bytes really written before they are moved out, so their sizes
    // are the bank lengths.
    compiler.Bank1_Buffer.truncate(qsizetype(compiler.Bank1_Length));
    compiler.Bank2_Buffer.truncate(qsizetype(compiler.Bank2_Length));
    banks.Bank1 = std::move(compiler.Bank1_Buffer);
    banks.Bank2 = std::move(compiler.Bank2_Buffer);
    return banks;
}
