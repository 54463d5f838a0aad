#include "tables/table_csv.h"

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
        {"values unchanged: blanks kept, an empty Enable stays empty, quotes undone",
         TWhich::Variables,
         "Enable,Name,Mnemonic\r\n, padded ,\"a \"\"b\"\", c\"\r\n",
         {},
         {QStringLiteral("| padded |||N|||||N|N|a \"b\", c")}},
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
         {QStringLiteral("N|-----BEGIN\r\nQ\"x\n-----END|a, b"), QStringLiteral("Y|Z|next")}},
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
        const QStringList got = c.Table == TWhich::Variables
                                    ? Outcome(IEC61850_From_Csv(c.Csv, English, c.Separator))
                                    : Outcome(TLS_Known_Cert_From_Csv(c.Csv, English, c.Separator));
        EXPECT_EQ(got, c.Expected);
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
            // Saved once, the file goes out and comes back byte for byte.
            const TIEC61850_Variables_Read saved = Read_IEC61850_Variables(direct, IEC61850_Table_Rows);
            const TIEC61850_Variables_Read back =
                IEC61850_From_Csv(IEC61850_To_Csv(IEC61850_Form_Rows(saved), separator), English);
            ASSERT_EQ(back.Error, QString());
            ASSERT_EQ(Save_IEC61850_Variables(imported, IEC61850_Form_Rows(back)), QString());
            EXPECT_EQ(Read_File_Bytes(imported), Read_File_Bytes(direct));
        }
        for (const QString& fixture : certificates) {
            SCOPED_TRACE(fixture.toStdString() + " " + char(separator.unicode()));
            const TTLS_Known_Cert_Read file = Read_TLS_Known_Cert(fixture, TLS_Known_Cert_Table_Rows);
            ASSERT_EQ(file.Error, QString());
            ASSERT_EQ(Save_TLS_Known_Cert(direct, TLS_Known_Cert_Form_Rows(file)), QString());
            const TTLS_Known_Cert_Read saved = Read_TLS_Known_Cert(direct, TLS_Known_Cert_Table_Rows);
            const TTLS_Known_Cert_Read back = TLS_Known_Cert_From_Csv(
                TLS_Known_Cert_To_Csv(TLS_Known_Cert_Form_Rows(saved), separator), English);
            ASSERT_EQ(back.Error, QString());
            ASSERT_EQ(Save_TLS_Known_Cert(imported, TLS_Known_Cert_Form_Rows(back)), QString());
            EXPECT_EQ(Read_File_Bytes(imported), Read_File_Bytes(direct));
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
