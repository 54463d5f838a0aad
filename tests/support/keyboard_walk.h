#pragma once

// Keyboard-only walks through a window for the window tests: every key goes to the widget
// that has the focus, as a user's key does.

#include "widgets/grid_view_ui.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QWidget>
#include <set>
#include <vector>

// Makes window the active one, so that the focus moves as on a screen.
inline bool Activate_For_Keys(QWidget* window)
{
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    return QTest::qWaitForWindowActive(window);
}

// One key to whatever has the focus (the window when nothing has it).
inline void Key_To_Focus(QWidget* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = QApplication::focusWidget();
    QTest::keyClick(target ? target : window, key, modifiers);
}

// Tab (Ctrl+Tab out of a grid, where Tab walks the cells) until the focus is on wanted
// or has gone round the whole window; true when it got there.
inline bool Tab_To(QWidget* window, QWidget* wanted, int at_most = 200)
{
    for (int k = 0; k < at_most; ++k) {
        QWidget* focus = QApplication::focusWidget();
        if (focus == wanted)
            return true;
        const bool grid = qobject_cast<TGrid_View*>(focus) != nullptr;
        Key_To_Focus(window, Qt::Key_Tab, grid ? Qt::ControlModifier : Qt::NoModifier);
    }
    return QApplication::focusWidget() == wanted;
}

// Every widget the focus reaches by Tab (Ctrl+Tab out of grids) from where it is now,
// once round the window.
inline std::set<QWidget*> Tab_Round(QWidget* window, int at_most = 200)
{
    std::set<QWidget*> seen;
    QWidget* first = QApplication::focusWidget();
    for (int k = 0; k < at_most; ++k) {
        QWidget* focus = QApplication::focusWidget();
        if (!focus || !seen.insert(focus).second)
            break;
        const bool grid = qobject_cast<TGrid_View*>(focus) != nullptr;
        Key_To_Focus(window, Qt::Key_Tab, grid ? Qt::ControlModifier : Qt::NoModifier);
        if (QApplication::focusWidget() == first)
            break;
    }
    return seen;
}

// The buttons of window a user can press: shown and enabled.
inline std::vector<QAbstractButton*> Pressable_Buttons(QWidget* window)
{
    std::vector<QAbstractButton*> buttons;
    for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
        // The toolkit's own small buttons (a table's corner, a tab bar's arrows) take no focus.
        const bool own = qobject_cast<QPushButton*>(b) || qobject_cast<QCheckBox*>(b);
        if (b->isVisibleTo(window) && b->isEnabled() && b->window() == window
            && (own || b->focusPolicy() != Qt::NoFocus))
            buttons.push_back(b);
    }
    return buttons;
}
