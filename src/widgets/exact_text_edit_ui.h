#pragma once

#include <QPlainTextEdit>

// A multi-line plain-text field that gives back exactly the text it was given as long as
// the user has not edited it. A text document cannot hold carriage returns or the
// Unicode paragraph separator, and QPlainTextEdit::toPlainText also turns line
// separators and no-break spaces into other characters; a key or certificate that was
// only looked at must not change by a byte. Once edited, the field's text is what it
// shows: lines joined by line feeds, every other character kept.
class TExact_Text_Edit : public QPlainTextEdit {
    Q_OBJECT

public:
    explicit TExact_Text_Edit(QWidget* parent = nullptr);

    void Set_Exact_Text(const QString& text);
    QString Exact_Text() const;
    bool Is_Edited() const;

    // The number of lines of a text as this field counts them: line breaks of any
    // kind separate lines, one break at the very end opens no new line; no text, no line.
    static int Line_Count(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString Original;
};
