#include "widgets/exact_text_edit_ui.h"

#include <QKeyEvent>
#include <QTextDocument>

TExact_Text_Edit::TExact_Text_Edit(QWidget* parent)
    : QPlainTextEdit(parent)
{
}

void TExact_Text_Edit::Set_Exact_Text(const QString& text)
{
    Original = text;
    setPlainText(text);
    document()->setModified(false);
}

bool TExact_Text_Edit::Is_Edited() const
{
    return document()->isModified();
}

QString TExact_Text_Edit::Exact_Text() const
{
    if (!Is_Edited())
        return Original;
    // The raw text separates blocks by U+2029 and keeps everything else as it stands.
    QString text = document()->toRawText();
    text.replace(QChar::ParagraphSeparator, u'\n');
    return text;
}

int TExact_Text_Edit::Line_Count(const QString& text)
{
    if (text.isEmpty())
        return 0;
    int lines = 1;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // counted at its line feed
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            if (i + 1 < text.size())
                ++lines;
        }
    }
    return lines;
}

void TExact_Text_Edit::keyPressEvent(QKeyEvent* event)
{
    // Shift+Enter would put a Unicode line separator into the text, which no reader of
    // a key or certificate takes for a line break: every Enter starts a plain new line.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        && (event->modifiers() & Qt::ShiftModifier)) {
        QKeyEvent plain(event->type(), event->key(), event->modifiers() & ~Qt::ShiftModifier, event->text(),
                        event->isAutoRepeat(), ushort(event->count()));
        QPlainTextEdit::keyPressEvent(&plain);
        event->setAccepted(plain.isAccepted());
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}
