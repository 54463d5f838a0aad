/*
 * Builds small grids from text, runs one row operation on each and compares the grid, the error
 * messages and the questions with the expected ones. Make_Table and Dump translate in opposite
 * directions between a grid and texts such as "Y|alpha|N", so a case states the table before and
 * after in the same notation. TWorld holds the clipboard and the message recorder that a copy and
 * the following paste share, and it is new for each case, so nothing carries over. Two separate
 * tests cover what a copy stores and how the Enter key moves the current cell.
 */
#include "tables/grid_model.h"
#include "tables/row_operations.h"

#include "lang/lang_strings.h"
#include "support/test_support.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// Small tables of three data rows, written one row per text with "|" between cells:
// plain variant: Enable ("Y"/"N" text) | Name | Flag ("Y"/"N" text);
// check variant: Enable (check-box cell, "x" checked, "o" not) | Certificate | Mnemonic.
enum class TVariant { Plain, Check };

// Each text needs two "|" because three parts are read without a check; "||" gives three empty
// cells. The grid has one row and one column more than the data, for the header row and the row
// numbers in column 0, so rows[0] goes to grid row 1.
std::unique_ptr<TGrid_Model> Make_Table(TVariant variant, const std::vector<QString>& rows)
{
    auto table = std::make_unique<TGrid_Model>(int(rows.size()) + 1, 4);
    // The column kinds are set before the cells because Has_Check below decides for each cell
    // whether its text becomes a state or stays text.
    if (variant == TVariant::Plain) {
        table->Set_Column(1, {TColumn_Editor::Yes_No_Check, {}, {}});
        table->Set_Column(3, {TColumn_Editor::Yes_No_Check, {}, {}});
    } else {
        table->Set_Column(1, {TColumn_Editor::Check_Cell, {}, {}});
        table->Set_Column(2, {TColumn_Editor::Multi_Line_Text, {}, {}});
    }
    for (int r = 1; r <= int(rows.size()); ++r) {
        const QStringList cells = rows[r - 1].split(u'|');
        for (int c = 1; c < 4; ++c) {
            if (table->Has_Check(r, c))
                table->Set_Checked(r, c, cells[c - 1] == QStringLiteral("x"));
            else
                table->Set_Text(r, c, cells[c - 1]);
        }
    }
    return table;
}

// The reverse of Make_Table: a check-box cell gives "x" or "o", another cell gives its text
// unchanged, and the row-number column is left out.
std::vector<QString> Dump(const TGrid_Model& table)
{
    std::vector<QString> rows;
    for (int r = 1; r < table.Row_Count(); ++r) {
        QStringList cells;
        for (int c = 1; c < table.Col_Count(); ++c)
            cells << (table.Has_Check(r, c) ? QString::fromLatin1(table.Checked(r, c) ? "x" : "o")
                                            : table.Text(r, c));
        rows.push_back(cells.join(u'|'));
    }
    return rows;
}

// What a paste reports or asks through Context() is read back from Messages afterwards, so this
// object has to outlive the operation.
struct TWorld {
    TRow_Clipboard Clipboard;
    TFake_Messages Messages;
    TLang_Strings Lang;
    TPaste_Context Context() { return {Clipboard, Messages, Lang}; }
};

// One entry of the table-driven test. Errors and Questions default to empty, so a case that leaves
// them out also asserts that the operation showed neither.
struct TRow_Case {
    const char* Name;
    TVariant Variant;
    std::vector<QString> Before;
    std::function<void(TGrid_Model&, TWorld&)> Operation;
    std::vector<QString> After;
    QStringList Errors = {};
    QStringList Questions = {};
    std::deque<bool> Answers = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case name on a failure;
// without it the report would show the raw bytes of the struct.
void PrintTo(const TRow_Case& c, std::ostream* out)
{
    *out << c.Name;
}

const QString Used_Question = QStringLiteral("Row Already used. Do you want to overwrite the values?");
const QString Copy_First = QStringLiteral("Error!!! Copy a valid row before Paste it");
const QString Other_Table = QStringLiteral("Error in the Copy values!!! Copy a valid row before Paste it");

// Copies row from and pastes it into row to, as the Copy Row and Paste Row buttons do.
std::function<void(TGrid_Model&, TWorld&)> Copy_Then_Paste(int from, int to)
{
    // Both row numbers are captured by value because the returned function runs long after this
    // call has ended. Cell (1, 1) tells the variants apart: it is a check box in the check variant
    // alone.
    return [from, to](TGrid_Model& t, TWorld& w) {
        if (t.Has_Check(1, 1)) {
            Copy_Row_Check(t, from, w.Clipboard);
            Paste_Row_Check(t, to, true, w.Context());
        } else {
            Copy_Row(t, from, w.Clipboard);
            Paste_Row(t, to, true, w.Context());
        }
    };
}

// These stay above Cases: namespace-scope objects of one file that need run-time initialisation
// are built in order of definition, and Cases copies these rows.
const std::vector<QString> Plain_Rows = {"Y|alpha|N", "N|beta|Y", "Y|gamma|Y"};
const std::vector<QString> Check_Rows = {"o|cert1|m1", "x|cert2|m2", "o|cert3|m3"};

class Row_Operations : public ::testing::TestWithParam<TRow_Case> {};

TEST_P(Row_Operations, Change_The_Table_As_Expected)
{
    const TRow_Case& c = GetParam();
    auto table = Make_Table(c.Variant, c.Before);
    TWorld world;
    // The answers have to be in place before the operation, which asks while it runs.
    world.Messages.Answers = c.Answers;
    c.Operation(*table, world);
    EXPECT_EQ(Dump(*table), c.After);
    // Whole lists are compared, so an extra or repeated message fails just as a missing one does.
    EXPECT_EQ(world.Messages.Errors, c.Errors);
    EXPECT_EQ(world.Messages.Questions, c.Questions);
    // Column 0 and the header row are never touched.
    for (int r = 1; r < table->Row_Count(); ++r)
        EXPECT_EQ(table->Text(r, 0), QString::number(r));
    EXPECT_EQ(table->Row_Count(), int(c.Before.size()) + 1);
}

// Deleting moves the lower rows up and blanks the last one; inserting pushes the last row out.
// Deleting row 2 of alpha, beta, gamma gives alpha, gamma, blank; inserting at row 1 gives blank,
// alpha, beta. The variants differ in when a paste asks: a plain row with set flags and an empty
// or blank Name, such as "N||Y" or "Y| |N", is overwritten without a question, while a check row
// with one space in Certificate, "o| |", already counts as used.
const TRow_Case Cases[] = {
    {"plain_delete_middle",
     TVariant::Plain,
     Plain_Rows,
     [](auto& t, auto&) { Delete_Row(t, 2); },
     {"Y|alpha|N", "Y|gamma|Y", "||"}},
    {"plain_delete_last",
     TVariant::Plain,
     Plain_Rows,
     [](auto& t, auto&) { Delete_Row(t, 3); },
     {"Y|alpha|N", "N|beta|Y", "||"}},
    {"plain_insert_first_enabled",
     TVariant::Plain,
     Plain_Rows,
     [](auto& t, auto&) { Insert_Row(t, 1, true); },
     {"Y||", "Y|alpha|N", "N|beta|Y"}},
    {"plain_insert_last_loses_it",
     TVariant::Plain,
     Plain_Rows,
     [](auto& t, auto&) { Insert_Row(t, 3, true); },
     {"Y|alpha|N", "N|beta|Y", "Y||"}},
    {"plain_insert_not_enabled",
     TVariant::Plain,
     Plain_Rows,
     [](auto& t, auto&) { Insert_Row(t, 2, false); },
     {"Y|alpha|N", "||", "N|beta|Y"}},
    {"check_delete_moves_states",
     TVariant::Check,
     Check_Rows,
     [](auto& t, auto&) { Delete_Row_Check(t, 1, true); },
     {"x|cert2|m2", "o|cert3|m3", "x||"}},
    {"check_delete_last_not_enabled",
     TVariant::Check,
     Check_Rows,
     [](auto& t, auto&) { Delete_Row_Check(t, 3, false); },
     {"o|cert1|m1", "x|cert2|m2", "o||"}},
    {"check_insert_middle",
     TVariant::Check,
     Check_Rows,
     [](auto& t, auto&) { Insert_Row_Check(t, 2, true); },
     {"o|cert1|m1", "x||", "x|cert2|m2"}},
    {"check_insert_last_loses_it",
     TVariant::Check,
     Check_Rows,
     [](auto& t, auto&) { Insert_Row_Check(t, 3, true); },
     {"o|cert1|m1", "x|cert2|m2", "x||"}},

    // Paste refusals leave the row as it was.
    {"plain_paste_without_copy_this_showing",
     TVariant::Plain,
     {"Y|alpha|N", "Y||N", "||"},
     [](auto& t, auto& w) {
         Copy_Row(t, 1, w.Clipboard); // an older copy is still in the clipboard
         // The clipboard holds a row that fits this table, so the refusal comes from the false
         // argument alone.
         Paste_Row(t, 3, false, w.Context());
     },
     {"Y|alpha|N", "Y||N", "||"},
     {Copy_First}},
    {"check_paste_without_copy_this_showing",
     TVariant::Check,
     Check_Rows,
     [](auto& t, auto& w) {
         Copy_Row_Check(t, 1, w.Clipboard);
         Paste_Row_Check(t, 3, false, w.Context());
     },
     Check_Rows,
     {Copy_First}},
    {"plain_paste_from_wider_table",
     TVariant::Plain,
     Plain_Rows,
     [](auto& t, auto& w) {
         // Four texts against three data columns. The true argument gets past the copy-first
         // refusal, so the width is what stops the paste.
         w.Clipboard.Texts = QStringList{"Y", "a", "b", "c"};
         Paste_Row(t, 2, true, w.Context());
     },
     Plain_Rows,
     {Other_Table}},
    {"check_paste_from_plain_table_of_other_width",
     TVariant::Check,
     Check_Rows,
     [](auto& t, auto& w) {
         // Two texts and two flags against three data columns: too narrow is refused just as too
         // wide is.
         w.Clipboard.Texts = QStringList{"Y", "a"};
         w.Clipboard.Check_Columns = {false, false};
         Paste_Row_Check(t, 2, true, w.Context());
     },
     Check_Rows,
     {Other_Table}},

    // The in-use test.
    {"plain_paste_over_check_cells_only",
     TVariant::Plain,
     {"Y|alpha|N", "N||Y", "||"},
     Copy_Then_Paste(1, 2),
     {"Y|alpha|N", "Y|alpha|N", "||"}},
    {"plain_paste_over_blank_name_trims",
     TVariant::Plain,
     {"Y|alpha|N", "Y| |N", "||"},
     Copy_Then_Paste(1, 2),
     {"Y|alpha|N", "Y|alpha|N", "||"}},
    // A no-break space is text, not a blank: the row is in use.
    {"plain_paste_over_no_break_space_asks",
     TVariant::Plain,
     {"Y|alpha|N", "Y|\u00A0|N", "||"},
     Copy_Then_Paste(1, 2),
     {"Y|alpha|N", "Y|\u00A0|N", "||"},
     {},
     {Used_Question},
     {false}},
    {"plain_paste_over_used_row_no",
     TVariant::Plain,
     Plain_Rows,
     Copy_Then_Paste(1, 2),
     Plain_Rows,
     {},
     {Used_Question},
     {false}},
    {"plain_paste_over_used_row_yes",
     TVariant::Plain,
     Plain_Rows,
     Copy_Then_Paste(1, 2),
     {"Y|alpha|N", "Y|alpha|N", "Y|gamma|Y"},
     {},
     {Used_Question},
     {true}},
    {"check_paste_over_one_blank_asks",
     TVariant::Check,
     {"x|cert1|m1", "o| |", "o||"},
     Copy_Then_Paste(1, 2),
     {"x|cert1|m1", "o| |", "o||"},
     {},
     {Used_Question},
     {false}},
    {"check_paste_into_empty_row_sets_state",
     TVariant::Check,
     {"x|cert1|m1", "o||", "o||"},
     Copy_Then_Paste(1, 3),
     {"x|cert1|m1", "o||", "x|cert1|m1"}},
    {"check_paste_unchecked_row",
     TVariant::Check,
     {"o|cert1|m1", "x||", "x||"},
     Copy_Then_Paste(1, 2),
     {"o|cert1|m1", "o|cert1|m1", "x||"}},
};

// The last argument turns the case name into the test name, so a single case can be picked with a
// filter. Names must be unique and hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Row_Operations, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST(Copy_Row_Check, Stores_States_As_Y_N_With_Their_Flags)
{
    // The line break stays inside the cell because Make_Table splits at "|" and nowhere else.
    auto table = Make_Table(TVariant::Check, {"x|multi\nline|m", "o||"});
    TRow_Clipboard clipboard;
    Copy_Row_Check(*table, 1, clipboard);
    EXPECT_EQ(clipboard.Texts, (QStringList{"Y", "multi\nline", "m"}));
    EXPECT_EQ(clipboard.Check_Columns, (QVector<bool>{true, false, false}));
    // The second copy goes into the same clipboard and must replace the first row, not add to it.
    Copy_Row_Check(*table, 2, clipboard);
    EXPECT_EQ(clipboard.Texts, (QStringList{"N", "", ""}));
}

TEST(Jump_Next_Field, Moves_Along_The_Row_And_Wraps)
{
    // A grid of 51 rows (header and 50) whose last visible column is 12.
    const struct {
        const char* Name;
        int Row, Col, Key;
        bool Option;
        int Want_Row, Want_Col;
        // Whether the key is used up; the function then returns true and sets the key to 0. This
        // holds even in the row-number column, where the cell stays at (4, 0).
        bool Consumed;
    } cases[] = {
        {"next column", 3, 1, Enter_Key, true, 3, 2, true},
        {"last column wraps to next row", 3, 12, Enter_Key, true, 4, 1, true},
        {"last cell wraps to row 1", 50, 12, Enter_Key, true, 1, 1, true},
        {"row-number column stays", 4, 0, Enter_Key, true, 4, 0, true},
        {"option off", 3, 1, Enter_Key, false, 3, 1, false},
        {"other key", 3, 1, 'A', true, 3, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        // Working copies, because the function changes all three through its parameters. From (50,
        // 12) both the last column and the last row are reached, which gives (1, 1).
        int row = c.Row;
        int col = c.Col;
        int key = c.Key;
        EXPECT_EQ(Jump_Next_Field(row, col, key, 51, 12, c.Option), c.Consumed);
        EXPECT_EQ(row, c.Want_Row);
        EXPECT_EQ(col, c.Want_Col);
        EXPECT_EQ(key, c.Consumed ? 0 : c.Key);
    }
}

} // namespace
