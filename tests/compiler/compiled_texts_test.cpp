// What the compile leaves out of the files or stores otherwise than written: the
// judgement of a text stored one byte per code unit, of an Enable cell, and the compile's
// refusal of a text the device would see end early.
#include "compiler_fixture.h"

#include "compiler/compiled_texts.h"
#include "lang/lang_strings.h"

#include <QDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

struct TChar_Case {
    const char* Title;
    QString Text;
    qsizetype Stored_Units;
    // Each character found: code, place, stored bytes.
    std::vector<std::tuple<char32_t, int, QByteArray>> Expected;
};

void PrintTo(const TChar_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Byte_Text_Chars_Case : public ::testing::TestWithParam<TChar_Case> {};

TEST_P(Byte_Text_Chars_Case, Finds_Each_Character_With_Its_Place_And_Bytes)
{
    const TChar_Case& c = GetParam();
    const std::vector<TByte_Char> found = Byte_Text_Chars(c.Text, c.Stored_Units);
    ASSERT_EQ(found.size(), c.Expected.size());
    for (std::size_t i = 0; i < found.size(); ++i) {
        const auto& [code, place, stored] = c.Expected[i];
        EXPECT_EQ(uint(found[i].Code), uint(code)) << i;
        EXPECT_EQ(found[i].Place, place) << i;
        EXPECT_EQ(found[i].Stored.toHex(' '), stored.toHex(' ')) << i;
        EXPECT_EQ(found[i].Ends_Text(), stored.contains('\0')) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Byte_Text_Chars_Case,
    ::testing::Values(
        TChar_Case{"ascii", QStringLiteral("Pump_Run"), -1, {}},
        TChar_Case{"latin1_is_one_byte_already", QStringLiteral("\u00C9nergie \u00E9\u00FF"), -1, {}},
        TChar_Case{"l_with_stroke", QStringLiteral("Temp\u0141"), -1, {{0x141, 5, QByteArray("\x41", 1)}}},
        TChar_Case{"low_byte_zero",
                   QStringLiteral("A\u0100B\u0200"),
                   -1,
                   {{0x100, 2, QByteArray("\0", 1)}, {0x200, 4, QByteArray("\0", 1)}}},
        // U+1F600 is D83D DE00: its second half leaves a zero.
        TChar_Case{"emoji_with_zero_half",
                   QStringLiteral("x\U0001F600y"),
                   -1,
                   {{0x1F600, 2, QByteArray("\x3D\x00", 2)}}},
        // A pair counts as one character: U+0141 is the third.
        TChar_Case{"place_after_a_pair",
                   QStringLiteral("\U0001F601\u00E9\u0141"),
                   -1,
                   {{0x1F601, 1, QByteArray("\x3D\x01", 2)}, {0x141, 3, QByteArray("\x41", 1)}}},
        TChar_Case{
            "lone_surrogate_half", QString(QChar(0xDC00)) + u'a', -1, {{0xDC00, 1, QByteArray("\0", 1)}}},
        TChar_Case{"beyond_the_stored_part", QStringLiteral("abc\u0100"), 3, {}},
        // Only the first half of the pair is stored: nothing ends the text there.
        TChar_Case{"pair_cut_by_the_stored_part",
                   QStringLiteral("ab\U0001F600"),
                   3,
                   {{0x1F600, 3, QByteArray("\x3D", 1)}}}),
    [](const auto& info) { return std::string(info.param.Title); });

TEST(Enable_Is_Plain, Only_Exactly_Y_Or_N)
{
    for (const char* plain : {"Y", "N"}) {
        EXPECT_TRUE(Enable_Is_Plain(plain)) << plain;
        EXPECT_TRUE(Enable_Is_Plain(QString::fromLatin1(plain))) << plain;
    }
    for (const char* unclear : {"Y ", " Y", "y", "n", "\xEF\xBB\xBFY", "", "YES", "1", "YN"}) {
        EXPECT_FALSE(Enable_Is_Plain(unclear)) << unclear;
        EXPECT_FALSE(Enable_Is_Plain(Cell_Text(unclear))) << unclear;
    }
    EXPECT_FALSE(Enable_Is_Plain(static_cast<const char*>(nullptr)));
}

TEST(Cell_Text, Keeps_A_Leading_U_FEFF)
{
    EXPECT_EQ(Cell_Text("\xEF\xBB\xBFY"), QStringLiteral("\uFEFFY"));
    EXPECT_EQ(Cell_Text("AB\xEF\xBB\xBF", 2), QStringLiteral("AB"));
}

TEST(Visible_Value, Shows_What_Cannot_Be_Seen)
{
    EXPECT_EQ(Visible_Value(u"Y "), QStringLiteral("Y "));
    EXPECT_EQ(Visible_Value(u"\uFEFFY"), QStringLiteral("<U+FEFF>Y"));
    EXPECT_EQ(Visible_Value(u"Y\u00A0\t"), QStringLiteral("Y<U+00A0><U+0009>"));
    EXPECT_EQ(Visible_Value(u"\u00E9\U0001F600"), QStringLiteral("\u00E9\U0001F600"));
    EXPECT_EQ(Visible_Value(QString(100, u'y')), QString(40, u'y') + u'…');
}

TEST(Compile_Finding_Text, Names_The_Field_And_Hides_A_Password)
{
    const TLang_Strings lang;
    std::vector<TCompile_Finding> findings;
    Add_Byte_Text_Findings(findings, TCompile_File::Variables, 3, "Name", u"Temp\u0141\u0100", -1, false);
    Add_Byte_Text_Findings(findings, TCompile_File::Par_Gen, 0, "IEC61850_Server_Password", u"\u0141\u0100",
                           -1, true);
    ASSERT_EQ(findings.size(), 4u);
    EXPECT_EQ(
        Compile_Finding_Text(findings[0], lang),
        QStringLiteral("row 3, Name holds U+0141 (character 5), which the bank stores as 0x41: the device "
                       "gets another character"));
    EXPECT_EQ(
        Compile_Finding_Text(findings[1], lang),
        QStringLiteral("row 3, Name holds U+0100 (character 6), whose low byte is zero: the device would "
                       "see the text end there, so the compile refuses it"));
    EXPECT_EQ(
        Compile_Finding_Text(findings[2], lang, QStringLiteral("Server, Password")),
        QStringLiteral("Server, Password holds a character beyond U+00FF (character 1): the device gets "
                       "another character"));
    EXPECT_EQ(
        Compile_Finding_Text(findings[3], lang),
        QStringLiteral("IEC61850_Server_Password holds a character whose low byte is zero (character 2): "
                       "the device would see the text end there, so the compile refuses it"));
    EXPECT_FALSE(findings[0].Refused());
    EXPECT_TRUE(findings[1].Refused());
    // The refusal of a password names its place only.
    EXPECT_FALSE(
        Compile_Refusal_Text(findings[3], QStringLiteral("ParGen.xml")).contains(QStringLiteral("0100")));
}

// The compile's own view of the files: rows counted in the file, disabled ones included.
TEST(Compile_Findings, Rows_The_Compile_Leaves_Out_And_Names_It_Stores_Otherwise)
{
    TConfig_Folder folder;
    folder.Write_Variables({Variable_Row(QStringLiteral("A")),
                            Variable_Row(QStringLiteral("B"), {{"Enable", QStringLiteral("N")}}),
                            Variable_Row(QStringLiteral("C"), {{"Enable", QStringLiteral("Y ")}}),
                            Variable_Row(QStringLiteral("D"), {{"Enable", QStringLiteral("\uFEFFY")}}),
                            Variable_Row(QStringLiteral("E"), {{"Enable", QString()}}),
                            Variable_Row(QStringLiteral("F\u0141")),
                            // A disabled row's name never reaches the bank.
                            Variable_Row(QStringLiteral("G\u0100"), {{"Enable", QStringLiteral("N")}})});
    TBank_Compiler compiler;
    ASSERT_EQ(compiler.Load_IEC61850_Variables(folder.Paths().IEC61850_Variables, u'.'), QString());
    using K = TCompile_Finding::TKind;
    ASSERT_EQ(compiler.Findings.size(), 4u);
    EXPECT_EQ(compiler.Findings[0].Kind, K::Enable_Unclear);
    EXPECT_EQ(compiler.Findings[0].Row, 3);
    EXPECT_EQ(compiler.Findings[0].Value, QStringLiteral("Y "));
    EXPECT_EQ(compiler.Findings[1].Row, 4);
    EXPECT_EQ(compiler.Findings[1].Value, QStringLiteral("\uFEFFY"));
    EXPECT_EQ(compiler.Findings[2].Kind, K::Enable_Missing);
    EXPECT_EQ(compiler.Findings[2].Row, 5);
    EXPECT_EQ(compiler.Findings[3].Kind, K::Byte_Char);
    EXPECT_EQ(compiler.Findings[3].Row, 6);
    EXPECT_EQ(uint(compiler.Findings[3].Char.Code), 0x141u);
    EXPECT_EQ(compiler.IEC61850.Var_Number, 2u);
}

// A file the byte reader gives up on half way is read again as a document: the rows it
// had taken are not told twice.
TEST(Compile_Findings, A_File_Read_Again_As_A_Document_Tells_Each_Row_Once)
{
    TConfig_Folder folder;
    folder.Write_Raw(
        QStringLiteral("IEC61850_Variables.xml"),
        "<IEC61850_Variables><row Enable=\"y\" Name=\"A\"/><row Enable=\"Y\" Name=\"B\xC5\x81\"/>"
        "<row Enable=\"Y\" Name=\"C&amp;D\"/></IEC61850_Variables>");
    TBank_Compiler compiler;
    ASSERT_EQ(compiler.Load_IEC61850_Variables(folder.Paths().IEC61850_Variables, u'.'), QString());
    ASSERT_EQ(compiler.Findings.size(), 2u);
    EXPECT_EQ(compiler.Findings[0].Row, 1);
    EXPECT_EQ(compiler.Findings[1].Row, 2);
}

struct TRefusal_Case {
    const char* Title;
    const char* Key; // ParGen.xml key, or nullptr for the Name of the second variable row
    QString Text;
    const char* Refusal; // after "<file>: "; nullptr: compiled
};

void PrintTo(const TRefusal_Case& c, std::ostream* os)
{
    *os << c.Title;
}

class Compile_Refusal : public ::testing::TestWithParam<TRefusal_Case> {};

TEST_P(Compile_Refusal, A_Text_The_Device_Would_See_End_Early)
{
    const TRefusal_Case& c = GetParam();
    TConfig_Folder folder;
    std::vector<TKey> keys = {{"Ethernet_TCP_Port", QStringLiteral("502")}};
    if (c.Key)
        keys.push_back({c.Key, c.Text});
    folder.Write_Par_Gen(keys);
    folder.Write_Variables(
        {Variable_Row(QStringLiteral("A")), Variable_Row(c.Key ? QStringLiteral("B") : c.Text)});
    const TCompiled_Banks banks = folder.Compile();
    if (!c.Refusal) {
        EXPECT_TRUE(banks.Ok()) << banks.Error.toStdString();
        return;
    }
    const QString file =
        QDir::toNativeSeparators(c.Key ? folder.Paths().Par_Gen : folder.Paths().IEC61850_Variables);
    EXPECT_EQ(banks.Error, file + QStringLiteral(": ") + QString::fromUtf8(c.Refusal));
    EXPECT_TRUE(banks.Bank1.isEmpty());
    EXPECT_TRUE(banks.Bank2.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Compile_Refusal,
    ::testing::Values(
        TRefusal_Case{"name_u0141", nullptr, QStringLiteral("B\u0141"), nullptr},
        TRefusal_Case{"name_u0100", nullptr, QStringLiteral("B\u0100"),
                      "row 2, Name holds U+0100 (character 2), whose low byte is zero: the device would see "
                      "the text end there"},
        TRefusal_Case{"name_emoji", nullptr, QStringLiteral("\U0001F600"),
                      "row 2, Name holds U+1F600 (character 1), whose low byte is zero: the device would see "
                      "the text end there"},
        TRefusal_Case{"device_name", "Eth_Conn_Device_Name", QStringLiteral("Bay\u0200"),
                      "Eth_Conn_Device_Name holds U+0200 (character 4), whose low byte is zero: the device "
                      "would see the text end there"},
        // The bank keeps 31 characters of the device name and 1024 of the NTP text.
        TRefusal_Case{"device_name_beyond_31", "Eth_Conn_Device_Name", QString(31, u'n') + QChar(0x100),
                      nullptr},
        TRefusal_Case{
            "ntp_text", "NTP_Server_URL", QStringLiteral("ntp.\u0100"),
            "NTP_Server_URL holds U+0100 (character 5), whose low byte is zero: the device would see "
            "the text end there"},
        TRefusal_Case{"ntp_text_beyond_1024", "NTP_Server_URL", QString(1024, u'n') + QChar(0x100), nullptr},
        TRefusal_Case{"password", "IEC61850_Server_Password", QStringLiteral("p\u0300ss"),
                      "IEC61850_Server_Password holds a character whose low byte is zero (character 2): the "
                      "device would see the text end there"}),
    [](const auto& info) { return std::string(info.param.Title); });

// A name that begins with U+FEFF keeps it in the bank (0xFF), as every other character.
TEST(Compile_Findings, A_Leading_U_FEFF_Of_A_Name_Is_Stored)
{
    TConfig_Folder folder;
    folder.Write_Variables({Variable_Row(QStringLiteral("\uFEFFPump"))});
    TBank_Compiler compiler;
    ASSERT_EQ(compiler.Load_IEC61850_Variables(folder.Paths().IEC61850_Variables, u'.'), QString());
    ASSERT_EQ(compiler.IEC61850.Variables.size(), 1u);
    EXPECT_EQ(compiler.IEC61850.Name(compiler.IEC61850.Variables[0]), std::string_view("\xFFPump"));
    ASSERT_EQ(compiler.Findings.size(), 1u);
    EXPECT_EQ(uint(compiler.Findings[0].Char.Code), 0xFEFFu);
}

} // namespace
