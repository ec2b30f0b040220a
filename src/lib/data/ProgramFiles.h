#pragma once

#include <QString>
#include <QStringList>

#include "platform/ProgramFolder.h"

// Which kind each file the program writes is of, and so where it lies: the settings and the
// window layout (Settings.ini, UISys.ini, UILayout.ini, App.xml) are configuration; the recent
// URLs, the error log and the plug-in crash record (AUrlList.txt, MUrlList.txt, Logs.txt,
// CrashedPlugins.txt) are state; everything else (Tasks/ with the download lists, the user's own
// Languages/, Skins/ and Plugins/) is data.
ProgramFileKind ProgramFileKindOf(const QString &AName);

// The full path of the program file named AName (a name, not a path), in ProgramFolder of its
// kind.
QString ProgramFilePath(const QString &AName);

// Older versions kept every file in the data folder. Moves each such file that is not data to the
// folder of its kind, so this runs once per file: a file already at its new place stays as it is
// and the old one is left alone; a move that fails leaves the old file where it is. Only the XDG
// folders are concerned, and nothing is done under TROVEX_HOME. Returns a message for each move
// that failed.
QStringList MoveOldProgramFiles();
