#include <gtest/gtest.h>

#include <QCoreApplication>

#include "support/HangWatchdog.h"

// Threads, timers and queued calls need an application object on the main thread.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    InstallHangWatchdog();
    return RUN_ALL_TESTS();
}
