/*
 * Checks the variables table's rows on their way to and from the XML file: the check of the cells,
 * the list of rows a save would drop, the writing and the reading back. Rows are built from cell
 * texts joined by "|" with Row and With and handed to the function under test. Errors come back as
 * text, and an empty text means success. A row with a blank Name ends the list for the check, the
 * loss list and the save alike, so these have to agree on what counts as blank. The file tests
 * work on one path in a temporary folder of their own.
 */
#include "tables/iec61850_variables_file.h"

#include "lang/lang_strings.h"
#include "support/test_support.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Readable failure output: the cells joined by "|".
void PrintTo(const TIEC61850_Variable_Row& row, std::ostream* out)
{
    // Starts at cell 1, since cell 0 is not part of the joined form. The function stands outside
    // the unnamed namespace because gtest finds it through the namespace of the row type.
    QStringList cells(row.Cells.begin() + 1, row.Cells.end());
    *out << cells.join(u'|').toStdString();
}

namespace {

using namespace IEC61850_Col;

// Enable | Name | Type | Length | ReadOnly | Position | StartBit | Conversion |
// MultiplicationFactor | Swap | SwapWord | Mnemonic
TIEC61850_Variable_Row Row(const QString& cells)
{
    // Part 0 goes to Enable, the first column after the row number. Cells with no part become
    // empty, so a short text is enough for a sparse row.
    const QStringList parts = cells.split(u'|');
    TIEC61850_Variable_Row row;
    for (int c = Enable; c < Count; ++c)
        row[c] = c - 1 < parts.size() ? parts[c - 1] : QString();
    return row;
}

// Passes all the checks, so a test that changes one cell of it knows which cell caused the error.
const QString Good = QStringLiteral("Y|Power|Float|4|N|10||None|None|N|N|feeder");

// Replaces one cell of a base row. The base can be given too, for cases that need two unusual
// cells or another type.
TIEC61850_Variable_Row With(int col, const QString& value, const QString& base = Good)
{
    TIEC61850_Variable_Row row = Row(base);
    row[col] = value;
    return row;
}

TEST(IEC61850_Validation, Reports_The_First_Failing_Check)
{
    const QString length = QStringLiteral("Error row 1!! Length must be between 1 and 4");
    const QString position = QStringLiteral("Error row 1!! Position must be between 0 and 1437");
    const QString start_bit = QStringLiteral("Error row 1!! Start Bit must be Selected ");
    const QString conversion = QStringLiteral("Error row 1!! Conversion must be Selected ");
    const QString factor = QStringLiteral("Error row 1!! Molt. Factor must be a valid Float");
    // An empty Message means the rows are accepted. Length may be 1 to 4 and Position 0 to 1437,
    // both limits included; numbers may have blanks, a sign or a "$" for hexadecimal. Start Bit is
    // demanded only for the exact type text "Digital (Bit)". The factor is "none" in any case of
    // letters, or a number with a point or a comma. Length is checked before Position, so a row
    // with Length 0 and Position 5000 reports the length.
    const struct {
        const char* Name;
        QVector<TIEC61850_Variable_Row> Rows;
        QString Message;
    } cases[] = {
        {"valid row", {Row(Good)}, {}},
        {"length 0", {With(Length, "0")}, length},
        {"length 5", {With(Length, "5")}, length},
        {"length abc", {With(Length, "abc")}, length},
        {"length hex", {With(Length, "$4")}, {}},
        {"length with blanks and sign", {With(Length, " +2")}, {}},
        {"position 1437", {With(Position, "1437")}, {}},
        {"position 1438", {With(Position, "1438")}, position},
        {"position -1", {With(Position, "-1")}, position},
        {"position empty", {With(Position, "")}, position},
        {"disabled row is not checked", {Row("N|Spare||abc|||||||")}, {}},
        {"enable with blanks is checked",
         {With(Length, "9", " Y |Power|Float|4|N|10||None|None|N|N|")},
         length},
        {"int without start bit", {With(Type, "Int")}, {}},
        {"digital without start bit", {With(Type, "Digital (Bit)")}, start_bit},
        {"digital with blank start bit",
         {With(Start_Bit, " ", "Y|D|Digital (Bit)|1|N|0||None|None|N|N|")},
         start_bit},
        {"digital with start bit", {With(Start_Bit, "3", "Y|D|Digital (Bit)|1|N|0||None|None|N|N|")}, {}},
        {"other spelling of digital is no digital", {With(Type, "DIGITAL (BIT)")}, {}},
        {"conversion empty", {With(Conversion, " ")}, conversion},
        {"factor none", {With(Multiplication_Factor, "none")}, {}},
        {"factor None with blanks", {With(Multiplication_Factor, " None ")}, {}},
        {"factor NONE", {With(Multiplication_Factor, "NONE")}, {}},
        {"factor with point", {With(Multiplication_Factor, "1.5")}, {}},
        {"factor with comma", {With(Multiplication_Factor, "1,5")}, {}},
        {"factor empty", {With(Multiplication_Factor, "")}, factor},
        {"factor letters", {With(Multiplication_Factor, "x2")}, factor},
        {"second row counts its number",
         {Row(Good), With(Length, "7")},
         QStringLiteral("Error row 2!! Length must be between 1 and 4")},
        {"first failing check wins", {With(Position, "5000", "Y|P|Float|0|N|10||None|None|N|N|")}, length},
        {"rows after an empty name are not checked", {Row(Good), With(Name, "  "), With(Length, "0")}, {}},
        {"factor with a plus sign", {With(Multiplication_Factor, "+2")}, {}},
        {"factor with a plus sign and comma", {With(Multiplication_Factor, "+1,5")}, {}},
        // Only blanks, tabs and line breaks are trimmed; a no-break space is part of the text.
        {"name of a no-break space is a name",
         {Row(Good), With(Name, QStringLiteral("\u00A0")), With(Length, "0")},
         QStringLiteral("Error row 3!! Length must be between 1 and 4")},
        {"enable with a tab is checked",
         {With(Length, "9", "\tY|Power|Float|4|N|10||None|None|N|N|")},
         length},
        {"enable with a no-break space is not Y",
         {With(Length, "9", "\u00A0Y|Power|Float|4|N|10||None|None|N|N|")},
         {}},
        {"factor none after a no-break space is no none",
         {With(Multiplication_Factor, QStringLiteral("\u00A0None"))},
         factor},
        {"conversion of a no-break space is selected", {With(Conversion, QStringLiteral("\u00A0"))}, {}},
    };
    TLang_Strings lang;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // All rows of a case are checked in one call, so the number in the message is the row's
        // place in the list, counted from 1.
        EXPECT_EQ(Controllo_Dati(c.Rows, lang), c.Message);
    }
}

// German writes the decimal mark as a comma and English as a point. A factor must be read the same
// way on either system, because the file may come from the other.
TEST(IEC61850_Validation, Factor_Reads_Both_Marks_Under_Either_Locale)
{
    // A default-constructed QLocale is the current default, kept here to be put back at the end.
    const QLocale saved;
    TLang_Strings lang;
    for (const QLocale& locale : {QLocale(QLocale::English), QLocale(QLocale::German)}) {
        QLocale::setDefault(locale);
        // EXPECT and not ASSERT: a failure must not leave the function before the default locale
        // is restored, or later tests would run under the wrong one.
        for (const char* factor : {"1.5", "1,5", "0,001"})
            EXPECT_EQ(Controllo_Dati({With(Multiplication_Factor, factor)}, lang), QString()) << factor;
    }
    QLocale::setDefault(saved);
}

class IEC61850_File : public ::testing::Test {
protected:
    // Each test gets a new, empty folder, so the file does not exist until the test writes it.
    QTemporaryDir Dir;
    QString Path() const { return Dir.filePath(QStringLiteral("IEC61850_Variables.xml")); }
};

TEST_F(IEC61850_File, Writes_The_Used_Rows_Byte_Exact)
{
    // The second row is disabled and has odd but storable cells: it is written all the same,
    // blanks and "0x10" unchanged, because saving does not check values. The last row comes after
    // the blank Name and must not appear.
    const QVector<TIEC61850_Variable_Row> rows = {
        Row("Y|Power|Float|4|N|10||None|None|N|N|feeder 1"),
        Row("N| Spaced & <odd> \"name\" |Int| 2 |Y|0x10|7|Int to Float|1,5|Y|Y|"),
        Row("Y| ||||||||||"), // an empty Name ends the list
        Row("Y|Lost|Int|4|N|0||None|None|N|N|"),
    };
    ASSERT_EQ(Save_IEC61850_Variables(Path(), rows), QString());
    // "&", "<" and the quotation mark are escaped while ">" stays as it is, and the version
    // comment follows the root element without a line break. A change to any of these bytes
    // changes the files users have.
    const QByteArray expected =
        "<IEC61850_Variables>"
        "<row Enable=\"Y\" Name=\"Power\" Type=\"Float\" Length=\"4\" ReadOnly=\"N\" Position=\"10\" "
        "StartBit=\"\" "
        "Conversion=\"None\" MultiplicationFactor=\"None\" Swap=\"N\" SwapWord=\"N\" Mnemonic=\"feeder 1\"/>"
        "<row Enable=\"N\" Name=\" Spaced &amp; &lt;odd> &quot;name&quot; \" Type=\"Int\" Length=\" 2 \" "
        "ReadOnly=\"Y\" Position=\"0x10\" StartBit=\"7\" Conversion=\"Int to Float\" "
        "MultiplicationFactor=\"1,5\" "
        "Swap=\"Y\" SwapWord=\"Y\" Mnemonic=\"\"/>"
        "</IEC61850_Variables><!--SW_VERSION = 1.004-->";
    // Compared as std::string so that a failure prints readable text.
    EXPECT_EQ(Read_File_Bytes(Path()).toStdString(), expected.toStdString());
}

TEST_F(IEC61850_File, Save_Then_Load_Reproduces_Every_Cell)
{
    QVector<TIEC61850_Variable_Row> rows;
    // Fills the whole table. Row i = 49 becomes "Y|Var 49|Int|4|N|196| |None|0,5|N|Y|" with the
    // mnemonic "Grüße ✓ 49"; the single blank in Start Bit and the non-ASCII letters must come
    // back unchanged.
    for (int i = 0; i < IEC61850_Table_Rows; ++i)
        rows << Row(QStringLiteral("%1|Var %2|Int|4|N|%3| |None|0,5|N|Y|Grüße ✓ %2")
                        .arg(i % 2 ? "Y" : "N")
                        .arg(i)
                        .arg(i * 4));
    ASSERT_EQ(Save_IEC61850_Variables(Path(), rows), QString());
    const TIEC61850_Variables_Read read = Read_IEC61850_Variables(Path());
    EXPECT_EQ(read.Error, QString());
    // The count is of the rows found in the file, which here equals the rows returned.
    EXPECT_EQ(read.File_Row_Count, IEC61850_Table_Rows);
    EXPECT_EQ(read.Rows, rows);
}

TEST_F(IEC61850_File, Missing_Attributes_Take_The_Table_Defaults)
{
    const TIEC61850_Variables_Read read =
        Read_IEC61850_Variables(Test_Data("tables/variables_missing_attributes.xml"));
    ASSERT_EQ(read.Error, QString());
    ASSERT_EQ(read.Rows.size(), 3);
    // No Enable: enabled; no ReadOnly/Swap/SwapWord: "N"; others empty.
    EXPECT_EQ(read.Rows[0], Row("Y|Meter|Float|4|N|10||None|None|N|N|"));
    // Missing texts stay empty and are not filled with "None": only Enable and the three "N"
    // columns have a default.
    EXPECT_EQ(read.Rows[1], Row("N|Spare|||Y|||||Y|Y|"));
    // Any element of the root is a row; values are taken unchanged.
    EXPECT_EQ(read.Rows[2], Row(" Y|Third|FLOAT||N|||||N|N|"));
}

// The limit cuts the returned rows, not the count: with 60 rows in the file and 50 asked for,
// File_Row_Count is still 60, and a caller can tell that 10 were left out.
TEST_F(IEC61850_File, Reads_Every_Row_But_Takes_Only_The_Asked_Ones)
{
    QByteArray xml = "<IEC61850_Variables>";
    for (int i = 1; i <= 60; ++i)
        xml += QStringLiteral("<row Name=\"V%1\"/>").arg(i).toUtf8();
    xml += "</IEC61850_Variables>";
    Write_File_Bytes(Path(), xml);
    const TIEC61850_Variables_Read table = Read_IEC61850_Variables(Path(), IEC61850_Table_Rows);
    EXPECT_EQ(table.File_Row_Count, 60);
    ASSERT_EQ(table.Rows.size(), 50);
    EXPECT_EQ(table.Rows.last()[Name], QStringLiteral("V50"));
    // Without a limit all rows are returned.
    EXPECT_EQ(Read_IEC61850_Variables(Path()).Rows.size(), 60);
}

TEST_F(IEC61850_File, Missing_Malformed_And_Rootless_Files)
{
    // A file that does not exist is an empty table and no error, as in a new project.
    const TIEC61850_Variables_Read missing = Read_IEC61850_Variables(Path());
    EXPECT_EQ(missing.Error, QString());
    EXPECT_TRUE(missing.Rows.isEmpty());

    const QString malformed_path = Test_Data("tables/variables_malformed.xml");
    const TIEC61850_Variables_Read malformed = Read_IEC61850_Variables(malformed_path);
    EXPECT_TRUE(malformed.Error.contains(QDir::toNativeSeparators(malformed_path)))
        << malformed.Error.toStdString();
    // The message gives the file and the line, and no rows from before the faulty place are handed
    // over, so a half-read table cannot be taken for a whole one.
    EXPECT_TRUE(malformed.Error.contains(QStringLiteral("line 1"))) << malformed.Error.toStdString();
    EXPECT_TRUE(malformed.Rows.isEmpty());
    EXPECT_EQ(malformed.File_Row_Count, 0);

    // The first node is taken as the root: behind a comment there is no row, and the file
    // is said to give nothing.
    Write_File_Bytes(Path(), "<!--note--><IEC61850_Variables><row Name=\"A\"/></IEC61850_Variables>");
    const TIEC61850_Variables_Read rootless = Read_IEC61850_Variables(Path());
    EXPECT_EQ(rootless.Error,
              QDir::toNativeSeparators(Path()) + QStringLiteral(": starts with a comment: no usable root"));
    EXPECT_TRUE(rootless.Rows.isEmpty());
}

// What OK would drop although it holds data: every row from the first empty Name on with
// a cell other than the check boxes.
TEST(IEC61850_Rows_Lost, From_The_First_Empty_Name_The_Rows_With_Data)
{
    // A new row as the table makes it. It must count as empty whatever its check boxes hold.
    const TIEC61850_Variable_Row fresh = New_IEC61850_Row();
    // Row numbers in Lost count from 1. With an empty row inserted in the middle, the list ends at
    // row 2; rows 3 and 5 hold data and are lost, while row 4 is empty and is not named. The row
    // with the empty Name counts itself if another cell of it is filled, as in the mnemonic case.
    // A no-break space is a Name here, just as in the check, so it opens no gap.
    const struct {
        const char* Name;
        QVector<TIEC61850_Variable_Row> Rows;
        QVector<int> Lost;
    } cases[] = {
        {"all used", {Row(Good), Row(Good)}, {}},
        {"empty rows after the list", {Row(Good), fresh, fresh}, {}},
        {"check boxes alone are no data", {Row(Good), Row("N||||Y|||||Y|Y|"), fresh}, {}},
        {"blank cells are no data", {Row(Good), Row("Y| |\t||||||||| ")}, {}},
        {"an inserted empty row in the middle", {Row(Good), fresh, Row(Good), fresh, Row(Good)}, {3, 5}},
        {"the empty-name row itself with a mnemonic", {Row(Good), With(Name, ""), fresh}, {2}},
        {"a type alone is data", {fresh, Row("Y||Int|||||||||")}, {2}},
        {"a no-break space name is a name, not a gap", {With(Name, QStringLiteral("\u00A0")), Row(Good)}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IEC61850_Rows_Lost_On_Save(c.Rows), c.Lost) << c.Name;
    // The form in which the numbers appear in the question put to the user.
    EXPECT_EQ(Row_Numbers_Text({3, 5, 12}), QStringLiteral("3, 5, 12"));
}

// A cell holding a character no XML file can carry is refused with its row and column,
// and the file keeps its bytes (a pasted U+0001 was once saved as "&#01;").
TEST_F(IEC61850_File, A_Cell_Xml_Cannot_Carry_Is_Not_Written)
{
    // Any known content will do: it shows afterwards that the refused save did not touch the file.
    Write_File_Bytes(Path(), "old");
    // Row 1 is good, so the refusal has to cover the whole save, not just the faulty row. "feeder"
    // has six letters, which makes the added U+0001 character 7, counted from 1.
    const QString error =
        Save_IEC61850_Variables(Path(), {Row(Good), With(Mnemonic, QStringLiteral("feeder") + QChar(1))});
    EXPECT_EQ(error,
              QDir::toNativeSeparators(Path())
                  + QStringLiteral(": row 2, Mnemonic holds U+0001 (character 7), which an XML file cannot "
                                   "carry; not written"));
    EXPECT_EQ(Read_File_Bytes(Path()), QByteArray("old"));
}

// The save does not create a missing folder. It fails with a message that holds the path in the
// platform's own notation.
TEST_F(IEC61850_File, A_Save_That_Fails_Names_The_File)
{
    const QString path = Dir.filePath(QStringLiteral("no such folder/IEC61850_Variables.xml"));
    const QString error = Save_IEC61850_Variables(path, {Row(Good)});
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

} // namespace
