#pragma once

#include <QString>

// Appends one dated entry (a date-time line, then the message line with line breaks made blanks) to the log, newest last.
// When the file grows past ACapBytes, the oldest half of it (whole entries) is dropped. Never throws: the log is a convenience.
void AppendErrorLog(const QString &AFileName, const QString &AMessage, qint64 ACapBytes = 1024 * 1024);
