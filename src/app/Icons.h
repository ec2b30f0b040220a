#pragma once

#include <QIcon>
#include <QString>

#include "foundation/StatesAndPools.h"

// A freedesktop icon of the desktop's theme, else the one shipped with the program under the
// same name, so the window is complete on a bare machine. It fills whatever size it is drawn at,
// so that icons side by side are all the same size.
QIcon ThemeIcon(const QString &AName);
// The icon of a download list row's state: always the program's own, so the six states look
// alike on every desktop.
QIcon StateIcon(TyaPersistentState AState);
QIcon ProgramIcon();
// Makes the bundled images available under ":/icons/", where the skins' style sheets find
// their arrows and check marks.
void LoadBundledImages();
