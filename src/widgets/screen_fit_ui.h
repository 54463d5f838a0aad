#pragma once

class QHeaderView;
class QWidget;
struct TApp_Settings;

// Every window opens within the available area of its screen, at any scale factor. One
// that fits keeps its size (a fixed one its fixed size). One larger than the area opens
// at the area's size with its content in a scroll area (SA_Fit) and its button row below,
// outside it, always in sight: the child P_Button, or else the last row of the layout
// when it holds only buttons, or else the buttons along the window's bottom edge. Call it
// when the window is shown, after it has laid itself out; it checks again once the window
// manager's frame is known. In that scroll area, drop-downs and spin boxes take the mouse
// wheel only when they have the focus; otherwise the wheel scrolls the area.
void Fit_To_Screen(QWidget* window);

// When a window is shown: the place remembered for its kind (its object name), if it still
// fits the available area of a screen, else where the window would open anyway; then
// Fit_To_Screen. From then on its place is kept in settings each time it closes (the file
// is written with the others). columns: the header of a table whose column widths are
// kept and come back too, none narrower than its header text needs.
void Place_On_Show(QWidget* window, TApp_Settings& settings, QHeaderView* columns = nullptr);

// Keeps the window's place (and the widths of columns) for its kind now (the main window,
// whose closing writes the settings before it hides).
void Remember_Place(const QWidget* window, TApp_Settings& settings, const QHeaderView* columns = nullptr);
