#include "common/terminal_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

struct TCharacter_Case {
    char16_t Character;
    const char* Text;   // as Terminal_Text shows it; nullptr: unchanged
    const char* Output; // as Terminal_Output shows it; nullptr: unchanged
};

// Every character that moves the cursor or turns a line, and the neighbours of each
// range, which stay as they are.
const TCharacter_Case Characters[] = {
    {0x00, "\\x00", "\\u0000"},     {0x09, "\\x09", nullptr}, // a tab keeps the line
    {0x0A, "\\x0a", nullptr},                                 // a whole output keeps its lines
    {0x0D, "\\x0d", "\\u000d"},     {0x1B, "\\x1b", "\\u001b"},     {0x1F, "\\x1f", "\\u001f"},
    {0x20, nullptr, nullptr},       {0x7E, nullptr, nullptr},       {0x7F, "\\x7f", "\\u007f"},
    {0x85, "\\x85", "\\u0085"}, // next line
    {0x9B, "\\x9b", "\\u009b"}, // the one-byte escape sequence introducer
    {0x9F, "\\x9f", "\\u009f"},     {0xA0, nullptr, nullptr},       {0xE9, nullptr, nullptr},
    {0x061B, nullptr, nullptr},     {0x061C, "\\u061c", "\\u061c"}, // Arabic letter mark
    {0x061D, nullptr, nullptr},     {0x200D, nullptr, nullptr},     {0x200E, "\\u200e", "\\u200e"},
    {0x200F, "\\u200f", "\\u200f"}, {0x2010, nullptr, nullptr},     {0x2027, nullptr, nullptr},
    {0x2028, "\\u2028", "\\u2028"}, // line separator
    {0x2029, "\\u2029", "\\u2029"}, // paragraph separator
    {0x202A, "\\u202a", "\\u202a"}, {0x202B, "\\u202b", "\\u202b"}, {0x202C, "\\u202c", "\\u202c"},
    {0x202D, "\\u202d", "\\u202d"}, {0x202E, "\\u202e", "\\u202e"}, // right-to-left override
    {0x202F, nullptr, nullptr},     {0x2065, nullptr, nullptr},     {0x2066, "\\u2066", "\\u2066"},
    {0x2067, "\\u2067", "\\u2067"}, {0x2068, "\\u2068", "\\u2068"}, {0x2069, "\\u2069", "\\u2069"},
    {0x206A, nullptr, nullptr},     {0xFEFF, nullptr, nullptr},
};

TEST(Terminal_Text, Each_Control_Is_A_Code_And_Its_Neighbours_Stay)
{
    for (const TCharacter_Case& c : Characters) {
        const QString text = QStringLiteral("a") + QChar(c.Character) + QStringLiteral("b");
        const QString shown_text = c.Text ? QStringLiteral("a%1b").arg(QLatin1String(c.Text)) : text;
        const QString shown_output = c.Output ? QStringLiteral("a%1b").arg(QLatin1String(c.Output)) : text;
        EXPECT_EQ(Terminal_Text(text), shown_text) << std::hex << unsigned(c.Character);
        EXPECT_EQ(Terminal_Output(text), shown_output) << std::hex << unsigned(c.Character);
        EXPECT_EQ(Is_Terminal_Control(c.Character), c.Text != nullptr) << std::hex << unsigned(c.Character);
    }
}

TEST(Terminal_Text, Characters_Beyond_The_Basic_Plane_Stay_Whole)
{
    const QString text = QStringLiteral("\U0001F600 \u202E\U0001F600");
    EXPECT_EQ(Terminal_Text(text), QStringLiteral("\U0001F600 \\u202e\U0001F600"));
    EXPECT_EQ(Terminal_Output(text), QStringLiteral("\U0001F600 \\u202e\U0001F600"));
}

// A JSON document stays JSON and reads back as the characters it was written with.
TEST(Terminal_Text, A_Json_Document_Reads_Back_Unchanged)
{
    QString all;
    for (const TCharacter_Case& c : Characters)
        all += QChar(c.Character);
    const QByteArray written = QJsonDocument(QJsonArray{all, QStringLiteral("x")}).toJson();
    const QString output = Terminal_Output(QString::fromUtf8(written));
    for (const QChar c : output)
        EXPECT_TRUE(!Is_Terminal_Control(c.unicode()) || c == u'\n') << std::hex << unsigned(c.unicode());
    QJsonParseError error;
    const QJsonDocument read = QJsonDocument::fromJson(output.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << output.toStdString();
    EXPECT_EQ(read.array().at(0).toString(), all);
}

} // namespace
