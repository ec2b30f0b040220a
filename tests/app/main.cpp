#include <gtest/gtest.h>

#include <QApplication>
#include <QLocale>

#include "support/HangWatchdog.h"

// The window tests need a widget application; they run on the offscreen platform unless told otherwise.
int main(int argc, char **argv)
{
    // No display is needed, not even to list the tests.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Sizes and numbers are shown in the desktop's locale; the tests read them in one locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setApplicationDisplayName(QStringLiteral("Trovex"));
    ::testing::InitGoogleTest(&argc, argv);
    InstallHangWatchdog();
    return RUN_ALL_TESTS();
}
