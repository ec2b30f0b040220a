#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Plug-ins that were running when the program crashed, held off from then on: the file
// "CrashedPlugins.txt" in the program folder, one line per plug-in: its full file name, its
// size and its modification time (milliseconds since 1970), parted by tabs. A crash inside a
// plug-in's code writes the line (see CrashMark). The plug-in stays off while its line is
// there and its file unchanged, so that a new version of it is tried again; deleting the line,
// or the file, turns it back on.

// Arms the record: from now on a crash inside a CrashMark of a PlugInCrashLine is written to
// the program folder's file (made when missing).
void RecordPlugInCrashes();
// The line a crash in the plug-in file AFileName leaves, the file as it is now.
QByteArray PlugInCrashLine(const QString &AFileName);
// The full file names of the plug-ins held off. The lines of files that changed or are gone
// are dropped from the file.
QStringList CrashedPlugIns();
// What the window tells at its start: the plug-ins held off, by file name; empty when none is.
QString CrashedPlugInsNote();
// Turns the held-off plug-in of that file name (or full file name) back on; false when none of
// that name is off.
bool EnableCrashedPlugIn(const QString &AName);
