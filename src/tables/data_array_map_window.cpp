#include "tables/data_array_map_window.h"

#include "common/messages.h"
#include "lang/lang_strings.h"
#include "lang/text_ids.h"
#include "session/app_state.h"
#include "widgets/mnemonics_ui.h"
#include "widgets/window_style_ui.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

// ---------------------------------------------------------------------------------
// TMap_View

TMap_View::TMap_View(const TLang_Strings& lang, QWidget* parent)
    : QWidget(parent)
    , Lang(lang)
    , Geometry(Data)
{
    setObjectName(QStringLiteral("Map_View"));
    setMouseTracking(true);
    setFixedSize(Geometry.Size());
}

void TMap_View::Set_Map(const TData_Array_Map& map)
{
    // The copy comes first because the layout is computed from it; the new fixed size lets the
    // scroll area follow when cells past the end add lines.
    Data = map;
    Geometry = TMap_Layout(Data);
    setFixedSize(Geometry.Size());
    update();
}

QVector<int> TMap_View::Users_At(const TMap_Layout::THit& hit) const
{
    QVector<int> users;
    for (const int i : Data.Users(hit.Cell)) {
        // Bit is -1 unless the cell is drawn split, so an unsplit cell yields its users
        // unfiltered, while bit 3 of a split byte yields just the variables on bit 3.
        if (hit.Bit < 0 || Data.Variables[std::size_t(i)].Bit == hit.Bit)
            users << i;
    }
    return users;
}

QString TMap_View::Tip_At(QPoint point) const
{
    const TMap_Layout::THit hit = Geometry.Hit(point, Data);
    if (hit.Cell < 0)
        return {};
    QStringList lines;
    lines << (hit.Bit >= 0 ? Lang[Txt::Vars_Map_Bit_Tip].arg(hit.Cell).arg(hit.Bit)
                           : Lang[Txt::Vars_Map_Byte_Tip].arg(hit.Cell));
    if (hit.Cell >= Data_Array::Size)
        lines << Lang[Txt::Vars_Map_Outside_Tip];
    for (const int i : Users_At(hit)) {
        const TMap_Variable& v = Data.Variables[std::size_t(i)];
        // The name goes in last: a "%1" inside a name would otherwise be taken as a placeholder by
        // the next arg().
        lines << Lang[Txt::Vars_Map_Row_Tip].arg(v.Row).arg(v.Name);
    }
    return lines.join(u'\n');
}

QVector<int> TMap_View::Rows_At(QPoint point) const
{
    QVector<int> rows;
    for (const int i : Users_At(Geometry.Hit(point, Data)))
        rows << Data.Variables[std::size_t(i)].Row;
    // The users come in input order, which need not be row order, so the ascending result needs
    // the sort.
    std::sort(rows.begin(), rows.end());
    return rows;
}

QPoint TMap_View::Cell_Center(int cell, int bit) const
{
    return (bit >= 0 ? Geometry.Bit_Rect(cell, bit) : Geometry.Cell_Rect(cell)).center();
}

bool TMap_View::event(QEvent* event)
{
    // The tooltip text depends on the position, so it is built for each request; other events go
    // to QWidget, which dispatches them to the paint and mouse handlers.
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QString tip = Tip_At(help->pos());
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), tip, this);
        return true;
    }
    return QWidget::event(event);
}

void TMap_View::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    Paint_Data_Array_Map(painter, Data, Lang);
}

void TMap_View::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint point = event->position().toPoint();
    const QVector<int> rows = Rows_At(point);
    // Returning before Last_Cell changes means that a click on a free cell does not restart the
    // walk on the cell clicked before it.
    if (rows.isEmpty())
        return;
    // Clicking the same cell again walks through the rows that share it.
    const TMap_Layout::THit hit = Geometry.Hit(point, Data);
    // With rows 3, 7 and 9 on a cell, repeated clicks give 3, 7, 9, 3. The modulo also keeps the
    // index in range when a new map has left fewer rows on that cell.
    if (hit.Cell == Last_Cell && hit.Bit == Last_Bit)
        Last_Choice = (Last_Choice + 1) % int(rows.size());
    else
        Last_Choice = 0;
    Last_Cell = hit.Cell;
    Last_Bit = hit.Bit;
    emit Row_Clicked(rows[Last_Choice]);
}

// ---------------------------------------------------------------------------------
// TFData_Array_Map

TFData_Array_Map::TFData_Array_Map(TApp_State& app, QWidget* parent)
    : QDialog(parent)
    , App(app)
{
    setObjectName(QStringLiteral("FData_Array_Map"));
    setModal(false);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Window_Style::Apply_Background(this);

    // Comes before Set_Lang, which writes to L_SW_Desc; that pointer is null until this call.
    QWidget* title = Window_Style::Make_Title_Strip(this, L_SW_Code, L_SW_Desc);

    // Created without a parent because setWidget below hands ownership to the scroll area.
    Map_View = new TMap_View(App.Lang);
    P_Map = new QScrollArea(this);
    P_Map->setObjectName(QStringLiteral("P_Map"));
    P_Map->setWidget(Map_View);
    P_Map->setAlignment(Qt::AlignCenter);
    connect(Map_View, &TMap_View::Row_Clicked, this, &TFData_Array_Map::Row_Clicked);

    auto* buttons = new QFrame(this);
    buttons->setObjectName(QStringLiteral("P_Button"));
    const auto button = [&](const char* name) {
        auto* b = new QPushButton(buttons);
        b->setObjectName(QString::fromLatin1(name));
        // Keeps Enter in the dialog from pressing one of the buttons.
        b->setAutoDefault(false);
        b->setMinimumSize(100, 28);
        return b;
    };
    Btn_Save = button("Btn_Save");
    Btn_Close = button("Btn_Close");
    auto* button_layout = new QHBoxLayout(buttons);
    button_layout->setContentsMargins(10, 4, 10, 8);
    button_layout->addWidget(Btn_Save);
    button_layout->addStretch(1);
    button_layout->addWidget(Btn_Close);
    connect(Btn_Save, &QPushButton::clicked, this, &TFData_Array_Map::Btn_SaveClick);
    connect(Btn_Close, &QPushButton::clicked, this, &QDialog::close);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    layout->addWidget(title);
    layout->addWidget(P_Map, 1);
    layout->addWidget(buttons);

    // The map is still empty here, so the picture is 700 by 640 and the window starts at 740 by
    // 770; a taller map set later scrolls.
    const QSize picture = Map_View->sizeHint();
    resize(picture.width() + 40, picture.height() + 130);
    Set_Lang();
}

void TFData_Array_Map::Set_Lang()
{
    const TLang_Strings& t = App.Lang;
    setWindowTitle(t[Txt::Vars_Map_Title]);
    L_SW_Desc->setText(t[Txt::Vars_Map_Title]);
    Btn_Save->setText(t[Txt::Vars_Map_Save]);
    Btn_Save->setToolTip(t[Txt::Vars_Map_Save_Hint]);
    Btn_Close->setText(t[Txt::Vars_Map_Close]);
    Btn_Close->setToolTip(t[Txt::Vars_Map_Close_Hint]);
    Map_View->update();
    Assign_Mnemonics(this);
}

void TFData_Array_Map::Set_Map(const TData_Array_Map& map)
{
    Map_View->Set_Map(map);
}

void TFData_Array_Map::Show_Beside(QWidget* window)
{
    // Read before show(), which makes the window visible; a window already open keeps the place
    // the user gave it.
    const bool was_visible = isVisible();
    show();
    raise();
    activateWindow();
    if (was_visible || !window)
        return;
    const QRect beside = window->frameGeometry();
    QScreen* screen = window->screen();
    const QRect room = screen ? screen->availableGeometry() : QRect();
    QSize size = frameGeometry().size();
    if (room.isValid())
        size = size.boundedTo(room.size());
    // The limit applies to the size with its frame, but resize() takes the size without it, so the
    // frame's share is subtracted.
    resize(size - (frameGeometry().size() - this->size()));
    // Right of the table, else left of it; on a screen too narrow for both, at the
    // screen's right edge, over the table's last columns rather than its names.
    QPoint at(beside.right() + 1, beside.top());
    if (room.isValid()) {
        // On a screen 0 to 1919 with a 740 wide frame: a table at 0 to 999 puts it at 1000, one at
        // 900 to 1699 at 900 - 740 = 160, one at 300 to 1599 at 1920 - 740 = 1180.
        if (at.x() + size.width() > room.right() + 1)
            at.setX(beside.left() - size.width() >= room.left() ? beside.left() - size.width()
                                                                : room.right() + 1 - size.width());
        // std::clamp needs its lower bound not to exceed the upper, which the inner max ensures.
        at.setY(std::clamp(at.y(), room.top(), std::max(room.top(), room.bottom() + 1 - size.height())));
    }
    move(at);
}

void TFData_Array_Map::Btn_SaveClick()
{
    const QString png = App.Lang[Txt::Vars_Map_Png_Filter];
    const QString svg = App.Lang[Txt::Vars_Map_Svg_Filter];
    // Passed in as the preselected filter and overwritten by the dialog with the user's choice.
    QString filter = png;
    const QString suggested = (App.Is_Config_Open() ? App.Project_Dir + u'/' : QString())
                              + QStringLiteral("IEC61850_Variables_Map.png");
    QString path = QFileDialog::getSaveFileName(this, App.Lang[Txt::Vars_Map_Save_Title], suggested,
                                                png + ";;" + svg, &filter);
    if (path.isEmpty())
        return;
    // The filter matters just for a name without a suffix; otherwise the name decides the format
    // when the picture is saved.
    if (QFileInfo(path).suffix().isEmpty())
        path += filter == svg ? QStringLiteral(".svg") : QStringLiteral(".png");
    const QString error = Save_Picture(path);
    if (!error.isEmpty() && App.Messages)
        App.Messages->Error(error);
}

QString TFData_Array_Map::Save_Picture(const QString& path)
{
    // Draws the picture afresh from the widget's map, so the scroll position does not limit what
    // is saved.
    return Save_Data_Array_Map_Picture(path, Map_View->Map(), App.Lang);
}
