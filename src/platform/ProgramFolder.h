#pragma once

#include <QString>

// The folder holding the program's data files, with a trailing PathDelim.
// TROVEX_HOME wins; else the executable's folder when it is writable;
// else $XDG_DATA_HOME/trovex (~/.local/share/trovex).
QString ProgramFolder();
