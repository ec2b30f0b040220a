#pragma once

#include <QHash>
#include <QString>

// The connections each host was stepped down to after it answered 429 Too Many Requests, kept
// for the next runs in "HostLimits.txt" in the program's folder: one line per host, its name,
// a TAB and the number. Lines that do not read so are skipped.
QHash<QString, int> ReadHostLimits(const QString &AFileName);
// Best effort: a file that cannot be written only costs the next run its first 429s again.
void WriteHostLimits(const QString &AFileName, const QHash<QString, int> &ALimits);
