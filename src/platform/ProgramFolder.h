#pragma once

#include <QString>
#include <QStringList>

// The folder holding the program's data files, with a trailing PathDelim.
// TROVEX_HOME wins; else the executable's folder when it is writable and the program is not
// installed (no <exe>/../share/trovex); else $XDG_DATA_HOME/trovex (~/.local/share/trovex).
QString ProgramFolder();

// Where downloads go unless the user says otherwise: the desktop's download folder and
// "Trovex" (~/Downloads/Trovex); under TROVEX_HOME, its "Downloads", so that a self-contained
// program folder stays self-contained.
QString DefaultDownloadFolder();

// Where a kind of shipped, read-only data ("Languages", "Skins", "Plugins") is found, each
// folder with a trailing PathDelim: the program folder's first, so that a user's file wins
// over a shipped one of the same name, then those beside the executable (a build or an
// unpacked copy run with another program folder) and of an installed program's share folder
// (<exe>/../share/trovex/), when they exist. Everything the program writes stays in the
// program folder.
QStringList DataFolders(const QString &AKind);
