/*
 * Compiles small configurations and compares fields of the 2048-byte first bank with bytes worked
 * out by hand. A test writes its keys or raw XML into its own TConfig_Folder, compiles it, and
 * cuts the result at the Parameter_Block offsets. Three situations are kept apart: no ParGen.xml
 * gives one set of defaults, a file without usable keys gives another, and a file with no usable
 * root gives an error and no banks. Single keys are covered by a table that one parameterised test
 * runs through, and the last test reads the compiler's own members instead of the bank.
 */
#include "compiler_fixture.h"

#include "compiler/parameter_block.h"

#include <QDir>
#include <gtest/gtest.h>

namespace PB = Parameter_Block;

namespace {

// Adds up the bytes before 0x7FC as unsigned values, 2044 of them. The last four bytes of the
// block hold the sum itself and must stay out of it. The block has to be at least 2044 bytes long,
// so callers check Ok() first.
uint32_t Byte_Sum(const QByteArray& block)
{
    uint32_t sum = 0;
    for (qsizetype i = 0; i < 0x7FC; ++i)
        sum += uint8_t(block[i]);
    return sum;
}

// mid cuts off at the end of the block, so a field that reaches past it comes back shorter and
// fails the comparison instead of reading outside.
QByteArray Field(const QByteArray& block, std::size_t offset, qsizetype size)
{
    return block.mid(qsizetype(offset), size);
}

} // namespace

// The block of a configuration without ParGen.xml, written out byte by byte from the
// layout: any stray or missing byte shows up here.
TEST(Parameter_Block, Default_Block_Is_Exactly_The_Layout)
{
    // Nothing is written into the folder, so all three files are missing. That is a valid
    // configuration, not an error.
    TConfig_Folder folder;
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();

    // Starts from zeros, so a byte not put below is expected to be zero.
    QByteArray expected(2048, '\0');
    const auto put = [&](int offset, const char* hex) {
        // Replaces as many bytes as it inserts, which keeps the length at 2048 and the later
        // offsets in place.
        expected.replace(offset, Hex(hex).size(), Hex(hex));
    };
    put(0x000, "90 D0 03 00"); // 250000
    put(0x004, "90 D0 03 00"); // 250000
    put(0x00C, "80 25 00 00"); // 9600
    put(0x028, "C0 A8 02 CD"); // 192.168.2.205
    put(0x02C, "FF FF FF 00");
    put(0x030, "FF FF FF FF");
    put(0x034, "10 27"); // 10000
    put(0x036, "11 27"); // 10001
    put(0x038, "11 27"); // 10001
    put(0x1B4, "08 08 08 08 08 08 08 08");
    put(0x5E8, "00 04 08 00"); // 0x80400
    // The sum of the bytes put above: 710 for the two 250000 values, 165 for 9600, 2352 for the
    // address, mask and FF bytes, 167 for the three ports, 64 for the eights and 12 for 0x80400. A
    // changed default therefore changes this line too.
    put(0x7FC, "8E 0D 00 00"); // 3470
    EXPECT_EQ(banks.Bank1.toHex(' '), expected.toHex(' '));
}

// A document whose root has no usable key: every key takes the compiler's default.
class Parameter_Block_No_Keys : public ::testing::TestWithParam<const char*> {};

TEST_P(Parameter_Block_No_Keys, Gives_The_Reading_Defaults)
{
    TConfig_Folder folder;
    folder.Write_Raw(QStringLiteral("ParGen.xml"), GetParam());
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();
    const QByteArray& b = banks.Bank1;
    EXPECT_EQ(Field(b, PB::IEC61850_Server_IP, 4), Hex("C0 A8 00 0A"));
    EXPECT_EQ(Field(b, PB::IEC61850_Server_SM, 4), Hex("FF FF FF 00"));
    EXPECT_EQ(Field(b, PB::IEC61850_Server_GAT, 4), Hex("FF FF FF FF"));
    EXPECT_EQ(Field(b, PB::Ethernet_IP, 4), Hex("C0 A8 00 0A"));
    EXPECT_EQ(Field(b, PB::Ethernet_SM, 4), Hex("FF FF FF 00"));
    EXPECT_EQ(Field(b, PB::Ethernet_GAT, 4), Hex("FF FF FF FF"));
    EXPECT_EQ(U16(b, PB::Ethernet_TCP_Port), 10001);
    EXPECT_EQ(U16(b, PB::Ethernet_UDP_Port), 10001);
    EXPECT_EQ(U32(b, PB::NTP_Poll_Time), 1000u);
    EXPECT_EQ(U32(b, PB::NTP_Text_Address), 0u);
    // The length is given because the constructor would otherwise stop at the first zero and
    // compare five bytes instead of eight.
    EXPECT_EQ(Field(b, PB::Parameter_Version, 8), QByteArray("1.000\0\0\0", 8));
    EXPECT_EQ(Field(b, PB::Eth_Conn_Primary_DNS, 4), Hex("00 00 00 00"));
    EXPECT_EQ(Field(b, PB::Eth_Conn_Secondary_DNS, 4), Hex("00 00 00 00"));
    EXPECT_EQ(U16(b, PB::Network_Flags), 0);
    EXPECT_EQ(Field(b, PB::Eth_Conn_Device_Name, 32), QByteArray(32, '\0'));
    EXPECT_EQ(Field(b, PB::Block_Checksum, 4), Hex("46 17 00 00")); // 5958
}

// The second document has children, but names are matched with their case: if ethernet_ip1 were
// taken for Ethernet_IP1, the first octet would be 7 instead of 192.
INSTANTIATE_TEST_SUITE_P(
    Documents, Parameter_Block_No_Keys,
    ::testing::Values("<Par_Gen/><!--SW_VERSION = 1.004-->",
                      "<Par_Gen><ethernet_ip1>7</ethernet_ip1><Other>5</Other></Par_Gen>"));

// A file whose first node is not an element gives nothing: the compile stops with the
// cause instead of compiling defaults.
TEST(Parameter_Block_No_Root, Stops_The_Compile_With_The_Cause)
{
    // Each case breaks one file and leaves the other two absent, so the error can come from that
    // file alone. The XML is well formed; it is the kind of the first node that stops the compile.
    const struct {
        const char* File;
        const char* Xml;
        const char* Cause;
    } cases[] = {
        {"ParGen.xml", "<!--note--><Par_Gen><Ethernet_IP1>7</Ethernet_IP1></Par_Gen>",
         "starts with a comment: no usable root"},
        {"ParGen.xml", "<?xml version=\"1.0\"?><Par_Gen><NTP_Poll_Time>5</NTP_Poll_Time></Par_Gen>",
         "starts with an XML declaration: no usable root"},
        {"IEC61850_Variables.xml", "<?xml version=\"1.0\"?><IEC61850_Variables/>",
         "starts with an XML declaration: no usable root"},
        {"TLS_Known_Cert.xml", "<?pi x?><TLS_Server_Known_Cert/>",
         "starts with a processing instruction: no usable root"},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that the broken file of the case before is not compiled
        // again.
        TConfig_Folder folder;
        folder.Write_Raw(QString::fromLatin1(c.File), c.Xml);
        const TCompiled_Banks banks = folder.Compile();
        EXPECT_FALSE(banks.Ok()) << c.Xml;
        // A failed compile hands out neither bank, even when the fault lies in a file that feeds
        // just one of them.
        EXPECT_TRUE(banks.Bank1.isEmpty() && banks.Bank2.isEmpty()) << c.Xml;
        EXPECT_EQ(banks.Error, QDir::toNativeSeparators(folder.File(QString::fromLatin1(c.File)))
                                   + QStringLiteral(": ") + QString::fromLatin1(c.Cause));
    }
}

// One row of the key table: the keys to write, and the bytes they must give at one offset. The
// length of Expected decides how many bytes are compared, so a short string leaves the rest of a
// field unchecked.
struct TKey_Case {
    const char* Title;
    std::vector<TKey> Keys;
    std::size_t Offset;
    const char* Expected; // hex bytes at Offset
};

class Parameter_Block_Keys : public ::testing::TestWithParam<TKey_Case> {};

TEST_P(Parameter_Block_Keys, Reads_Into_The_Field)
{
    const TKey_Case& c = GetParam();
    TConfig_Folder folder;
    folder.Write_Par_Gen(c.Keys);
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok()) << banks.Error.toStdString();
    const QByteArray expected = Hex(c.Expected);
    EXPECT_EQ(Field(banks.Bank1, c.Offset, expected.size()).toHex(' '), expected.toHex(' '));
    // The checksum is worked out again from the compiled block, so a new row needs no sum of its
    // own.
    EXPECT_EQ(U32(banks.Bank1, PB::Block_Checksum), Byte_Sum(banks.Bank1));
}

const QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// Octets fall back one by one: server octets 10, 1 and 9 with Ethernet_IP3 = 7 give 0A 01 07 09. A
// present value that is no number does not fall back, so "abc" gives 192 although Ethernet_IP1 is
// 10. Numbers too large for a field lose their high bits: 300 is 0x12C and leaves 2C, 70000 -
// 65536 = 4464 leaves 70 11. The gateway flags take effect with exactly "1"; "true" and " 1" count
// as off. In the device name the euro sign, U+20AC, keeps its low byte AC.
const TKey_Case Key_Cases[] = {
    {"server octet falls back on its own",
     {{"IEC61850_Server_IP1", S("10")},
      {"IEC61850_Server_IP2", S("1")},
      {"IEC61850_Server_IP4", S("9")},
      {"Ethernet_IP3", S("7")}},
     PB::IEC61850_Server_IP,
     "0A 01 07 09"},
    {"a value that is no number takes the default, not the fallback",
     {{"IEC61850_Server_IP1", S("abc")}, {"Ethernet_IP1", S("10")}},
     PB::IEC61850_Server_IP,
     "C0 A8 00 0A"},
    {"only Ethernet keys: both interfaces read them",
     {{"Ethernet_IP1", S("10")},
      {"Ethernet_IP2", S("0")},
      {"Ethernet_IP3", S("0")},
      {"Ethernet_IP4", S("9")}},
     PB::IEC61850_Server_IP,
     "0A 00 00 09"},
    {"only Ethernet keys: the Ethernet address",
     {{"Ethernet_IP1", S("10")},
      {"Ethernet_IP2", S("0")},
      {"Ethernet_IP3", S("0")},
      {"Ethernet_IP4", S("9")}},
     PB::Ethernet_IP,
     "0A 00 00 09"},
    {"server mask falls back", {{"Ethernet_SM3", S("0")}}, PB::IEC61850_Server_SM, "FF FF 00 00"},
    {"octet 300 keeps its low 8 bits", {{"Ethernet_IP1", S("300")}}, PB::Ethernet_IP, "2C A8 00 0A"},
    {"negative and hexadecimal octets",
     {{"Ethernet_IP1", S("-1")},
      {"Ethernet_IP2", S("$C0")},
      {"Ethernet_IP3", S("0x0a")},
      {"Ethernet_IP4", S(" 12")}},
     PB::Ethernet_IP,
     "FF C0 0A 0C"},
    {"server gateway used",
     {{"IEC61850_Server_EN_GAT", S("1")}, {"IEC61850_Server_GAT1", S("10")}},
     PB::IEC61850_Server_GAT,
     "0A A8 00 01"},
    {"server gateway flag 0",
     {{"IEC61850_Server_EN_GAT", S("0")}, {"IEC61850_Server_GAT1", S("10")}},
     PB::IEC61850_Server_GAT,
     "FF FF FF FF"},
    {"server gateway flag true",
     {{"IEC61850_Server_EN_GAT", S("true")}},
     PB::IEC61850_Server_GAT,
     "FF FF FF FF"},
    {"server gateway flag with a blank",
     {{"IEC61850_Server_EN_GAT", S(" 1")}},
     PB::IEC61850_Server_GAT,
     "FF FF FF FF"},
    {"no gateway flag at all", {{"IEC61850_Server_GAT1", S("10")}}, PB::IEC61850_Server_GAT, "FF FF FF FF"},
    {"server gateway from the Ethernet keys",
     {{"Ethernet_EN_GAT", S("1")}, {"Ethernet_GAT1", S("10")}, {"Ethernet_GAT4", S("254")}},
     PB::IEC61850_Server_GAT,
     "0A A8 00 FE"},
    {"Ethernet gateway used, default octets", {{"Ethernet_EN_GAT", S("1")}}, PB::Ethernet_GAT, "C0 A8 00 01"},
    {"Ethernet gateway not used",
     {{"Ethernet_EN_GAT", S("")}, {"Ethernet_GAT1", S("10")}},
     PB::Ethernet_GAT,
     "FF FF FF FF"},
    {"TCP port keeps its low 16 bits", {{"Ethernet_TCP_Port", S("70000")}}, PB::Ethernet_TCP_Port, "70 11"},
    {"empty UDP port takes the default", {{"Ethernet_UDP_Port", S("")}}, PB::Ethernet_UDP_Port, "11 27"},
    {"UDP port", {{"Ethernet_UDP_Port", S("2000")}}, PB::Ethernet_UDP_Port, "D0 07"},
    {"poll time, 32 bits", {{"NTP_Poll_Time", S("100000")}}, PB::NTP_Poll_Time, "A0 86 01 00"},
    {"DNS on without addresses", {{"Eth_Conn_Enable_DNS", S("1")}}, PB::Eth_Conn_Primary_DNS, "08 08 08 08"},
    {"DNS on without addresses, secondary",
     {{"Eth_Conn_Enable_DNS", S("1")}},
     PB::Eth_Conn_Secondary_DNS,
     "08 08 04 04"},
    {"DNS on: secondary lies before the primary",
     {{"Eth_Conn_Enable_DNS", S("1")},
      {"Eth_Conn_Primary_DNS1", S("1")},
      {"Eth_Conn_Primary_DNS2", S("2")},
      {"Eth_Conn_Primary_DNS3", S("3")},
      {"Eth_Conn_Primary_DNS4", S("4")},
      {"Eth_Conn_Secondary_DNS1", S("5")},
      {"Eth_Conn_Secondary_DNS2", S("6")},
      {"Eth_Conn_Secondary_DNS3", S("7")},
      {"Eth_Conn_Secondary_DNS4", S("8")}},
     PB::Eth_Conn_Secondary_DNS,
     "05 06 07 08"},
    {"DNS addresses without the flag are not read",
     {{"Eth_Conn_Primary_DNS1", S("1")}, {"Eth_Conn_Secondary_DNS1", S("5")}},
     PB::Eth_Conn_Primary_DNS,
     "00 00 00 00"},
    {"older DNS keys are not read",
     {{"IEC61850_Server_EN_DNS", S("1")}, {"IEC61850_Server_DNS1", S("1")}},
     PB::Eth_Conn_Primary_DNS,
     "00 00 00 00"},
    {"DHCP on the cable", {{"Eth_Conn_DHCP_Cable", S("1")}}, PB::Network_Flags, "01 00"},
    {"DHCP flag true is not 1", {{"Eth_Conn_DHCP_Cable", S("true")}}, PB::Network_Flags, "00 00"},
    {"device name of 40 characters keeps 31 and a zero",
     {{"Eth_Conn_Device_Name", S("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd")}},
     PB::Eth_Conn_Device_Name,
     "41 42 43 44 45 46 47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 57 58 59 5A 30 31 32 33 34 00"},
    {"device name: one byte per code unit",
     {{"Eth_Conn_Device_Name", S("R\u00E9\u20AC")}},
     PB::Eth_Conn_Device_Name,
     "52 E9 AC 00"},
    {"NTP text present", {{"NTP_Server_URL", S("pool.ntp.org")}}, PB::NTP_Text_Address, "00 00 08 00"},
    {"NTP text empty", {{"NTP_Server_URL", S("")}}, PB::NTP_Text_Address, "00 00 00 00"},
    {"the version is written whenever the file exists",
     {{"Eth_Conn_WiFi", S("1")}},
     PB::Parameter_Version,
     "31 2E 30 30 30 00 00 00"},
};

// Titles must stay different after Case_Name has turned blanks and punctuation into '_', since
// GoogleTest does not accept two cases of the same name.
INSTANTIATE_TEST_SUITE_P(Keys, Parameter_Block_Keys, ::testing::ValuesIn(Key_Cases),
                         [](const auto& info) { return Case_Name(info.param.Title); });

// A key element whose content is not a single text counts as missing, so its fallback
// is read.
TEST(Parameter_Block, Key_With_Element_Content_Reads_The_Fallback)
{
    // Octet 1 holds an element and octet 2 a text followed by a comment, so they read 10 and 20
    // from the Ethernet keys. Octets 3 and 4 are in neither set and take the defaults 0 and 10: 0A
    // 14 00 0A.
    TConfig_Folder folder;
    folder.Write_Raw(QStringLiteral("ParGen.xml"),
                     "<Par_Gen><IEC61850_Server_IP1><b>1</b></IEC61850_Server_IP1>"
                     "<IEC61850_Server_IP2>1<!--x--></IEC61850_Server_IP2>"
                     "<Ethernet_IP1>10</Ethernet_IP1><Ethernet_IP2>20</Ethernet_IP2></Par_Gen>");
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    EXPECT_EQ(Field(banks.Bank1, PB::IEC61850_Server_IP, 4), Hex("0A 14 00 0A"));
}

// The values that go into the second bank's header, read in the same pass.
TEST(Parameter_Block, Server_Record_Values)
{
    TConfig_Folder folder;
    folder.Write_Par_Gen({{"IEC61850_Server_Port", S("70000")},
                          {"IEC61850_Server_Password", S("secret")},
                          {"TLS_Server_Enable", S("01")},
                          {"TLS_Server_Key", S("k\u00E9y")},
                          {"TLS_Server_Enable_Known_Cert", S("abc")},
                          {"NTP_Server_URL", S("ntp")},
                          {"NTP_Poll_Time", S("60")}});
    // Uses the compiler object itself, because the values checked here are its members and not
    // fields of the first bank.
    TBank_Compiler compiler;
    ASSERT_EQ(compiler.Compile_Configuration(folder.Paths(), u'.'), QString());
    // 70000 keeps its low 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(compiler.IEC61850.port, 4464);
    EXPECT_EQ(compiler.IEC61850.Password, S("secret"));
    // This flag is read as a number, so "01" is 1 and, two lines on, "abc" is 0. The gateway flags
    // compare differently: there " 1" does not count.
    EXPECT_EQ(compiler.IEC61850.TLS_Enable, 1u);
    EXPECT_EQ(compiler.IEC61850.TLS_Data.Key_Length, 5u); // k, two bytes of é, y, zero
    EXPECT_EQ(compiler.IEC61850.TLS_Data.Known_Cert_En, 0u);
    // No certificate is given, and the length is still 1: the closing zero is counted, as it is
    // for the key.
    EXPECT_EQ(compiler.IEC61850.TLS_Data.Server_Cert.Certificate_Length, 1u);
    EXPECT_EQ(compiler.MQTT.NTP_Server_Address, S("ntp"));
    EXPECT_EQ(compiler.NTP_Server_Text, S("ntp"));
    EXPECT_EQ(compiler.MQTT.NTP_Server_Poll, 60u);
}
