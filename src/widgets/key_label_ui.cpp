#include "widgets/key_label_ui.h"

#include "widgets/window_style_ui.h"

#include <QKeyEvent>
#include <QRegularExpression>

TKey_Label::TKey_Label(QWidget* parent)
    : QLabel(parent)
{
    setFocusPolicy(Qt::TabFocus);
    // Room for the focus frame beside the text.
    setContentsMargins(2, 0, 2, 0);
}

void TKey_Label::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        event->accept();
        emit Activated();
        if (textFormat() != Qt::PlainText) {
            static const QRegularExpression href(QStringLiteral("<a\\s+href=\"([^\"]*)\""));
            if (const QRegularExpressionMatch m = href.match(text()); m.hasMatch())
                emit linkActivated(m.captured(1));
        }
        return;
    }
    QLabel::keyPressEvent(event);
}

bool TKey_Label::focusNextPrevChild(bool next)
{
    // Past the label at once, not first onto the link inside it.
    return QWidget::focusNextPrevChild(next);
}

void TKey_Label::paintEvent(QPaintEvent* event)
{
    QLabel::paintEvent(event);
    if (hasFocus())
        Window_Style::Paint_Focus_Frame(this);
}
