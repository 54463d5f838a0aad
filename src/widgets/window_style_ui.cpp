#include "widgets/window_style_ui.h"

#include "common/build_identity.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QDialog>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QIcon>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QPointer>
#include <QProxyStyle>
#include <QPushButton>
#include <QStyleOption>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace Window_Style {

QString Font_Family()
{
    // Asked once: a family that is missing sends Qt through its substitutions and
    // fallbacks again for every font made from it, which cost more at start than the
    // font database itself (loaded before the first text anyway).
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Verdana"))
                                      ? QStringLiteral("Verdana")
                                      : QStringLiteral("DejaVu Sans");
    return family;
}

void Setup_Dialog(QDialog* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowCloseButtonHint);
    dialog->setModal(true);
    Apply_Background(dialog);
}

namespace {

constexpr int Focus_Width = 2;

void Draw_Focus_Frame(QPainter* painter, const QRect& rect)
{
    if (rect.width() <= 2 * Focus_Width || rect.height() <= 2 * Focus_Width)
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, false);
    QPen pen(Focus_Color(), Focus_Width);
    pen.setJoinStyle(Qt::MiterJoin);
    painter->setPen(pen);
    painter->setBrush(Qt::NoBrush);
    // The pen's middle runs one pixel inside the rectangle: both pixels lie within it.
    painter->drawRect(QRectF(rect).adjusted(1, 1, -1, -1));
    painter->restore();
}

class TFocus_Style : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override
    {
        if (element == PE_FrameFocusRect) {
            // Check boxes and the current cell of a grid (a push button gets its frame
            // round the whole button); also after a click, so the mark never depends on
            // how the focus came.
            if (!qobject_cast<const QPushButton*>(widget))
                Draw_Focus_Frame(painter, option->rect);
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
        if (element == PE_FrameLineEdit && (option->state & State_HasFocus))
            Draw_Focus_Frame(painter, option->rect);
    }

    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override
    {
        QRect rect = QProxyStyle::subElementRect(element, option, widget);
        // Room between a check box's caption and its frame, within the box.
        if (element == SE_CheckBoxFocusRect || element == SE_RadioButtonFocusRect)
            rect = rect.adjusted(-3, -2, 3, 2).intersected(option->rect);
        return rect;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override
    {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        if (control == CC_ComboBox && (option->state & State_HasFocus))
            Draw_Focus_Frame(painter, option->rect);
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override
    {
        QProxyStyle::drawControl(element, option, painter, widget);
        if (element == CE_PushButton && (option->state & State_HasFocus))
            Draw_Focus_Frame(painter, option->rect);
        // Text fields and grids: the frame of the scroll area while it (or its viewport)
        // has the focus.
        if (element == CE_ShapedFrame && qobject_cast<const QAbstractScrollArea*>(widget)
            && widget->hasFocus())
            Draw_Focus_Frame(painter, option->rect);
    }
};

} // namespace

QColor Focus_Color()
{
    return QColor(0x0A, 0x3C, 0x96);
}

void Install_Focus_Style()
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    static QPointer<QStyle> installed;
    if (installed && QApplication::style() == installed)
        return;
    auto* style = new TFocus_Style;
    QApplication::setStyle(style);
    installed = style;
}

void Paint_Focus_Frame(QWidget* widget)
{
    QPainter painter(widget);
    Draw_Focus_Frame(&painter, widget->rect());
}

void Apply_Background(QWidget* window)
{
    Install_Focus_Style();
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(0xFB, 0xF8, 0xEE));
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

void Set_Text_Color(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::WindowText, color);
    widget->setPalette(p);
}

void Fill_With(QWidget* widget, const QColor& color)
{
    QPalette p = widget->palette();
    p.setColor(QPalette::Window, color);
    widget->setPalette(p);
    widget->setAutoFillBackground(true);
}

void Style_Link_Label(QLabel* label)
{
    QFont link = label->font();
    link.setUnderline(true);
    label->setFont(link);
    Set_Text_Color(label, QColor(0x1f, 0x5f, 0xa8));
    label->setCursor(Qt::PointingHandCursor);
}

void Style_SW_Code(QLabel* label)
{
    QFont f(Font_Family(), 22);
    f.setBold(true);
    label->setFont(f);
    Set_Text_Color(label, QColor(0x8c, 0x8c, 0x8c));
}

void Style_SW_Desc(QLabel* label)
{
    QFont f(Font_Family(), 10);
    f.setBold(true);
    label->setFont(f);
    Set_Text_Color(label, QColor(0x8c, 0x8c, 0x8c));
}

QLabel* Make_SW_Code(QWidget* parent)
{
    auto* label = new QLabel(QString::fromLatin1(Build_Identity::Software_Code), parent);
    label->setObjectName(QStringLiteral("L_SW_Code"));
    Style_SW_Code(label);
    return label;
}

QLabel* Make_SW_Desc(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("L_SW_Desc"));
    Style_SW_Desc(label);
    return label;
}

QTreeWidget* Make_Row_List(QWidget* parent, const QString& object_name, int columns)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(object_name);
    list->setColumnCount(columns);
    list->setRootIsDecorated(false);
    list->setSelectionMode(QAbstractItemView::NoSelection);
    list->setFocusPolicy(Qt::NoFocus);
    list->header()->setStretchLastSection(true);
    return list;
}

namespace {
constexpr int Title_Left = 16;
constexpr int Title_Top = 8;
constexpr int Code_Height = 36;
constexpr int Desc_Height = 20;
} // namespace

void Place_Title(QLabel* code, QLabel* desc, int client_width)
{
    code->setGeometry(Title_Left, Title_Top, client_width - 2 * Title_Left, Code_Height);
    desc->setGeometry(Title_Left, Title_Top + Code_Height, client_width - 2 * Title_Left, Desc_Height);
}

QWidget* Make_Title_Strip(QWidget* parent, QLabel*& code, QLabel*& desc)
{
    auto* strip = new QWidget(parent);
    strip->setObjectName(QStringLiteral("P_Title"));
    strip->setFixedHeight(Title_Strip_Height);
    code = Make_SW_Code(strip);
    desc = Make_SW_Desc(strip);
    code->setFixedHeight(Code_Height);
    desc->setFixedHeight(Desc_Height);
    auto* layout = new QVBoxLayout(strip);
    layout->setContentsMargins(Title_Left, Title_Top, Title_Left,
                               Title_Strip_Height - Title_Top - Code_Height - Desc_Height);
    layout->setSpacing(0);
    layout->addWidget(code);
    layout->addWidget(desc);
    return strip;
}

void Style_Icon_Button(QPushButton* button)
{
    button->setFlat(true);
    // Reached by Tab; a click leaves the focus where it was, so the frame means the
    // keyboard is on this button.
    button->setFocusPolicy(Qt::TabFocus);
    button->setStyleSheet(QStringLiteral("QPushButton { border: 2px solid transparent; border-radius: 6px;"
                                         " background: transparent; padding: 0; }"
                                         "QPushButton:hover { background: rgba(0, 0, 0, 16); }"
                                         "QPushButton:pressed { background: rgba(0, 0, 0, 34); }"
                                         "QPushButton:focus { border: 2px solid #3b78c4; }"));
}

void Style_Step_Label(QLabel* label)
{
    QFont f(Font_Family(), 10);
    f.setBold(true);
    label->setFont(f);
    Set_Text_Color(label, QColor(0x7a, 0x7a, 0x7a));
}

void Set_Step_Label_Text(QLabel* label, const QString& text)
{
    QFont f(Font_Family(), 10);
    f.setBold(true);
    while (f.pointSize() > 7 && QFontMetrics(f).horizontalAdvance(text) > label->width())
        f.setPointSize(f.pointSize() - 1);
    label->setFont(f);
    label->setText(text);
}

} // namespace Window_Style

void Init_Tessara_Resources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(icons);
        QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
        return true;
    }();
    Q_UNUSED(done);
}

namespace {

// A PNG picture of the resources. Read with its format named and no guessing: otherwise
// the reader loads every image-format plugin to ask whether it knows the file.
QPixmap Png_Resource(const QString& path)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

} // namespace

QIcon Window_Icon(const char* name, int size)
{
    const QString base = QStringLiteral(":/icons/%1_%2").arg(QLatin1String(name)).arg(size);
    QIcon icon(Png_Resource(base + QStringLiteral(".png")));
    // Where the screen has more pixels than points, the picture drawn with twice as many
    // (its "@2x" makes it a pixmap of ratio 2).
    if (qApp && qApp->devicePixelRatio() > 1)
        icon.addPixmap(Png_Resource(base + QStringLiteral("@2x.png")));
    return icon;
}
