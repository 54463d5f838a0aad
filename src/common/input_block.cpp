#include "common/input_block.h"

#include <QCoreApplication>
#include <QEvent>

namespace {

std::function<bool(QObject*, QEvent*)>& Passing()
{
    static std::function<bool(QObject*, QEvent*)> pass;
    return pass;
}

} // namespace

void TInput_Block::Set_Passing(std::function<bool(QObject* watched, QEvent* event)> pass)
{
    Passing() = std::move(pass);
}

TInput_Block::TInput_Block()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

TInput_Block::~TInput_Block()
{
    // Asked for again rather than kept from the constructor, since the application object may be
    // gone by now.
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
}

bool TInput_Block::Is_User_Input(int event_type)
{
    switch (event_type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    // Shortcuts and mnemonics come from key presses but reach their targets as events
    // of their own.
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::InputMethod:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
        return true;
    default:
        return false;
    }
}

bool TInput_Block::eventFilter(QObject* watched, QEvent* event)
{
    if (Is_User_Input(event->type()))
        return !(Passing() && Passing()(watched, event));
    return QObject::eventFilter(watched, event);
}

void Process_Events_Without_Input()
{
    if (!QCoreApplication::instance())
        return;
    // Must stand before processEvents, so that input already queued meets the filter; leaving the
    // function removes it.
    const TInput_Block block;
    QCoreApplication::processEvents();
}
