#pragma once

#include <QString>

// The folder holding the program's data files, with a trailing PathDelim.
// TROVEX_HOME wins; else the executable's folder when it is writable;
// else $XDG_DATA_HOME/trovex (~/.local/share/trovex).
QString ProgramFolder();

// Where downloads go unless the user says otherwise: the desktop's download folder and
// "Trovex" (~/Downloads/Trovex); under TROVEX_HOME, its "Downloads", so that a self-contained
// program folder stays self-contained.
QString DefaultDownloadFolder();
