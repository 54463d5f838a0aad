#pragma once

#include <QString>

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
    // The same with No as the default button, for a question where Yes is the risky answer.
    virtual bool Question_Default_No(const QString& text) { return Question(text); }
};
