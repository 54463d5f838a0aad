#include "widgets/first_frame_ui.h"

#include <QEvent>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Watches the window's expose; lives as a child of the widget until it has called.
class TFrame_Watch : public QObject {
public:
    TFrame_Watch(QWidget* window, std::function<void()> then, int at_most_ms)
        : QObject(window)
        , Then(std::move(then))
    {
        if (QWindow* handle = window->windowHandle()) {
            Handle = handle;
            handle->installEventFilter(this);
        }
        QTimer::singleShot(at_most_ms, this, [this] { Call(); });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The widgets paint and the frame goes to the window system while the expose is
        // handled; a zero timer runs after that.
        if (watched == Handle && event->type() == QEvent::Expose && Handle->isExposed())
            QTimer::singleShot(0, this, [this] { Call(); });
        return false;
    }

private:
    void Call()
    {
        if (Called)
            return;
        Called = true;
        if (Handle)
            Handle->removeEventFilter(this);
        const std::function<void()> then = std::move(Then);
        deleteLater();
        then();
    }

    std::function<void()> Then;
    QPointer<QWindow> Handle;
    bool Called = false;
};

} // namespace

void After_Next_Frame(QWidget* window, std::function<void()> then, int at_most_ms)
{
    new TFrame_Watch(window, std::move(then), at_most_ms);
}
