/*
 * Compiles small configurations and checks the second bank byte by byte. The bank opens with 1024
 * bytes for the NTP text, followed by a 54-byte header, 8 bytes for each known certificate, 32
 * bytes for each variable, one shared zero byte and then the pool of zero-terminated texts. Header
 * and table entries refer to texts by addresses that start at 0x80000, so most tests work out
 * where a text must lie and follow the address back to it. The remaining tests cover the size
 * limit, reuse of one compiler object and input files that cannot be used. Numbers such as 1078
 * and 1094 are sums of those block sizes, so a change of layout moves them all.
 */
#include "compiler_fixture.h"

#include "compiler/bank_files.h"
#include "support/test_support.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

namespace L = Bank2_Layout;

namespace {

// Offset of the header, which is also the room for the NTP text before it. The first table
// therefore begins at 1024 + 54 = 1078, which is 0x436.
constexpr qsizetype Section = 1024;
// Address of the bank's first byte. Stored addresses are this plus the offset in the bank, so
// 0x80436 means byte 1078.
constexpr uint32_t Base = 0x80000;

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// The field offsets count from the header, not from the start of the bank, so Section is added
// here. Table entries are read with U32 directly at their offset in the bank.
uint32_t Header(const QByteArray& bank, std::size_t field)
{
    return U32(bank, Section + qsizetype(field));
}

// The bytes an address points at, up to and without the next zero.
QByteArray Text_At(const QByteArray& bank, uint32_t address)
{
    // The address must be at least Base. The subtraction is unsigned, so a field that was left 0
    // would give a huge offset and not the start of the bank.
    const qsizetype offset = qsizetype(address - Base);
    const qsizetype end = bank.indexOf('\0', offset);
    return bank.mid(offset, end - offset);
}

// The key text stays the same three characters in each case, so it takes 4 bytes of the pool with
// its zero and the tests can state fixed offsets for what follows.
std::vector<TKey> TLS_Keys(const QString& tls_enable, const QString& known_enable)
{
    return {{"TLS_Server_Enable", tls_enable},
            {"TLS_Server_Key", S("KEY")},
            {"TLS_Server_Enable_Known_Cert", known_enable}};
}

} // namespace

TEST(Bank2, Empty_Configuration)
{
    TConfig_Folder folder;
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    // Without an NTP text the whole area before the header is zero.
    QByteArray expected(1024, '\0');
    // Numbers are stored with the low byte first, so E is 0x80436, byte 1078. Both tables are
    // empty, so they and the shared zero byte all begin at that offset. Empty key and certificates
    // point at the zero byte, while the two password addresses stay 0. The bank is 1024 + 54 + 1 =
    // 1079 bytes long.
    expected += Hex("66 00"                   // port 102
                    "00 00 00 00"             // TLS_Enable
                    "36 04 08 00 00 00 00 00" // key_add = E, key length 0
                    "00 00 00 00"             // Key_Password_Add
                    "36 04 08 00 00 00 00 00" // server certificate
                    "36 04 08 00 00 00 00 00" // root certificate
                    "00 00 00 00 36 04 08 00" // no known certificates, table address
                    "00 00 00 00"             // Password_Add
                    "00 00 00 00 36 04 08 00" // no variables, Var_Add
                    "00");                    // the shared zero byte
    // Compared as spaced hex text, so a failure prints readable bytes.
    EXPECT_EQ(banks.Bank2.toHex(' '), expected.toHex(' '));
}

TEST(Bank2, One_Variable)
{
    TConfig_Folder folder;
    folder.Write_Variables({Variable_Row(S("Temp"), {{"Position", S("12")}})});
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    const QByteArray& b = banks.Bank2;
    // 1078 bytes up to the table, 32 for the record, 1 for the shared zero byte and 5 for "Temp"
    // with its zero. The size is asserted so that the fixed offsets below lie inside the bank.
    ASSERT_EQ(b.size(), 1116);
    EXPECT_EQ(Header(b, L::H_Var_Number), 1u);
    EXPECT_EQ(Header(b, L::H_Var_Add), 0x80436u);
    // The absent key and certificates share the zero byte behind the record: 1078 + 32 = 1110, or
    // 0x456.
    EXPECT_EQ(Header(b, L::H_Key_Add), 0x80456u);
    EXPECT_EQ(Header(b, L::H_Server_Cert_Add), 0x80456u);
    EXPECT_EQ(Header(b, L::H_Root_Cert_Add), 0x80456u);
    // The record opens with the address of its name, 0x80457, one byte past the shared zero. The
    // position 12 is stored as 0C, and 00 00 80 3F is the float 1.0.
    EXPECT_EQ(b.mid(1078, 32).toHex(' '), Hex("57 04 08 00  04 00 00 00  0C 00 00 00  00 00 00 00"
                                              "04 00 00 00  00 00 00 00  00 00 80 3F  00 00 00 00")
                                              .toHex(' '));
    EXPECT_EQ(b.mid(1110), QByteArray("\0Temp\0", 6));
}

// Both settings are kept as text, because the different ways of writing the number one are part of
// what is tested.
struct TKnown_Case {
    const char* Title;
    const char* TLS_Enable;
    const char* Known_Cert_En;
    bool Active;
};

class Bank2_Known_Certificates : public ::testing::TestWithParam<TKnown_Case> {};

TEST_P(Bank2_Known_Certificates, Only_When_Both_Are_One)
{
    const TKnown_Case& c = GetParam();
    TConfig_Folder folder;
    folder.Write_Par_Gen(TLS_Keys(S(c.TLS_Enable), S(c.Known_Cert_En)));
    // The middle row is disabled, so an active list holds two entries and not three. Its text must
    // be missing from the pool as well.
    folder.Write_Known_Certs(
        {Known_Cert_Row(S("AB")), Known_Cert_Row(S("off"), S("N")), Known_Cert_Row(S("C"))});
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    const QByteArray& b = banks.Bank2;
    // The table address is the same whether or not the list is active; only the count tells if
    // entries follow. The key is written in both situations.
    EXPECT_EQ(Header(b, L::H_Known_Cert_Add), 0x80436u);
    EXPECT_EQ(Header(b, L::H_Key_Length), 3u);
    if (c.Active) {
        // Two entries of 8 bytes move the variable table to 1094 (0x446) and the key to 1095
        // (0x447). "KEY" with its zero takes 4 bytes, so "AB" begins at 0x44B, and 3 bytes later
        // "C" begins at 0x44E. That text ends the bank at 1104.
        ASSERT_EQ(b.size(), 1104);
        EXPECT_EQ(Header(b, L::H_Known_Cert_Num), 2u);
        EXPECT_EQ(Header(b, L::H_Var_Add), 0x80446u);
        EXPECT_EQ(Header(b, L::H_Key_Add), 0x80447u);
        // Each entry is an address followed by a length, and the length leaves out the closing
        // zero: 2 for "AB" and 1 for "C".
        EXPECT_EQ(b.mid(1078, 16).toHex(' '),
                  Hex("4B 04 08 00 02 00 00 00 4E 04 08 00 01 00 00 00").toHex(' '));
        EXPECT_EQ(b.mid(1094), QByteArray("\0KEY\0AB\0C\0", 10));
    } else {
        // Without entries the bank is 1078 bytes, the shared zero byte and "KEY" with its zero,
        // 1083 in all.
        ASSERT_EQ(b.size(), 1083);
        EXPECT_EQ(Header(b, L::H_Known_Cert_Num), 0u);
        EXPECT_EQ(Header(b, L::H_Var_Add), 0x80436u);
        EXPECT_EQ(Header(b, L::H_Key_Add), 0x80437u);
        EXPECT_EQ(b.mid(1078), QByteArray("\0KEY\0", 5));
    }
}

// The settings are compared as numbers, so "0x1" and "01" both count as one. A TLS value of 2 does
// not switch the list on, although it is not zero.
INSTANTIATE_TEST_SUITE_P(Settings, Bank2_Known_Certificates,
                         ::testing::Values(TKnown_Case{"both_on", "1", "1", true},
                                           TKnown_Case{"hexadecimal_one", "0x1", "01", true},
                                           TKnown_Case{"list_off", "1", "0", false},
                                           TKnown_Case{"TLS_2", "2", "1", false},
                                           TKnown_Case{"TLS_missing", "", "1", false}),
                         [](const auto& info) { return std::string(info.param.Title); });

// Overrides holds only the attributes that differ from the row Variable_Row builds by default, so
// each case shows just what it is about. The other fields are the complete expected record, which
// also catches an override that disturbs a field it should not touch.
struct TVariable_Case {
    const char* Title;
    TAttributes Overrides;
    uint32_t Data_Type, Length, Read_Only, Position, Start_Bit;
    const char* Factor; // the four bytes of the float
    uint16_t Operation, Options;
};

// The char is the decimal separator handed to the compiler. It is a second parameter and not a
// field of the case, because the expected record must be the same for both separators.
class Bank2_Variable_Fields : public ::testing::TestWithParam<std::tuple<TVariable_Case, char>> {};

TEST_P(Bank2_Variable_Fields, Record)
{
    const auto& [c, separator] = GetParam();
    TConfig_Folder folder;
    folder.Write_Variables({Variable_Row(S("V"), c.Overrides)});
    const TCompiled_Banks banks = folder.Compile(QChar::fromLatin1(separator));
    ASSERT_TRUE(banks.Ok());
    ASSERT_EQ(Header(banks.Bank2, L::H_Var_Number), 1u);
    // No known certificates are written, so the first record comes straight after the header, at
    // 1024 + 54.
    const qsizetype r = 1078;
    const QByteArray& b = banks.Bank2;
    EXPECT_EQ(U32(b, r + L::V_Data_Type), c.Data_Type);
    EXPECT_EQ(U32(b, r + L::V_Length), c.Length);
    EXPECT_EQ(U32(b, r + L::V_Read_Only), c.Read_Only);
    EXPECT_EQ(U32(b, r + L::V_Position), c.Position);
    EXPECT_EQ(U32(b, r + L::V_Start_Bit), c.Start_Bit);
    // The factor is compared by its bytes, so the test demands the exact stored float and needs no
    // tolerance.
    EXPECT_EQ(b.mid(r + L::V_Multiplication_Factor, 4).toHex(' '), Hex(c.Factor).toHex(' '));
    EXPECT_EQ(U16(b, r + L::V_Operation), c.Operation);
    EXPECT_EQ(U16(b, r + L::V_Options), c.Options);
}

// 1.0 is 0x3F800000 as a 32-bit float and 0.5 is 0x3F000000, both written here with the low byte
// first.
const char* One = "00 00 80 3F";
const char* Half = "00 00 00 3F";

// Bad input has a different result for each field: a length of "abc" becomes 0, a factor of "abc"
// becomes 1.0 and an unknown type becomes 4, the integer. "$10" is hexadecimal and gives 16, a
// start bit of -1 is stored as 0xFFFFFFFF, and -2.5e1 is -25, or 0xC1C80000. ReadOnly accepts " y
// ", but Swap needs a capital Y, so swap_word_only gives 2 where both flags give 1 + 2 = 3.
const TVariable_Case Variable_Cases[] = {
    {"editor_defaults", {}, 4, 4, 0, 0, 0, One, 0, 0},
    {"float", {{"Type", S("Float")}}, 6, 4, 0, 0, 0, One, 0, 0},
    {"float_blanks_lower_case", {{"Type", S(" float ")}}, 6, 4, 0, 0, 0, One, 0, 0},
    {"digital_length_forced",
     {{"Type", S("Digital (Bit)")}, {"Length", S("16")}, {"StartBit", S("7")}},
     2,
     1,
     0,
     0,
     7,
     One,
     0,
     0},
    {"digital_upper_case", {{"Type", S("DIGITAL (BIT)")}, {"Length", QString()}}, 2, 1, 0, 0, 0, One, 0, 0},
    {"unknown_type_is_integer", {{"Type", S("Bool")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"no_type_is_integer", {{"Type", QString()}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"length_not_a_number", {{"Length", S("abc")}}, 4, 0, 0, 0, 0, One, 0, 0},
    {"length_hexadecimal", {{"Length", S("$10")}}, 4, 16, 0, 0, 0, One, 0, 0},
    {"read_only_blanks_lower_case", {{"ReadOnly", S(" y ")}}, 4, 4, 1, 0, 0, One, 0, 0},
    {"read_only_yes_is_not_Y", {{"ReadOnly", S("yes")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"position_and_negative_start_bit",
     {{"Position", S("1437")}, {"StartBit", S("-1")}},
     4,
     4,
     0,
     1437,
     0xFFFFFFFF,
     One,
     0,
     0},
    {"int_to_float", {{"Conversion", S("int to float")}}, 4, 4, 0, 0, 0, One, 1, 0},
    {"float_to_int", {{"Conversion", S(" FLOAT TO INT ")}}, 4, 4, 0, 0, 0, One, 2, 0},
    {"no_conversion", {{"Conversion", QString()}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"factor_comma", {{"MultiplicationFactor", S("0,5")}}, 4, 4, 0, 0, 0, Half, 0, 0},
    {"factor_point", {{"MultiplicationFactor", S("0.5")}}, 4, 4, 0, 0, 0, Half, 0, 0},
    {"factor_letters", {{"MultiplicationFactor", S("abc")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"factor_none_lower_case", {{"MultiplicationFactor", S("none")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"factor_missing", {{"MultiplicationFactor", QString()}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"factor_exponent", {{"MultiplicationFactor", S("-2.5e1")}}, 4, 4, 0, 0, 0, "00 00 C8 C1", 0, 0},
    // A plus sign is the number's own, not something that makes it 1.0.
    {"factor_plus_sign", {{"MultiplicationFactor", S("+2")}}, 4, 4, 0, 0, 0, "00 00 00 40", 0, 0},
    {"factor_plus_sign_comma", {{"MultiplicationFactor", S(" +0,5\t")}}, 4, 4, 0, 0, 0, Half, 0, 0},
    // Only blanks, tabs and line breaks are trimmed: after a no-break space "none" is no
    // keyword and no number.
    {"factor_nbsp_none", {{"MultiplicationFactor", S("\u00A0none")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"float_after_no_break_space_is_integer", {{"Type", S("\u00A0Float")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"float_with_tab_and_line_break", {{"Type", S("\tFloat\n")}}, 6, 4, 0, 0, 0, One, 0, 0},
    // Cells beyond ASCII follow the Unicode rules of upper case; only blanks up to U+0020
    // are trimmed, so a no-break space is part of the cell.
    {"digital_dotless_i", {{"Type", S("dig\u0131tal (bit)")}}, 2, 1, 0, 0, 0, One, 0, 0},
    {"float_ligature", {{"Type", S("\uFB02oat")}}, 6, 4, 0, 0, 0, One, 0, 0},
    {"float_then_other_letter", {{"Type", S("Float\u00E9")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"read_only_no_break_space", {{"ReadOnly", S("\u00A0y")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"factor_no_break_space", {{"MultiplicationFactor", S("\u00A00,5\u00A0")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"factor_arabic_digit", {{"MultiplicationFactor", S("\u0663")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"factor_none_no_break_space", {{"MultiplicationFactor", S("NONE\u00A0")}}, 4, 4, 0, 0, 0, One, 0, 0},
    {"swap_both", {{"Swap", S("Y")}, {"SwapWord", S("Y")}}, 4, 4, 0, 0, 0, One, 0, 3},
    {"swap_word_only", {{"Swap", S("y")}, {"SwapWord", S("Y")}}, 4, 4, 0, 0, 0, One, 0, 2},
};

// Combine runs each record once with a point and once with a comma as the separator, so
// factor_comma and factor_point must both give 0.5 under either.
INSTANTIATE_TEST_SUITE_P(Cases, Bank2_Variable_Fields,
                         ::testing::Combine(::testing::ValuesIn(Variable_Cases), ::testing::Values('.', ',')),
                         [](const auto& info) {
                             // Each title occurs twice because of the two separators, and gtest
                             // needs different names within a suite, so the separator becomes part
                             // of the name.
                             return std::string(std::get<0>(info.param).Title)
                                    + (std::get<1>(info.param) == ',' ? "_comma_locale" : "_point_locale");
                         });

// This test is stricter than the one for ReadOnly: neither a small letter nor a leading blank is
// forgiven. A and F stand first and last, so the rows left out lie between them and must leave no
// gap in the table.
TEST(Bank2, Only_Rows_Enabled_With_Exactly_Y)
{
    TConfig_Folder folder;
    folder.Write_Variables({Variable_Row(S("A")), Variable_Row(S("b"), {{"Enable", S("y")}}),
                            Variable_Row(S("c"), {{"Enable", S(" Y")}}),
                            Variable_Row(S("d"), {{"Enable", S("N")}}),
                            Variable_Row(S("e"), {{"Enable", QString()}}), Variable_Row(S("F"))});
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    const QByteArray& b = banks.Bank2;
    // Asserted, because with fewer than two records the second read below would land in the pool
    // and not in a record.
    ASSERT_EQ(Header(b, L::H_Var_Number), 2u);
    EXPECT_EQ(Text_At(b, U32(b, 1078)), "A");
    // The second record is 32 bytes after the first, and the kept rows stay in the order of the
    // file.
    EXPECT_EQ(Text_At(b, U32(b, 1078 + 32)), "F");
}

TEST(Bank2, Names_Are_Bytes_Certificates_Are_UTF8)
{
    TConfig_Folder folder;
    folder.Write_Par_Gen({{"TLS_Server_Enable", S("1")},
                          {"TLS_Server_Enable_Known_Cert", S("1")},
                          {"TLS_Server_Server_Certificate", S("\u00E9")},
                          {"IEC61850_Server_Password", S("p\u00E9\u20AC")}});
    folder.Write_Known_Certs({Known_Cert_Row(S("c\u00E9"))});
    folder.Write_Variables({Variable_Row(S("caf\u00E9"))});
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    const QByteArray& b = banks.Bank2;
    // Lengths count the bytes written, not the characters: the single character U+00E9 takes two
    // bytes in UTF-8.
    EXPECT_EQ(Header(b, L::H_Server_Cert_Length), 2u);
    EXPECT_EQ(Text_At(b, Header(b, L::H_Server_Cert_Add)), Hex("C3 A9"));
    // In the server password each character becomes the low byte of its code, so the euro sign
    // U+20AC is stored as AC. The same U+00E9 that took two bytes in the certificate is the single
    // byte E9 here.
    EXPECT_EQ(Text_At(b, Header(b, L::H_Password_Add)), Hex("70 E9 AC"));
    EXPECT_EQ(U32(b, 1078 + 4), 3u);
    EXPECT_EQ(Text_At(b, U32(b, 1078)), Hex("63 C3 A9"));
    EXPECT_EQ(Text_At(b, U32(b, 1078 + 8)), Hex("63 61 66 E9"));
    // After the tables (one entry of 8 and one record of 32) and the zero byte come the server
    // certificate, the password, the known certificate and the variable name with 2, 3, 3 and 4
    // bytes, each plus its zero.
    EXPECT_EQ(b.size(), 1024 + 54 + 8 + 32 + 1 + 3 + 4 + 4 + 5);
}

TEST(Bank2, Long_NTP_Text_Is_Cut_At_1024)
{
    TConfig_Folder folder;
    QString text;
    // The repeating alphabet makes a shifted text visible, which a run of one letter would hide.
    for (int i = 0; i < 1500; ++i)
        text += QChar(u'a' + i % 26);
    folder.Write_Par_Gen({{"NTP_Server_URL", text}});
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    // The text fills the area completely, so no zero byte closes it before the header begins.
    EXPECT_EQ(banks.Bank2.left(1024), text.left(1024).toLatin1());
    // The default port directly behind the cut text shows that the remaining 476 characters did
    // not run over the header.
    EXPECT_EQ(U16(banks.Bank2, Section), 102);
    // The same size as an empty configuration: the NTP text never goes into the pool.
    EXPECT_EQ(banks.Bank2.size(), 1079);
    EXPECT_EQ(U32(banks.Bank1, 0x03C), 0x80000u);
}

// Every address of a full section points at its own text, in pool order.
TEST(Bank2, Every_Address_Points_At_Its_Text)
{
    TConfig_Folder folder;
    folder.Write_Par_Gen({{"IEC61850_Server_Password", S("pass")},
                          {"TLS_Server_Enable", S("1")},
                          {"TLS_Server_Key", S("-----KEY-----\nabc\n")},
                          {"TLS_Server_Key_Password", S("kp\u00E9")},
                          {"TLS_Server_Server_Certificate", S("server")},
                          {"TLS_Server_Root_Certificate", S("root")},
                          {"TLS_Server_Enable_Known_Cert", S("1")},
                          {"NTP_Server_URL", S("ntp.example")}});
    folder.Write_Known_Certs({Known_Cert_Row(S("k1")), Known_Cert_Row(S("k2"))});
    folder.Write_Variables({Variable_Row(S("v1")), Variable_Row(S("v2"))});
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    const QByteArray& b = banks.Bank2;
    // Two entries, two records and the shared zero byte put the first text at offset 1159, which
    // is address 0x80487.
    const uint32_t pool = Base + 1024 + 54 + 2 * 8 + 2 * 32 + 1;
    struct TExpected {
        uint32_t Address;
        QByteArray Text;
    };
    // The order of this list is the order of the pool, as the loop below adds up the sizes. Known
    // certificates come after the server password, and variable names come last. The key password
    // is expected in UTF-8, unlike the server password.
    const TExpected expected[] = {{Header(b, L::H_Key_Add), "-----KEY-----\nabc\n"},
                                  {Header(b, L::H_Key_Password_Add), "kp\xC3\xA9"},
                                  {Header(b, L::H_Server_Cert_Add), "server"},
                                  {Header(b, L::H_Root_Cert_Add), "root"},
                                  {Header(b, L::H_Password_Add), "pass"},
                                  {U32(b, 1078), "k1"},
                                  {U32(b, 1078 + 8), "k2"},
                                  {U32(b, 1094), "v1"},
                                  {U32(b, 1094 + 32), "v2"}};
    // Follows the pool from text to text. The key has 18 bytes, so with its zero the next text
    // must begin 19 bytes after 0x80487, at 0x8049A. A gap, an overlap or a swapped pair shows up
    // at the first wrong address.
    uint32_t next = pool;
    for (const TExpected& e : expected) {
        EXPECT_EQ(e.Address, next) << e.Text.toStdString();
        EXPECT_EQ(Text_At(b, e.Address), e.Text);
        next += uint32_t(e.Text.size()) + 1;
    }
    // The bank must end right after the last zero, with nothing behind the variable names.
    EXPECT_EQ(Base + uint32_t(b.size()), next);
    EXPECT_EQ(Header(b, L::H_Key_Length), 18u);
    EXPECT_EQ(Header(b, L::H_Server_Cert_Length), 6u);
    EXPECT_EQ(Header(b, L::H_Root_Cert_Length), 4u);
    EXPECT_EQ(b.left(12), QByteArray("ntp.example\0", 12));
}

// An empty name points at the shared zero byte; an empty known certificate keeps the
// address where the next text begins and the length 0.
TEST(Bank2, Empty_Name_And_Empty_Certificate)
{
    TConfig_Folder folder;
    folder.Write_Par_Gen(TLS_Keys(S("1"), S("1")));
    folder.Write_Known_Certs({Known_Cert_Row(S("")), Known_Cert_Row(S("Z"))});
    folder.Write_Variables({Variable_Row(S("")), Variable_Row(S("N2"))});
    const TCompiled_Banks banks = folder.Compile();
    ASSERT_TRUE(banks.Ok());
    const QByteArray& b = banks.Bank2;
    // Two entries of 8 bytes and two records of 32 put the shared zero byte at offset 1158, so
    // "KEY" begins at 1159, "Z" at 1163 and "N2" at 1165.
    const uint32_t empty_text = Base + 1024 + 54 + 16 + 64;
    const uint32_t key = empty_text + 1;
    EXPECT_EQ(b[qsizetype(empty_text - Base)], '\0');
    EXPECT_EQ(U32(b, 1078), key + 4); // where "Z" begins
    EXPECT_EQ(U32(b, 1078 + 4), 0u);
    // The empty certificate takes no room, not even a zero byte, so both entries hold the same
    // address and only the length tells them apart.
    EXPECT_EQ(U32(b, 1086), key + 4);
    EXPECT_EQ(U32(b, 1094), empty_text); // the empty name
    EXPECT_EQ(U32(b, 1126), key + 6);
    EXPECT_EQ(Text_At(b, U32(b, 1126)), "N2");
    // "KEY", "Z" and "N2" with their zeros take 4 + 2 + 3 bytes, which ends the bank at 1168. A
    // byte written for either empty text would make it longer.
    EXPECT_EQ(b.size(), qsizetype(key + 4 + 2 + 3 - Base));
}

// Empty known certificates with no text after them (a hand-edited file) keep the
// rule of every empty certificate: the address where the next text would begin (here
// the end of the bank) and the length 0, so the device reads nothing there.
TEST(Bank2, Empty_Last_Certificates_Keep_The_Address_Of_The_Next_Text)
{
    // Reads stored files and calls the compiler function directly, with a point as the separator.
    const QString dir = Test_Data(QStringLiteral("compiler/empty_last_certificate"));
    const TCompiled_Banks banks = Compile_Configuration(
        {dir + QStringLiteral("/ParGen.xml"), dir + QStringLiteral("/IEC61850_Variables.xml"),
         dir + QStringLiteral("/TLS_Known_Cert.xml")},
        u'.');
    ASSERT_TRUE(banks.Ok());
    const QByteArray& b = banks.Bank2;
    // The three entries are counted even though two of them are empty, so the zero byte lies at
    // 1024 + 54 + 24 = 1102 and the bank ends at 1105.
    const uint32_t empty_text = Base + 1024 + 54 + 3 * 8;
    ASSERT_EQ(Header(b, L::H_Known_Cert_Num), 3u);
    EXPECT_EQ(b.size(), qsizetype(empty_text + 1 + 2 - Base)); // zero byte, "Z" and its zero
    EXPECT_EQ(U32(b, 1078), empty_text + 1);
    EXPECT_EQ(Text_At(b, U32(b, 1078)), "Z");
    // Offsets of the second and third entry, 8 bytes apart. Neither adds to the pool, so both hold
    // the same end address, 0x80451.
    for (const qsizetype entry : {1086, 1094}) {
        EXPECT_EQ(U32(b, entry), Base + uint32_t(b.size())) << entry;
        EXPECT_EQ(U32(b, entry + 4), 0u) << entry;
    }
}

// The second bank has 524288 bytes of room; one byte more is refused, not written.
class Bank2_Capacity : public ::testing::TestWithParam<int> {};

// The parameter is the intended size of the whole bank. It is reached with one long variable name,
// so the test also shows that names have no smaller limit of their own.
TEST_P(Bank2_Capacity, Limit)
{
    const int size = GetParam();
    TConfig_Folder folder;
    // 1024 + 54 + 32 + 1, then the name and its zero.
    folder.Write_Variables({Variable_Row(QString(size - 1112, u'n'))});
    const TCompiled_Banks banks = folder.Compile();
    const QString bin = folder.File(QStringLiteral("bin"));
    // Called for the refused bank as well, to show that saving passes on the compile error and
    // does not write what it was given.
    const QString error = Save_Bank_Files(bin, banks);
    if (size <= 524288) {
        EXPECT_TRUE(banks.Ok());
        EXPECT_EQ(error, QString());
        // The file has the length of the compiled bank, with no padding.
        EXPECT_EQ(QFileInfo(bin + QStringLiteral("/bank2.bin")).size(), size);
    } else {
        EXPECT_FALSE(banks.Ok());
        // The message has to give both the size reached and the limit, so the user can tell how
        // much is too much.
        EXPECT_TRUE(banks.Error.contains(QString::number(size))) << banks.Error.toStdString();
        EXPECT_TRUE(banks.Error.contains(QStringLiteral("524288")));
        EXPECT_EQ(error, banks.Error);
        // Not even the output folder may be created when the banks are refused.
        EXPECT_FALSE(QFileInfo::exists(bin));
    }
}

// The largest size that fits and the first that does not, so a limit that is off by one fails one
// of the two.
INSTANTIATE_TEST_SUITE_P(Sizes, Bank2_Capacity, ::testing::Values(524288, 524289));

// One compiler object used twice keeps nothing from the first configuration.
TEST(Bank2, Nothing_Survives_From_One_Compile_To_The_Next)
{
    TConfig_Folder full;
    // Sets values that an empty configuration leaves at their defaults, such as port 999 in place
    // of 102, so that anything left over would show in the comparison.
    full.Write_Par_Gen({{"TLS_Server_Enable", S("1")},
                        {"TLS_Server_Key", S("key")},
                        {"NTP_Server_URL", S("x")},
                        {"TLS_Server_Enable_Known_Cert", S("1")},
                        {"IEC61850_Server_Port", S("999")}});
    full.Write_Known_Certs({Known_Cert_Row(S("c"))});
    full.Write_Variables({Variable_Row(S("v"))});
    TConfig_Folder empty;
    // The expected result comes from compiling the empty folder separately from the object that is
    // used twice below.
    const TCompiled_Banks fresh = empty.Compile();

    TBank_Compiler compiler;
    // The full configuration has to be first: it writes the longer second bank, so old bytes lie
    // where the empty one must put its own. An empty string means the compile succeeded.
    ASSERT_EQ(compiler.Compile_Configuration(full.Paths(), u'.'), QString());
    ASSERT_EQ(compiler.Compile_Configuration(empty.Paths(), u'.'), QString());
    // Only the first Bank1_Length bytes of the buffer count as the result, so the comparison is
    // cut to that length, and likewise for the second bank.
    EXPECT_EQ(compiler.Bank1_Buffer.left(qsizetype(compiler.Bank1_Length)), fresh.Bank1);
    EXPECT_EQ(compiler.Bank2_Buffer.left(qsizetype(compiler.Bank2_Length)), fresh.Bank2);
}

class Bank2_Bad_File : public ::testing::TestWithParam<const char*> {};

TEST_P(Bank2_Bad_File, Stops_The_Compile_Naming_The_File)
{
    TConfig_Folder folder;
    // The row is still open when the root is closed, so the file is not well-formed. Each of the
    // three input files takes its turn as the bad one.
    folder.Write_Raw(QString::fromLatin1(GetParam()), "<root><row Enable=\"Y\"></root>");
    const TCompiled_Banks banks = folder.Compile();
    EXPECT_FALSE(banks.Ok());
    EXPECT_TRUE(banks.Error.contains(QString::fromLatin1(GetParam()))) << banks.Error.toStdString();
    // A failed compile hands back no partial banks, so a caller that overlooks the error has no
    // half-built data to use.
    EXPECT_TRUE(banks.Bank1.isEmpty());
    EXPECT_TRUE(banks.Bank2.isEmpty());
}

// The parameters are file names with a dot, which gtest does not allow in a test name, so
// Case_Name supplies the name.
INSTANTIATE_TEST_SUITE_P(Files, Bank2_Bad_File,
                         ::testing::Values("ParGen.xml", "IEC61850_Variables.xml", "TLS_Known_Cert.xml"),
                         [](const auto& info) { return Case_Name(info.param); });

// A file that exists but cannot be read is an error, not an empty configuration.
TEST(Bank2, Unreadable_File_Is_An_Error)
{
    TConfig_Folder folder;
    // A folder with the name of the file exists under that path but cannot be read as a file. This
    // works without changing access rights, which would have no effect for a privileged user.
    ASSERT_TRUE(QDir().mkpath(folder.File(QStringLiteral("ParGen.xml"))));
    EXPECT_FALSE(folder.Compile().Ok());
}
