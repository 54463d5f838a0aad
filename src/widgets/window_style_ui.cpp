#include "widgets/window_style_ui.h"

#include "common/build_identity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QDialog>
#include <QFontMetrics>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>
#include <QPalette>
#include <QWidget>

namespace Window_Style {

QString Font_Family()
{
    // Where Verdana is missing, the substitution registered with the resources gives
    // DejaVu Sans; asking the font database here would load it at start-up.
    return QStringLiteral("Verdana");
}

void Setup_Dialog(QDialog* dialog)
{
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    dialog->setModal(true);
    Apply_Background(dialog);
}

void Apply_Background(QWidget* window)
{
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(0xFB, 0xF8, 0xEE));
    window->setPalette(p);
    window->setAutoFillBackground(true);
}

void Style_SW_Code(QLabel* label)
{
    QFont f(Font_Family(), 22);
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #8c8c8c;"));
}

void Style_SW_Desc(QLabel* label)
{
    QFont f(Font_Family(), 10);
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #8c8c8c;"));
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

void Style_Step_Label(QLabel* label)
{
    QFont f(Font_Family(), 10);
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #7a7a7a;"));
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
        Q_INIT_RESOURCE(resources);
        QFont::insertSubstitution(QStringLiteral("Verdana"), QStringLiteral("DejaVu Sans"));
        return true;
    }();
    Q_UNUSED(done);
}

QIcon Svg_Icon(const QString& resource, int size)
{
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.fill(Qt::transparent);
    QSvgRenderer renderer(resource);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return QIcon(pixmap);
}
