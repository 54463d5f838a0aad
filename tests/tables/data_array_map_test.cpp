// The data-array map: where the variables lie as the compiler places them, and the
// overlaps, runs past the end and shared names it finds.
#include "compiler/bank_compiler.h"
#include "lang/lang_strings.h"
#include "tables/data_array_map.h"
#include "tables/iec61850_variables_file.h"

#include "support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <ostream>

namespace {

using namespace IEC61850_Col;

// Rows of the variables table written as "Enable|Name|Type|Length|Position|StartBit".
QVector<TIEC61850_Variable_Row> Table(const QStringList& rows)
{
    // The split keeps empty parts, so the columns stay aligned in "Y|B|Digital (Bit)||101|0",
    // where Length is empty. A cell missing at the end would read as empty too, because value()
    // accepts an index out of range.
    QVector<TIEC61850_Variable_Row> table;
    for (const QString& text : rows) {
        const QStringList cells = text.split(u'|');
        TIEC61850_Variable_Row row = New_IEC61850_Row();
        row[Enable] = cells.value(0);
        row[Name] = cells.value(1);
        row[Type] = cells.value(2);
        row[Length] = cells.value(3);
        row[Position] = cells.value(4);
        row[Start_Bit] = cells.value(5);
        row[Conversion] = QStringLiteral("None");
        row[Multiplication_Factor] = QStringLiteral("None");
        table << row;
    }
    return table;
}

// The problems in one line: "overlap 1,2 @102-103; past_end 3 @1438; duplicate_name 1,4".
QString Summary(const TData_Array_Map& map)
{
    QStringList problems;
    for (const TMap_Problem& p : map.Problems) {
        // Indexed by the numeric value of Kind, so the order here must follow the enumerators.
        static const char* const kinds[] = {"overlap", "past_end", "duplicate_name"};
        QStringList rows;
        for (const int r : p.Rows)
            rows << QString::number(r);
        QStringList runs;
        // Both ends of a run belong to it: 102 to 103 prints as "102-103", and 200 to 200 as
        // "200".
        for (const auto& [first, last] : p.Bytes)
            runs << (first == last ? QString::number(first) : QStringLiteral("%1-%2").arg(first).arg(last));
        QString line = QString::fromLatin1(kinds[int(p.Kind)]) + u' ' + rows.join(u',');
        // A shared name has no bytes to report, so its part ends after the rows.
        if (!runs.isEmpty())
            line += QStringLiteral(" @") + runs.join(u',');
        problems << line;
    }
    return problems.join(QStringLiteral("; "));
}

// One layout with its expected result. Problems uses the notation of Summary, with rows counted
// from 1. Used_Bytes counts distinct bytes inside the array, so a shared byte counts once and
// bytes past the end do not count.
struct TLayout_Case {
    const char* Title;
    QStringList Rows;
    const char* Problems;
    int Used_Bytes;
};

// GoogleTest finds this overload by the argument's type and prints the title in a failure instead
// of the struct's raw bytes.
void PrintTo(const TLayout_Case& c, std::ostream* os)
{
    *os << c.Title;
}

// Holds no state of its own; both parameterised tests below run once for each layout case.
class Data_Array_Layout : public ::testing::TestWithParam<TLayout_Case> {};

// The array has 1438 bytes, 0 to 1437, so length 4 at 1435 covers 1435-1438: three bytes used and
// one past the end. In the chain, rows 1 to 3 cover 0-3, 3-6 and 6-9; rows 1 and 3 do not touch
// but are joined through row 2, and with 20-21 that makes 12 bytes. Where all kinds meet, rows 1
// and 4 cover 1436-1439 and 1437-1440, yet the overlap names 1437 alone, because shared bytes past
// the end are reported as past_end.
const TLayout_Case Layout_Cases[] = {
    {"byte_variables_sharing_two_bytes", {"Y|A|Int|4|100|", "Y|B|Float|4|102|"}, "overlap 1,2 @102-103", 6},
    {"byte_variables_side_by_side", {"Y|A|Int|4|100|", "Y|B|Int|2|104|"}, "", 6},
    {"bit_variables_on_the_same_bit",
     {"Y|A|Digital (Bit)|1|200|3", "Y|B|Digital (Bit)|1|200|3"},
     "overlap 1,2 @200",
     1},
    {"bit_variables_on_other_bits", {"Y|A|Digital (Bit)|1|200|3", "Y|B|Digital (Bit)|1|200|4"}, "", 1},
    {"bit_inside_a_byte_variable", {"Y|A|Int|4|100|", "Y|B|Digital (Bit)||101|0"}, "overlap 1,2 @101", 4},
    {"length_4_at_1434_fits", {"Y|A|Int|4|1434|"}, "", 4},
    {"length_4_at_1435_runs_one_byte_past_the_end", {"Y|A|Int|4|1435|"}, "past_end 1 @1438", 3},
    {"length_4_at_1436_runs_two_bytes_past_the_end", {"Y|A|Int|4|1436|"}, "past_end 1 @1438-1439", 2},
    {"names_equal_once_their_blanks_are_trimmed",
     {"Y|Temp|Int|2|0|", "Y| Temp\t|Int|2|2|", "Y|temp|Int|2|4|", "Y|Temp|Int|2|6|"},
     "duplicate_name 1,2,4",
     8},
    {"disabled_rows_and_rows_after_an_empty_name_are_ignored",
     {"Y|A|Int|4|0|", "N|B|Int|4|0|", " Y|C|Int|4|0|", "y|D|Int|4|0|", "Y||Int|4|0|", "Y|E|Int|4|0|"},
     "",
     4},
    {"a_chain_of_collisions_is_one_problem",
     {"Y|A|Int|4|0|", "Y|B|Int|4|3|", "Y|C|Int|4|6|", "Y|D|Int|2|20|"},
     "overlap 1,2,3 @3,6",
     12},
    {"three_on_one_byte",
     {"Y|A|Digital (Bit)|1|7|0", "Y|B|Digital (Bit)|1|7|0", "Y|C|Int|1|7|"},
     "overlap 1,2,3 @7",
     1},
    {"every_kind_at_once_ordered_by_kind_then_row",
     {"Y|Z|Int|4|1436|", "Y|Y|Int|2|0|", "Y|Z|Int|2|1|", "Y|W|Int|4|1437|"},
     "overlap 1,4 @1437; overlap 2,3 @1; past_end 1 @1438-1439; past_end 4 @1438-1440; duplicate_name 1,3",
     5},
    // The compiler's own reading of the cells: case and blanks, hexadecimal, a bit's
    // length of 1, text that is no number read as 0.
    {"cells_read_as_the_compiler_reads_them",
     {"Y|A| float |$4|0x10|", "Y|B|digital (bit)|16|21|2", "Y|C|Int|abc|16|", "Y|D|Int|2|19|"},
     "overlap 1,4 @19",
     6},
    {"a_start_bit_beyond_7_counts_on_into_the_next_bytes",
     {"Y|A|Digital (Bit)|1|100|9", "Y|B|Digital (Bit)|1|101|1"},
     "overlap 1,2 @101",
     1},
    {"a_negative_position_lies_far_past_the_end", {"Y|A|Int|2|-1|"}, "past_end 1 @4294967295-4294967296", 0},
};

// The title becomes part of the test's name, so each must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Data_Array_Layout, ::testing::ValuesIn(Layout_Cases),
                         [](const ::testing::TestParamInfo<TLayout_Case>& info) { return info.param.Title; });

// Checks the table's reading by itself. For the cells read as the compiler reads them, "$4" at
// "0x10" gives bytes 16-19, "abc" gives length 0 and takes no byte, and length 2 at 19 gives
// 19-20. With the bit in byte 21 that is 6 bytes used and one overlap at 19.
TEST_P(Data_Array_Layout, Finds_The_Problems_Of_The_Rows_OK_Would_Save)
{
    const TLayout_Case& c = GetParam();
    const TData_Array_Map map = Analyse_Data_Array(Map_Inputs_From_Table(Table(c.Rows)));
    EXPECT_EQ(Summary(map), QString::fromLatin1(c.Problems));
    EXPECT_EQ(map.Used_Bytes, c.Used_Bytes);
}

// The table's reading, the file's reading and the compiled records place every variable
// alike: what the map shows is what the device gets.
TEST_P(Data_Array_Layout, Places_Each_Variable_Where_The_Compiled_Record_Puts_It)
{
    const TLayout_Case& c = GetParam();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("IEC61850_Variables.xml"));
    const QVector<TIEC61850_Variable_Row> table = Table(c.Rows);
    // An empty string means success here and for the other calls that return an error text, so a
    // failure prints its reason.
    ASSERT_EQ(Save_IEC61850_Variables(path, table), QString());

    TBank_Compiler compiler;
    ASSERT_EQ(compiler.Load_IEC61850_Variables(path, u'.'), QString());
    const TData_Array_Map from_table = Analyse_Data_Array(Map_Inputs_From_Table(table));
    const TData_Array_Map_Read from_file = Read_Data_Array_Map(path);
    ASSERT_EQ(from_file.Error, QString());
    // The sizes are asserted before the loop because it uses one index for all three lists. In the
    // case with an empty name they can agree only if saving stops at that row as the table's
    // reading does, since a file's reader goes on past it.
    ASSERT_EQ(from_table.Variables.size(), compiler.IEC61850.Variables.size());
    ASSERT_EQ(from_file.Map.Variables.size(), compiler.IEC61850.Variables.size());
    for (std::size_t i = 0; i < compiler.IEC61850.Variables.size(); ++i) {
        const TIEC61850_Var& record = compiler.IEC61850.Variables[i];
        for (const TMap_Variable* v : {&from_table.Variables[i], &from_file.Map.Variables[i]}) {
            // Variable_Rows runs parallel to the compiled variables, so a skipped disabled row
            // does not shift the numbers.
            EXPECT_EQ(v->Row, int(compiler.Variable_Rows[i]));
            if (record.Data_Type == 2) {
                // Compared as one bit number, because the same bit can be written in two ways:
                // position 100 with start bit 9 and byte 101 with bit 1 are both 809. The position
                // is widened to 64 bits first, as 4294967295 * 8 would not fit in 32.
                EXPECT_EQ(v->First * 8 + v->Bit, int64_t(record.Position) * 8 + record.Start_Bit) << i;
            } else {
                EXPECT_EQ(v->First, int64_t(record.Position)) << i;
                // Last is inclusive, hence the 1. A variable of length 0 therefore has Last one
                // below First.
                EXPECT_EQ(v->Last - v->First + 1, int64_t(record.Length)) << i;
                EXPECT_FALSE(v->Is_Bit());
            }
        }
    }
    // Equal places are not enough: the names must also come through the file so that the same
    // duplicates are found.
    EXPECT_EQ(Summary(from_file.Map), Summary(from_table));
}

TEST(Data_Array_Map, Rows_Are_Places_In_The_File_And_Every_Enabled_Row_Counts)
{
    // The compile reads past an empty Name and past the table's 50 rows; so does the map.
    QByteArray xml = "<IEC61850_Variables><row Enable=\"N\" Name=\"Off\" Position=\"0\"/>"
                     "<row Enable=\"Y\" Name=\"\" Type=\"Int\" Length=\"2\" Position=\"0\"/><!-- note -->"
                     "<row Enable=\"Y\" Name=\" \" Type=\"Int\" Length=\"1\" Position=\"1400\"/>";
    // Rows 4 to 59 lie side by side, from 8-9 up to 118-119. Row 60 is put at 1-2 and meets row 2,
    // which covers 0-1, so the one expected overlap proves that both the nameless row and a row
    // beyond 50 were read.
    for (int i = 4; i <= 60; ++i)
        xml += QStringLiteral("<row Enable=\"Y\" Name=\"V%1\" Type=\"Int\" Length=\"2\" Position=\"%2\"/>")
                   .arg(i)
                   .arg(i == 60 ? 1 : 2 * i)
                   .toUtf8();
    xml += "</IEC61850_Variables>";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("v.xml"));
    Write_File_Bytes(path, xml);
    const TData_Array_Map_Read read = Read_Data_Array_Map(path);
    ASSERT_EQ(read.Error, QString());
    // Two nameless variables share no name.
    ASSERT_EQ(read.Map.Variables.size(), 59u);
    // Row 1 is disabled but still counts as a place, so the first variable is row 2. The XML
    // comment is no row and does not move the later numbers: 60 rows less the disabled one leave
    // 59 variables.
    EXPECT_EQ(read.Map.Variables.front().Row, 2);
    EXPECT_EQ(read.Map.Variables.back().Row, 60);
    EXPECT_EQ(Summary(read.Map), QStringLiteral("overlap 2,60 @1"));

    // A missing file yields a map without variables, while one cut off inside a tag must yield an
    // error text.
    EXPECT_TRUE(Read_Data_Array_Map(dir.filePath(QStringLiteral("missing.xml"))).Map.Variables.empty());
    Write_File_Bytes(path, "<IEC61850_Variables><row");
    EXPECT_FALSE(Read_Data_Array_Map(path).Error.isEmpty());
}

TEST(Data_Array_Map, Cells_Know_Their_Users_And_Which_Collide)
{
    // Row 1 covers 10-11 and shares byte 11 with a bit. Byte 12 holds bits alone: rows 3 and 4
    // both on bit 5, row 5 on bit 6. Row 6 covers 1436-1439 and so reaches two bytes past the end.
    const TData_Array_Map map = Analyse_Data_Array(Map_Inputs_From_Table(
        Table({"Y|A|Int|2|10|", "Y|B|Digital (Bit)||11|5", "Y|C|Digital (Bit)||12|5",
               "Y|D|Digital (Bit)||12|5", "Y|E|Digital (Bit)||12|6", "Y|F|Int|4|1436|"})));
    // Users gives indexes into Variables, counted from 0, so {0, 1} stands for rows 1 and 2.
    EXPECT_EQ(std::vector<int>(map.Users(11).begin(), map.Users(11).end()), (std::vector<int>{0, 1}));
    EXPECT_TRUE(map.Byte_Conflict(11));
    EXPECT_FALSE(map.Byte_Conflict(10));
    // Three variables use byte 12, but all of them are bits, so the collision shows in the bit
    // mask and not as a conflict of the whole byte.
    EXPECT_FALSE(map.Byte_Conflict(12));
    EXPECT_EQ(map.Bit_Conflicts(12), 1u << 5);
    EXPECT_EQ(map.Users(12).size(), 3u);
    // Past the end: shown, used, and the picture reaches up to them.
    EXPECT_EQ(map.Users(1439).size(), 1u);
    EXPECT_EQ(map.Shown_Cells, 1440);
    // The argument is a row counted from 1, the result indexes into Problems counted from 0.
    // Problem 0 is the overlap of rows 1 and 2, problem 1 that of rows 3 and 4; row 5 has its bit
    // to itself.
    EXPECT_EQ(map.Problems_Of_Row(4), (std::vector<int>{1}));
    EXPECT_TRUE(map.Problems_Of_Row(5).empty());
}

TEST(Data_Array_Map, A_Huge_Length_Lists_A_Bounded_Number_Of_Bytes)
{
    // Length 999999999 at 0 ends at 999999998. The problem keeps this as one pair of ends, so its
    // size does not grow with the length; the list of single bytes and the cells to show have
    // fixed limits.
    const TData_Array_Map map = Analyse_Data_Array(Map_Inputs_From_Table(Table({"Y|A|Int|999999999|0|"})));
    ASSERT_EQ(map.Problems.size(), 1u);
    EXPECT_EQ(map.Used_Bytes, Data_Array::Size);
    EXPECT_EQ(map.Problems[0].Bytes.front(), (std::pair<int64_t, int64_t>(1438, 999999998)));
    const std::vector<int64_t> bytes = map.Problems[0].Byte_List();
    ASSERT_EQ(bytes.size(), std::size_t(Data_Array::Past_End_Shown));
    EXPECT_EQ(bytes.front(), 1438);
    EXPECT_EQ(bytes.back(), 1438 + Data_Array::Past_End_Shown - 1);
    EXPECT_EQ(map.Shown_Cells, Data_Array::Cells);
    // Without a language file applied, the sentences come out in English.
    const TLang_Strings lang;
    EXPECT_EQ(Map_Problem_Text(map.Problems[0], lang),
              QStringLiteral("row 1 runs past the end of the data array at bytes 1438-999999998"));
}

TEST(Data_Array_Map, Sentences_Name_Rows_And_Bytes_In_The_Chosen_Language)
{
    // Chosen to vary the wording: three rows and two, separate bytes (3 and 6), a run (104-105)
    // and a single byte (1438). The two rows named X lie on the same bytes, so they appear in an
    // overlap and again as a shared name.
    const TData_Array_Map map = Analyse_Data_Array(
        Map_Inputs_From_Table(Table({"Y|A|Int|4|0|", "Y|B|Int|4|3|", "Y|C|Int|4|6|", "Y|X|Int|2|104|",
                                     "Y|X|Int|2|104|", "Y|L|Int|4|1435|"})));
    TLang_Strings lang;
    QStringList texts;
    for (const TMap_Problem& p : map.Problems)
        texts << Map_Problem_Text(p, lang);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("rows 1, 2 and 3 overlap at bytes 3 and 6"),
                                  QStringLiteral("rows 4 and 5 overlap at bytes 104-105"),
                                  QStringLiteral("row 6 runs past the end of the data array at byte 1438"),
                                  QStringLiteral("rows 4 and 5 have the same name \"X\"")}));

    // Applied after the English texts were collected, because it changes lang. The map is not
    // analysed again: a problem holds rows and bytes, and the language enters when its text is
    // made.
    ASSERT_TRUE(
        lang.Apply_Language_File(QStringLiteral(TESSARA_SOURCE_DIR "/resources/LANGUAGE/Deutsch.lng")));
    EXPECT_EQ(Map_Problem_Text(map.Problems[0], lang),
              QStringLiteral("Zeilen 1, 2 und 3 überlappen sich bei Bytes 3 und 6"));
}

TEST(Data_Array_Map, Json_Has_The_Keys_In_Order_And_Escapes_Names)
{
    // The first name holds quotes and a backslash, which JSON must escape. Bytes 0, 1 and 1437 are
    // used, which makes 3; byte 1438 of row 3 lies past the end and is left out of the count.
    const TData_Array_Map map = Analyse_Data_Array(Map_Inputs_From_Table(
        Table({"Y|A \"q\"\\|Int|2|0|", "Y|Bit|Digital (Bit)||1|7", "Y|Z|Int|2|1437|"})));
    const QByteArray json = Data_Array_Map_Json(map);
    EXPECT_EQ(
        json,
        QByteArray(
            "{\n"
            "  \"size\": 1438,\n"
            "  \"used_bytes\": 3,\n"
            "  \"variables\": [\n"
            "    {\"row\": 1, \"name\": \"A \\\"q\\\"\\\\\", \"first\": 0, \"last\": 1, \"bit\": null},\n"
            "    {\"row\": 2, \"name\": \"Bit\", \"first\": 1, \"last\": 1, \"bit\": 7},\n"
            "    {\"row\": 3, \"name\": \"Z\", \"first\": 1437, \"last\": 1438, \"bit\": null}\n"
            "  ],\n"
            "  \"problems\": [\n"
            "    {\"kind\": \"overlap\", \"rows\": [1, 2], \"bytes\": [1]},\n"
            "    {\"kind\": \"past_end\", \"rows\": [3], \"bytes\": [1438]}\n"
            "  ]\n"
            "}\n"));
    // The comparison above fixes key order and spacing; parsing shows separately that the text is
    // valid JSON.
    QJsonParseError error;
    QJsonDocument::fromJson(json, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError);

    // With no variables the lists are empty, and the text must still parse.
    const QByteArray empty = Data_Array_Map_Json(Analyse_Data_Array({}));
    const QJsonObject object = QJsonDocument::fromJson(empty, &error).object();
    EXPECT_EQ(error.error, QJsonParseError::NoError) << empty.constData();
    EXPECT_EQ(object.value(QStringLiteral("used_bytes")).toInt(), 0);
    EXPECT_TRUE(object.value(QStringLiteral("problems")).toArray().isEmpty());
}

} // namespace
