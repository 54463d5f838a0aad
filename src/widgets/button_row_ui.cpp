#include "widgets/button_row_ui.h"

#include <QWidget>
#include <QWidgetItem>

namespace {

QSize Item_Size(const QLayoutItem* item)
{
    return item->sizeHint().expandedTo(item->minimumSize()).boundedTo(item->maximumSize());
}

} // namespace

TButton_Row_Layout::TButton_Row_Layout(QWidget* parent)
    : QLayout(parent)
{
}

TButton_Row_Layout::~TButton_Row_Layout()
{
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void TButton_Row_Layout::Add_Left(QWidget* widget)
{
    addChildWidget(widget);
    Left.append(new QWidgetItem(widget));
    invalidate();
}

void TButton_Row_Layout::Insert_Left_After(QWidget* after, QWidget* widget)
{
    addChildWidget(widget);
    int at = int(Left.size());
    for (int k = 0; k < Left.size(); ++k) {
        if (Left[k]->widget() == after)
            at = k + 1;
    }
    Left.insert(at, new QWidgetItem(widget));
    invalidate();
}

void TButton_Row_Layout::Add_Right(QWidget* widget)
{
    addChildWidget(widget);
    Right.append(new QWidgetItem(widget));
    invalidate();
}

void TButton_Row_Layout::addItem(QLayoutItem* item)
{
    Left.append(item);
}

int TButton_Row_Layout::count() const
{
    return int(Left.size() + Right.size());
}

QLayoutItem* TButton_Row_Layout::itemAt(int index) const
{
    if (index < 0)
        return nullptr;
    if (index < Left.size())
        return Left[index];
    index -= int(Left.size());
    return index < Right.size() ? Right[index] : nullptr;
}

QLayoutItem* TButton_Row_Layout::takeAt(int index)
{
    if (index < 0)
        return nullptr;
    if (index < Left.size())
        return Left.takeAt(index);
    index -= int(Left.size());
    return index < Right.size() ? Right.takeAt(index) : nullptr;
}

Qt::Orientations TButton_Row_Layout::expandingDirections() const
{
    return {};
}

bool TButton_Row_Layout::hasHeightForWidth() const
{
    return true;
}

int TButton_Row_Layout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize TButton_Row_Layout::minimumSize() const
{
    // The widest single button, one line high: narrower rows wrap.
    QSize size;
    for (const QList<QLayoutItem*>* group : {&Left, &Right}) {
        for (const QLayoutItem* item : *group) {
            if (!item->isEmpty())
                size = size.expandedTo(Item_Size(item));
        }
    }
    const QMargins m = contentsMargins();
    return size + QSize(m.left() + m.right(), m.top() + m.bottom());
}

QSize TButton_Row_Layout::sizeHint() const
{
    // Everything on one line.
    int width = 0;
    int height = 0;
    int shown = 0;
    for (const QList<QLayoutItem*>* group : {&Left, &Right}) {
        for (const QLayoutItem* item : *group) {
            if (item->isEmpty())
                continue;
            const QSize s = Item_Size(item);
            width += s.width();
            height = qMax(height, s.height());
            ++shown;
        }
    }
    const int gap = qMax(0, spacing());
    width += gap * qMax(0, shown - 1);
    if (!Left.isEmpty() && !Right.isEmpty())
        width += 3 * gap; // the right group stands apart
    const QMargins m = contentsMargins();
    return QSize(width + m.left() + m.right(), height + m.top() + m.bottom());
}

void TButton_Row_Layout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int TButton_Row_Layout::Arrange(const QRect& rect, bool apply) const
{
    const QMargins m = contentsMargins();
    const QRect area = rect.marginsRemoved(m);
    const int gap = qMax(0, spacing());
    // Lines of the left group, each a list of items and its height.
    struct TLine {
        QList<const QLayoutItem*> Items;
        int Width = 0;
        int Height = 0;
    };
    QList<TLine> lines;
    const auto place = [&](QList<TLine>& into, const QList<QLayoutItem*>& group) {
        TLine line;
        for (const QLayoutItem* item : group) {
            if (item->isEmpty())
                continue;
            const QSize s = Item_Size(item);
            const int needed = line.Items.isEmpty() ? s.width() : line.Width + gap + s.width();
            if (!line.Items.isEmpty() && needed > area.width()) {
                into << line;
                line = TLine();
            }
            line.Width = line.Items.isEmpty() ? s.width() : line.Width + gap + s.width();
            line.Height = qMax(line.Height, s.height());
            line.Items << item;
        }
        if (!line.Items.isEmpty())
            into << line;
    };
    place(lines, Left);
    QList<TLine> right;
    place(right, Right);
    // The right group shares the last line of the left one when it fits beside it.
    const bool beside = right.size() == 1 && !lines.isEmpty()
                        && lines.last().Width + 3 * gap + right.first().Width <= area.width();

    int y = area.top();
    int height = 0;
    for (int k = 0; k < lines.size(); ++k) {
        TLine& line = lines[k];
        const bool last = k == lines.size() - 1;
        const int line_height = last && beside ? qMax(line.Height, right.first().Height) : line.Height;
        if (apply) {
            int x = area.left();
            for (const QLayoutItem* item : line.Items) {
                const QSize s = Item_Size(item);
                const_cast<QLayoutItem*>(item)->setGeometry(QRect(QPoint(x, y), s));
                x += s.width() + gap;
            }
        }
        if (last && beside && apply) {
            int x = area.right() + 1 - right.first().Width;
            for (const QLayoutItem* item : right.first().Items) {
                const QSize s = Item_Size(item);
                const_cast<QLayoutItem*>(item)->setGeometry(QRect(QPoint(x, y), s));
                x += s.width() + gap;
            }
        }
        y += line_height + gap;
        height += line_height + (k > 0 ? gap : 0);
    }
    if (!beside) {
        for (const TLine& line : right) {
            if (apply) {
                int x = qMax(area.left(), area.right() + 1 - line.Width);
                for (const QLayoutItem* item : line.Items) {
                    const QSize s = Item_Size(item);
                    const_cast<QLayoutItem*>(item)->setGeometry(QRect(QPoint(x, y), s));
                    x += s.width() + gap;
                }
            }
            height += line.Height + (height > 0 ? gap : 0);
            y += line.Height + gap;
        }
    }
    return height + m.top() + m.bottom();
}
