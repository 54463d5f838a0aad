#pragma once

#include <QLayout>
#include <QList>

// A window's row of buttons: a left group from the left edge and a right group (OK,
// Cancel) at the right edge, on one line while the row is wide enough. In a narrower
// window the right group takes a line of its own below, and the left group wraps onto as
// many lines as it needs, so that every button stays whole and in sight.
class TButton_Row_Layout : public QLayout {
public:
    explicit TButton_Row_Layout(QWidget* parent = nullptr);
    ~TButton_Row_Layout() override;

    void Add_Left(QWidget* widget);
    // Into the left group right after after (at its end when after is not in it).
    void Insert_Left_After(QWidget* after, QWidget* widget);
    void Add_Right(QWidget* widget);

    // The left group.
    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    // Lays the items out in rect (only measures when apply is false); returns the height.
    int Arrange(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> Left;
    QList<QLayoutItem*> Right;
};
