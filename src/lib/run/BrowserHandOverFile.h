#pragma once

#include <QString>

#include "run/BrowserMessage.h"

// A browser message is too long for the single-instance hand-over's one line, so the host leaves
// it, checked, in a file of the program's state folder ("Browser/") and hands over the file's name
// alone. Only this program's own names are taken: a name is never a path.

// Writes AMessage to a new file of its own (mode 0600); its name, or empty when it could not be
// written.
QString WriteBrowserHandOver(const TyaBrowserMessage &AMessage);

// Reads the file AName and removes it. False (nothing read) when AName is not a name
// WriteBrowserHandOver gives or the file does not hold a valid message.
bool TakeBrowserHandOver(const QString &AName, TyaBrowserMessage &AMessage);

// Removes the file AName, for a hand-over nobody took.
void DropBrowserHandOver(const QString &AName);
