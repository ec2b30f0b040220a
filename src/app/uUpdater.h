#pragma once

#include <cstdint>

class QWidget;

// Starts the external updater ("Updater" in the program's folder, else beside the executable)
// when one is installed and executable, after publishing AWindowId where it looks for the
// window to notify. Without an updater nothing happens; a failed start is not reported.
void LaunchUpdater(std::uint32_t AWindowId);

// The updater found a new version: reads its entry of App.xml afresh (it has just written it)
// and asks whether to browse the new version's page.
void ShowUpdateNotice(QWidget *AParent);
