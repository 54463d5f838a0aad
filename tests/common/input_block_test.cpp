#include "common/input_block.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Records the types of the events that reach it.
class TRecorder : public QObject {
public:
    bool event(QEvent* e) override
    {
        Seen.push_back(e->type());
        return true;
    }
    std::vector<QEvent::Type> Seen;
};

// Posts one click-like and one other event, and lets the queue run as the waits do.
void Post_Input_And_Other(TRecorder& target)
{
    QCoreApplication::postEvent(&target, new QEvent(QEvent::MouseButtonPress));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::KeyPress));
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
}

TEST(Input_Block, Input_Is_Thrown_Away_Not_Kept_For_Later)
{
    TRecorder target;
    {
        const TInput_Block block;
        Post_Input_And_Other(target);
        Process_Events_Without_Input();
        EXPECT_EQ(target.Seen, std::vector<QEvent::Type>{QEvent::User}) << "other events go on";
    }
    // Nothing of it comes back once the block has ended.
    QCoreApplication::processEvents();
    EXPECT_EQ(target.Seen, std::vector<QEvent::Type>{QEvent::User});

    // Without a block input arrives as always.
    Post_Input_And_Other(target);
    QCoreApplication::processEvents();
    EXPECT_EQ(target.Seen, (std::vector<QEvent::Type>{QEvent::User, QEvent::MouseButtonPress,
                                                      QEvent::KeyPress, QEvent::User}));
}

TEST(Input_Block, Blocks_Nest)
{
    TRecorder target;
    const TInput_Block outer;
    {
        const TInput_Block inner;
    }
    QCoreApplication::postEvent(&target, new QEvent(QEvent::Wheel));
    QCoreApplication::processEvents();
    EXPECT_TRUE(target.Seen.empty()) << "the outer block still holds";
}

} // namespace
