#include "compiler/bank_dump.h"

#include "common/terminal_text.h"
#include "compiler/bank_compiler.h"
#include "compiler/parameter_block.h"

#include <QJsonArray>
#include <QJsonObject>
#include <algorithm>
#include <cstring>

namespace {

namespace PB = Parameter_Block;
namespace B2 = Bank2_Layout;

// Little-endian access to the file bytes, put together byte by byte so that neither the host's
// byte order nor alignment matters. The number readers do not check their range: the caller must
// have proved it first, with Has or by a known file size. Only a reference is kept, so the array
// must outlive the reader.
class TReader {
public:
    explicit TReader(const QByteArray& data)
        : Data(data)
    {
    }
    std::size_t Size() const { return std::size_t(Data.size()); }
    bool Has(std::size_t offset, std::size_t count) const
    {
        // Subtracting after the first test avoids the sum offset + count, which could wrap for a
        // huge count. With 100 bytes, offset 90 and count 20, the second test compares 20 with 10
        // and fails.
        return offset <= Size() && count <= Size() - offset;
    }
    uint8_t U8(std::size_t offset) const { return uint8_t(Data[qsizetype(offset)]); }
    // The low byte comes first: bytes 12 27 (hex) give 0x2712, which is 10002.
    uint16_t U16(std::size_t offset) const { return uint16_t(U8(offset) | (U8(offset + 1) << 8)); }
    uint32_t U32(std::size_t offset) const
    {
        return uint32_t(U8(offset)) | uint32_t(U8(offset + 1)) << 8 | uint32_t(U8(offset + 2)) << 16
               | uint32_t(U8(offset + 3)) << 24;
    }
    float F32(std::size_t offset) const
    {
        const uint32_t bits = U32(offset);
        float value = 0;
        // Copying the bits is the defined way to reinterpret them as a float; a pointer cast would
        // break the aliasing rules. Bytes 00 00 80 3F become 0x3F800000, which is 1.0.
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    QByteArray Bytes(std::size_t offset, std::size_t count) const
    {
        return Data.mid(qsizetype(offset), qsizetype(count));
    }
    // Bytes from offset up to the first zero, at most limit of them; terminated tells
    // whether a zero was met.
    QByteArray Zero_Terminated(std::size_t offset, std::size_t limit, bool& terminated) const
    {
        // The scan ends at the limit or at the end of the file, whichever comes first. With offset
        // 10, limit 4 and no zero in bytes 10 to 13, it stops at 14, returns those four bytes and
        // sets terminated to false.
        const std::size_t end = std::min(Size(), offset + limit);
        std::size_t i = offset;
        while (i < end && U8(i) != 0)
            ++i;
        terminated = i < end;
        return Bytes(offset, i - offset);
    }

private:
    const QByteArray& Data;
};

// Kind keeps its default, Value. An empty shown text leaves it to Shown_Value to derive the
// wording from the JSON value.
TDump_Node Value_Node(const QString& name, const QJsonValue& value, const QString& shown = {})
{
    TDump_Node node;
    node.Name = name;
    node.Value = value;
    node.Shown = shown;
    return node;
}

// A double holds every 32-bit integer exactly, so the counts and header numbers passed here lose
// nothing.
TDump_Node Number(const QString& name, double value)
{
    return Value_Node(name, value);
}

// JSON gets the plain number and people get hex, padded to at least five digits: 0x1F is shown as
// 0x0001F, while longer values are not cut.
TDump_Node Address(const QString& name, uint32_t value)
{
    return Value_Node(name, double(value),
                      QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(5, u'0'));
}

TDump_Node Flag(const QString& name, bool value)
{
    return Value_Node(name, value, value ? QStringLiteral("yes") : QStringLiteral("no"));
}

TDump_Node Text(const QString& name, const QString& value)
{
    return Value_Node(name, value);
}

TDump_Node Object_Node(const QString& name)
{
    TDump_Node node;
    node.Kind = TDump_Node::TKind::Object;
    node.Name = name;
    return node;
}

TDump_Node List_Node(const QString& name)
{
    TDump_Node node;
    node.Kind = TDump_Node::TKind::List;
    node.Name = name;
    return node;
}

QString Dotted(const TReader& r, std::size_t offset)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(r.U8(offset))
        .arg(r.U8(offset + 1))
        .arg(r.U8(offset + 2))
        .arg(r.U8(offset + 3));
}

// The size is tested first, so the fixed offsets after it can be read without further checks.
// Decode_Bank1 relies on this too and must only be given a reader that passed here.
bool Is_Bank1(const TReader& r)
{
    return r.Size() == PB::Size && r.U32(PB::Fixed_250000_A) == 250000 && r.U32(PB::Fixed_250000_B) == 250000
           && r.U32(PB::Fixed_9600) == 9600;
}

bool Is_Bank2(const TReader& r)
{
    // The header starts right after the fixed-size NTP text. Has proves that the whole header and
    // at least one byte more are present, which lets Decode read the header fields unchecked. The
    // bank is then recognised by its certificate table address, which must point directly behind
    // the header.
    const std::size_t section = B2::NTP_Text_Size;
    return r.Has(section, B2::Header_Size + 1)
           && r.U32(section + B2::H_Known_Cert_Add) == PB::IEC61850_Section_Device_Address + B2::Header_Size;
}

TDump_Node Decode_Bank1(const TReader& r)
{
    TDump_Node root = Object_Node({});
    root.Add(Text(QStringLiteral("Bank"), QStringLiteral("bank1")));
    root.Add(Number(QStringLiteral("Size"), double(r.Size())));
    root.Add(Text(QStringLiteral("IEC61850_Server_IP"), Dotted(r, PB::IEC61850_Server_IP)));
    root.Add(Text(QStringLiteral("IEC61850_Server_SM"), Dotted(r, PB::IEC61850_Server_SM)));
    root.Add(Text(QStringLiteral("IEC61850_Server_GAT"), Dotted(r, PB::IEC61850_Server_GAT)));
    root.Add(Number(QStringLiteral("Ethernet_TCP_Port"), r.U16(PB::Ethernet_TCP_Port)));
    root.Add(Address(QStringLiteral("NTP_Text_Address"), r.U32(PB::NTP_Text_Address)));
    root.Add(Number(QStringLiteral("NTP_Poll_Time"), r.U32(PB::NTP_Poll_Time)));
    root.Add(Number(QStringLiteral("Ethernet_UDP_Port"), r.U16(PB::Ethernet_UDP_Port)));
    root.Add(Text(QStringLiteral("Ethernet_IP"), Dotted(r, PB::Ethernet_IP)));
    root.Add(Text(QStringLiteral("Ethernet_SM"), Dotted(r, PB::Ethernet_SM)));
    root.Add(Text(QStringLiteral("Ethernet_GAT"), Dotted(r, PB::Ethernet_GAT)));
    // Only bit 0 is put into words; the value keeps the whole number. Flags of 3 are shown as 3
    // with "yes" for DHCP.
    const uint16_t flags = r.U16(PB::Network_Flags);
    root.Add(Value_Node(QStringLiteral("Network_Flags"), flags,
                        QStringLiteral("%1 (DHCP on the cable interface: %2)")
                            .arg(flags)
                            .arg((flags & 1) ? QStringLiteral("yes") : QStringLiteral("no"))));
    bool terminated = false;
    const QByteArray name =
        r.Zero_Terminated(PB::Eth_Conn_Device_Name, PB::Eth_Conn_Device_Name_Size, terminated);
    // Latin-1 turns each byte into exactly one character, so no byte is replaced as invalid, as
    // could happen with UTF-8. A name that fills its field without a zero is shown in full.
    root.Add(Text(QStringLiteral("Eth_Conn_Device_Name"), QString::fromLatin1(name)));
    root.Add(Text(QStringLiteral("Eth_Conn_Secondary_DNS"), Dotted(r, PB::Eth_Conn_Secondary_DNS)));
    root.Add(Text(QStringLiteral("Eth_Conn_Primary_DNS"), Dotted(r, PB::Eth_Conn_Primary_DNS)));
    root.Add(Address(QStringLiteral("IEC61850_Data_Address"), r.U32(PB::IEC61850_Data_Address)));
    const QByteArray version =
        r.Zero_Terminated(PB::Parameter_Version, PB::Parameter_Version_Size, terminated);
    root.Add(Text(QStringLiteral("Parameter_Version"), QString::fromLatin1(version)));

    // The fixed values and the reserved zeros, compared with a fresh default block.
    TParameter_Block defaults;
    const auto& expected = defaults.Data();
    std::size_t fixed_differ = 0;
    std::size_t reserved_nonzero = 0;
    // Tells whether byte i belongs to a field that varies with the configuration, or to the
    // checksum, and so must not be compared with the defaults. Each span includes its start and
    // excludes its end: offset 10 with size 4 covers bytes 10 to 13. A new configurable field
    // needs a span here, or its bytes will be counted as differences.
    const auto is_field = [](std::size_t i) {
        struct TSpan {
            std::size_t Offset, Size;
        };
        static constexpr TSpan fields[] = {{PB::IEC61850_Server_IP, 12},
                                           {PB::Ethernet_TCP_Port, 2},
                                           {PB::NTP_Text_Address, 8},
                                           {PB::Ethernet_UDP_Port, 2},
                                           {PB::Ethernet_IP, 12},
                                           {PB::Network_Flags, 2},
                                           {PB::Eth_Conn_Device_Name, PB::Eth_Conn_Device_Name_Size},
                                           {PB::Eth_Conn_Secondary_DNS, 4},
                                           {PB::Eth_Conn_Primary_DNS, 4},
                                           {PB::IEC61850_Data_Address, 4},
                                           {PB::Parameter_Version, 8},
                                           {PB::Block_Checksum, 4}};
        for (const TSpan& f : fields) {
            if (i >= f.Offset && i < f.Offset + f.Size)
                return true;
        }
        return false;
    };
    for (std::size_t i = 0; i < PB::Size; ++i) {
        if (is_field(i))
            continue;
        // The default byte decides which counter applies. Where it is nonzero, any other value
        // counts as a differing fixed byte; where it is zero, any nonzero value counts as a
        // reserved byte in use. Default 5 and found 0 raises the first counter, default 0 and
        // found 7 the second.
        if (expected[i] != 0 && r.U8(i) != expected[i])
            ++fixed_differ;
        else if (expected[i] == 0 && r.U8(i) != 0)
            ++reserved_nonzero;
    }
    root.Add(Flag(QStringLiteral("Fixed_Values_Hold"), fixed_differ == 0));
    root.Add(Number(QStringLiteral("Reserved_Nonzero_Bytes"), double(reserved_nonzero)));

    // The checksum is the plain sum of all bytes in front of its own field, modulo 2^32: bytes 1,
    // 2 and 255 give 258. The stored and the computed value are both listed, so a mismatch can be
    // inspected.
    uint32_t sum = 0;
    for (std::size_t i = 0; i < PB::Block_Checksum; ++i)
        sum += r.U8(i);
    const uint32_t stored = r.U32(PB::Block_Checksum);
    // Shown in decimal and as eight hex digits: 258 reads "258 (0x00000102)".
    root.Add(Value_Node(QStringLiteral("Block_Checksum"), double(stored),
                        QStringLiteral("%1 (0x%2)").arg(stored).arg(stored, 8, 16, QLatin1Char('0'))));
    root.Add(Number(QStringLiteral("Checksum_Computed"), sum));
    root.Add(Flag(QStringLiteral("Checksum_Holds"), sum == stored));
    return root;
}

// Decodes one second bank. It keeps references to the reader and the options, which must outlive
// it, and it uses up its text budget while decoding, so each bank needs a new decoder.
class TBank2_Decoder {
public:
    TBank2_Decoder(const TReader& reader, const TDump_Options& options)
        : R(reader)
        , Options(options)
    {
    }

    // Requires a reader that passed Is_Bank2, since the header is read without range checks. Texts
    // spend the budget in the order of the calls below: key, key password, server and root
    // certificate, password, known certificates, then variable names.
    TDump_Node Decode()
    {
        using namespace B2;
        TDump_Node root = Object_Node({});
        root.Add(Text(QStringLiteral("Bank"), QStringLiteral("bank2")));
        root.Add(Number(QStringLiteral("Size"), double(R.Size())));

        bool terminated = false;
        // This text sits in a fixed-size field at the start of the file, so it needs no address
        // and takes nothing from the text budget.
        const QByteArray ntp = R.Zero_Terminated(0, NTP_Text_Size, terminated);
        root.Add(Text(QStringLiteral("NTP_Server_Text"), QString::fromLatin1(ntp)));
        root.Add(Flag(QStringLiteral("NTP_Text_Terminated"), terminated));

        const std::size_t s = NTP_Text_Size;
        const uint32_t key_add = R.U32(s + H_Key_Add);
        const uint32_t key_length = R.U32(s + H_Key_Length);
        const uint32_t key_password_add = R.U32(s + H_Key_Password_Add);
        const uint32_t server_add = R.U32(s + H_Server_Cert_Add);
        const uint32_t server_length = R.U32(s + H_Server_Cert_Length);
        const uint32_t root_add = R.U32(s + H_Root_Cert_Add);
        const uint32_t root_length = R.U32(s + H_Root_Cert_Length);
        const uint32_t cert_count = R.U32(s + H_Known_Cert_Num);
        const uint32_t cert_table = R.U32(s + H_Known_Cert_Add);
        const uint32_t password_add = R.U32(s + H_Password_Add);
        const uint32_t var_count = R.U32(s + H_Var_Number);
        const uint32_t var_table = R.U32(s + H_Var_Add);

        TDump_Node header = Object_Node(QStringLiteral("Header"));
        header.Add(Number(QStringLiteral("port"), R.U16(s + H_Port)));
        header.Add(Number(QStringLiteral("TLS_Enable"), R.U32(s + H_TLS_Enable)));
        header.Add(Address(QStringLiteral("key_add"), key_add));
        header.Add(Number(QStringLiteral("Key_Length"), key_length));
        header.Add(Address(QStringLiteral("Key_Password_Add"), key_password_add));
        header.Add(Address(QStringLiteral("Server_Cert_Add"), server_add));
        header.Add(Number(QStringLiteral("Server_Cert_Length"), server_length));
        header.Add(Address(QStringLiteral("Root_Cert_Add"), root_add));
        header.Add(Number(QStringLiteral("Root_Cert_Length"), root_length));
        header.Add(Number(QStringLiteral("Known_Cert_Num"), cert_count));
        header.Add(Address(QStringLiteral("Known_Cert_Add"), cert_table));
        header.Add(Address(QStringLiteral("Password_Add"), password_add));
        header.Add(Number(QStringLiteral("Var_Number"), var_count));
        header.Add(Address(QStringLiteral("Var_Add"), var_table));
        root.Add(std::move(header));

        // Builds one object per text with a length field. The key "Text" makes Add_Sized_Text list
        // the address and length as well.
        const auto sized = [&](const char* name, uint32_t address, uint32_t length, bool secret) {
            TDump_Node node = Object_Node(QString::fromLatin1(name));
            Add_Sized_Text(node, QStringLiteral("Text"), address, length, true, secret);
            root.Add(std::move(node));
        };
        // Used for the two passwords only, hence the fixed arguments: both are secret, and address
        // 0 means that none is set.
        const auto terminated_text = [&](const char* name, uint32_t address, bool utf8) {
            TDump_Node node = Object_Node(QString::fromLatin1(name));
            Add_Terminated_Text(node, QStringLiteral("Text"), address, utf8, true, true);
            root.Add(std::move(node));
        };
        sized("Key", key_add, key_length, true);
        terminated_text("Key_Password", key_password_add, true);
        sized("Server_Certificate", server_add, server_length, false);
        sized("Root_Certificate", root_add, root_length, false);
        terminated_text("Password", password_add, false);

        TDump_Node certificates = List_Node(QStringLiteral("Known_Certificates"));
        const std::size_t cert_offset = File_Offset(cert_table);
        uint32_t cert_fits = 0;
        // The count comes from the file and may be far too large, so each entry is checked before
        // it is read and the loop stops at the first that does not fit. If 3 of 5 entries fit,
        // those 3 are listed and the problem line below names 5. No_Offset is tested before the
        // addition, which would wrap with it.
        for (; cert_fits < cert_count && cert_offset != No_Offset
               && R.Has(cert_offset + std::size_t(cert_fits) * Known_Cert_Entry_Size, Known_Cert_Entry_Size);
             ++cert_fits) {
            const std::size_t e = cert_offset + std::size_t(cert_fits) * Known_Cert_Entry_Size;
            TDump_Node entry = Object_Node({});
            entry.Add(Address(QStringLiteral("Certificate_Add"), R.U32(e)));
            entry.Add(Number(QStringLiteral("Certificate_Length"), R.U32(e + 4)));
            // The key is not "Text", so the address and length, already added under their own
            // names, are not listed twice.
            Add_Sized_Text(entry, QStringLiteral("Certificate"), R.U32(e), R.U32(e + 4), true, false);
            certificates.Add(std::move(entry));
        }
        root.Add(std::move(certificates));
        // Also reached when the table address lies outside the file, because cert_fits is then
        // still 0. A count of 0 reports nothing, whatever the address.
        if (cert_fits < cert_count)
            root.Add(Text(
                QStringLiteral("Known_Certificates_Problem"),
                QStringLiteral("the table of %1 entries runs past the end of the file").arg(cert_count)));

        TDump_Node variables = List_Node(QStringLiteral("Variables"));
        const std::size_t var_offset = File_Offset(var_table);
        uint32_t var_fits = 0;
        // Bounded like the certificate loop: records that fit are kept, and a shortfall is
        // reported after the list.
        for (; var_fits < var_count && var_offset != No_Offset
               && R.Has(var_offset + std::size_t(var_fits) * Variable_Record_Size, Variable_Record_Size);
             ++var_fits) {
            const std::size_t v = var_offset + std::size_t(var_fits) * Variable_Record_Size;
            TDump_Node record = Object_Node({});
            record.Add(Address(QStringLiteral("Name_Add"), R.U32(v + V_Name_Add)));
            // A name is not secret, and address 0 has no special meaning here: it goes through the
            // same range check as any other address.
            Add_Terminated_Text(record, QStringLiteral("Name"), R.U32(v + V_Name_Add), false, false, false);
            record.Add(Number(QStringLiteral("Data_Type"), R.U32(v + V_Data_Type)));
            record.Add(Number(QStringLiteral("Position"), R.U32(v + V_Position)));
            record.Add(Number(QStringLiteral("Start_Bit"), R.U32(v + V_Start_Bit)));
            record.Add(Number(QStringLiteral("Length"), R.U32(v + V_Length)));
            record.Add(Number(QStringLiteral("Read_Only"), R.U32(v + V_Read_Only)));
            const float factor = R.F32(v + V_Multiplication_Factor);
            // Nine significant digits are enough to tell any two floats apart. A stored 0.1 is
            // therefore shown as 0.100000001, the value the float really holds.
            record.Add(Value_Node(QStringLiteral("Multiplication_Factor"), double(factor),
                                  QString::number(double(factor), 'g', 9)));
            record.Add(Number(QStringLiteral("Operation"), R.U16(v + V_Operation)));
            record.Add(Number(QStringLiteral("Options"), R.U16(v + V_Options)));
            variables.Add(std::move(record));
        }
        root.Add(std::move(variables));
        if (var_fits < var_count)
            root.Add(
                Text(QStringLiteral("Variables_Problem"),
                     QStringLiteral("the table of %1 records runs past the end of the file").arg(var_count)));
        return root;
    }

private:
    // The largest std::size_t cannot be mistaken for a result, because File_Offset otherwise
    // returns offsets below the file size.
    static constexpr std::size_t No_Offset = std::size_t(-1);

    // The file offset of a device address, or No_Offset when it lies outside the file.
    std::size_t File_Offset(uint32_t address) const
    {
        // Tested before the unsigned subtraction, which would wrap for a lower address and give a
        // huge offset.
        if (address < PB::Bank2_Device_Address)
            return No_Offset;
        const std::size_t offset = address - PB::Bank2_Device_Address;
        // An offset equal to the file size is refused as well, so a returned offset has at least
        // one byte behind it. An address 5 above the bank's start gives offset 5.
        return offset < R.Size() ? offset : No_Offset;
    }

    // The text under key, or key_Hidden for a secret; the key password and the
    // passwords are not shown unless asked for.
    void Add_Text(TDump_Node& node, const QString& key, const QByteArray& bytes, bool utf8, bool secret) const
    {
        // An empty secret is not hidden but shown as an empty text, so a reader can tell that none
        // is set. For a hidden one the JSON value is just true; the byte count appears only in the
        // shown text.
        if (secret && !Options.Show_Secrets && !bytes.isEmpty()) {
            node.Add(Value_Node(key + QStringLiteral("_Hidden"), true,
                                QStringLiteral("yes (%1 bytes; --show-secrets shows it)").arg(bytes.size())));
            return;
        }
        node.Add(Text(key, utf8 ? QString::fromUtf8(bytes) : QString::fromLatin1(bytes)));
    }

    // The problem gets a key of its own so that it can stand beside the text: under the same key,
    // one would replace the other in the JSON object.
    static void Add_Problem(TDump_Node& node, const QString& key, const QString& problem)
    {
        node.Add(Text(key + QStringLiteral("_Problem"), problem));
    }

    // A text with a length field (bytes without the terminating zero); the address
    // is only followed when it lies inside the file.
    void Add_Sized_Text(TDump_Node& node, const QString& key, uint32_t address, uint32_t length, bool utf8,
                        bool secret)
    {
        if (key == QStringLiteral("Text")) {
            node.Add(Address(QStringLiteral("Address"), address));
            node.Add(Number(QStringLiteral("Length"), length));
        }
        // Comes before the address check because an empty text needs no valid address. It takes
        // nothing from the budget and is not checked for a terminating zero.
        if (length == 0) {
            node.Add(Text(key, QString()));
            return;
        }
        const std::size_t offset = File_Offset(address);
        if (offset == No_Offset) {
            Add_Problem(node, key, QStringLiteral("the address lies outside the file"));
            return;
        }
        if (!R.Has(offset, std::size_t(length))) {
            Add_Problem(node, key, QStringLiteral("the text runs past the end of the file"));
            return;
        }
        // Compared before subtracting, since the budget is unsigned. In a file of 1000 bytes, a
        // text of 600 leaves 400, so a second text of 600 is refused even though it lies inside
        // the file: the two must overlap.
        if (length > Text_Budget) {
            Add_Problem(node, key, Overlap_Problem());
            return;
        }
        Text_Budget -= length;
        Add_Text(node, key, R.Bytes(offset, length), utf8, secret);
        // The text has already been added and stays visible; the problem is an extra entry. A text
        // that ends with the file's last byte is reported too, and Has keeps the read of the next
        // byte inside the file.
        if (!(R.Has(offset + length, 1) && R.U8(offset + length) == 0))
            Add_Problem(node, key, QStringLiteral("no terminating zero after the text"));
    }

    // A zero-terminated text without a length field; for the passwords address 0
    // means there is none.
    void Add_Terminated_Text(TDump_Node& node, const QString& key, uint32_t address, bool utf8, bool secret,
                             bool zero_means_none)
    {
        if (key == QStringLiteral("Text"))
            node.Add(Address(QStringLiteral("Address"), address));
        if (zero_means_none && address == 0) {
            node.Add(Text(key, QString()));
            return;
        }
        const std::size_t offset = File_Offset(address);
        if (offset == No_Offset) {
            Add_Problem(node, key, QStringLiteral("the address lies outside the file"));
            return;
        }
        bool terminated = false;
        const std::size_t available = R.Size() - offset;
        // The extra byte is for the terminating zero: with 5 bytes of budget left, a text of 5
        // bytes can only be seen to end if 6 are scanned.
        const std::size_t limit = std::min(available, Text_Budget + 1);
        const QByteArray bytes = R.Zero_Terminated(offset, limit, terminated);
        // Without a zero, a limit below the available bytes means that the budget stopped the
        // scan. If the limit equals the available bytes, the file itself ended, and the text is
        // shown below with its own problem entry.
        if (!terminated && limit < available) {
            Add_Problem(node, key, Overlap_Problem());
            return;
        }
        Text_Budget -= std::size_t(bytes.size());
        Add_Text(node, key, bytes, utf8, secret);
        if (!terminated)
            Add_Problem(node, key, QStringLiteral("no terminating zero before the end of the file"));
    }

    static QString Overlap_Problem()
    {
        return QStringLiteral("not shown: with the texts before it, more bytes than the file holds "
                              "(the texts overlap)");
    }

    const TReader& R;
    const TDump_Options& Options;
    // The texts of a sound bank are separate stretches of the file, so together they
    // never hold more bytes than it. Addresses that make texts overlap could otherwise
    // show each byte thousands of times: a damaged file of half a megabyte would print
    // gigabytes.
    std::size_t Text_Budget = R.Size();
};

QString Escaped(const QString& text)
{
    QString out;
    out.reserve(text.size() + 2);
    out += u'"';
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\\' || u == u'"') {
            out += u'\\';
            out += c;
        } else if (u == u'\n') {
            out += QStringLiteral("\\n");
        } else if (u == u'\r') {
            out += QStringLiteral("\\r");
        } else if (u == u'\t') {
            out += QStringLiteral("\\t");
        } else if (Is_Terminal_Control(u)) {
            out += Terminal_Text(QStringView(&c, 1));
        } else {
            out += c;
        }
    }
    out += u'"';
    return out;
}

QString Shown_Value(const TDump_Node& node)
{
    // A prepared text takes precedence over the JSON value; this is how addresses come out in hex.
    if (!node.Shown.isEmpty())
        return node.Shown;
    switch (node.Value.type()) {
    case QJsonValue::Bool:
        return node.Value.toBool() ? QStringLiteral("yes") : QStringLiteral("no");
    case QJsonValue::Double:
        // Twelve digits keep every 32-bit number free of an exponent: the largest, 4294967295, has
        // ten.
        return QString::number(node.Value.toDouble(), 'g', 12);
    case QJsonValue::String:
        return Escaped(node.Value.toString());
    default:
        return {};
    }
}

// Writes the node and everything below it, appending to out. The label comes from the caller
// because list items have no name: a list of two gives "Variables (2):", then "[0]:" indented by
// two spaces and its fields by four.
void Append_Text(const TDump_Node& node, int depth, const QString& label, QString& out)
{
    const QString indent(depth * 2, u' ');
    if (node.Kind == TDump_Node::TKind::Value) {
        out += indent + label + QStringLiteral(": ") + Shown_Value(node) + u'\n';
        return;
    }
    // A node without a label, such as the root of a decoded bank, gets no heading line, and its
    // children stay at the same depth instead of being indented under nothing.
    int child_depth = depth;
    if (!label.isEmpty()) {
        QString line = indent + label;
        if (node.Kind == TDump_Node::TKind::List)
            line += QStringLiteral(" (%1)").arg(node.Children.size());
        out += line + QStringLiteral(":\n");
        child_depth = depth + 1;
    }
    int index = 0;
    for (const TDump_Node& child : node.Children) {
        const QString child_label =
            node.Kind == TDump_Node::TKind::List ? QStringLiteral("[%1]").arg(index++) : child.Name;
        Append_Text(child, child_depth, child_label, out);
    }
}

} // namespace

// The returned reference is valid only until the next Add on the same node, since the vector may
// move its elements when it grows.
TDump_Node& TDump_Node::Add(TDump_Node child)
{
    Children.push_back(std::move(child));
    return Children.back();
}

// The reader and decoder live only for this call. Unrecognised data leaves the dump at its
// defaults, Kind None and an empty root, with no error text, so callers have to look at Kind.
TBank_Dump Decode_Bank(const QByteArray& data, const TDump_Options& options)
{
    const TReader reader(data);
    TBank_Dump dump;
    if (Is_Bank1(reader)) {
        dump.Kind = TBank_Dump::TKind::Bank1;
        dump.Root = Decode_Bank1(reader);
    } else if (Is_Bank2(reader)) {
        dump.Kind = TBank_Dump::TKind::Bank2;
        dump.Root = TBank2_Decoder(reader, options).Decode();
    }
    return dump;
}

QJsonValue Dump_To_Json(const TDump_Node& node)
{
    switch (node.Kind) {
    case TDump_Node::TKind::Value:
        return node.Value;
    case TDump_Node::TKind::Object: {
        QJsonObject object;
        // QJsonObject sorts its keys, so the file order survives only in the tree and the text
        // form. Names must be unique within an object, as a later child would replace an earlier
        // one.
        for (const TDump_Node& child : node.Children)
            object.insert(child.Name, Dump_To_Json(child));
        return object;
    }
    case TDump_Node::TKind::List: {
        QJsonArray array;
        // Items are placed by position and their names are dropped. The Shown texts are not used
        // in JSON at all.
        for (const TDump_Node& child : node.Children)
            array.append(Dump_To_Json(child));
        return array;
    }
    }
    return {};
}

QString Dump_To_Text(const TDump_Node& node)
{
    QString out;
    Append_Text(node, 0, node.Name, out);
    return out;
}

// Makes the private Shown_Value available to other code, so a single value reads the same there as
// in a full dump. Objects and lists built here have a null value and give an empty string.
QString Dump_Value_Text(const TDump_Node& node)
{
    return Shown_Value(node);
}
