#include "platform/AtomicFile.h"

#include <QSaveFile>

#include "platform/FileError.h"

void WriteFileAtomic(const QString &AFileName, const QByteArray &AData)
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot create %1: %2").arg(AFileName, file.errorString()));
    // On a full disk Qt may report a short write without an error, or keep a small file in its
    // buffer and only fail to write it at commit, which would still rename the cut-short file
    // into place: the flush and the size on disk decide before the rename.
    const bool flushed = file.write(AData) == AData.size() && file.flush();
    const qint64 onDisk = file.size();
    if (!flushed || onDisk != AData.size()) {
        file.cancelWriting();
        throw FileError(QStringLiteral("Cannot write %1: %2 of %3 bytes written")
                            .arg(AFileName)
                            .arg(onDisk)
                            .arg(AData.size()));
    }
    if (!file.commit())
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(AFileName, file.errorString()));
}
