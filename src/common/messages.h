#pragma once

#include <QString>
#include <QStringList>

// Message boxes as the windows use them. The real implementation shows modal boxes;
// tests pass a fake that records what was asked and answers as told.
class TMessages {
public:
    virtual ~TMessages() = default;
    // Error icon, one OK button.
    virtual void Error(const QString& text) = 0;
    // Warning icon, one OK button.
    virtual void Warning(const QString& text) = 0;
    // Confirmation icon, Yes and No; true for Yes.
    virtual bool Question(const QString& text) = 0;
    // The same for a question whose Yes gives something up: No is the default button, so
    // Enter alone keeps everything as it is.
    virtual bool Question_Default_No(const QString& text) { return Question(text); }
    // Confirmation icon, a button for each choice and Cancel, the default: the index of
    // the choice taken, -1 for Cancel.
    virtual int Choice(const QString& text, const QStringList& choices)
    {
        return !choices.isEmpty() && Question(text) ? 0 : -1;
    }
};
