#pragma once

#include <QScrollArea>
#include <QWidget>

class QLabel;

// A panel with a clickable header (its title and an expand/collapse mark) above a body
// that holds the panel's rows. Collapsed, only the header shows.
class TCollapsible_Panel : public QWidget {
    Q_OBJECT

public:
    static constexpr int Header_Height = 24;

    explicit TCollapsible_Panel(QWidget* parent = nullptr);

    void Set_Title(const QString& title);
    QString Title() const { return Title_Text; }

    // The rows are children of the body; its top is the bottom of the header.
    QWidget* Body() const { return Body_Widget; }

    // Height of the expanded panel, header included.
    void Set_Expanded_Height(int height);
    int Expanded_Height() const { return Full_Height; }

    bool Is_Expanded() const { return Expanded; }
    void Set_Expanded(bool expanded);

signals:
    // The panel's height changed; the group stacks its panels again.
    void Height_Changed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void Apply_Height();

    QString Title_Text;
    QWidget* Body_Widget = nullptr;
    int Full_Height = Header_Height;
    bool Expanded = true;
};

// The vertically scrolling group of stacked panels: each visible panel right below the
// one before it, without gaps, as wide as the group's viewport.
class TCollapsible_Panel_Group : public QScrollArea {
    Q_OBJECT

public:
    explicit TCollapsible_Panel_Group(QWidget* parent = nullptr);

    // A new panel at the bottom of the stack.
    TCollapsible_Panel* Add_Panel(const QString& object_name);
    const QList<TCollapsible_Panel*>& Panels() const { return Panel_List; }

    void Restack();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* Content = nullptr;
    QList<TCollapsible_Panel*> Panel_List;
};
