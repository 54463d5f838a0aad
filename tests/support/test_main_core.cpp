#include "support/test_support.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // Tests talk to 127.0.0.1 only, never through a proxy of the machine.
    Clear_Proxy_Environment();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
