#pragma once

#include <QObject>
#include <functional>

// While it lives, clicks, keys, wheel turns and touches reaching the application are
// thrown away instead of being kept for later; painting, timers and every other event
// go on. The waits of the update run use it, so that nothing typed or clicked during
// the wait acts once the wait is over. Blocks nest.
class TInput_Block : public QObject {
public:
    TInput_Block();
    ~TInput_Block() override;
    TInput_Block(const TInput_Block&) = delete;
    TInput_Block& operator=(const TInput_Block&) = delete;

    static bool Is_User_Input(int event_type);

    // While set, user input for which pass answers true goes through every block, so that
    // a run's Stop button stays usable during its waits. An empty function ends that.
    static void Set_Passing(std::function<bool(QObject* watched, QEvent* event)> pass);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// Handles the application's pending events with user input thrown away (nothing
// without an application object).
void Process_Events_Without_Input();
