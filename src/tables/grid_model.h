#pragma once

#include <QAbstractTableModel>
#include <QString>
#include <QStringList>
#include <QVector>

// How a column's cells are edited. The row operations care about two of them: a
// Yes_No_Check column stores its check box as the text "Y"/"N"; a Check_Cell column
// carries a checked state of its own beside an unused text.
enum class TColumn_Editor {
    Row_Number, // column 0, fixed
    Text,
    Multi_Line_Text,
    Yes_No_Check,
    Check_Cell,
    List,         // drop-down list of Items only
    List_Or_Text, // drop-down list of Items that also takes typed text
};

struct TGrid_Column {
    TColumn_Editor Editor = TColumn_Editor::Text;
    QStringList Items; // choices of the list editors
    QString Hint;      // shown on the column's header cell
};

// A table of cell texts addressed like the grids of the table windows: row 0 is the
// header row, rows 1 to Row_Count() - 1 hold data; column 0 is the row-number column.
// The Qt model shows the data rows (model row = grid row - 1) and every column; the
// header row becomes the horizontal header.
class TGrid_Model : public QAbstractTableModel {
    Q_OBJECT

public:
    TGrid_Model(int row_count, int col_count, QObject* parent = nullptr);

    int Row_Count() const { return Rows; }
    int Col_Count() const { return Cols; }

    const QString& Text(int row, int col) const;
    void Set_Text(int row, int col, const QString& text);
    // The state of a Check_Cell column's cell (false for any other cell).
    bool Checked(int row, int col) const;
    void Set_Checked(int row, int col, bool checked);
    // True for the data cells of a Check_Cell column.
    bool Has_Check(int row, int col) const;

    const TGrid_Column& Column(int col) const { return Columns[col]; }
    void Set_Column(int col, const TGrid_Column& column);
    TColumn_Editor Editor(int col) const { return Columns[col].Editor; }

    // A data cell's own hint (its tooltip), and a warning mark the view draws in it.
    // Neither travels with the row operations: whoever sets them renews them.
    void Set_Cell_Hint(int row, int col, const QString& hint);

    // Writes the row numbers "1".."n" into column 0.
    void Number_Rows();

    // While held, the changes of the data cells are gathered and told at the release as
    // one range (the cells' roles together): a table filled cell by cell would otherwise
    // tell its views of every cell on its own. The header row is told at once as ever.
    void Hold_Changes();
    void Release_Changes();

    // A warning about a data row, shown on its number cell (a mark, and the text as its
    // tooltip); empty for none.
    QString Row_Warning(int row) const { return Valid(row, 0) ? Warnings[row] : QString(); }
    void Set_Row_Warning(int row, const QString& text);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    static int Grid_Row(const QModelIndex& index) { return index.row() + 1; }

private:
    struct TCell {
        QString Text;
        bool Checked = false;
        QString Hint;
    };
    bool Valid(int row, int col) const { return row >= 0 && row < Rows && col >= 0 && col < Cols; }
    TCell& Cell(int row, int col) { return Cells[row * Cols + col]; }
    const TCell& Cell(int row, int col) const { return Cells[row * Cols + col]; }
    void Changed(int row, int col, const QList<int>& roles);

    int Rows;
    int Cols;
    QVector<TCell> Cells;
    QVector<TGrid_Column> Columns;
    QVector<QString> Warnings; // by grid row
    bool Holding = false;
    int Held_Top = 0, Held_Bottom = -1, Held_Left = 0, Held_Right = -1; // grid rows, columns
    QList<int> Held_Roles;
};
