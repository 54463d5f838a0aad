#include "common/value_helpers.h"

#include <QLocale>
#include <gtest/gtest.h>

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
