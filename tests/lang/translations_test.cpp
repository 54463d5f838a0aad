/*
 * Checks the shipped translations and flag pictures against the built-in texts and a size limit.
 * Both suites take base names as parameters, add the extension and read the files from the source
 * tree, so an incomplete translation fails without starting the program.
 */
#include "lang/default_texts.h"
#include "lang/lang_strings.h"

#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

QString Shipped(const char* name)
{
    return QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/") + QString::fromLatin1(name);
}

// An empty text counts as not blank at either edge; the check also keeps front from being called
// on it.
bool Starts_Blank(const QString& s)
{
    return !s.isEmpty() && s.front() == u' ';
}
bool Ends_Blank(const QString& s)
{
    return !s.isEmpty() && s.back() == u' ';
}

class Translations : public ::testing::TestWithParam<const char*> {};
class Flags : public ::testing::TestWithParam<const char*> {};

// Names each test after its file, so the names may hold just letters, digits and underscores.
std::string Param_Name(const ::testing::TestParamInfo<const char*>& info)
{
    return info.param;
}

} // namespace

TEST_P(Translations, Translate_Every_Built_In_Text_And_Keep_Its_Edge_Blanks)
{
    const QString path = Shipped(GetParam()) + QStringLiteral(".lng");
    EXPECT_TRUE(Read_File_Bytes(path).startsWith("\xEF\xBB\xBF")) << "UTF-8 with a byte-order mark";
    // A marker in every entry shows which ones the file left untouched.
    TLang_Strings lang;
    // The leading control character keeps the marker from matching a real translation.
    const QString marker = QStringLiteral("\x01untranslated");
    for (int k = 0; k < TLang_Strings::Count; ++k)
        lang.Set(k, marker);
    ASSERT_TRUE(lang.Apply_Language_File(path));
    const TLang_Strings english;
    int differing = 0;
    for (int k = 0; k < Default_Texts_Count; ++k) {
        const int index = Default_Texts[k].Index;
        const QString& text = lang[index];
        ASSERT_NE(text, marker) << "no translation for STR" << index;
        EXPECT_FALSE(text.trimmed().isEmpty()) << "STR" << index;
        // Texts joined to others keep their blanks where the English has them.
        const QString& own = english[index];
        // 318 closes the language question: "?" in English, words after a blank elsewhere.
        if (index != 318) {
            EXPECT_EQ(Starts_Blank(text), Starts_Blank(own))
                << "STR" << index << " '" << text.toStdString() << "'";
            EXPECT_EQ(Ends_Blank(text), Ends_Blank(own))
                << "STR" << index << " '" << text.toStdString() << "'";
        }
        // Adds 1 for each text that differs from the English one. Some words may be the same in
        // both languages, hence the limit of three quarters below: of 400 texts, 301 would have to
        // differ.
        differing += text != own;
    }
    // Nothing outside the built-in entries: those indices belong to other windows.
    for (int k = 0; k < TLang_Strings::Count; ++k) {
        // A single blank is the filler of an index without a built-in text.
        if (english[k] == QStringLiteral(" ")) {
            EXPECT_EQ(lang[k], marker) << "STR" << k;
        }
    }
    EXPECT_GT(differing, Default_Texts_Count * 3 / 4) << "mostly English still";
}

TEST_P(Flags, Are_Small_48_By_48_Bitmaps)
{
    const QByteArray bmp = Read_File_Bytes(Shipped(GetParam()) + QStringLiteral(".bmp"));
    // The two sizes read below occupy bytes 18 to 25, so 26 bytes are the least needed.
    ASSERT_GE(bmp.size(), 26);
    EXPECT_TRUE(bmp.startsWith("BM"));
    // Each byte is made unsigned before it is widened, since a signed char of 80 or more in hex
    // would spill ones into the higher bytes. The bytes 30 00 00 00 give 48.
    const auto le32 = [&](int at) {
        return quint32(quint8(bmp[at])) | quint32(quint8(bmp[at + 1])) << 8
               | quint32(quint8(bmp[at + 2])) << 16 | quint32(quint8(bmp[at + 3])) << 24;
    };
    EXPECT_EQ(le32(18), 48u);
    // A bitmap stored top-down has a negative height and fails here too.
    EXPECT_EQ(le32(22), 48u);
    // Uncompressed pixels of 4 bytes need 48 * 48 * 4 = 9,216 bytes, which fits below 16,384.
    EXPECT_LT(bmp.size(), 16 * 1024);
}

// A new language needs its name here to be checked, and in the list below for its flag.
INSTANTIATE_TEST_SUITE_P(Shipped, Translations, ::testing::Values("Italiano", "Deutsch"), Param_Name);
INSTANTIATE_TEST_SUITE_P(Shipped, Flags, ::testing::Values("Italiano", "Deutsch", "DefaultFlag"), Param_Name);
