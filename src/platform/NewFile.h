#pragma once

#include <QByteArrayView>
#include <QString>

// Creates AFileName holding AData, only when nothing is under that name yet: the kernel tells a
// name in use as it creates the file (O_EXCL), so no look at the name is needed first. False
// when the name is in use, by a file, a folder or a link (dangling or not). Throws FileError
// when the file cannot be made or written; a file it made and could not fill is removed, so no
// half-written file stays under the name.
bool WriteNewFile(const QString &AFileName, QByteArrayView AData);
