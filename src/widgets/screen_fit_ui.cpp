#include "widgets/screen_fit_ui.h"

#include "session/app_settings.h"
#include "widgets/first_frame_ui.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QBoxLayout>
#include <QComboBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// What Fit_To_Screen keeps on the window between showings.
constexpr const char* Natural_Property = "tessara_fit_natural"; // the size the window asks for
constexpr const char* Applied_Property = "tessara_fit_applied"; // the size it was given
constexpr const char* List_Property = "tessara_fit_list";       // a shrinking list's own place
const QString Scroll_Name = QStringLiteral("SA_Fit");
const QString Strip_Name = QStringLiteral("P_Fit_Buttons");

bool Is_Fixed(const QWidget* window)
{
    return window->minimumSize() == window->maximumSize();
}

QScreen* Screen_Of(const QWidget* window)
{
    if (QScreen* s = QGuiApplication::screenAt(window->geometry().center()))
        return s;
    if (const QWidget* parent = window->parentWidget()) {
        if (QScreen* s = parent->window()->screen())
            return s;
    }
    return window->screen() ? window->screen() : QGuiApplication::primaryScreen();
}

// The window manager's frame around the window: its own once known, else that of another
// window already on screen (the same manager draws both), else none.
QMargins Frame_Margins(const QWidget* window)
{
    if (window->isVisible() && window->windowHandle()) {
        const QMargins m = window->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top == window || !top->isVisible() || !top->windowHandle()
            || (top->windowType() != Qt::Window && top->windowType() != Qt::Dialog))
            continue;
        const QMargins m = top->windowHandle()->frameMargins();
        if (!m.isNull())
            return m;
    }
    return {};
}

QSize Frame_Size(const QMargins& m)
{
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

QScrollArea* Fit_Scroll(const QWidget* window)
{
    return window->findChild<QScrollArea*>(Scroll_Name, Qt::FindDirectChildrenOnly);
}

// The button row that stays outside the scroll area: P_Button, or the strip made of the
// buttons along the bottom edge.
QWidget* Button_Strip(const QWidget* window)
{
    if (auto* strip = window->findChild<QWidget*>(QStringLiteral("P_Button"), Qt::FindDirectChildrenOnly))
        return strip;
    return window->findChild<QWidget*>(Strip_Name, Qt::FindDirectChildrenOnly);
}

QSize Minimum_Of(QWidget* window)
{
    if (QLayout* layout = window->layout()) {
        layout->activate();
        return window->minimumSize().expandedTo(layout->totalMinimumSize());
    }
    return window->minimumSize();
}

// The size the window asks for: the one it has, unless that is the one it was given here
// (then the one it asked for before). A window that sets its own size again at each
// showing asks anew.
QSize Natural_Size(QWidget* window)
{
    const QSize applied = window->property(Applied_Property).toSize();
    const QSize natural = window->property(Natural_Property).toSize();
    if (applied.isValid() && natural.isValid() && window->size() == applied)
        return natural;
    const QSize asked = window->size();
    window->setProperty(Natural_Property, asked);
    return asked;
}

void Keep_Focus_In_Sight(QScrollArea* scroll)
{
    QObject::connect(qApp, &QApplication::focusChanged, scroll, [scroll](QWidget*, QWidget* now) {
        if (now && scroll->widget() && scroll->widget()->isAncestorOf(now))
            scroll->ensureWidgetVisible(now);
    });
}

QScrollArea* New_Scroll_Area(QWidget* window)
{
    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(Scroll_Name);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    // The window's own background shows through; the fields inside take the focus.
    scroll->setAutoFillBackground(false);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setFocusPolicy(Qt::NoFocus);
    Keep_Focus_In_Sight(scroll);
    return scroll;
}

// Drop-downs and spin boxes in a scrolling window take the wheel only once they have the
// focus; else it scrolls the window on, instead of changing a value passing under the
// pointer.
class TWheel_Guard : public QObject {
public:
    explicit TWheel_Guard(QScrollArea* scroll)
        : QObject(scroll)
        , Scroll(scroll)
    {
        setObjectName(QStringLiteral("Wheel_Guard"));
    }
    void Guard(QWidget* body)
    {
        QList<QWidget*> controls;
        for (QComboBox* c : body->findChildren<QComboBox*>())
            controls << c;
        for (QAbstractSpinBox* s : body->findChildren<QAbstractSpinBox*>())
            controls << s;
        for (QWidget* w : controls) {
            if (w->focusPolicy() == Qt::WheelFocus)
                w->setFocusPolicy(Qt::StrongFocus);
            w->installEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Wheel)
            return false;
        auto* control = qobject_cast<QWidget*>(watched);
        const QWidget* focus = QApplication::focusWidget();
        if (!control || (focus && (focus == control || control->isAncestorOf(focus))))
            return false;
        QCoreApplication::sendEvent(Scroll->viewport(), event);
        return true;
    }

private:
    QScrollArea* Scroll;
};

void Set_Body(QScrollArea* scroll, QWidget* body)
{
    scroll->setWidget(body);
    body->setAutoFillBackground(false);
    (new TWheel_Guard(scroll))->Guard(body);
}

// A layout's last row when it holds nothing but buttons (and stretches).
bool Is_Button_Row(QLayoutItem* item)
{
    QLayout* row = item->layout();
    if (!row || row->count() == 0)
        return false;
    bool any = false;
    for (int k = 0; k < row->count(); ++k) {
        QLayoutItem* part = row->itemAt(k);
        if (part->spacerItem())
            continue;
        if (!qobject_cast<QPushButton*>(part->widget()))
            return false;
        any = true;
    }
    return any;
}

// A grid (the toolkit's file dialog): the whole grid scrolls.
void Scroll_Grid(QWidget* window, QGridLayout* top)
{
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("P_Fit_Body"));
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(top->contentsMargins());
    grid->setHorizontalSpacing(top->horizontalSpacing());
    grid->setVerticalSpacing(top->verticalSpacing());
    for (int r = 0; r < top->rowCount(); ++r) {
        grid->setRowStretch(r, top->rowStretch(r));
        grid->setRowMinimumHeight(r, top->rowMinimumHeight(r));
    }
    for (int c = 0; c < top->columnCount(); ++c) {
        grid->setColumnStretch(c, top->columnStretch(c));
        grid->setColumnMinimumWidth(c, top->columnMinimumWidth(c));
    }
    while (top->count() > 0) {
        int row = 0, column = 0, rows = 1, columns = 1;
        top->getItemPosition(0, &row, &column, &rows, &columns);
        QLayoutItem* item = top->takeAt(0);
        if (QWidget* w = item->widget()) {
            const Qt::Alignment alignment = item->alignment();
            delete item;
            grid->addWidget(w, row, column, rows, columns, alignment);
        } else if (QLayout* l = item->layout()) {
            l->setParent(nullptr);
            grid->addLayout(l, row, column, rows, columns);
        } else {
            grid->addItem(item, row, column, rows, columns);
        }
    }
    top->setContentsMargins(0, 0, 0, 0);
    QScrollArea* scroll = New_Scroll_Area(window);
    Set_Body(scroll, body);
    top->addWidget(scroll, 0, 0);
    scroll->show();
}

void Scroll_Layout(QWidget* window, QLayout* top)
{
    if (auto* grid = qobject_cast<QGridLayout*>(top)) {
        Scroll_Grid(window, grid);
        return;
    }
    auto* box = qobject_cast<QBoxLayout*>(top);
    if (!box)
        return;
    QWidget* strip = window->findChild<QWidget*>(QStringLiteral("P_Button"), Qt::FindDirectChildrenOnly);
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("P_Fit_Body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(box->spacing());
    int k = 0;
    while (k < box->count()) {
        QLayoutItem* item = box->itemAt(k);
        const bool last = k == box->count() - 1;
        if ((strip && item->widget() == strip) || (!strip && last && Is_Button_Row(item))) {
            ++k;
            continue;
        }
        const int stretch = box->stretch(k);
        box->takeAt(k);
        if (QWidget* w = item->widget()) {
            delete item;
            column->addWidget(w, stretch);
        } else if (QLayout* l = item->layout()) {
            l->setParent(nullptr);
            column->addLayout(l, stretch);
        } else {
            column->addItem(item);
        }
    }
    QScrollArea* scroll = New_Scroll_Area(window);
    Set_Body(scroll, body);
    box->insertWidget(0, scroll, 1);
    scroll->show();
}

// Windows laid out by coordinates: everything but the button row goes into the scroll
// area at its own place.
void Scroll_Coordinates(QWidget* window, QSize natural)
{
    QList<QWidget*> children;
    for (QWidget* w : window->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isWindow() && !w->objectName().startsWith(QLatin1String("qt_")))
            children << w;
    }
    QWidget* strip = window->findChild<QWidget*>(QStringLiteral("P_Button"), Qt::FindDirectChildrenOnly);
    if (!strip) {
        // The buttons of the lowest row, and whatever lies wholly below their top.
        QList<QPushButton*> buttons;
        int lowest = -1;
        for (QWidget* w : children) {
            if (auto* b = qobject_cast<QPushButton*>(w); b && !b->isHidden()) {
                buttons << b;
                lowest = qMax(lowest, b->y());
            }
        }
        int top = natural.height();
        for (QPushButton* b : buttons) {
            if (b->geometry().bottom() >= lowest)
                top = qMin(top, b->y());
        }
        int strip_top = qMax(0, top - 6);
        for (QWidget* w : children) {
            if (w->y() < strip_top && w->geometry().bottom() >= strip_top)
                strip_top = w->geometry().bottom() + 1;
        }
        if (!buttons.isEmpty() && strip_top <= top) {
            strip = new QWidget(window);
            strip->setObjectName(Strip_Name);
            strip->setGeometry(0, strip_top, natural.width(), natural.height() - strip_top);
            for (QWidget* w : children) {
                if (w->y() >= strip_top) {
                    const QRect g = w->geometry();
                    w->setParent(strip);
                    w->setGeometry(g.translated(0, -strip_top));
                }
            }
            strip->show();
        }
    }
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("P_Fit_Body"));
    for (QWidget* w : children) {
        if (w == strip || w->parentWidget() != window)
            continue;
        const QRect g = w->geometry();
        w->setParent(body);
        w->setGeometry(g);
    }
    body->setFixedSize(natural.width(), natural.height() - (strip ? strip->height() : 0));
    QScrollArea* scroll = New_Scroll_Area(window);
    Set_Body(scroll, body);
    scroll->show();
}

void Make_Scrollable_Now(QWidget* window, QSize natural)
{
    if (auto* main = qobject_cast<QMainWindow*>(window)) {
        QWidget* client = main->takeCentralWidget();
        if (!client)
            return;
        client->setMinimumSize(natural);
        QScrollArea* scroll = New_Scroll_Area(window);
        Set_Body(scroll, client);
        client->setAutoFillBackground(true); // the client paints the window's colour itself
        main->setCentralWidget(scroll);
        scroll->show();
        return;
    }
    if (QLayout* layout = window->layout())
        Scroll_Layout(window, layout);
    else
        Scroll_Coordinates(window, natural);
}

void Make_Scrollable(QWidget* window, QSize natural)
{
    // Moving a widget to another parent takes its focus; the window keeps the field it
    // opens with.
    const QPointer<QWidget> focus = window->focusWidget();
    // Moved into the scroll area, the content would come after the button row in the Tab
    // order (and the window would open with the focus on its first button): the order of
    // the Tab stops is put back as it was.
    QList<QPointer<QWidget>> stops;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain()) {
        if (w->focusPolicy() & Qt::TabFocus)
            stops << w;
    }
    Make_Scrollable_Now(window, natural);
    QWidget* previous = nullptr;
    for (const QPointer<QWidget>& w : stops) {
        if (!w || w->window() != window)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, w);
        previous = w;
    }
    if (focus && focus->window() == window)
        focus->setFocus();
    // The window's least size is now the scroll area's and the button row's.
    if (QLayout* layout = window->layout()) {
        layout->invalidate();
        layout->activate();
    }
}

// A window whose content is mostly a list or a text field: the field gives up what the
// window lacks (while it stays a usable size), instead of the whole content scrolling.
// Returns the size the content then takes.
QSize Shrink_List(QWidget* body, QSize content, QSize room)
{
    QAbstractScrollArea* list = nullptr;
    for (QWidget* w : body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        if (area && !area->isHidden()
            && (!list || area->width() * area->height() > list->width() * list->height()))
            list = area;
    }
    if (!list)
        return content;
    QRect own = list->property(List_Property).toRect();
    if (!own.isValid()) {
        own = list->geometry();
        list->setProperty(List_Property, own);
    }
    int dw = qMax(0, content.width() - room.width());
    int dh = qMax(0, content.height() - room.height());
    // Only where nothing but a label lies beyond the field's edge.
    for (const QWidget* w : body->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w == list || w->isHidden() || qobject_cast<const QLabel*>(w))
            continue;
        if (w->geometry().right() > own.right() - dw)
            dw = 0;
        if (w->geometry().bottom() > own.bottom() - dh)
            dh = 0;
    }
    if (own.width() - dw < 160)
        dw = 0;
    if (own.height() - dh < 80)
        dh = 0;
    list->setGeometry(own.adjusted(0, 0, -dw, -dh));
    return content - QSize(dw, dh);
}

// A window laid out by coordinates places its scroll area and button row itself.
void Place_Coordinates(QWidget* window, QScrollArea* scroll, QSize natural)
{
    if (window->layout() || qobject_cast<QMainWindow*>(window))
        return;
    QWidget* strip = Button_Strip(window);
    const int strip_height = strip ? strip->height() : 0;
    if (QWidget* body = scroll->widget())
        body->setFixedSize(Shrink_List(body, QSize(natural.width(), natural.height() - strip_height),
                                       QSize(window->width(), window->height() - strip_height)));
    scroll->setGeometry(0, 0, window->width(), window->height() - strip_height);
    if (!strip)
        return;
    // The row keeps its right edge at the window's; in a narrower window it moves left,
    // no further than its first button's margin.
    int first = strip->width();
    for (const QWidget* w : strip->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!w->isHidden() && w->width() > 1)
            first = qMin(first, w->x());
    }
    const int x = qMax(window->width() - natural.width(), -qMax(0, first - 8));
    strip->setGeometry(qMin(0, x), window->height() - strip_height, natural.width(), strip_height);
    strip->raise();
}

void Fit(QWidget* window, bool check_after_show)
{
    QScreen* screen = Screen_Of(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QMargins frame = Frame_Margins(window);
    const QSize room = area.size() - Frame_Size(frame);
    const QSize natural = Natural_Size(window);
    const bool fixed = Is_Fixed(window);

    QScrollArea* scroll = Fit_Scroll(window);
    if (QMainWindow* main = qobject_cast<QMainWindow*>(window))
        scroll = qobject_cast<QScrollArea*>(main->centralWidget());
    const bool fits = natural.width() <= room.width() && natural.height() <= room.height();
    if (!scroll) {
        // Scrolls when the window cannot be made as small as it is to be.
        const QSize least = fixed ? natural : Minimum_Of(window);
        const QSize target = natural.boundedTo(room);
        if (least.width() > target.width() || least.height() > target.height()) {
            Make_Scrollable(window, natural);
            scroll = Fit_Scroll(window);
            if (QMainWindow* main = qobject_cast<QMainWindow*>(window))
                scroll = qobject_cast<QScrollArea*>(main->centralWidget());
        }
    }

    QSize size = natural;
    if (scroll && !fits) {
        // A bar takes room from the other direction: the window grows by it where it can.
        const int bar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
        if (natural.height() > room.height())
            size.rwidth() += bar;
        if (natural.width() > room.width())
            size.rheight() += bar;
        size = size.boundedTo(natural + QSize(bar, bar));
    }
    size = size.boundedTo(room);
    if (!scroll && !fixed)
        size = size.expandedTo(Minimum_Of(window)).boundedTo(room);

    if (fixed || (scroll && qobject_cast<QMainWindow*>(window)))
        window->setFixedSize(size);
    else if (scroll && !window->layout())
        window->setFixedSize(size);
    else
        window->resize(size);
    if (scroll)
        Place_Coordinates(window, scroll, natural);
    window->setProperty(Applied_Property, window->size());

    // Within the area, frame and all.
    const QRect client = window->geometry();
    QRect outer(client.topLeft() - QPoint(frame.left(), frame.top()), client.size() + Frame_Size(frame));
    if (!area.contains(outer)) {
        outer.moveLeft(qBound(area.left(), outer.left(), area.right() + 1 - outer.width()));
        outer.moveTop(qBound(area.top(), outer.top(), area.bottom() + 1 - outer.height()));
        window->setGeometry(QRect(outer.topLeft() + QPoint(frame.left(), frame.top()), client.size()));
    }

    if (check_after_show) {
        // The frame the window manager gives a window it maps for the first time is known
        // only then.
        QPointer<QWidget> guard(window);
        After_Next_Frame(window, [guard] {
            if (!guard || !guard->isVisible())
                return;
            QScreen* s = Screen_Of(guard);
            if (s && !s->availableGeometry().contains(guard->frameGeometry()))
                Fit(guard, false);
        });
    }
}

} // namespace

void Fit_To_Screen(QWidget* window)
{
    Fit(window, true);
}

namespace {

// Keeps the window's place for its kind each time it closes.
class TPlace_Keeper : public QObject {
public:
    TPlace_Keeper(QWidget* window, TApp_Settings& settings, QHeaderView* columns)
        : QObject(window)
        , Window(window)
        , Settings(settings)
        , Columns(columns)
    {
        setObjectName(QStringLiteral("Place_Keeper"));
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == Window && event->type() == QEvent::Hide && !event->spontaneous())
            Remember_Place(Window, Settings, Columns);
        return false;
    }

private:
    QWidget* Window;
    TApp_Settings& Settings;
    QPointer<QHeaderView> Columns;
};

} // namespace

void Place_On_Show(QWidget* window, TApp_Settings& settings, QHeaderView* columns)
{
    if (!window->findChild<TPlace_Keeper*>(QStringLiteral("Place_Keeper"), Qt::FindDirectChildrenOnly))
        new TPlace_Keeper(window, settings, columns);
    if (const TWindow_Place* place = Find_Window_Place(settings, window->objectName())) {
        // A fixed window keeps its own size; only its place comes back.
        const QSize size = Is_Fixed(window) ? Natural_Size(window) : QSize(place->Width, place->Height);
        const QRect client(place->Left, place->Top, size.width(), size.height());
        const QMargins frame = Frame_Margins(window);
        const QRect outer(client.topLeft() - QPoint(frame.left(), frame.top()),
                          client.size() + Frame_Size(frame));
        QScreen* screen = QGuiApplication::screenAt(client.center());
        if (screen && screen->availableGeometry().contains(outer)) {
            // A size below what the window's layout allows was one it had with its content
            // scrolling.
            const QSize least = Minimum_Of(window);
            if (!Is_Fixed(window) && !Fit_Scroll(window) && !qobject_cast<QMainWindow*>(window)
                && (size.width() < least.width() || size.height() < least.height()))
                Make_Scrollable(window, Natural_Size(window));
            window->setGeometry(client);
        }
        if (columns && place->Columns.size() == std::size_t(columns->count())) {
            // Widths kept under another language may be too narrow for today's headers.
            for (int k = 0; k < columns->count(); ++k) {
                if (!columns->isSectionHidden(k))
                    columns->resizeSection(k, qMax(place->Columns[k], columns->sectionSizeHint(k)));
            }
        }
    }
    Fit_To_Screen(window);
}

void Remember_Place(const QWidget* window, TApp_Settings& settings, const QHeaderView* columns)
{
    const QRect g = window->geometry();
    TWindow_Place place{window->objectName(), g.x(), g.y(), g.width(), g.height(), {}};
    if (columns) {
        for (int k = 0; k < columns->count(); ++k)
            place.Columns.push_back(qMax(1, columns->sectionSize(k))); // a hidden one is not restored
    }
    Remember_Window_Place(settings, place);
}
