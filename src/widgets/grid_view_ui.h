#pragma once

#include "widgets/exact_text_edit_ui.h"

#include <QColor>
#include <QComboBox>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVector>

class QAction;
class QToolButton;
class TGrid_Model;
struct TApp_Settings;

// The grid of the table windows over a TGrid_Model: per-column editors, centred check
// boxes, a click on the row-number column selects the row, and the two table options
// (Enter jumps to the next cell, a double click on a header fits the column).
class TGrid_View : public QTableView {
    Q_OBJECT

public:
    TGrid_View(TGrid_Model* model, const TApp_Settings& settings, QWidget* parent = nullptr);

    TGrid_Model* Grid() const { return Model; }

    // The current cell in grid coordinates (row 1 and column 1 when there is none).
    int Current_Row() const;
    int Current_Col() const;
    void Set_Current(int row, int col);

    // With the auto-size option on, a double click on the header row (row 0) fits the
    // column to its widest text, header included, so that no text is cut; any other cell
    // sizes nothing.
    void Auto_Size_On_DblClick(int row, int column);
    // Sets the column's width, widened where its header text (in the current language)
    // needs more.
    void Set_Column_Width_For_Header(int column, int width);
    // The Enter key with the jump option on moves to the next cell; returns true when
    // the key was consumed.
    bool Jump_Next_Field(int& key);

    // Width of the widest text of the column, header included.
    int Widest_Text(int column) const;

    // Background of a column's data cells (none: the view's base colour).
    void Set_Column_Background(int column, const QColor& color);
    QColor Column_Background(int column) const;

    // The mark of a row with a warning.
    const QIcon& Warning_Icon() const { return Warning; }

    // Hint and caption of the "load from file" action of multi-line cells.
    void Set_Load_File_Text(const QString& text);
    const QString& Load_File_Text() const { return Load_Text; }

    // Undo and Redo of the window, offered first in the context menu.
    void Set_Undo_Actions(QAction* undo, QAction* redo);

    // The rows of which every cell is selected (grid rows, top first).
    QVector<int> Selected_Rows() const;

    // Ctrl+Tab and Ctrl+Shift+Tab: Tab walks the cells, these leave the grid for the
    // window's next (or previous) widget.
    static bool Is_Leave_Key(const QKeyEvent* event, bool& next);
    void Leave_Grid(bool next);

signals:
    // The user asked to fill a multi-line cell from a file (grid coordinates).
    void Load_File_Requested(int row, int col);
    // Ctrl+C and Ctrl+V on whole selected rows: the row clipboard's copy and paste.
    void Copy_Rows_Requested();
    void Paste_Rows_Requested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Tab and Shift+Tab pass over the row-number column.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    void Context_Menu(const QPoint& pos);

    TGrid_Model* Model;
    const TApp_Settings& Settings;
    QVector<QColor> Backgrounds;
    QString Load_Text;
    QIcon Warning;
    QAction* Undo = nullptr;
    QAction* Redo = nullptr;
};

// The cell editor of multi-line texts: line breaks kept, Enter starts a new line, an
// untouched text is given back byte for byte, and a small button beside the text (not
// over it) asks to load the text from a file.
class TMulti_Line_Edit : public TExact_Text_Edit {
    Q_OBJECT

public:
    explicit TMulti_Line_Edit(QWidget* parent = nullptr);
    QToolButton* Load_Button() const { return Btn_Load; }

signals:
    void Load_File_Clicked();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* Btn_Load;
};

// The drop-down of list cells. A choice taken in its open list (opened by Space, F4 or
// a click) ends the edit at once, as a choice typed into the closed box does with Return.
class TCell_List : public QComboBox {
    Q_OBJECT

public:
    explicit TCell_List(QWidget* parent = nullptr);
    void showPopup() override;
    void hidePopup() override;

signals:
    void Chosen_In_List();

private:
    bool List_Closing = false;
};

class TGrid_Delegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    explicit TGrid_Delegate(TGrid_View* view);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

protected:
    // Ctrl+Tab in an open editor commits it and leaves the grid.
    bool eventFilter(QObject* object, QEvent* event) override;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    bool Is_Check_Column(const QModelIndex& index) const;
    QRect Check_Rect(const QStyleOptionViewItem& option) const;

    TGrid_View* View;
};
