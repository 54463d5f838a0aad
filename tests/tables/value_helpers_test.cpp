#include "common/value_helpers.h"

#include <QLocale>
#include <bit>
#include <cstdint>
#include <gtest/gtest.h>
#include <optional>
#include <random>
#include <string>

namespace {

struct TFloat_Case {
    const char* Text;
    char Separator;
    bool Ok;
    float Value;
};

TEST(Text_To_Float, Reads_Either_Decimal_Mark_With_Either_Separator)
{
    const TFloat_Case cases[] = {
        {"2.5", ',', true, 2.5f},    {"2,5", ',', true, 2.5f},       {"2.5", '.', true, 2.5f},
        {"2,5", '.', true, 2.5f},    {"-0,125", ',', true, -0.125f}, {" 10 ", ',', true, 10.0f},
        {"1e3", '.', true, 1000.0f}, {"abc", ',', false, 1.0f},      {"abc", '.', false, 1.0f},
        {"", ',', false, 1.0f},      {"1,2,3", ',', false, 1.0f},    {"1.5x", '.', false, 1.0f},
        {"1e99", '.', false, 1.0f},  {"-", ',', false, 1.0f},        {"-1,5e-1", '.', true, -0.15f},
        {"1e", ',', false, 1.0f},    {",5", ',', true, 0.5f},        {"1 5", '.', false, 1.0f},
        {"+1", '.', true, 1.0f},     {"1e-50", '.', true, 0.0f},
    };
    for (const TFloat_Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " with '" + c.Separator + "'");
        const TFloat_Result result =
            Text_To_Float(QString::fromLatin1(c.Text), QChar::fromLatin1(c.Separator));
        EXPECT_EQ(result.Ok, c.Ok);
        EXPECT_FLOAT_EQ(result.Value, c.Value);
        // The byte form reads the same.
        const TFloat_Result bytes = Text_To_Float(std::string_view(c.Text), QChar::fromLatin1(c.Separator));
        EXPECT_EQ(bytes.Ok, result.Ok);
        EXPECT_EQ(bytes.Value, result.Value);
    }
    // Longer than the usual numbers.
    const std::string third = "0," + std::string(80, '3');
    EXPECT_FLOAT_EQ(Text_To_Float(QString::fromStdString(third), u'.').Value, 1.0f / 3);
    EXPECT_FLOAT_EQ(Text_To_Float(std::string_view(third), u'.').Value, 1.0f / 3);
}

// A leading plus is the number's own sign; blanks, tabs and line breaks around it are
// trimmed, no other space (\240 is U+00A0 in Latin-1).
TEST(Text_To_Float, Takes_A_Leading_Plus_And_Trims_Only_Blanks)
{
    const TFloat_Case cases[] = {
        {"+2", ',', true, 2.0f},       {"+1,5", ',', true, 1.5f},     {"+1.5", '.', true, 1.5f},
        {" +0,5 ", '.', true, 0.5f},   {"1e+2", '.', true, 100.0f},   {"+", ',', false, 1.0f},
        {"++2", ',', false, 1.0f},     {"+-2", ',', false, 1.0f},     {"-+2", ',', false, 1.0f},
        {"2+", ',', false, 1.0f},      {"+e2", '.', false, 1.0f},     {"\t2,5\r\n", ',', true, 2.5f},
        {"\2402,5", ',', false, 1.0f}, {"2,5\240", ',', false, 1.0f},
    };
    for (const TFloat_Case& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " with '" + c.Separator + "'");
        const TFloat_Result result =
            Text_To_Float(QString::fromLatin1(c.Text), QChar::fromLatin1(c.Separator));
        EXPECT_EQ(result.Ok, c.Ok);
        EXPECT_FLOAT_EQ(result.Value, c.Value);
    }
}

// "Without surrounding blanks": the characters up to U+0020, never a Unicode space.
// The short-decimal reading must give, bit for bit, what the general reading gives for
// every text it takes, and must take the usual factors.
void Expect_Same_As_General(const std::string& text, QChar separator)
{
    const std::optional<TFloat_Result> quick = Short_Decimal_To_Float(text, separator);
    if (!quick)
        return;
    const TFloat_Result general = Text_To_Float(std::string_view(text), separator);
    ASSERT_TRUE(general.Ok) << '"' << text << "\" with '" << char(separator.unicode()) << "'";
    ASSERT_TRUE(quick->Ok) << text;
    ASSERT_EQ(std::bit_cast<uint32_t>(quick->Value), std::bit_cast<uint32_t>(general.Value))
        << '"' << text << "\" with '" << char(separator.unicode()) << "'";
}

TEST(Short_Decimal_To_Float, Takes_The_Usual_Factors_And_Leaves_The_Rest)
{
    struct TCase {
        const char* Text;
        bool Taken;
    };
    const TCase cases[] = {
        {"0,5", true},
        {"1.25", true},
        {"-0", true},
        {"+3", true},
        {" 7 ", true},
        {"\t2,5\r\n", true},
        {".5", true},
        {"5.", true},
        {"-0,125", true},
        {"999999999999999", true},
        {"0.00000000000001", true},
        {"1e3", false},
        {"1,5e-2", false},
        {".", false},
        {"-", false},
        {"+", false},
        {"", false},
        {"1.5.2", false},
        {"1,5,2", false},
        {"1 2", false},
        {"+-1", false},
        {"--1", false},
        {"abc", false},
        {"0x10", false},
        {"1234567890123456", false},
        {"0.000000000000001", false},
        {"\2402,5", false},
        {"None", false},
    };
    for (const TCase& c : cases) {
        for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
            SCOPED_TRACE(std::string(c.Text) + " with '" + char(separator.unicode()) + "'");
            EXPECT_EQ(Short_Decimal_To_Float(c.Text, separator).has_value(), c.Taken);
            Expect_Same_As_General(c.Text, separator);
        }
    }
    // Another separator leaves every text to the general reading.
    EXPECT_FALSE(Short_Decimal_To_Float("0,5", QChar(0x066B)));
}

// Every text of up to five characters from the characters a number is made of, and a
// million random decimals of up to 15 digits with the mark anywhere.
TEST(Short_Decimal_To_Float, Reads_Exactly_What_The_General_Reading_Reads)
{
    const std::string alphabet = "0159.,+- e\t";
    std::string text;
    const auto all = [&](auto&& self, std::size_t length) -> void {
        if (::testing::Test::HasFatalFailure())
            return;
        Expect_Same_As_General(text, u'.');
        Expect_Same_As_General(text, u',');
        if (length == 5)
            return;
        for (const char c : alphabet) {
            text.push_back(c);
            self(self, length + 1);
            text.pop_back();
        }
    };
    all(all, 0);

    std::mt19937_64 random(19);
    for (int n = 0; n < 1000000 && !::testing::Test::HasFatalFailure(); ++n) {
        const int digits = int(random() % 15) + 1;
        text.clear();
        if (random() % 4 == 0)
            text.push_back(random() % 2 ? '-' : '+');
        const int mark = int(random() % uint64_t(digits + 1));
        for (int k = 0; k < digits; ++k) {
            if (k == mark)
                text.push_back(random() % 2 ? '.' : ',');
            // Long runs of nines and zeros, where rounding is closest to a tie, as well.
            const uint64_t kind = random() % 8;
            text.push_back(kind == 0 ? '9' : kind == 1 ? '0' : char('0' + random() % 10));
        }
        Expect_Same_As_General(text, random() % 2 ? u'.' : u',');
    }
}

TEST(Trim_Blanks, Trims_Only_Characters_Up_To_U0020)
{
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("  a b  "), QStringLiteral("a b")},
        {QStringLiteral("\t\r\na\n"), QStringLiteral("a")},
        {QString(QChar(1)) + QStringLiteral("a") + QChar(0x1F), QStringLiteral("a")},
        {QStringLiteral(" \u00A0a\u00A0 "), QStringLiteral("\u00A0a\u00A0")},
        {QStringLiteral("\u2003\u3000a\u2028"), QStringLiteral("\u2003\u3000a\u2028")},
        {QStringLiteral(" \t "), QString()},
        {QString(), QString()},
    };
    for (const auto& [text, trimmed] : cases)
        EXPECT_EQ(Trim_Blanks(text), trimmed) << text.toStdString();
}

TEST(Split_IP_Address, Accepts_Four_Groups_Of_0_To_255)
{
    struct TCase {
        const char* Text;
        bool Ok;
        std::array<const char*, 4> Octets;
    };
    const TCase cases[] = {
        {" 192 . 168 .2. 205 ", true, {"192", "168", "2", "205"}},
        {"0.0.0.0", true, {"0", "0", "0", "0"}},
        {"10.0.0", false, {}},
        {"10.0.0.1.5", false, {}},
        {"10.0.256.1", false, {}},
        {"10.0.-1.1", false, {}},
        {"10.a.0.1", false, {}},
        {"10..0.1", false, {}},
        {"", false, {}},
        {"\t10.0.0.1\n", true, {"10", "0", "0", "1"}},
        // U+00A0 is no blank: the group is no number.
        {"10.0.0.1\xA0", false, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Text);
        const TIP_Split split = Split_IP_Address(QString::fromLatin1(c.Text));
        EXPECT_EQ(split.Ok, c.Ok);
        if (c.Ok) {
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(split.Octets[i], QString::fromLatin1(c.Octets[i]));
        }
    }
}

TEST(Get_Decimal_Separator, Follows_The_Locale_And_Falls_Back_To_Comma)
{
    const QLocale saved;
    const struct {
        QLocale Locale;
        QChar Expected;
    } cases[] = {
        {QLocale(QLocale::English, QLocale::UnitedStates), u'.'},
        {QLocale(QLocale::German, QLocale::Germany), u','},
        {QLocale(QLocale::Italian, QLocale::Italy), u','},
        // Arabic writes its own decimal mark, which is neither of the two.
        {QLocale(QLocale::Arabic, QLocale::Egypt), u','},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Locale.name().toStdString());
        QLocale::setDefault(c.Locale);
        EXPECT_EQ(Get_Decimal_Separator(), c.Expected);
    }
    QLocale::setDefault(saved);
}

} // namespace
