#pragma once

#include <QFont>
#include <QString>

class QTreeWidget;

class QColor;
class QDialog;
class QLabel;
class QPushButton;
class QWidget;

// The common look of the configurator's windows: light cream background, grey header
// texts in Verdana (DejaVu Sans where Verdana is missing), bold grey labels.
namespace Window_Style {
QString Font_Family();
// A modal dialog with a close box only (no minimise or maximise) and the cream
// background.
void Setup_Dialog(QDialog* dialog);
// Cream background for a top-level window. The first window also puts the focus style
// (Install_Focus_Style) in place.
void Apply_Background(QWidget* window);
// The colour of the keyboard focus frame: dark blue, clear on the cream windows, the
// panels and every cell colour of the tables.
QColor Focus_Color();
// Wraps the application's style once so that the widget with the keyboard focus (a
// button, check box, line edit, drop-down, text field, a grid and its current cell)
// carries a 2-pixel frame in Focus_Color(): the style's own thin, pale focus marks are
// hard to see on the window colours. Safe to call more than once.
void Install_Focus_Style();
// The frame itself, for widgets that paint themselves (the keyboard-reachable labels).
void Paint_Focus_Frame(QWidget* widget);
// Colours through the palette rather than style sheets: a widget with a style sheet is
// drawn and polished through the style-sheet engine, which costs start-up time and
// memory for what a palette colour does as well.
// The colour of a widget's text (a label's letters, a plain frame's line).
void Set_Text_Color(QWidget* widget, const QColor& color);
// A widget filled with one colour (a separator line, a box's background).
void Fill_With(QWidget* widget, const QColor& color);
// A label that shows its text as a web link: blue, underlined, the hand cursor. Its
// window acts on the click.
void Style_Link_Label(QLabel* label);
// The large grey software code at the top left of every window (L_SW_Code).
void Style_SW_Code(QLabel* label);
// The header text below it (L_SW_Desc).
void Style_SW_Desc(QLabel* label);
// The header pair every window but the About box carries: L_SW_Code showing the
// software code, and L_SW_Desc below it (its text comes from the window's Set_Lang).
QLabel* Make_SW_Code(QWidget* parent);
QLabel* Make_SW_Desc(QWidget* parent);
// A list of rows to read (no selection, no focus, no tree lines), its last column taking
// the rest of the width.
QTreeWidget* Make_Row_List(QWidget* parent, const QString& object_name, int columns);
// The title strip is the same in every window: the code 16 pixels from the left and 8
// from the top, the description right below it, 70 pixels in all.
constexpr int Title_Strip_Height = 70;
void Place_Title(QLabel* code, QLabel* desc, int client_width);
// A title strip of its own (P_Title) for windows that lay out with layouts.
QWidget* Make_Title_Strip(QWidget* parent, QLabel*& code, QLabel*& desc);
// A flat button that shows only its icon, with a visible frame while it has the
// keyboard focus (a flat button shows none of its own).
void Style_Icon_Button(QPushButton* button);
// Bold grey caption (step labels).
void Style_Step_Label(QLabel* label);
// Sets the caption, with a smaller font where a translation would not fit the label's
// fixed width.
void Set_Step_Label_Text(QLabel* label, const QString& text);
} // namespace Window_Style

// Registers the icons compiled into the window library (a static library drops them
// otherwise). Safe to call more than once.
void Init_Tessara_Resources();

// One of our icons at a size it was drawn for at build time (see tools/render_icons.cpp
// and the list in cmake/TessaraSources.cmake): "info", "options", "close" at 40 pixels,
// "tessara" at 64, "warning" (the mark of a table row) at 12.
class QIcon;
QIcon Window_Icon(const char* name, int size);
