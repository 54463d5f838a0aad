/*
 * Checks that After_Next_Frame calls back once after a shown window has painted, calls after the
 * given time when no frame comes, and stays quiet when the window is destroyed first. The tests
 * keep events running with qWait, directly or through Wait_For.
 */
#include "widgets/first_frame_ui.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

class TCounting_Widget : public QWidget {
public:
    int Paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++Paints; }
};

// Handles events until done or the time is over.
bool Wait_For(const bool& done, int ms)
{
    QElapsedTimer clock;
    clock.start();
    while (!done && clock.elapsed() < ms)
        QTest::qWait(2);
    return done;
}

TEST(After_Next_Frame, Calls_Once_After_The_First_Paint_Of_A_Shown_Window)
{
    TCounting_Widget window;
    window.resize(200, 100);
    int calls = 0;
    // Starts at -1 to tell "not called" from a call after 0 paints.
    int paints_before = -1;
    bool called = false;
    window.show();
    After_Next_Frame(
        &window,
        [&] {
            ++calls;
            paints_before = window.Paints;
            called = true;
        },
        5000);
    // The wait is shorter than the 5000 ms fallback, so a call within it comes from the frame.
    ASSERT_TRUE(Wait_For(called, 4000)) << "no call before the fallback time";
    EXPECT_GE(paints_before, 1);
    QTest::qWait(50);
    // Asks for another paint, which must not bring a second call.
    window.update();
    QTest::qWait(50);
    EXPECT_EQ(calls, 1);
}

TEST(After_Next_Frame, Calls_After_The_Time_Given_When_No_Frame_Comes)
{
    QWidget window;
    window.resize(200, 100);
    window.winId(); // a native window that is never shown
    bool called = false;
    QElapsedTimer clock;
    clock.start();
    After_Next_Frame(
        &window, [&] { called = true; }, 30);
    ASSERT_TRUE(Wait_For(called, 2000));
    EXPECT_GE(clock.elapsed(), 30);
}

TEST(After_Next_Frame, Calls_Nothing_Once_The_Window_Is_Gone)
{
    bool called = false;
    {
        auto window = std::make_unique<QWidget>();
        window->show();
        After_Next_Frame(
            window.get(), [&] { called = true; }, 20);
    }
    QTest::qWait(100);
    EXPECT_FALSE(called);
}

} // namespace
