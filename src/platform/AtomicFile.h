#pragma once

#include <QByteArray>
#include <QString>

// Writes AData as the whole content of AFileName through a temporary file in the same folder
// that is renamed over the old file only when every byte is on disk, so a crash or a full disk
// never leaves a half-written file behind. Throws FileError; the old file is then untouched.
void WriteFileAtomic(const QString &AFileName, const QByteArray &AData);
