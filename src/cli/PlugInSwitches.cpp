/*
 * Carries out the two plug-in switches: before a crawl, --no-plugins turns every parse plug-in
 * off, and otherwise each plug-in held off after a crash is named; --enable-plugin lifts that hold
 * for one name.
 */
#include "PlugInSwitches.h"

#include <QFileInfo>

#include "Console.h"
#include "data/PlugInCrashes.h"
#include "data/yUrlPlugIns.h"

void PreparePlugIns(const CrawlOptions &AOptions)
{
    if (AOptions.NoPlugIns) {
        TurnOffParsePlugIns();
        return;
    }
    for (const QString &file : CrashedPlugIns()) {
        // Only the file name is shown, as --enable-plugin takes it back.
        const QString name = QFileInfo(file).fileName();
        Console::WriteError(QStringLiteral("plug-in %1 was disabled: it was running when Trovex crashed "
                                           "(--enable-plugin %1 turns it on again)")
                                .arg(name));
    }
}

int RunEnablePlugInCommand(const QString &AName)
{
    if (EnableCrashedPlugIn(AName))
        return Console::ExitOk;
    Console::WriteError(QStringLiteral("no plug-in %1 is disabled").arg(AName));
    return Console::ExitUsage;
}
