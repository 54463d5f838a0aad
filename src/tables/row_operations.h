#pragma once

#include "session/row_clipboard.h"

class TGrid_Model;
class TLang_Strings;
class TMessages;

// Row operations of the table windows. They never touch the header row nor column 0,
// and never change the number of rows. Two variants: the plain ones for tables whose
// check boxes store "Y"/"N" as cell text, the _Check ones for tables whose check-box
// cells carry a state of their own.

// Where paste reports its refusals and asks before overwriting.
struct TPaste_Context {
    TRow_Clipboard& Clipboard;
    TMessages& Messages;
    const TLang_Strings& Lang;
};

// Rows below r move up; the last row becomes empty.
void Delete_Row(TGrid_Model& table, int r);
// Rows from r move down (the last row's content is lost); row r becomes empty, with
// "Y" in column 1 when enable_first is true.
void Insert_Row(TGrid_Model& table, int r, bool enable_first);
void Copy_Row(const TGrid_Model& table, int r, TRow_Clipboard& clipboard);
// Returns true when the row was overwritten.
bool Paste_Row(TGrid_Model& table, int r, bool copy_done, TPaste_Context context);

// As above, moving check states for check-box cells. A freed or new row is empty and
// unchecked, except column 1's check box, which is checked when enable_first is true.
void Delete_Row_Check(TGrid_Model& table, int r, bool enable_first);
void Insert_Row_Check(TGrid_Model& table, int r, bool enable_first);
void Copy_Row_Check(const TGrid_Model& table, int r, TRow_Clipboard& clipboard);
bool Paste_Row_Check(TGrid_Model& table, int r, bool copy_done, TPaste_Context context);

// The Enter key with the jump option on: moves (row, col) to the next cell, wrapping to
// column 1 of the next row and from the last row to row 1, and consumes the key (sets
// it to 0). last_visible_col is the last column the user can see. Any other key, or the
// option off, passes unchanged. Returns true when the key was consumed.
inline constexpr int Enter_Key = 13;
bool Jump_Next_Field(int& row, int& col, int& key, int row_count, int last_visible_col, bool jump_option);
