/*
 * Draws a panel that folds to its header and a scroll area that stacks such panels. A header click
 * flips the expanded state, and the height derived from it resizes the panel and emits
 * Height_Changed. The group answers with Restack, which places the panels one below another and
 * gives the content their total as minimum height. A resize of the content leads to Restack too,
 * so the panels also follow the viewport's width.
 */
#include "widgets/collapsible_panel_ui.h"

#include "widgets/window_style_ui.h"

#include <QEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace {
const QColor Header_Top(0xEE, 0xEA, 0xDD);
const QColor Header_Bottom(0xDA, 0xD4, 0xC2);
const QColor Border(0xB8, 0xB2, 0xA0);
const QColor Title_Colour(0x4A, 0x4A, 0x4A);
const QColor Body_Colour(0xFF, 0xFE, 0xFA);
} // namespace

TCollapsible_Panel::TCollapsible_Panel(QWidget* parent)
    : QWidget(parent)
{
    Body_Widget = new QWidget(this);
    Body_Widget->setObjectName(QStringLiteral("Body"));
    QPalette p = Body_Widget->palette();
    p.setColor(QPalette::Window, Body_Colour);
    Body_Widget->setPalette(p);
    Body_Widget->setAutoFillBackground(true);
    setCursor(Qt::ArrowCursor);
    Apply_Height();
}

void TCollapsible_Panel::Set_Title(const QString& title)
{
    Title_Text = title;
    update(0, 0, width(), Header_Height);
}

void TCollapsible_Panel::Set_Expanded_Height(int height)
{
    // A panel is never lower than its header: 10 becomes 24. While collapsed, the value is only
    // kept for the next expansion.
    Full_Height = qMax(height, int(Header_Height));
    Apply_Height();
}

void TCollapsible_Panel::Set_Expanded(bool expanded)
{
    if (Expanded == expanded)
        return;
    Expanded = expanded;
    Apply_Height();
}

void TCollapsible_Panel::Apply_Height()
{
    const int h = Expanded ? Full_Height : int(Header_Height);
    Body_Widget->setVisible(Expanded);
    // No signal without a real change, so setting the same height again does not restack the
    // group.
    if (h != height()) {
        resize(width(), h);
        emit Height_Changed();
    }
}

// At 200 by 100 the body gets 198 by 75 at (1, 24), which leaves row 99 to the border; collapsed,
// the height would be -1 and is held at 0.
void TCollapsible_Panel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // One pixel of border on the sides and at the bottom.
    Body_Widget->setGeometry(1, Header_Height, width() - 2, qMax(0, height() - Header_Height - 1));
}

void TCollapsible_Panel::mouseReleaseEvent(QMouseEvent* event)
{
    // A release can arrive from outside the panel after a drag, even with a negative y; the rect
    // test keeps it from toggling.
    if (event->button() == Qt::LeftButton && event->position().y() < Header_Height
        && rect().contains(event->position().toPoint())) {
        Set_Expanded(!Expanded);
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void TCollapsible_Panel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setPen(Border);
    // The outline only: the header is painted over below and the body widget fills the
    // rest in the same colour.
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(0.5, 0.5, width() - 1, height() - 1));

    const QRectF header(0.5, 0.5, width() - 1, Header_Height - 1);
    QLinearGradient gradient(header.topLeft(), header.bottomLeft());
    gradient.setColorAt(0, Header_Top);
    gradient.setColorAt(1, Header_Bottom);
    painter.setBrush(gradient);
    painter.drawRect(header);

    QFont f(Window_Style::Font_Family(), 9);
    f.setBold(true);
    painter.setFont(f);
    painter.setPen(Title_Colour);
    // The title ends 28 pixels before the right edge, clear of the mark, which starts about 20
    // pixels before it.
    painter.drawText(QRect(8, 0, width() - 36, Header_Height), Qt::AlignVCenter | Qt::AlignLeft, Title_Text);

    // The mark: a chevron pointing up while expanded (click to collapse), down otherwise.
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Title_Colour, 1.6);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const qreal cx = width() - 16;
    const qreal cy = Header_Height / 2.0;
    // The sign turns the chevron: with cy 12 and d -2.5 the ends lie at 14.5 and the tip at 9.5,
    // so it points up.
    const qreal d = Expanded ? -2.5 : 2.5;
    QPainterPath mark;
    mark.moveTo(cx - 4.5, cy - d);
    mark.lineTo(cx, cy + d);
    mark.lineTo(cx + 4.5, cy - d);
    painter.drawPath(mark);
}

TCollapsible_Panel_Group::TCollapsible_Panel_Group(QWidget* parent)
    : QScrollArea(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setWidgetResizable(true);
    Content = new QWidget;
    Content->setObjectName(QStringLiteral("CPG_Content"));
    Content->setAutoFillBackground(false);
    setWidget(Content);
    viewport()->setAutoFillBackground(false);
    Content->installEventFilter(this);
    // The content follows the thumb while it is dragged.
    verticalScrollBar()->setTracking(true);
}

TCollapsible_Panel* TCollapsible_Panel_Group::Add_Panel(const QString& object_name)
{
    auto* panel = new TCollapsible_Panel(Content);
    panel->setObjectName(object_name);
    Panel_List << panel;
    connect(panel, &TCollapsible_Panel::Height_Changed, this, &TCollapsible_Panel_Group::Restack);
    return panel;
}

void TCollapsible_Panel_Group::Restack()
{
    int top = 0;
    const int w = Content->width();
    for (TCollapsible_Panel* panel : Panel_List) {
        // A hidden panel takes no room: with heights 100, 24 and 60 and the second hidden, the
        // third starts at 100.
        if (panel->isHidden())
            continue;
        panel->setGeometry(0, top, w, panel->height());
        top += panel->height();
    }
    // The minimum makes a tall stack scroll instead of being squeezed into the viewport. The
    // resize this may cause runs Restack again, which ends once the total stays the same.
    Content->setMinimumHeight(top);
}

bool TCollapsible_Panel_Group::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Content && event->type() == QEvent::Resize)
        Restack();
    // The scroll area watches its content as well, so the event must still reach the base class.
    return QScrollArea::eventFilter(watched, event);
}
