#pragma once

#include <QObject>
#include <QString>
#include <QVector>

class QAction;
class QUndoStack;
class QWidget;
class TGrid_Model;

// Undo and redo of a table window's edits. Every change of the cells' texts and check
// boxes that one user step makes (a typed cell, a check box, a row operation, a paste, a
// PEM load, an import) becomes one entry once the step is over; the hints and warning
// marks are no edits. Undo gives back the cells as they were before the step, down to
// the state at Reset().
class TGrid_Undo : public QObject {
    Q_OBJECT

public:
    TGrid_Undo(TGrid_Model* model, QWidget* window);

    // The state now is the one undo goes back to: the table as loaded.
    void Reset();
    // Takes the changes made since the last entry as one entry now (otherwise taken
    // when control returns to the event loop).
    void Commit();

    QUndoStack* Stack() const { return Undo_Stack; }
    // Ctrl+Z; Ctrl+Shift+Z and Ctrl+Y. Added to the window, for its context menus too.
    QAction* Undo_Action() const { return Undo; }
    QAction* Redo_Action() const { return Redo; }
    void Set_Texts(const QString& undo, const QString& redo);

    struct TState {
        QVector<QString> Texts;
        QVector<bool> Checks;
        bool operator==(const TState&) const = default;
    };

private:
    TState Current() const;
    void Apply(const TState& state);
    void Changed();

    TGrid_Model* Model;
    QUndoStack* Undo_Stack;
    QAction* Undo;
    QAction* Redo;
    TState Last;
    bool Applying = false;
    bool Pending = false;

    friend class TGrid_Step;
};
