/*
 * Holds the fonts and colours that windows and labels share. The label styles all take their
 * family from Font_Family, so a change there reaches each of them.
 */
#include "app/window_style_ui.h"

#include <QFontDatabase>
#include <QLabel>
#include <QPalette>
#include <QWidget>

namespace Window_Style {

QString Font_Family()
{
    // Looked up once and kept for the life of the program. The font database needs a running GUI
    // application, so the first call must come after that is created.
    static const QString family = QFontDatabase::hasFamily(QStringLiteral("Verdana"))
                                      ? QStringLiteral("Verdana")
                                      : QStringLiteral("DejaVu Sans");
    return family;
}

void Apply_Background(QWidget* window)
{
    QPalette p = window->palette();
    p.setColor(QPalette::Window, QColor(0xFB, 0xF8, 0xEE));
    window->setPalette(p);
    // Without this Qt does not paint the palette's background for a child widget.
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

void Style_Step_Label(QLabel* label)
{
    QFont f(Font_Family(), 10);
    f.setBold(true);
    label->setFont(f);
    label->setStyleSheet(QStringLiteral("color: #7a7a7a;"));
}

} // namespace Window_Style
