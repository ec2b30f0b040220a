#pragma once

#include <QString>
#include <QStringList>

// The kinds of files the program writes, each kept in a folder of its own.
enum class ProgramFileKind {
    Config,
    State,
    Data,
    Cache,
};

// The folder holding the program's files of a kind, with a trailing PathDelim. TROVEX_HOME wins,
// one folder for every kind; else the executable's folder when it is writable and the program
// is not installed (no <exe>/../share/trovex), also one folder, so that a build or an unpacked
// copy keeps to itself; else XdgProgramFolder.
QString ProgramFolder(ProgramFileKind AKind);

// The folder of a kind by the XDG base-directory rules, with a trailing PathDelim:
// $XDG_CONFIG_HOME, $XDG_STATE_HOME, $XDG_DATA_HOME or $XDG_CACHE_HOME and "trovex", each being
// ~/.config, ~/.local/state, ~/.local/share or ~/.cache when unset, empty or relative.
QString XdgProgramFolder(ProgramFileKind AKind);

// Where downloads go unless the user says otherwise: the desktop's download folder and
// "Trovex" (~/Downloads/Trovex); under TROVEX_HOME, its "Downloads", so that a self-contained
// program folder stays self-contained.
QString DefaultDownloadFolder();

// Where a kind of shipped, read-only data ("Languages", "Skins", "Plugins") is found, each
// folder with a trailing PathDelim: the program's data folder's first, so that a user's file wins
// over a shipped one of the same name, then those beside the executable (a build or an
// unpacked copy run with another program folder) and of an installed program's share folder
// (<exe>/../share/trovex/), when they exist. Everything the program writes stays in the
// program folder.
QStringList DataFolders(const QString &AKind);
