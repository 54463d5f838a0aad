#include "widgets/grid_view_ui.h"

#include "session/app_settings.h"
#include "tables/grid_model.h"
#include "tables/row_operations.h"
#include "widgets/window_style_ui.h"
#include "widgets/xml_entry_ui.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <limits>

namespace {

const QColor Row_Number_Background(0xEC, 0xEA, 0xE4);
// The style draws a check box's outline from the window colour; on a light or coloured
// cell the usual outline is so pale that an unticked box looks disabled.
const QColor Check_Outline_Window(0xA0, 0x9C, 0x90);
// A cell editor never cuts a text that is longer than Qt's default of 32767 characters.
constexpr int Unlimited_Length = std::numeric_limits<int>::max();
constexpr int Row_Mark_Size = 12;

bool Is_Enter(const QKeyEvent* event)
{
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

// The header row. Its size hint, the largest of its texts, is asked at every change of the
// table's geometry, and Qt forgets it at every change of a column's width, which never
// changes it: here it is measured again only when a text, a hidden column or the look
// changed.
class TGrid_Header : public QHeaderView {
public:
    explicit TGrid_Header(QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        // As the header the table makes itself.
        setSectionsClickable(true);
        setHighlightSections(true);
    }

    QSize sizeHint() const override
    {
        QString texts;
        for (int section = 0; section < count(); ++section) {
            if (isSectionHidden(section))
                texts += u'\x1';
            else if (model())
                texts += model()->headerData(section, orientation(), Qt::DisplayRole).toString();
            texts += u'\0';
        }
        if (!Hint.isValid() || texts != Hint_Texts) {
            Hint = QHeaderView::sizeHint();
            Hint_Texts = texts;
        }
        return Hint;
    }

protected:
    void changeEvent(QEvent* event) override
    {
        Hint = QSize();
        QHeaderView::changeEvent(event);
    }

private:
    mutable QSize Hint;
    mutable QString Hint_Texts;
};

} // namespace

// ---------------------------------------------------------------------------------
// TGrid_View

TGrid_View::TGrid_View(TGrid_Model* model, const TApp_Settings& settings, QWidget* parent)
    : QTableView(parent)
    , Model(model)
    , Settings(settings)
    , Backgrounds(model->Col_Count())
{
    setHorizontalHeader(new TGrid_Header(this));
    setModel(model);
    setItemDelegate(new TGrid_Delegate(this));
    verticalHeader()->hide();
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed);
    setWordWrap(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);

    // Fitting a column is the auto-size option's business, also on the section edge.
    QHeaderView* header = horizontalHeader();
    disconnect(header, &QHeaderView::sectionHandleDoubleClicked, this, nullptr);
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this,
            [this](int section) { Auto_Size_On_DblClick(0, section); });
    connect(header, &QHeaderView::sectionDoubleClicked, this,
            [this](int section) { Auto_Size_On_DblClick(0, section); });
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) {
        Auto_Size_On_DblClick(TGrid_Model::Grid_Row(index), index.column());
    });
    connect(this, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        if (index.column() == 0)
            selectRow(index.row());
    });
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this, &TGrid_View::Context_Menu);
    // Our own picture, not the style's: the style looks for it in the icon theme, whose
    // whole index it reads (and keeps) at the first paint of a marked row.
    Init_Tessara_Resources();
    Warning = Window_Icon("warning", 12);
}

int TGrid_View::Current_Row() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? TGrid_Model::Grid_Row(current) : 1;
}

int TGrid_View::Current_Col() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.column() : 1;
}

void TGrid_View::Set_Current(int row, int col)
{
    const QModelIndex index = Model->index(row - 1, col);
    if (index.isValid())
        setCurrentIndex(index);
}

int TGrid_View::Widest_Text(int column) const
{
    const auto widest_line = [](const QFontMetrics& metrics, const QString& text) {
        int widest = 0;
        for (const QString& line : text.split(u'\n'))
            widest = qMax(widest, metrics.horizontalAdvance(line));
        return widest;
    };
    int widest = widest_line(horizontalHeader()->fontMetrics(), Model->Text(0, column));
    const QFontMetrics metrics = fontMetrics();
    for (int row = 1; row < Model->Row_Count(); ++row)
        widest = qMax(widest, widest_line(metrics, Model->index(row - 1, column).data().toString()));
    return widest;
}

void TGrid_View::Auto_Size_On_DblClick(int row, int column)
{
    if (!Settings.Auto_Size_On_Double_Click || row != 0 || column < 0 || column >= Model->Col_Count())
        return;
    // What the cells and the header need to show their texts whole: the view's own
    // measure counts the text margins and the grid line.
    setColumnWidth(column, qMax(sizeHintForColumn(column), horizontalHeader()->sectionSizeHint(column)));
}

void TGrid_View::Set_Column_Width_For_Header(int column, int width)
{
    setColumnWidth(column, qMax(width, horizontalHeader()->sectionSizeHint(column)));
}

bool TGrid_View::Jump_Next_Field(int& key)
{
    int last_visible = 0;
    for (int c = 0; c < Model->Col_Count(); ++c) {
        if (!isColumnHidden(c))
            last_visible = c;
    }
    int row = Current_Row();
    int col = Current_Col();
    if (!::Jump_Next_Field(row, col, key, Model->Row_Count(), last_visible, Settings.Jump_On_Enter))
        return false;
    Set_Current(row, col);
    return true;
}

QVector<int> TGrid_View::Selected_Rows() const
{
    QVector<int> rows;
    if (!selectionModel())
        return rows;
    for (const QModelIndex& index : selectionModel()->selectedRows(0)) {
        bool whole = true;
        for (int c = 1; c < Model->Col_Count() && whole; ++c)
            whole = isColumnHidden(c) || selectionModel()->isSelected(Model->index(index.row(), c));
        if (whole)
            rows << TGrid_Model::Grid_Row(index);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

bool TGrid_View::Is_Leave_Key(const QKeyEvent* event, bool& next)
{
    if (!(event->modifiers() & Qt::ControlModifier) || (event->modifiers() & Qt::AltModifier))
        return false;
    if (event->key() == Qt::Key_Tab) {
        next = !(event->modifiers() & Qt::ShiftModifier);
        return true;
    }
    if (event->key() == Qt::Key_Backtab) {
        next = false;
        return true;
    }
    return false;
}

void TGrid_View::Leave_Grid(bool next)
{
    // The scroll area's walk, not the item view's: that one moves between cells.
    QAbstractScrollArea::focusNextPrevChild(next);
}

void TGrid_View::keyPressEvent(QKeyEvent* event)
{
    if (bool next = true; Is_Leave_Key(event, next)) {
        event->accept();
        Leave_Grid(next);
        return;
    }
    if (state() != EditingState && (event == QKeySequence::Copy || event == QKeySequence::Paste)) {
        const bool copy = event == QKeySequence::Copy;
        if (!Selected_Rows().isEmpty()) {
            event->accept();
            if (copy)
                emit Copy_Rows_Requested();
            else
                emit Paste_Rows_Requested();
            return;
        }
        // A text pasted on a cell fills it, as typed; a certificate keeps its lines.
        const QModelIndex current = currentIndex();
        const TColumn_Editor editor =
            current.isValid() ? Model->Editor(current.column()) : TColumn_Editor::Row_Number;
        if (!copy
            && (editor == TColumn_Editor::Text || editor == TColumn_Editor::Multi_Line_Text
                || editor == TColumn_Editor::List_Or_Text)) {
            event->accept();
            QString text = QGuiApplication::clipboard()->text();
            if (editor != TColumn_Editor::Multi_Line_Text) {
                // One line: a spreadsheet's copied cell brings its line end along.
                while (text.endsWith(u'\n') || text.endsWith(u'\r'))
                    text.chop(1);
            }
            if (!text.isEmpty())
                Model->setData(current, text, Qt::EditRole);
            return;
        }
    }
    if (Is_Enter(event) && state() != EditingState) {
        int key = Enter_Key;
        if (Jump_Next_Field(key)) {
            event->accept();
            return;
        }
    }
    QTableView::keyPressEvent(event);
}

QModelIndex TGrid_View::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    QModelIndex next = QTableView::moveCursor(action, modifiers);
    if (!next.isValid() || next.column() != 0 || Model->Col_Count() < 2)
        return next;
    const int rows = Model->rowCount();
    if (action == MoveNext)
        return Model->index(next.row(), 1);
    if (action == MovePrevious) {
        // From the first data cell back to the last cell of the row above (or of the
        // last row).
        const int row = next.row() > 0 ? next.row() - 1 : rows - 1;
        int last = Model->Col_Count() - 1;
        while (last > 1 && isColumnHidden(last))
            --last;
        return Model->index(row, last);
    }
    return next;
}

void TGrid_View::closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Enter in an editor commits it; with the jump option it also moves on.
    if (hint == QAbstractItemDelegate::SubmitModelCache && Settings.Jump_On_Enter) {
        QTableView::closeEditor(editor, QAbstractItemDelegate::NoHint);
        int key = Enter_Key;
        Jump_Next_Field(key);
        return;
    }
    QTableView::closeEditor(editor, hint);
}

void TGrid_View::Set_Column_Background(int column, const QColor& color)
{
    if (column >= 0 && column < Backgrounds.size())
        Backgrounds[column] = color;
    viewport()->update();
}

QColor TGrid_View::Column_Background(int column) const
{
    if (column == 0)
        return Row_Number_Background;
    return column > 0 && column < Backgrounds.size() ? Backgrounds[column] : QColor();
}

void TGrid_View::Set_Load_File_Text(const QString& text)
{
    Load_Text = text;
}

void TGrid_View::Set_Undo_Actions(QAction* undo, QAction* redo)
{
    Undo = undo;
    Redo = redo;
}

void TGrid_View::Context_Menu(const QPoint& pos)
{
    const QModelIndex index = indexAt(pos);
    const bool load_offered =
        index.isValid() && Model->Editor(index.column()) == TColumn_Editor::Multi_Line_Text;
    if (!load_offered && !Undo && !Redo)
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("Grid_Menu"));
    for (QAction* a : {Undo, Redo}) {
        if (a)
            menu.addAction(a);
    }
    QAction* load = nullptr;
    if (load_offered) {
        if (!menu.isEmpty())
            menu.addSeparator();
        load = menu.addAction(Load_Text);
    }
    if (QAction* chosen = menu.exec(viewport()->mapToGlobal(pos)); chosen && chosen == load)
        emit Load_File_Requested(TGrid_Model::Grid_Row(index), index.column());
}

// ---------------------------------------------------------------------------------
// TMulti_Line_Edit

TMulti_Line_Edit::TMulti_Line_Edit(QWidget* parent)
    : TExact_Text_Edit(parent)
    , Btn_Load(new QToolButton(this))
{
    setObjectName(QStringLiteral("Multi_Line_Edit"));
    setLineWrapMode(QPlainTextEdit::NoWrap);
    setTabChangesFocus(true);
    Btn_Load->setObjectName(QStringLiteral("Btn_Load_File"));
    Btn_Load->setText(QStringLiteral("..."));
    Btn_Load->setFocusPolicy(Qt::NoFocus);
    Btn_Load->setCursor(Qt::ArrowCursor);
    connect(Btn_Load, &QToolButton::clicked, this, &TMulti_Line_Edit::Load_File_Clicked);
    // The button stands in a strip of its own at the right, so it never hides text; the
    // strip is filled like the text area, not left to show the cell below.
    setViewportMargins(0, 0, Btn_Load->sizeHint().width() + 4, 0);
    setBackgroundRole(QPalette::Base);
    setAutoFillBackground(true);
}

void TMulti_Line_Edit::resizeEvent(QResizeEvent* event)
{
    TExact_Text_Edit::resizeEvent(event);
    const QSize size = Btn_Load->sizeHint();
    const QRect area = viewport()->geometry();
    Btn_Load->setGeometry(area.right() + 3, area.top() + 2, size.width(), size.height());
}

// ---------------------------------------------------------------------------------
// TCell_List

TCell_List::TCell_List(QWidget* parent)
    : QComboBox(parent)
{
    // The list's Return (or click) hides the list before the choice is told.
    connect(this, &QComboBox::activated, this, [this] {
        if (!List_Closing)
            return;
        List_Closing = false;
        emit Chosen_In_List();
    });
}

void TCell_List::showPopup()
{
    QComboBox::showPopup();
    // A cell with no choice yet opens on the first entry, marked: the entry that Return
    // would take and Down starts from is the one the user sees.
    if (currentIndex() < 0 && count() > 0)
        view()->setCurrentIndex(model()->index(0, modelColumn(), rootModelIndex()));
}

void TCell_List::hidePopup()
{
    // A list closed by Escape tells no choice; the flag is gone before the next key.
    List_Closing = true;
    QComboBox::hidePopup();
    QTimer::singleShot(0, this, [this] { List_Closing = false; });
}

// ---------------------------------------------------------------------------------
// TGrid_Delegate

TGrid_Delegate::TGrid_Delegate(TGrid_View* view)
    : QStyledItemDelegate(view)
    , View(view)
{
}

bool TGrid_Delegate::Is_Check_Column(const QModelIndex& index) const
{
    const TColumn_Editor editor = View->Grid()->Editor(index.column());
    return editor == TColumn_Editor::Yes_No_Check || editor == TColumn_Editor::Check_Cell;
}

void TGrid_Delegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QColor background = View->Column_Background(index.column());
    if (background.isValid())
        option->backgroundBrush = background;
    switch (View->Grid()->Editor(index.column())) {
    case TColumn_Editor::Row_Number:
        // The warning mark is drawn by paint() beside the number, not by the style, which
        // would push the number out of a narrow column.
        option->displayAlignment = Qt::AlignCenter;
        break;
    case TColumn_Editor::Multi_Line_Text:
        option->displayAlignment = Qt::AlignLeft | Qt::AlignTop;
        break;
    default:
        option->displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        break;
    }
}

QRect TGrid_Delegate::Check_Rect(const QStyleOptionViewItem& option) const
{
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    const int w = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
    const int h = style->pixelMetric(QStyle::PM_IndicatorHeight, &option, option.widget);
    return QStyle::alignedRect(option.direction, Qt::AlignCenter, QSize(w, h), option.rect);
}

namespace {

// A text drawn from the top of its cell shows only the lines the cell has room for: a
// long one (a certificate) is laid out on every paint, and laying out all its lines cost
// more than the rest of the table. The lines the cell holds whole, the one it shows in
// part and one more are kept: with that one the last visible line is elided exactly as
// with the whole text (a test compares the pixels), with fewer it is not.
void Keep_Visible_Lines(QStyleOptionViewItem& option)
{
    if (option.rect.height() <= 0)
        return;
    const int line_height = qMax(1, QFontMetrics(option.font).lineSpacing());
    qsizetype lines = option.rect.height() / line_height + 2;
    for (qsizetype k = 0; k < option.text.size(); ++k) {
        const QChar c = option.text.at(k);
        if ((c == u'\n' || c == QChar::LineSeparator) && --lines == 0) {
            option.text.truncate(k);
            return;
        }
    }
}

} // namespace

void TGrid_Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const
{
    if (View->Grid()->Editor(index.column()) == TColumn_Editor::Row_Number
        && !View->Grid()->Row_Warning(TGrid_Model::Grid_Row(index)).isEmpty()) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        // The number keeps its place in the middle while it has room beside the mark;
        // in a narrow column it moves right of the mark, never under it.
        const int mark = Row_Mark_Size;
        const QRect area = opt.rect;
        const QRect icon(area.left() + 2, area.top() + (area.height() - mark) / 2, mark, mark);
        const int text_width = opt.fontMetrics.horizontalAdvance(opt.text) + 6;
        if ((area.width() - text_width) / 2 < icon.right() + 2 - area.left())
            opt.rect.setLeft(icon.right() + 2);
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        View->Warning_Icon().paint(painter, icon);
        return;
    }
    // A check box alone is centred; one beside an odd text keeps the usual layout.
    if (!Is_Check_Column(index) || !index.data(Qt::DisplayRole).toString().isEmpty()) {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (View->Grid()->Editor(index.column()) == TColumn_Editor::Multi_Line_Text)
            Keep_Visible_Lines(opt);
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        return;
    }
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
    opt.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    opt.text.clear();
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);

    QStyleOptionViewItem check = option;
    check.rect = Check_Rect(option);
    check.state &= ~QStyle::State_HasFocus;
    check.palette.setColor(QPalette::Window, Check_Outline_Window);
    check.state |= index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked ? QStyle::State_On
                                                                                         : QStyle::State_Off;
    style->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &check, painter, opt.widget);
}

bool TGrid_Delegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                 const QModelIndex& index)
{
    if (!Is_Check_Column(index) || !(index.flags() & Qt::ItemIsUserCheckable))
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto toggle = [&] {
        const bool checked = index.data(Qt::CheckStateRole).value<Qt::CheckState>() == Qt::Checked;
        return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
    };
    switch (event->type()) {
    case QEvent::MouseButtonRelease: {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton)
            return false;
        // A click near the centred box toggles it; elsewhere it only selects the cell.
        const QRect area = Check_Rect(option).adjusted(-4, -4, 4, 4);
        if (!index.data(Qt::DisplayRole).toString().isEmpty() || area.contains(mouse->position().toPoint()))
            return toggle();
        return false;
    }
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Space || key == Qt::Key_Select)
            return toggle();
        return false;
    }
    default:
        return false;
    }
}

bool TGrid_Delegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        bool next = true;
        auto* editor = qobject_cast<QWidget*>(object);
        if (editor && TGrid_View::Is_Leave_Key(static_cast<QKeyEvent*>(event), next)) {
            // As Tab to the next cell does: what was typed is kept first.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            View->Leave_Grid(next);
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

QWidget* TGrid_Delegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                      const QModelIndex& index) const
{
    const TGrid_Column& column = View->Grid()->Column(index.column());
    switch (column.Editor) {
    case TColumn_Editor::Row_Number:
    case TColumn_Editor::Yes_No_Check:
    case TColumn_Editor::Check_Cell:
        return nullptr;
    case TColumn_Editor::List:
    case TColumn_Editor::List_Or_Text: {
        auto* combo = new TCell_List(parent);
        connect(combo, &TCell_List::Chosen_In_List, this, [this, combo] {
            emit const_cast<TGrid_Delegate*>(this)->commitData(combo);
            emit const_cast<TGrid_Delegate*>(this)->closeEditor(combo,
                                                                QAbstractItemDelegate::SubmitModelCache);
        });
        combo->setObjectName(QStringLiteral("Cell_List"));
        combo->setEditable(column.Editor == TColumn_Editor::List_Or_Text);
        combo->addItems(column.Items);
        if (QLineEdit* line = combo->lineEdit()) {
            line->setObjectName(QStringLiteral("Cell_List_Text"));
            line->setMaxLength(Unlimited_Length);
            Drop_Non_Xml_On_Entry(line);
            // The typed text is the value: no completion from the items ("1" is not
            // "10"), and Enter does not swap it for an item that differs in case.
            combo->setCompleter(nullptr);
            combo->setInsertPolicy(QComboBox::NoInsert);
        }
        return combo;
    }
    case TColumn_Editor::Multi_Line_Text: {
        auto* edit = new TMulti_Line_Edit(parent);
        Drop_Non_Xml_On_Entry(edit);
        edit->Load_Button()->setToolTip(View->Load_File_Text());
        const QPersistentModelIndex cell(index);
        connect(edit, &TMulti_Line_Edit::Load_File_Clicked, this, [this, edit, cell] {
            // Keep what was typed, close the editor, then let the window ask for the file
            // once the editor is gone.
            emit const_cast<TGrid_Delegate*>(this)->commitData(edit);
            emit const_cast<TGrid_Delegate*>(this)->closeEditor(edit, QAbstractItemDelegate::NoHint);
            QTimer::singleShot(0, View, [view = View, cell] {
                if (cell.isValid())
                    emit view->Load_File_Requested(TGrid_Model::Grid_Row(cell), cell.column());
            });
        });
        return edit;
    }
    case TColumn_Editor::Text:
        break;
    }
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor)
        editor->setObjectName(QStringLiteral("Cell_Text"));
    if (auto* line = qobject_cast<QLineEdit*>(editor)) {
        line->setMaxLength(Unlimited_Length);
        Drop_Non_Xml_On_Entry(line);
    }
    return editor;
}

void TGrid_Delegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    const QString text = index.data(Qt::EditRole).toString();
    // The text starts selected, so that typing replaces it as in a plain text cell.
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable()) {
            combo->setEditText(text);
            combo->lineEdit()->selectAll();
        } else {
            combo->setCurrentIndex(combo->findText(text, Qt::MatchExactly));
        }
        return;
    }
    if (auto* edit = qobject_cast<TExact_Text_Edit*>(editor)) {
        edit->Set_Exact_Text(text);
        edit->selectAll();
        return;
    }
    QStyledItemDelegate::setEditorData(editor, index);
}

void TGrid_Delegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        if (combo->isEditable())
            model->setData(index, combo->currentText(), Qt::EditRole);
        else if (combo->currentIndex() >= 0) // a value not in the list stays until one is picked
            model->setData(index, combo->currentText(), Qt::EditRole);
        return;
    }
    if (auto* edit = qobject_cast<TExact_Text_Edit*>(editor)) {
        model->setData(index, edit->Exact_Text(), Qt::EditRole);
        return;
    }
    QStyledItemDelegate::setModelData(editor, model, index);
}

void TGrid_Delegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                          const QModelIndex& index) const
{
    if (qobject_cast<QPlainTextEdit*>(editor)) {
        // Room for a certificate's lines, kept inside the visible part of the grid.
        QRect rect = option.rect;
        const QRect visible = View->viewport()->rect();
        rect.setHeight(qMin(qMax(rect.height(), 180), visible.height()));
        if (rect.bottom() > visible.bottom())
            rect.moveBottom(visible.bottom());
        if (rect.top() < visible.top())
            rect.moveTop(visible.top());
        editor->setGeometry(rect);
        return;
    }
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
}
