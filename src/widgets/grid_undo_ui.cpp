#include "widgets/grid_undo_ui.h"

#include "tables/grid_model.h"

#include <QAction>
#include <QTimer>
#include <QUndoCommand>
#include <QUndoStack>
#include <QWidget>

// One user step: the cells before and after it.
class TGrid_Step : public QUndoCommand {
public:
    TGrid_Step(TGrid_Undo& owner, TGrid_Undo::TState before, TGrid_Undo::TState after)
        : Owner(owner)
        , Before(std::move(before))
        , After(std::move(after))
    {
    }
    void undo() override { Owner.Apply(Before); }
    // The first redo is the push: the cells already are as after the step.
    void redo() override
    {
        if (Done_Once)
            Owner.Apply(After);
        Done_Once = true;
    }

private:
    TGrid_Undo& Owner;
    TGrid_Undo::TState Before;
    TGrid_Undo::TState After;
    bool Done_Once = false;
};

TGrid_Undo::TGrid_Undo(TGrid_Model* model, QWidget* window)
    : QObject(window)
    , Model(model)
    , Undo_Stack(new QUndoStack(this))
{
    Undo = new QAction(window);
    Undo->setObjectName(QStringLiteral("Act_Undo"));
    Undo->setShortcuts({QKeySequence(Qt::CTRL | Qt::Key_Z)});
    Undo->setEnabled(false);
    connect(Undo, &QAction::triggered, this, [this] {
        Commit(); // a step not yet taken is undone first
        Undo_Stack->undo();
    });
    connect(Undo_Stack, &QUndoStack::canUndoChanged, Undo, &QAction::setEnabled);
    Redo = new QAction(window);
    Redo->setEnabled(false);
    connect(Redo, &QAction::triggered, this, [this] {
        Commit();
        Undo_Stack->redo();
    });
    connect(Undo_Stack, &QUndoStack::canRedoChanged, Redo, &QAction::setEnabled);
    Redo->setObjectName(QStringLiteral("Act_Redo"));
    Redo->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    for (QAction* a : {Undo, Redo}) {
        // A cell editor's own undo (of its text) goes first while it is open.
        a->setShortcutContext(Qt::WindowShortcut);
        window->addAction(a);
    }
    // Before any step, so that the commit sees them; before a commit that runs later,
    // so that the cells' new state is the one taken.
    connect(Model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex&, const QModelIndex&, const QList<int>& roles) {
                if (roles.isEmpty() || roles.contains(Qt::DisplayRole) || roles.contains(Qt::EditRole)
                    || roles.contains(Qt::CheckStateRole))
                    Changed();
            });
    Last = Current();
}

void TGrid_Undo::Set_Texts(const QString& undo, const QString& redo)
{
    Undo->setText(undo);
    Redo->setText(redo);
}

TGrid_Undo::TState TGrid_Undo::Current() const
{
    TState s;
    const int rows = Model->Row_Count();
    const int cols = Model->Col_Count();
    s.Texts.reserve((rows - 1) * (cols - 1));
    s.Checks.reserve((rows - 1) * (cols - 1));
    for (int r = 1; r < rows; ++r) {
        for (int c = 1; c < cols; ++c) {
            s.Texts << Model->Text(r, c);
            s.Checks << Model->Checked(r, c);
        }
    }
    return s;
}

void TGrid_Undo::Apply(const TState& state)
{
    Applying = true;
    const int cols = Model->Col_Count();
    Model->Hold_Changes();
    qsizetype k = 0;
    for (int r = 1; r < Model->Row_Count(); ++r) {
        for (int c = 1; c < cols; ++c, ++k) {
            Model->Set_Text(r, c, state.Texts.value(k));
            Model->Set_Checked(r, c, state.Checks.value(k));
        }
    }
    Model->Release_Changes();
    Last = state;
    Applying = false;
}

void TGrid_Undo::Changed()
{
    if (Applying || Pending)
        return;
    Pending = true;
    QTimer::singleShot(0, this, [this] {
        if (Pending)
            Commit();
    });
}

void TGrid_Undo::Commit()
{
    Pending = false;
    TState now = Current();
    if (now == Last)
        return;
    TState before = std::move(Last);
    Last = now;
    Undo_Stack->push(new TGrid_Step(*this, std::move(before), std::move(now)));
}

void TGrid_Undo::Reset()
{
    Pending = false;
    Undo_Stack->clear();
    Last = Current();
}
