/*
 * Runs the table of interface texts through its whole path: bytes are decoded, the text is split
 * into lines, each line is parsed into an index and a text, and the result is laid over the
 * built-in defaults. The first tests feed strings and byte arrays directly. The tests built on the
 * fixture write language files into a temporary folder and load them by language name. The reader
 * tests feed the same file in small pieces and expect the texts of a whole read. The last test
 * ties the shipped English template to the built-in texts.
 */
#include "lang/default_texts.h"
#include "lang/lang_strings.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Encloses a text whose edge blanks count. A bare text is trimmed, while the text between two of
// these marks is kept as it stands.
const QChar Pilcrow = u'\u00B6';

TEST(Lang_Strings, Defaults_Fill_4100_Entries_With_Blank_Filler)
{
    TLang_Strings t;
    // Stops the test on a wrong size, because index 4099 is read below and would lie outside a
    // shorter table.
    ASSERT_EQ(t.Size(), 4100);
    EXPECT_EQ(t[0], QStringLiteral("Begin"));
    EXPECT_EQ(t[9], QStringLiteral("None Configuration Opened "));
    EXPECT_EQ(t[18], QStringLiteral("Error! Project not Valid"));
    EXPECT_EQ(t[1101], QStringLiteral("Error in the Copy values!!! Copy a valid row before Paste it"));
    // An index without a built-in text holds one blank, not an empty string.
    EXPECT_EQ(t[6], QStringLiteral(" "));
    EXPECT_EQ(t[4099], QStringLiteral(" "));
    // Defaults are listed once each, ascending, inside the table.
    for (int k = 0; k < Default_Texts_Count; ++k) {
        // Asserted before the order check, so a negative index ends the test at the entry that has
        // it.
        ASSERT_GE(Default_Texts[k].Index, 0);
        ASSERT_LT(Default_Texts[k].Index, 4100);
        // The first entry has no predecessor to compare with. The strict comparison refuses a
        // repeated index as well as a descending one.
        if (k > 0) {
            ASSERT_LT(Default_Texts[k - 1].Index, Default_Texts[k].Index);
        }
    }
}

// One line of a language file and what the parser must make of it. Text is compared just for lines
// that are to be stored.
struct TLine_Case {
    QString Line;
    int Index;       // -1: the line is ignored
    QString Text;
};

TEST(Parse_Language_Line, Follows_The_File_Format)
{
    // In "STR12= Info" the 2 is the character dropped before "=", which leaves index 1. In
    // "a/b//#/c" the comment mark begins at the third slash, so "a/b/" remains. Nothing after "="
    // means the line is ignored, but a lone pilcrow is an explicit empty text and is stored. A
    // second pilcrow, or one in the middle as in "a¶b", ends the text there.
    const TLine_Case cases[] = {
        {QStringLiteral("STR15 = New"), 15, QStringLiteral("New")},
        {QStringLiteral("  STR15 = New  \t"), 15, QStringLiteral("New")},
        {QStringLiteral("STR 12 = Info"), 12, QStringLiteral("Info")},
        // The character before "=" is never part of the index.
        {QStringLiteral("STR12= Info"), 1, QStringLiteral("Info")},
        {QStringLiteral("STR4099 = Last"), 4099, QStringLiteral("Last")},
        {QStringLiteral("STR4100 = Out"), -1, {}},
        {QStringLiteral("STR-1 = Out"), -1, {}},
        {QStringLiteral("str15 = lower"), -1, {}},
        {QStringLiteral("STR15 New"), -1, {}},
        {QStringLiteral("STRx = New"), -1, {}},
        {QStringLiteral("STR15 = "), -1, {}},
        {QStringLiteral("STR15 = /#/ only a comment"), -1, {}},
        {QStringLiteral("STR15 = Text /#/ comment"), 15, QStringLiteral("Text")},
        // Slashes that start no comment stay in the text.
        {QStringLiteral("STR15 = a/b//#/c"), 15, QStringLiteral("a/b/")},
        {QStringLiteral("STR15 = a/#b /#/ c /#/ d"), 15, QStringLiteral("a/#b")},
        {QStringLiteral("STR15 = ends in /#"), 15, QStringLiteral("ends in /#")},
        {QStringLiteral("STR15 = a = b"), 15, QStringLiteral("a = b")},
        {QStringLiteral("STR9 = ") + Pilcrow + QStringLiteral("None Configuration Opened ") + Pilcrow
             + QStringLiteral(" /#/ comment"),
         9, QStringLiteral("None Configuration Opened ")},
        {QStringLiteral("STR9 = ") + Pilcrow, 9, QString()},
        {QStringLiteral("STR9 = ") + Pilcrow + QStringLiteral("  x  ") + Pilcrow, 9, QStringLiteral("  x  ")},
        {QStringLiteral("STR9 = a") + Pilcrow + QStringLiteral("b"), 9, QStringLiteral("a")},
        {QStringLiteral("; STR9 = comment line"), -1, {}},
    };
    for (const TLine_Case& c : cases) {
        int index = -1;
        QString text;
        const bool stored = Parse_Language_Line(c.Line, index, text);
        // The expected return value follows from the index: -1 stands for a refused line, 0 and
        // above for a stored one.
        EXPECT_EQ(stored, c.Index >= 0) << c.Line.toStdString();
        // Both conditions are needed, so that a line wrongly stored or wrongly refused is reported
        // once and its outputs are not compared as well.
        if (stored && c.Index >= 0) {
            EXPECT_EQ(index, c.Index) << c.Line.toStdString();
            EXPECT_EQ(text, c.Text) << c.Line.toStdString();
        }
    }
}

TEST(Lang_Strings, Later_Line_Wins_And_Line_Ends_Of_Every_Kind)
{
    TLang_Strings t;
    // Mixes CR LF, a lone LF, a lone CR and an empty line, and ends without a line end. STR0
    // occurs twice, first with A and then with D, so entry 0 shows which line wins.
    t.Apply_Language_Text(QStringLiteral("STR0 = A\r\nSTR1 = B\nSTR2 = C\rSTR0 = D\r\n\r\nSTR3 = E"));
    EXPECT_EQ(t[0], QStringLiteral("D"));
    EXPECT_EQ(t[1], QStringLiteral("B"));
    EXPECT_EQ(t[2], QStringLiteral("C"));
    EXPECT_EQ(t[3], QStringLiteral("E"));
    // No line names index 4, so its built-in text must still be there.
    EXPECT_EQ(t[4], QStringLiteral("Step 4"));
}

// The same text in one encoding. Name appears in the failure message, since the raw bytes would be
// hard to read there.
struct TEncoding_Case {
    const char* Name;
    QByteArray Bytes;
};

TEST(Decode_Language_File, Recognises_Each_Encoding)
{
    // The euro sign tells Windows-1252 from Latin-1: byte 80 is the euro sign in the first and a
    // control character in the second.
    const QString expected = QStringLiteral("STR15 = Nuova \u00E8 \u20AC");
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // Writes each 16-bit unit by hand, independent of the byte order of the machine. U+20AC
    // becomes AC 20 in the little-endian array and 20 AC in the big-endian one.
    for (const QChar c : expected) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // In the last case E8 is followed by a blank. UTF-8 would need a continuation byte there, so
    // the bytes can't be UTF-8 and must be taken as Windows-1252.
    const TEncoding_Case cases[] = {
        {"UTF-8 with mark", QByteArray("\xEF\xBB\xBF") + expected.toUtf8()},
        {"UTF-8 without mark", expected.toUtf8()},
        {"UTF-16 LE", utf16le},
        {"UTF-16 BE", utf16be},
        {"Windows-1252", QByteArray("STR15 = Nuova \xE8 \x80")},
    };
    for (const TEncoding_Case& c : cases) {
        // The expected text has no byte-order mark, so a mark left at the front would fail here
        // and would also keep the line from starting with STR.
        EXPECT_EQ(Decode_Language_File(c.Bytes), expected) << c.Name;
        TLang_Strings t;
        t.Apply_Language_Text(Decode_Language_File(c.Bytes));
        EXPECT_EQ(t[15], QStringLiteral("Nuova \u00E8 \u20AC")) << c.Name;
    }
}

// Gives each test its own empty folder and a fresh table, so no language file or text carries over
// from one test to the next. The folder is removed with the fixture.
class Load_Texts_Test : public ::testing::Test {
protected:
    // Puts a file with exactly these bytes into the folder; the encoding is up to the caller.
    void Write(const QString& name, const QByteArray& content)
    {
        Write_File_Bytes(Dir.filePath(name), content);
    }
    QTemporaryDir Dir;
    TLang_Strings Texts;
};

TEST_F(Load_Texts_Test, Empty_Folder_Gives_English_Defaults)
{
    // The language is passed by reference and written back: the loader replaces the requested name
    // when it had to use another one.
    QString language = QStringLiteral("Italiano");
    Texts.Load_Texts(Dir.path(), language);
    EXPECT_EQ(language, QStringLiteral("English"));
    EXPECT_EQ(Texts[15], QStringLiteral("New Configuration"));
}

TEST_F(Load_Texts_Test, Missing_Language_Falls_Back_To_English_File)
{
    // The marked text differs from the built-in one, so the test can tell the English file from
    // the defaults.
    Write(QStringLiteral("English.lng"), "STR15 = New (file)");
    QString language = QStringLiteral("Klingon");
    Texts.Load_Texts(Dir.path(), language);
    EXPECT_EQ(language, QStringLiteral("English"));
    EXPECT_EQ(Texts[15], QStringLiteral("New (file)"));
}

TEST_F(Load_Texts_Test, Each_Load_Starts_From_The_Defaults)
{
    Write(QStringLiteral("A.lng"), "STR10 = from A\nSTR15 = A15");
    Write(QStringLiteral("B.lng"), "STR15 = B15");
    QString language = QStringLiteral("A");
    Texts.Load_Texts(Dir.path(), language);
    EXPECT_EQ(Texts[10], QStringLiteral("from A"));
    language = QStringLiteral("B");
    Texts.Load_Texts(Dir.path(), language);
    EXPECT_EQ(language, QStringLiteral("B"));
    // B.lng has a line for STR15 but none for STR10. If the second load were laid over the first,
    // entry 10 would still read "from A".
    EXPECT_EQ(Texts[15], QStringLiteral("B15"));
    EXPECT_EQ(Texts[10], QStringLiteral("Use Step1 to open or create new configuration"));
}

TEST_F(Load_Texts_Test, Unreadable_File_Keeps_The_Defaults)
{
    // A folder named like a language file is not a file that can be applied.
    QDir(Dir.path()).mkdir(QStringLiteral("A.lng"));
    // No English.lng exists in this folder, so the expected text can come from nowhere but the
    // built-in table.
    QString language = QStringLiteral("A");
    Texts.Load_Texts(Dir.path(), language);
    EXPECT_EQ(Texts[15], QStringLiteral("New Configuration"));
}

TEST_F(Load_Texts_Test, A_File_That_Cannot_Be_Read_Is_Named_And_Refused_At_Once)
{
    // A FIFO would wait for a writer forever, /dev/zero would never end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(Dir.filePath(QStringLiteral("Pipe.lng"))).constData(), 0644), 0);
    // The link itself is an ordinary directory entry, so the loader has to look at what it leads
    // to.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), Dir.filePath(QStringLiteral("Zero.lng"))));
    // The target gone.lng is never created, which leaves a link that leads nowhere.
    ASSERT_TRUE(
        QFile::link(Dir.filePath(QStringLiteral("gone.lng")), Dir.filePath(QStringLiteral("Gone.lng"))));
    // Present as a trap: a loader that wrongly fell back to English would show "New (file)" in the
    // loop below instead of the built-in text.
    Write(QStringLiteral("English.lng"), "STR15 = New (file)");
    const struct {
        const char* Language;
        const char* Says;
    } cases[] = {{"Pipe", "is a FIFO"}, {"Zero", "is a device"}, {"Gone", "a symbolic link to nothing"}};
    for (const auto& c : cases) {
        QString language = QString::fromLatin1(c.Language);
        const QString error = Texts.Load_Texts(Dir.path(), language);
        // The message must open with the full path in native form. The path is built from language
        // after the call, so this also relies on the name being left alone.
        EXPECT_TRUE(
            error.startsWith(QDir::toNativeSeparators(Dir.filePath(language + QStringLiteral(".lng")))))
            << error.toStdString();
        EXPECT_TRUE(error.contains(QLatin1String(c.Says))) << error.toStdString();
        // The file is there, so it is no missing language: the defaults stay.
        EXPECT_EQ(language, QString::fromLatin1(c.Language));
        EXPECT_EQ(Texts[15], QStringLiteral("New Configuration"));
    }
    // The contrast to the cases above: with no directory entry of that name the loader reports no
    // error and takes English.lng.
    QString language = QStringLiteral("Missing");
    EXPECT_EQ(Texts.Load_Texts(Dir.path(), language), QString());
    EXPECT_EQ(Texts[15], QStringLiteral("New (file)"));
}

// A text up to 4,096 characters is taken; a longer one is ignored and the entry keeps its
// text, also when the line is far longer than any line is kept.
TEST(Lang_Strings, Texts_Beyond_The_Bound_Are_Ignored)
{
    // The two lengths lie on either side of the bound: 4,096 characters must be stored, 4,097 must
    // not.
    const QString longest(TLang_Strings::Max_Text_Length, u'a');
    const QString too_long(TLang_Strings::Max_Text_Length + 1, u'b');
    const QString huge_line(TLang_Strings::Max_Line_Length * 3, u'c');
    TLang_Strings t;
    // The bound applies to the text alone. The STR15 line also carries a comment of 5,000
    // characters and is still accepted. The three long lines end in LF, CR LF and CR, so skipping
    // has to stop at each kind of line end.
    t.Apply_Language_Text(QStringLiteral("STR15 = ") + longest + QStringLiteral(" /#/ ") + QString(5000, u'x')
                          + QStringLiteral("\nSTR16 = ") + too_long + QStringLiteral("\r\nSTR17 = ")
                          + huge_line + QStringLiteral("\rSTR20 = after the long lines"));
    EXPECT_EQ(t[15], longest);
    EXPECT_EQ(t[16], QStringLiteral("Open Configuration"));
    EXPECT_EQ(t[17], QStringLiteral("Update Device UDP"));
    // Shows that reading picks up again at the line after the skipped ones.
    EXPECT_EQ(t[20], QStringLiteral("after the long lines"));
}

// However a file is cut into pieces as it is read (inside a UTF-8 or UTF-16 sequence,
// between CR and LF), the texts are those of the whole file.
TEST(Language_File_Reader, Pieces_Of_Any_Size_Give_The_Whole_File)
{
    // In UTF-8 these characters take two, three and four bytes, and the last is a surrogate pair
    // in UTF-16, so small pieces cut through them. STR18 is one character over the bound and must
    // be ignored in either way of reading.
    const QString content =
        QStringLiteral("STR15 = Nuova \u00E8 \u20AC \U0001F600\r\nSTR16 = Apri\rSTR17 = Aggiorna\n"
                       "STR18 = ")
        + QString(TLang_Strings::Max_Text_Length + 1, u'z') + QStringLiteral("\r\nSTR19 = fine");
    QByteArray utf16le("\xFF\xFE", 2);
    QByteArray utf16be("\xFE\xFF", 2);
    // Iterates over 16-bit units, so the two halves of the surrogate pair are written one after
    // the other.
    for (const QChar c : content) {
        utf16le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        utf16be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    // The last file has neither a mark nor valid UTF-8, which makes it the one that exercises the
    // second pass.
    const QByteArray files[] = {QByteArray("\xEF\xBB\xBF") + content.toUtf8(), content.toUtf8(), utf16le,
                                utf16be, QByteArray("STR15 = Nuova \xE8 \x80\r\nSTR16 = Apri")};
    for (const QByteArray& file : files) {
        // Reference result from decoding the complete file in one go; the pieces are measured
        // against it.
        TLang_Strings whole;
        whole.Apply_Language_Text(Decode_Language_File(file));
        for (const int piece : {1, 2, 3, 5, 64, 4096}) {
            SCOPED_TRACE(piece);
            TLanguage_File_Reader reader;
            bool done = false;
            // Without a mark, a byte that is no UTF-8 may turn up after text has already been
            // taken as UTF-8. The reader then asks for a second pass, feeding stops, and the same
            // reader gets the file again from its first byte.
            for (int pass = 0; pass < 2 && !done; ++pass) {
                // The last piece is shortened to what is left, because sliced must not reach past
                // the end. With 10 bytes and pieces of 3 the last one holds 1 byte.
                for (qsizetype at = 0; at < file.size() && !reader.Needs_Second_Pass(); at += piece)
                    reader.Feed(QByteArrayView(file).sliced(at, qMin<qsizetype>(piece, file.size() - at)));
                done = reader.Finish();
            }
            // Two passes must always be enough; texts of an unfinished reader would prove nothing.
            ASSERT_TRUE(done);
            TLang_Strings pieces;
            reader.Apply_To(pieces);
            for (int i = 15; i <= 19; ++i)
                EXPECT_EQ(pieces[i], whole[i]) << i;
        }
    }
}

// Without a byte-order mark the file is UTF-8 only when all of it is: a byte that is no
// UTF-8 far into the file makes the whole file Windows-1252, as if it were read at once.
TEST_F(Load_Texts_Test, One_Byte_That_Is_No_Utf8_Late_In_The_File_Decides_For_All)
{
    // C3 A8 is valid UTF-8 for one letter. Read as Windows-1252 it gives two characters, which is
    // how the test sees that the early line was decoded again.
    QByteArray content = "STR15 = Nuova \xC3\xA8\r\n";
    // The 200,000 blanks put the deciding byte E8 far behind the first line. It is followed by CR,
    // so it can't start a UTF-8 sequence.
    content += QByteArray(200000, ' ') + "\r\nSTR16 = Apri \xE8\r\n";
    Write(QStringLiteral("Italiano.lng"), content);
    QString language = QStringLiteral("Italiano");
    EXPECT_EQ(Texts.Load_Texts(Dir.path(), language), QString());
    EXPECT_EQ(Texts[15], QStringLiteral("Nuova \u00C3\u00A8"));
    EXPECT_EQ(Texts[16], QStringLiteral("Apri \u00E8"));
}

// One line of 100 MB is skipped while it is read, without being kept: the lines around
// it still apply. (How long it takes is measured in bench/startup.cpp.)
TEST_F(Load_Texts_Test, A_File_With_One_Huge_Line_Still_Applies_The_Others)
{
    QFile file(Dir.filePath(QStringLiteral("Huge.lng")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The first line takes 13 bytes, so the STR15 line starts at offset 13 and runs to the line
    // feed written at offset 104,857,600.
    file.write("STR16 = Apri\nSTR15 = ");
    // The hole reads as zero bytes: one line of 100 MB without taking the disk space.
    ASSERT_TRUE(file.seek(100 * 1024 * 1024));
    file.write("\nSTR17 = Aggiorna\n");
    // Closing writes out what is still buffered, so the loader finds the complete file.
    file.close();
    QString language = QStringLiteral("Huge");
    EXPECT_EQ(Texts.Load_Texts(Dir.path(), language), QString());
    EXPECT_EQ(Texts[15], QStringLiteral("New Configuration"));
    EXPECT_EQ(Texts[16], QStringLiteral("Apri"));
    EXPECT_EQ(Texts[17], QStringLiteral("Aggiorna"));
}

TEST(English_Lng, Shipped_Template_Matches_The_Built_In_Texts)
{
    const QString path = QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/English.lng");
    // The template is generated from the built-in texts, which makes them the source and the
    // shipped file a copy.
    const QByteArray expected = Default_Language_File();
    // With the variable set the shipped file is rewritten before it is compared, so that run
    // updates the source tree.
    if (qEnvironmentVariableIsSet("TESSARA_WRITE_ENGLISH_LNG"))
        Write_File_Bytes(path, expected);
    EXPECT_EQ(Read_File_Bytes(path), expected)
        << "resources/LANGUAGE/English.lng is out of date: run test_lang with TESSARA_WRITE_ENGLISH_LNG=1";

    // Read back through the loader, the template reproduces every built-in text.
    TLang_Strings from_file;
    // Overwrites the defaults first. Otherwise an entry the template lacks would still hold its
    // built-in text and pass unnoticed.
    for (int i = 0; i < TLang_Strings::Count; ++i)
        from_file.Set(i, QStringLiteral("?"));
    from_file.Apply_Language_Text(Decode_Language_File(expected));
    const TLang_Strings defaults;
    // Compares the listed indices alone, since other entries may still hold the question mark.
    for (int k = 0; k < Default_Texts_Count; ++k) {
        const int i = Default_Texts[k].Index;
        EXPECT_EQ(from_file[i], defaults[i]) << i;
    }
}

} // namespace
