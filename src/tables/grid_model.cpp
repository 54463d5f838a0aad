/*
 * Keeps the cells of a table window in one flat array, which the owning code addresses by grid row
 * and Qt views read through the model calls. Edits from either side end in the same setters; these
 * ignore a write that alters nothing and report real changes to Changed. That method turns grid
 * row 0 into a header signal and a data row into dataChanged one model row higher. Between
 * Hold_Changes and Release_Changes only the signals wait: the new contents are stored at once and
 * can be read.
 */
#include "tables/grid_model.h"

#include "common/xml_file.h"

namespace {
const QString Empty_Text;
const QString Yes = QStringLiteral("Y");
const QString No = QStringLiteral("N");
} // namespace

// At least one row and one column are made whatever is asked, so the header row and Columns[0]
// exist. The vectors take their sizes from Rows and Cols, which the class must therefore declare
// first: 51 rows by 13 columns give 663 cells.
TGrid_Model::TGrid_Model(int row_count, int col_count, QObject* parent)
    : QAbstractTableModel(parent)
    , Rows(qMax(1, row_count))
    , Cols(qMax(1, col_count))
    , Cells(Rows * Cols)
    , Columns(Cols)
    , Warnings(Rows)
{
    Columns[0].Editor = TColumn_Editor::Row_Number;
    Number_Rows();
}

// The reference points into Cells, so a later Set_Text on the same cell shows through it. Outside
// the grid it refers to the file-wide empty string, since a temporary would dangle.
const QString& TGrid_Model::Text(int row, int col) const
{
    return Valid(row, col) ? Cell(row, col).Text : Empty_Text;
}

void TGrid_Model::Set_Text(int row, int col, const QString& text)
{
    if (!Valid(row, col) || Cell(row, col).Text == text)
        return;
    Cell(row, col).Text = text;
    // The check state is among the roles because a Yes_No_Check column derives its box from this
    // text.
    Changed(row, col, {Qt::DisplayRole, Qt::EditRole, Qt::CheckStateRole});
}

bool TGrid_Model::Checked(int row, int col) const
{
    return Has_Check(row, col) && Cell(row, col).Checked;
}

void TGrid_Model::Set_Checked(int row, int col, bool checked)
{
    if (!Has_Check(row, col) || Cell(row, col).Checked == checked)
        return;
    Cell(row, col).Checked = checked;
    Changed(row, col, {Qt::CheckStateRole});
}

bool TGrid_Model::Has_Check(int row, int col) const
{
    return Valid(row, col) && row > 0 && Columns[col].Editor == TColumn_Editor::Check_Cell;
}

void TGrid_Model::Set_Cell_Hint(int row, int col, const QString& hint)
{
    if (!Valid(row, col) || row == 0 || Cell(row, col).Hint == hint)
        return;
    Cell(row, col).Hint = hint;
    Changed(row, col, {Qt::ToolTipRole});
}

// Column 0 is refused and so keeps the Row_Number editor given by the constructor.
void TGrid_Model::Set_Column(int col, const TGrid_Column& column)
{
    if (col <= 0 || col >= Cols)
        return;
    Columns[col] = column;
    emit headerDataChanged(Qt::Horizontal, col, col);
    // The editor decides what data() answers for the whole column, so all its data cells are told
    // anew. The last model row is Rows - 2; with a header row alone there is nothing to tell.
    if (Rows > 1)
        emit dataChanged(index(0, col), index(Rows - 2, col));
}

void TGrid_Model::Number_Rows()
{
    for (int r = 1; r < Rows; ++r)
        Set_Text(r, 0, QString::number(r));
}

void TGrid_Model::Set_Row_Warning(int row, const QString& text)
{
    if (row <= 0 || row >= Rows || Warnings[row] == text)
        return;
    Warnings[row] = text;
    Changed(row, 0, {Qt::ToolTipRole, Qt::DecorationRole});
}

void TGrid_Model::Changed(int row, int col, const QList<int>& roles)
{
    if (row == 0) {
        emit headerDataChanged(Qt::Horizontal, col, col);
        return;
    }
    if (!Holding) {
        emit dataChanged(index(row - 1, col), index(row - 1, col), roles);
        return;
    }
    // A bottom above the top marks an empty range, as the starting values 0 and -1 do.
    if (Held_Bottom < Held_Top) {
        Held_Top = Held_Bottom = row;
        Held_Left = Held_Right = col;
    } else {
        // The range grows to the enclosing rectangle: changes at (3, 2) and (7, 5) give rows 3 to
        // 7 and columns 2 to 5, untouched cells included.
        Held_Top = qMin(Held_Top, row);
        Held_Bottom = qMax(Held_Bottom, row);
        Held_Left = qMin(Held_Left, col);
        Held_Right = qMax(Held_Right, col);
    }
    for (const int role : roles) {
        if (!Held_Roles.contains(role))
            Held_Roles << role;
    }
}

// A single flag, not a counter: the first release ends the hold however often it was asked for.
void TGrid_Model::Hold_Changes()
{
    Holding = true;
}

void TGrid_Model::Release_Changes()
{
    if (!Holding)
        return;
    // The hold is ended and its range reset before the signal goes out, so a slot that writes to
    // the model starts from a clean state.
    Holding = false;
    const bool any = Held_Bottom >= Held_Top;
    const QModelIndex top_left = any ? index(Held_Top - 1, Held_Left) : QModelIndex();
    const QModelIndex bottom_right = any ? index(Held_Bottom - 1, Held_Right) : QModelIndex();
    const QList<int> roles = Held_Roles;
    Held_Top = 0;
    Held_Bottom = -1;
    Held_Roles.clear();
    if (any)
        emit dataChanged(top_left, bottom_right, roles);
}

int TGrid_Model::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Rows - 1;
}

int TGrid_Model::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : Cols;
}

QVariant TGrid_Model::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const int row = Grid_Row(index);
    const int col = index.column();
    const QString& text = Cell(row, col).Text;
    // Answered before the editors are looked at, since tooltips work alike in every column; column
    // 0 shows the row's warning instead of a cell hint.
    if (role == Qt::ToolTipRole) {
        const QString& tip = col == 0 ? Warnings[row] : Cell(row, col).Hint;
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    switch (Columns[col].Editor) {
    case TColumn_Editor::Yes_No_Check:
        if (role == Qt::CheckStateRole)
            return text == Yes ? Qt::Checked : Qt::Unchecked;
        if (role == Qt::EditRole)
            return text;
        // A value the check box cannot show ("y", " Y"...) stays visible beside it.
        if (role == Qt::DisplayRole && !text.isEmpty() && text != Yes && text != No)
            return text;
        return {};
    case TColumn_Editor::Check_Cell:
        if (role == Qt::CheckStateRole)
            return Cell(row, col).Checked ? Qt::Checked : Qt::Unchecked;
        return {};
    default:
        if (role == Qt::DisplayRole || role == Qt::EditRole)
            return text;
        return {};
    }
}

bool TGrid_Model::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const int row = Grid_Row(index);
    const int col = index.column();
    const TColumn_Editor editor = Columns[col].Editor;
    if (editor == TColumn_Editor::Row_Number)
        return false;
    if (role == Qt::CheckStateRole) {
        const bool checked = value.value<Qt::CheckState>() == Qt::Checked;
        if (editor == TColumn_Editor::Yes_No_Check) {
            Set_Text(row, col, checked ? Yes : No);
            return true;
        }
        if (editor == TColumn_Editor::Check_Cell) {
            Set_Checked(row, col, checked);
            return true;
        }
        return false;
    }
    // The text of a Check_Cell column is never shown, so typed text is refused there.
    if (role == Qt::EditRole && editor != TColumn_Editor::Check_Cell) {
        // What a cell editor hands over keeps only what the table file can carry.
        Set_Text(row, col, Drop_Non_Xml_Chars(value.toString()));
        return true;
    }
    return false;
}

QVariant TGrid_Model::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal) {
        if (section < 0 || section >= Cols)
            return {};
        if (role == Qt::DisplayRole)
            return Cell(0, section).Text;
        if (role == Qt::ToolTipRole && !Columns[section].Hint.isEmpty())
            return Columns[section].Hint;
        return {};
    }
    // The vertical header shows what column 0 holds, not the section number.
    if (role == Qt::DisplayRole && section >= 0 && section < Rows - 1)
        return Cell(section + 1, 0).Text;
    return {};
}

Qt::ItemFlags TGrid_Model::flags(const QModelIndex& index) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid))
        return Qt::NoItemFlags;
    switch (Columns[index.column()].Editor) {
    case TColumn_Editor::Row_Number:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    case TColumn_Editor::Yes_No_Check:
    case TColumn_Editor::Check_Cell:
        // These cells lack the editable flag: the user toggles the box and no text editor opens.
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    default:
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
    }
}
