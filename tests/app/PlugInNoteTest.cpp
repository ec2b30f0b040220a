#include "WindowFixture.h"
#include "app/uMain.h"
#include "data/PlugInCrashes.h"

// A plug-in held off since it crashed the program is named when the window opens.
TEST_F(WindowTest, APlugInThatCrashedTheProgramIsNamedAtTheStart)
{
    Reopen([this] {
        const QString plugIn = FHome.WriteFile(QStringLiteral("Plugins/crash.so"), "a library");
        FHome.WriteFile(QStringLiteral("CrashedPlugins.txt"), PlugInCrashLine(plugIn));
    });
    EXPECT_EQ(FWindow->MessageText(), u"Plug-in crash.so was disabled: it was running when Trovex crashed.");
}
