#pragma once

#include <QLabel>

// A label that acts as one control for the keyboard: a single Tab stop (a link inside it
// is not a stop of its own), Enter, Return or Space activate it, and it is framed while it
// has the focus. A label showing a link also tells linkActivated with the first link's
// target, as a click on it does.
class TKey_Label : public QLabel {
    Q_OBJECT

public:
    explicit TKey_Label(QWidget* parent = nullptr);

signals:
    void Activated();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
};
