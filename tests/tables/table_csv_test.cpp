#include "tables/table_csv.h"

#include "common/value_helpers.h"
#include "common/xml_file.h"
#include "lang/lang_strings.h"
#include "support/test_support.h"

#include <QDirIterator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

const TLang_Strings English;

const QByteArray Variables_Header = "Enable,Name,Type,Length,ReadOnly,Position,StartBit,Conversion,"
                                    "MultiplicationFactor,Swap,SwapWord,Mnemonic\r\n";

QString Cells(const TIEC61850_Variable_Row& row)
{
    QStringList cells(row.Cells.begin() + 1, row.Cells.end());
    return cells.join(u'|');
}

QString Cells(const TTLS_Known_Cert_Row& row)
{
    return (row.Enable ? QStringLiteral("Y|") : QStringLiteral("N|")) + row.Certificate + u'|' + row.Mnemonic;
}

// Imports bytes into one of the tables: the refusal, or the rows as "cell|cell|...".
template <typename TRead> QStringList Outcome(const TRead& read)
{
    if (!read.Error.isEmpty())
        return {read.Error};
    QStringList rows;
    for (const auto& row : read.Rows)
        rows << Cells(row);
    return rows;
}

QByteArray Lines(const QByteArray& header, int rows, const QByteArray& row)
{
    QByteArray csv = header;
    for (int i = 0; i < rows; ++i)
        csv += row;
    return csv;
}

QByteArray Utf16_Le(const QString& text)
{
    QByteArray bytes("\xFF\xFE");
    for (const QChar c : text)
        bytes += char(c.unicode() & 0xFF) + QByteArray(1, char(c.unicode() >> 8));
    return bytes;
}

enum class TWhich { Variables, Certificates };

struct TImport_Case {
    const char* Name;
    TWhich Table;
    QByteArray Csv;
    std::optional<QChar> Separator;
    QStringList Expected; // the rows, or the one message of a refusal
};

QStringList Import(const TImport_Case& c)
{
    return c.Table == TWhich::Variables ? Outcome(IEC61850_From_Csv(c.Csv, English, c.Separator))
                                        : Outcome(TLS_Known_Cert_From_Csv(c.Csv, English, c.Separator));
}

TEST(Csv_Import, Cases)
{
    const QString all_columns = QStringLiteral("Enable, Name, Type, Length, ReadOnly, Position, StartBit, "
                                               "Conversion, MultiplicationFactor, Swap, SwapWord, Mnemonic");
    const TImport_Case cases[] = {
        {"semicolons, Windows-1252 as a spreadsheet saves it",
         TWhich::Variables,
         "Enable;Name;Type;Length;ReadOnly;Position;StartBit;Conversion;MultiplicationFactor;Swap;SwapWord;"
         "Mnemonic\r\n"
         "Y;S\xFC"
         "d;Float;4;N;10;;None;0,5;N;Y;Z\xE4hler \x80\r\n",
         {},
         {QStringLiteral("Y|Süd|Float|4|N|10||None|0,5|N|Y|Zähler €")}},
        {"tab separator, LF line ends, columns left out",
         TWhich::Variables,
         "Name\tType\tPosition\nA\tInt\t3\nB\tFloat\t4\n",
         {},
         {QStringLiteral("Y|A|Int||N|3||||N|N|"), QStringLiteral("Y|B|Float||N|4||||N|N|")}},
        {"reordered columns in any case, blanks around names, CR line ends",
         TWhich::Variables,
         " mnemonic ,SWAP,name,ENABLE\rmeter,Y,V1,N\r",
         {},
         {QStringLiteral("N|V1|||N|||||Y|N|meter")}},
        {"values unchanged: blanks kept, quotes undone; an empty Enable is N",
         TWhich::Variables,
         "Enable,Name,Mnemonic\r\n, padded ,\"a \"\"b\"\", c\"\r\n",
         {},
         {QStringLiteral("N| padded |||N|||||N|N|a \"b\", c")}},
        {"a short line leaves its last columns missing",
         TWhich::Variables,
         "Name,ReadOnly,Enable\r\nA\r\n",
         {},
         {QStringLiteral("Y|A|||N|||||N|N|")}},
        {"UTF-16 with a byte-order mark",
         TWhich::Certificates,
         Utf16_Le(QStringLiteral("Certificate\né")),
         {},
         {QStringLiteral("Y|é|")}},
        {"UTF-8 with a byte-order mark and certificates spanning lines",
         TWhich::Certificates,
         "\xEF\xBB\xBF"
         "Certificate,Enable,Mnemonic\r\n\"-----BEGIN\r\nQ\"\"x\n-----END\",N,\"a, b\"\r\nZ,n,next\r\n",
         {},
         {QStringLiteral("N|-----BEGIN\r\nQ\"x\n-----END|a, b"), QStringLiteral("N|Z|next")}},
        {"empty rows at the end count for nothing",
         TWhich::Certificates,
         Lines("Enable;Certificate;Mnemonic\r\n", 10, "Y;c;m\r\n") + ";;\r\n\r\n;;\r\n",
         {},
         QStringList(10, QStringLiteral("Y|c|m"))},
        {"an empty row between rows stays a row",
         TWhich::Certificates,
         "Certificate\r\nA\r\n\r\nB\r\n",
         {},
         {QStringLiteral("Y|A|"), QStringLiteral("Y||"), QStringLiteral("Y|B|")}},
        {"the separator given overrides the header's",
         TWhich::Variables,
         "Name;Mnemonic\r\nA;B\r\n",
         QChar(u','),
         {QStringLiteral("Line 1: unknown column \"Name;Mnemonic\"; the columns are ") + all_columns}},
        {"a header only is an empty table", TWhich::Variables, Variables_Header, {}, {}},
        {"unknown column",
         TWhich::Variables,
         "Enable,Nome,Type\r\nY,A,Int\r\n",
         {},
         {QStringLiteral("Line 1: unknown column \"Nome\"; the columns are ") + all_columns}},
        {"repeated column",
         TWhich::Certificates,
         "Certificate;Mnemonic;certificate\r\n",
         {},
         {QStringLiteral("Line 1: the column \"certificate\" is named twice")}},
        {"more fields than the header",
         TWhich::Variables,
         "Name,Type\r\nA,Int\r\nB,Int,4\r\n",
         {},
         {QStringLiteral("Line 3: more fields than the first line names columns")}},
        {"unterminated quote on line 7",
         TWhich::Variables,
         "Name,Mnemonic\r\nA,\"two\r\nlines\"\r\nB,b\r\nC,c\r\nD,d\r\nE,\"open\r\nF,f\r\nG,g\r\n",
         {},
         {QStringLiteral("Line 7: a quoted field is not closed")}},
        {"51 variables",
         TWhich::Variables,
         Lines(Variables_Header, 51, "Y,V,Int,4,N,0,,None,None,N,N,\r\n"),
         {},
         {QStringLiteral("Line 52: more than 50 rows; the table holds 50")}},
        {"11 certificates, the eleventh after an empty row",
         TWhich::Certificates,
         Lines("Certificate\r\n", 10, "c\r\n") + "\r\nc\r\n",
         {},
         {QStringLiteral("Line 12: more than 10 rows; the table holds 10")}},
        {"U+0001 in a value",
         TWhich::Variables,
         "Name,Mnemonic\r\nA,ok\r\nB,x\x01y\r\n",
         {},
         {QStringLiteral("Line 3: the character U+0001 cannot be stored in the table file")}},
        {"U+FFFE after a value spanning lines",
         TWhich::Certificates,
         "Certificate\r\n\"a\nb\nc\"\r\nd\xEF\xBF\xBE\r\n",
         {},
         {QStringLiteral("Line 5: the character U+FFFE cannot be stored in the table file")}},
        {"a zero byte",
         TWhich::Certificates,
         QByteArray("Certificate\r\nA\0B\r\n", 17),
         {},
         {QStringLiteral("Line 2: the character U+0000 cannot be stored in the table file")}},
        {"an empty file", TWhich::Variables, "", {}, {English[1112]}},
        {"a byte-order mark only", TWhich::Certificates, "\xEF\xBB\xBF", {}, {English[1112]}},
        {"an empty first line", TWhich::Certificates, "\r\nCertificate\r\n", {}, {English[1112]}},
    };
    for (const TImport_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Import(c), c.Expected) << Import(c).join(u'\n').toStdString();
    }
}

// The check-box columns take a spreadsheet's spellings as exactly "Y" or "N"; the other
// columns keep theirs.
TEST(Csv_Import, Check_Boxes_Take_The_Usual_Spellings_And_Refuse_Others)
{
    const QByteArray header = "Name,Enable,ReadOnly,Swap,SwapWord,Mnemonic\r\n";
    const TImport_Case cases[] = {
        {"yes spellings, any case, blanks around",
         TWhich::Variables,
         header + "A,y,Y,yes,TRUE,y\r\nB, Yes ,\t1,True ,YES,yes\r\n",
         {},
         {QStringLiteral("Y|A|||Y|||||Y|Y|y"), QStringLiteral("Y|B|||Y|||||Y|Y|yes")}},
        {"no spellings and empty fields",
         TWhich::Variables,
         header + "A,n,N,no,FALSE,n\r\nB, 0 ,,No, false ,\r\n",
         {},
         {QStringLiteral("N|A|||N|||||N|N|n"), QStringLiteral("N|B|||N|||||N|N|")}},
        {"a missing column or field keeps the table file's default",
         TWhich::Variables,
         "Name,ReadOnly,Swap\r\nA,yes\r\n",
         {},
         {QStringLiteral("Y|A|||Y|||||N|N|")}},
        {"an empty row inside the list gets N where the header has the column",
         TWhich::Variables,
         "Name,Enable\r\nA,Y\r\n,\r\nB,Y\r\n",
         {},
         {QStringLiteral("Y|A|||N|||||N|N|"), QStringLiteral("N||||N|||||N|N|"),
          QStringLiteral("Y|B|||N|||||N|N|")}},
        {"maybe on line 7",
         TWhich::Variables,
         header + "A,Y\r\nB,Y\r\nC,Y\r\nD,Y\r\nE,Y\r\nF,maybe\r\n",
         {},
         {QStringLiteral("Line 7: Enable is \"maybe\", not Y or N")}},
        {"a second byte-order mark from two files put together",
         TWhich::Variables,
         "\xEF\xBB\xBF" + header + "A,\xEF\xBB\xBFY\r\n",
         {},
         {QStringLiteral("Line 2: Enable is \"<U+FEFF>Y\", not Y or N")}},
        {"a no-break space is no blank",
         TWhich::Variables,
         header + "A,Y,N,N,N\xC2\xA0\r\n",
         {},
         {QStringLiteral("Line 2: SwapWord is \"N<U+00A0>\", not Y or N")}},
        {"the line of the field, after a value spanning lines",
         TWhich::Variables,
         "Mnemonic,Name,ReadOnly\r\n\"one\r\ntwo\r\nthree\",A,ja\r\n",
         {},
         {QStringLiteral("Line 4: ReadOnly is \"ja\", not Y or N")}},
        {"a word that only starts like yes",
         TWhich::Variables,
         header + "A,Y,yess\r\n",
         {},
         {QStringLiteral("Line 2: ReadOnly is \"yess\", not Y or N")}},
        {"a long value is cut in the message",
         TWhich::Variables,
         header + "A,Y,N," + QByteArray(50, 'x') + "\r\n",
         {},
         {QStringLiteral("Line 2: Swap is \"") + QString(40, u'x') + QChar(0x2026)
          + QStringLiteral("\", not Y or N")}},
        {"certificates: spellings",
         TWhich::Certificates,
         "Enable;Certificate\r\ntrue;A\r\n0;B\r\n;C\r\n",
         {},
         {QStringLiteral("Y|A|"), QStringLiteral("N|B|"), QStringLiteral("N|C|")}},
        {"certificates: a value that is neither",
         TWhich::Certificates,
         "Certificate;Enable\r\nA;on\r\n",
         {},
         {QStringLiteral("Line 2: Enable is \"on\", not Y or N")}},
    };
    for (const TImport_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Import(c), c.Expected) << Import(c).join(u'\n').toStdString();
    }
}

QByteArray Utf16_Be(const QString& text)
{
    QByteArray bytes("\xFE\xFF");
    for (const QChar c : text)
        bytes += QByteArray(1, char(c.unicode() >> 8)) + char(c.unicode() & 0xFF);
    return bytes;
}

// A byte-order mark promises its encoding: bytes that break it are refused on their
// line, never replaced.
TEST(Csv_Import, A_Byte_Order_Mark_Is_Kept_To)
{
    const QString not_utf8 =
        QStringLiteral("the bytes are not UTF-8, as the byte-order mark at the start of the file says");
    const QString not_utf16 =
        QStringLiteral("the bytes are not UTF-16, as the byte-order mark at the start of the file says");
    const TImport_Case cases[] = {
        {"a Windows-1252 byte behind a UTF-8 mark",
         TWhich::Certificates,
         "\xEF\xBB\xBF"
         "Certificate\r\nA\r\nS\xFC"
         "d\r\n",
         {},
         {QStringLiteral("Line 3: ") + not_utf8}},
        {"inside a value spanning lines, CR line ends",
         TWhich::Certificates,
         "\xEF\xBB\xBF"
         "Certificate\r\"a\rb\xC3(\"\r",
         {},
         {QStringLiteral("Line 3: ") + not_utf8}},
        {"a sequence cut at the end of the file",
         TWhich::Certificates,
         "\xEF\xBB\xBF"
         "Certificate\nA\n\xE2\x82",
         {},
         {QStringLiteral("Line 3: ") + not_utf8}},
        {"an encoded surrogate",
         TWhich::Certificates,
         "\xEF\xBB\xBF"
         "Certificate\r\n\xED\xA0\x80\r\n",
         {},
         {QStringLiteral("Line 2: ") + not_utf8}},
        {"an overlong encoding",
         TWhich::Variables,
         "\xEF\xBB\xBF"
         "Name\r\n\xC0\xAF\r\n",
         {},
         {QStringLiteral("Line 2: ") + not_utf8}},
        {"a replacement character written as such is a character",
         TWhich::Certificates,
         "\xEF\xBB\xBF"
         "Certificate\r\n\xEF\xBF\xBD\r\n",
         {},
         {QStringLiteral("Y|\uFFFD|")}},
        {"without a mark, such bytes are Windows-1252",
         TWhich::Certificates,
         "Certificate\r\nS\xFC"
         "d\r\n",
         {},
         {QStringLiteral("Y|Süd|")}},
        {"UTF-16 ending in half a character",
         TWhich::Certificates,
         Utf16_Le(QStringLiteral("Certificate\r\nA\r\nB")) + "\x43",
         {},
         {QStringLiteral("Line 3: ") + not_utf16}},
        {"UTF-16 big-endian ending in half a character",
         TWhich::Certificates,
         Utf16_Be(QStringLiteral("Certificate\nA")) + QByteArray(1, '\0'),
         {},
         {QStringLiteral("Line 2: ") + not_utf16}},
        {"UTF-16 with half a surrogate pair",
         TWhich::Certificates,
         Utf16_Le(QStringLiteral("Certificate\r\nA\r\nB") + QChar(0xD800) + QStringLiteral("C")),
         {},
         {QStringLiteral("Line 3: the character U+D800 cannot be stored in the table file")}},
        {"UTF-16 with a whole pair",
         TWhich::Certificates,
         Utf16_Be(QStringLiteral("Certificate\nA") + QChar(0xD83D) + QChar(0xDE00)),
         {},
         {QStringLiteral("Y|A\U0001F600|")}},
    };
    for (const TImport_Case& c : cases) {
        SCOPED_TRACE(c.Name);
        EXPECT_EQ(Import(c), c.Expected) << Import(c).join(u'\n').toStdString();
    }
}

TEST(Csv_Import, Refusals_Name_The_File_And_Leave_No_Rows)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("points.csv"));
    Write_File_Bytes(path, "Name\r\n\"open\r\n");
    const TIEC61850_Variables_Read read = Read_IEC61850_Csv_File(path, English);
    EXPECT_EQ(read.Error, path + QStringLiteral(": Line 2: a quoted field is not closed"));
    EXPECT_TRUE(read.Rows.isEmpty());
    const TTLS_Known_Cert_Read missing =
        Read_TLS_Known_Cert_Csv_File(dir.filePath(QStringLiteral("none.csv")), English);
    EXPECT_TRUE(missing.Error.startsWith(dir.filePath(QStringLiteral("none.csv")) + QStringLiteral(": ")))
        << missing.Error.toStdString();
}

TEST(Csv_Export, Writes_Utf8_With_Mark_Crlf_And_Quotes_Only_Where_Needed)
{
    QVector<TTLS_Known_Cert_Row> rows = {
        {true, QStringLiteral("-----BEGIN\nAB\"C\n-----END"), QStringLiteral("a;b")},
        {false, QStringLiteral("plain é"), QStringLiteral("x,y")},
        {true, QStringLiteral(" "), QStringLiteral("after the list ends")},
    };
    EXPECT_EQ(TLS_Known_Cert_To_Csv(rows, u';'), QByteArray("\xEF\xBB\xBF"
                                                            "Enable;Certificate;Mnemonic\r\n"
                                                            "Y;\"-----BEGIN\nAB\"\"C\n-----END\";\"a;b\"\r\n"
                                                            "N;plain \xC3\xA9;x,y\r\n"));
    EXPECT_EQ(TLS_Known_Cert_To_Csv(rows.mid(1, 1), u','), QByteArray("\xEF\xBB\xBF"
                                                                      "Enable,Certificate,Mnemonic\r\n"
                                                                      "N,plain \xC3\xA9,\"x,y\"\r\n"));

    TIEC61850_Variable_Row row = New_IEC61850_Row();
    row[IEC61850_Col::Name] = QStringLiteral("Level");
    row[IEC61850_Col::Multiplication_Factor] = QStringLiteral("0,5");
    row[IEC61850_Col::Mnemonic] = QStringLiteral("\r");
    EXPECT_EQ(IEC61850_To_Csv({row, New_IEC61850_Row(), row}, u','),
              "\xEF\xBB\xBF" + Variables_Header + "Y,Level,,,,,,,\"0,5\",,,\"\r\"\r\n");
}

// Cells a spreadsheet would evaluate: named with the line they start on, and with
// As_Text written behind a quote that As_Text reading takes away again.
TEST(Csv_Export, Formula_Cells_Are_Named_And_Can_Go_Out_As_Text)
{
    const QVector<TTLS_Known_Cert_Row> rows = {
        {true, QStringLiteral("plain"), QStringLiteral("=HYPERLINK(\"x\")")},
        {true, QStringLiteral("two\r\nlines"), QStringLiteral("+1")},
        {false, QStringLiteral("-----BEGIN\nA\rB\n-----END"), QStringLiteral("@SUM(A1)")},
        {true, QStringLiteral("\tTab"), QStringLiteral("\rCR")},
        {true, QStringLiteral("'=quoted"), QStringLiteral("a=b")},
        {true, QStringLiteral("'plain"), QStringLiteral("''-x")},
    };
    const QVector<TCsv_Cell> cells = TLS_Known_Cert_Csv_Formula_Cells(rows);
    EXPECT_EQ(cells, (QVector<TCsv_Cell>{{2, 2}, {4, 2}, {5, 1}, {8, 2}, {9, 1}, {9, 2}}));
    EXPECT_EQ(Csv_Cells_Text(cells, TLS_Known_Cert_Csv_Layout(), English),
              QStringLiteral("line 2 Mnemonic, line 4 Mnemonic, line 5 Certificate, line 8 Mnemonic, "
                             "line 9 Certificate, line 9 Mnemonic"));
    EXPECT_EQ(Csv_Cells_Text(cells, TLS_Known_Cert_Csv_Layout(), English, 2),
              QStringLiteral("line 2 Mnemonic, line 4 Mnemonic, \u2026"));

    // As they are: the bytes of before, and the rows come back.
    const QStringList expected = Outcome(TTLS_Known_Cert_Read{rows, int(rows.size()), {}});
    const QByteArray as_is = TLS_Known_Cert_To_Csv(rows, u',');
    EXPECT_EQ(as_is, TLS_Known_Cert_To_Csv(rows, u',', TCsv_Formulas::As_Is));
    EXPECT_EQ(Outcome(TLS_Known_Cert_From_Csv(as_is, English)), expected);

    const QByteArray as_text = TLS_Known_Cert_To_Csv(rows, u',', TCsv_Formulas::As_Text);
    EXPECT_EQ(as_text, QByteArray("\xEF\xBB\xBF"
                                  "Enable,Certificate,Mnemonic\r\n"
                                  "Y,plain,\"'=HYPERLINK(\"\"x\"\")\"\r\n"
                                  "Y,\"two\r\nlines\",'+1\r\n"
                                  "N,\"'-----BEGIN\nA\rB\n-----END\",'@SUM(A1)\r\n"
                                  "Y,'\tTab,\"'\rCR\"\r\n"
                                  "Y,''=quoted,a=b\r\n"
                                  "Y,'plain,'''-x\r\n"));
    EXPECT_EQ(Outcome(TLS_Known_Cert_From_Csv(as_text, English, {}, TCsv_Formulas::As_Text)), expected);
    // Without the option nothing is taken away.
    const QStringList quoted = Outcome(TLS_Known_Cert_From_Csv(as_text, English));
    ASSERT_EQ(quoted.size(), rows.size());
    EXPECT_EQ(quoted[1], QStringLiteral("Y|two\r\nlines|'+1"));
    EXPECT_EQ(quoted[5], QStringLiteral("Y|'plain|'''-x"));
    // With it, only a quote before what a spreadsheet evaluates goes.
    EXPECT_EQ(Outcome(TLS_Known_Cert_From_Csv("Certificate,Mnemonic\r\n'a,'\r\n'=b,''=c\r\n''x,'-\r\n",
                                              English, {}, TCsv_Formulas::As_Text)),
              (QStringList{QStringLiteral("Y|'a|'"), QStringLiteral("Y|=b|'=c"), QStringLiteral("Y|''x|-")}));

    // The variables name their columns the same way; a negative number is evaluated too.
    TIEC61850_Variable_Row row = New_IEC61850_Row();
    row[IEC61850_Col::Name] = QStringLiteral("-Level");
    row[IEC61850_Col::Multiplication_Factor] = QStringLiteral("-0.5");
    EXPECT_EQ(IEC61850_Csv_Formula_Cells({New_IEC61850_Row(), row}), QVector<TCsv_Cell>());
    EXPECT_EQ(
        Csv_Cells_Text(IEC61850_Csv_Formula_Cells({row, row}), IEC61850_Csv_Layout(), English),
        QStringLiteral("line 2 Name, line 2 MultiplicationFactor, line 3 Name, line 3 MultiplicationFactor"));
}

// Every table file among the fixtures, each loaded as its form loads it.
QStringList Table_Fixtures(const char* root)
{
    QStringList found;
    QDirIterator it(Test_Data(QString()), {QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (Read_File_Bytes(path).startsWith(QByteArray("<") + root))
            found << path;
    }
    found.sort();
    return found;
}

TEST(Csv_Round_Trip, Export_Then_Import_Gives_The_Same_Table_File)
{
    QTemporaryDir dir;
    const QString direct = dir.filePath(QStringLiteral("direct.xml"));
    const QString imported = dir.filePath(QStringLiteral("imported.xml"));
    const QStringList variables = Table_Fixtures(IEC61850_Variables_Root);
    const QStringList certificates = Table_Fixtures(TLS_Known_Cert_Root);
    ASSERT_GE(variables.size(), 3);
    ASSERT_GE(certificates.size(), 4);
    for (const QChar separator : {QChar(u','), QChar(u';')}) {
        for (const QString& fixture : variables) {
            SCOPED_TRACE(fixture.toStdString() + " " + char(separator.unicode()));
            const TIEC61850_Variables_Read file = Read_IEC61850_Variables(fixture, IEC61850_Table_Rows);
            if (!file.Error.isEmpty()) {
                EXPECT_TRUE(fixture.endsWith(QStringLiteral("malformed.xml")));
                continue;
            }
            const QVector<TIEC61850_Variable_Row> rows = IEC61850_Form_Rows(file);
            ASSERT_EQ(Save_IEC61850_Variables(direct, rows), QString());
            // Saved once, the file goes out and comes back byte for byte, but for check
            // boxes spelled otherwise than Y or N, which come back as one of them.
            const TIEC61850_Variables_Read saved = Read_IEC61850_Variables(direct, IEC61850_Table_Rows);
            const QVector<TIEC61850_Variable_Row> saved_rows = IEC61850_Form_Rows(saved);
            const QVector<TIEC61850_Variable_Row> used = saved_rows.mid(0, IEC61850_Used_Rows(saved_rows));
            for (const TCsv_Formulas formulas : {TCsv_Formulas::As_Is, TCsv_Formulas::As_Text}) {
                const TIEC61850_Variables_Read back = IEC61850_From_Csv(
                    IEC61850_To_Csv(saved_rows, separator, formulas), English, {}, formulas);
                ASSERT_EQ(back.Error, QString());
                ASSERT_EQ(back.Rows.size(), used.size());
                bool respelled = false;
                for (qsizetype r = 0; r < used.size(); ++r) {
                    for (int c = IEC61850_Col::Enable; c < IEC61850_Col::Count; ++c) {
                        const QString& was = used[r][c];
                        if (c != IEC61850_Col::Enable && c != IEC61850_Col::Read_Only
                            && c != IEC61850_Col::Swap && c != IEC61850_Col::Swap_Word) {
                            EXPECT_EQ(back.Rows[r][c], was) << r << ' ' << c;
                            continue;
                        }
                        respelled |= was != QStringLiteral("Y") && was != QStringLiteral("N");
                        EXPECT_EQ(back.Rows[r][c], Trim_Blanks(was).left(1).toUpper()) << r << ' ' << c;
                    }
                }
                ASSERT_EQ(Save_IEC61850_Variables(imported, IEC61850_Form_Rows(back)), QString());
                if (respelled)
                    EXPECT_TRUE(fixture.endsWith(QStringLiteral("fallbacks/IEC61850_Variables.xml"))
                                || fixture.endsWith(QStringLiteral("variables_missing_attributes.xml")));
                else
                    EXPECT_EQ(Read_File_Bytes(imported), Read_File_Bytes(direct));
            }
        }
        for (const QString& fixture : certificates) {
            SCOPED_TRACE(fixture.toStdString() + " " + char(separator.unicode()));
            const TTLS_Known_Cert_Read file = Read_TLS_Known_Cert(fixture, TLS_Known_Cert_Table_Rows);
            ASSERT_EQ(file.Error, QString());
            ASSERT_EQ(Save_TLS_Known_Cert(direct, TLS_Known_Cert_Form_Rows(file)), QString());
            const TTLS_Known_Cert_Read saved = Read_TLS_Known_Cert(direct, TLS_Known_Cert_Table_Rows);
            for (const TCsv_Formulas formulas : {TCsv_Formulas::As_Is, TCsv_Formulas::As_Text}) {
                const TTLS_Known_Cert_Read back = TLS_Known_Cert_From_Csv(
                    TLS_Known_Cert_To_Csv(TLS_Known_Cert_Form_Rows(saved), separator, formulas), English, {},
                    formulas);
                ASSERT_EQ(back.Error, QString());
                ASSERT_EQ(Save_TLS_Known_Cert(imported, TLS_Known_Cert_Form_Rows(back)), QString());
                EXPECT_EQ(Read_File_Bytes(imported), Read_File_Bytes(direct));
            }
        }
    }
}

TEST(Csv_Round_Trip, Certificates_With_Line_Breaks_And_Quotes_Survive)
{
    const TTLS_Known_Cert_Read file = Read_TLS_Known_Cert(
        Test_Data(QStringLiteral("tables/known_cert_multiline.xml")), TLS_Known_Cert_Table_Rows);
    ASSERT_EQ(file.Error, QString());
    const QStringList expected = {
        QStringLiteral(
            "Y|-----BEGIN CERTIFICATE-----\nMIIB\"x\";y,z\n-----END CERTIFICATE-----|client \"A\"; "
            "site 2, rack 3"),
        QStringLiteral("Y|first line\r\nsecond line\r|"),
        QStringLiteral("N|tab\tinside| padded "),
        QStringLiteral("Y|\"|\"\""),
    };
    ASSERT_EQ(Outcome(file), expected);
    for (const QChar separator : {QChar(u','), QChar(u';'), QChar(u'\t')})
        EXPECT_EQ(Outcome(TLS_Known_Cert_From_Csv(TLS_Known_Cert_To_Csv(file.Rows, separator), English)),
                  expected)
            << char(separator.unicode());
}

} // namespace
