#include "tables/row_operations.h"

#include "common/messages.h"
#include "common/value_helpers.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "tables/grid_model.h"

namespace {

const QString Yes = QStringLiteral("Y");
const QString No = QStringLiteral("N");

// Row 0 is the header, so a grid with Row_Count() 51 accepts rows 1 to 50.
bool Valid_Data_Row(const TGrid_Model& table, int r)
{
    return r >= 1 && r < table.Row_Count();
}

// Copies every data cell of row from into row to; with_checks moves check states too.
void Move_Row(TGrid_Model& table, int from, int to, bool with_checks)
{
    for (int c = 1; c < table.Col_Count(); ++c) {
        // The source cell decides: for a check box only its state moves, and the target's text
        // stays as it was.
        if (with_checks && table.Has_Check(from, c))
            table.Set_Checked(to, c, table.Checked(from, c));
        else
            table.Set_Text(to, c, table.Text(from, c));
    }
}

void Clear_Row(TGrid_Model& table, int r, bool enable_first)
{
    for (int c = 1; c < table.Col_Count(); ++c) {
        table.Set_Text(r, c, QString());
        table.Set_Checked(r, c, false);
    }
    if (enable_first && table.Col_Count() > 1) {
        if (table.Has_Check(r, 1))
            table.Set_Checked(r, 1, true);
        else
            table.Set_Text(r, 1, Yes);
    }
}

// Steps 1 and 2 of both pastes: a copy made in this showing of the window, from a
// table of the same width.
bool Paste_Allowed(const TGrid_Model& table, bool copy_done, const TPaste_Context& context, bool with_checks)
{
    if (!copy_done) {
        context.Messages.Error(context.Lang[Txt::Msg_Copy_First]);
        return false;
    }
    const TRow_Clipboard& clipboard = context.Clipboard;
    // Texts leaves out column 0, hence the + 1: a grid of 9 columns needs 8 texts. Paste_Row_Check
    // also needs one flag per text, as it indexes both lists with c - 1.
    const bool same_width = table.Col_Count() == clipboard.Texts.size() + 1
                            && (!with_checks || clipboard.Check_Columns.size() == clipboard.Texts.size());
    if (!same_width) {
        context.Messages.Error(context.Lang[Txt::Msg_Copy_Other_Table]);
        return false;
    }
    return true;
}

} // namespace

void Delete_Row(TGrid_Model& table, int r)
{
    if (!Valid_Data_Row(table, r))
        return;
    const int last = table.Row_Count() - 1;
    // Each row is read before it is overwritten: with r 3 and last 5, row 4 goes to 3, then 5 to
    // 4, and row 5 is left to be cleared.
    for (int i = r; i < last; ++i)
        Move_Row(table, i + 1, i, false);
    for (int c = 1; c < table.Col_Count(); ++c)
        table.Set_Text(last, c, QString());
}

void Insert_Row(TGrid_Model& table, int r, bool enable_first)
{
    if (!Valid_Data_Row(table, r))
        return;
    // Starts at the bottom so that each source is copied before it is overwritten; the other
    // direction would repeat row r in all rows below it.
    for (int i = table.Row_Count() - 2; i >= r; --i)
        Move_Row(table, i, i + 1, false);
    for (int c = 1; c < table.Col_Count(); ++c)
        table.Set_Text(r, c, QString());
    if (enable_first && table.Col_Count() > 1)
        table.Set_Text(r, 1, Yes);
}

void Copy_Row(const TGrid_Model& table, int r, TRow_Clipboard& clipboard)
{
    if (!Valid_Data_Row(table, r))
        return;
    clipboard.Texts.clear();
    for (int c = 1; c < table.Col_Count(); ++c)
        clipboard.Texts << table.Text(r, c);
    // One false flag per text lets this copy pass the width test of Paste_Row_Check, which then
    // pastes every cell as text.
    clipboard.Check_Columns = QVector<bool>(clipboard.Texts.size(), false);
}

bool Paste_Row(TGrid_Model& table, int r, bool copy_done, TPaste_Context context)
{
    if (!Valid_Data_Row(table, r) || !Paste_Allowed(table, copy_done, context, false))
        return false;
    bool in_use = false;
    // Yes_No_Check columns do not count as content, so a row with nothing but their "Y" or "N" is
    // overwritten without a question.
    for (int c = 1; c < table.Col_Count() && !in_use; ++c) {
        if (table.Editor(c) != TColumn_Editor::Yes_No_Check && !Trim_Blanks(table.Text(r, c)).isEmpty())
            in_use = true;
    }
    if (in_use && !context.Messages.Question(context.Lang[Txt::Msg_Overwrite_Row_Question]))
        return false;
    for (int c = 1; c < table.Col_Count(); ++c)
        table.Set_Text(r, c, context.Clipboard.Texts[c - 1]);
    return true;
}

void Delete_Row_Check(TGrid_Model& table, int r, bool enable_first)
{
    if (!Valid_Data_Row(table, r))
        return;
    const int last = table.Row_Count() - 1;
    for (int i = r; i < last; ++i)
        Move_Row(table, i + 1, i, true);
    Clear_Row(table, last, enable_first);
}

void Insert_Row_Check(TGrid_Model& table, int r, bool enable_first)
{
    if (!Valid_Data_Row(table, r))
        return;
    for (int i = table.Row_Count() - 2; i >= r; --i)
        Move_Row(table, i, i + 1, true);
    Clear_Row(table, r, enable_first);
}

void Copy_Row_Check(const TGrid_Model& table, int r, TRow_Clipboard& clipboard)
{
    if (!Valid_Data_Row(table, r))
        return;
    clipboard.Texts.clear();
    clipboard.Check_Columns.clear();
    for (int c = 1; c < table.Col_Count(); ++c) {
        const bool check = table.Has_Check(r, c);
        // A check state travels as "Y" or "N" with its flag set; Paste_Row_Check turns it back
        // into a state.
        clipboard.Texts << (check ? (table.Checked(r, c) ? Yes : No) : table.Text(r, c));
        clipboard.Check_Columns << check;
    }
}

bool Paste_Row_Check(TGrid_Model& table, int r, bool copy_done, TPaste_Context context)
{
    if (!Valid_Data_Row(table, r) || !Paste_Allowed(table, copy_done, context, true))
        return false;
    // No trimming here: a cell holding only blanks counts as in use.
    bool in_use = false;
    for (int c = 1; c < table.Col_Count() && !in_use; ++c) {
        if (!table.Has_Check(r, c) && !table.Text(r, c).isEmpty())
            in_use = true;
    }
    if (in_use && !context.Messages.Question(context.Lang[Txt::Msg_Overwrite_Row_Question]))
        return false;
    const TRow_Clipboard& clipboard = context.Clipboard;
    for (int c = 1; c < table.Col_Count(); ++c) {
        if (clipboard.Check_Columns[c - 1])
            table.Set_Checked(r, c, clipboard.Texts[c - 1] == Yes);
        else
            table.Set_Text(r, c, clipboard.Texts[c - 1]);
    }
    return true;
}

bool Jump_Next_Field(int& row, int& col, int& key, int row_count, int last_visible_col, bool jump_option)
{
    if (!jump_option || key != Enter_Key)
        return false;
    if (col > 0 && row > 0) {
        if (col < last_visible_col) {
            ++col;
        } else {
            col = 1;
            // row_count includes the header: with 51 rows and last visible column 8, (7, 8) goes
            // to (8, 1) and (50, 8) to (1, 1).
            row = row < row_count - 1 ? row + 1 : 1;
        }
    }
    // The key is consumed even when row or col is 0 and the position has not moved.
    key = 0;
    return true;
}
