#include "platform/AtomicFile.h"

#include <QSaveFile>

#include "platform/FileError.h"

void WriteFileAtomic(const QString &AFileName, const QByteArray &AData)
{
    QSaveFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly))
        throw FileError(QStringLiteral("Cannot create %1: %2").arg(AFileName, file.errorString()));
    // On a full disk Qt reports a short write without an error, and commit would then rename a
    // truncated file into place: the count decides.
    const qint64 written = file.write(AData);
    if (written != AData.size()) {
        file.cancelWriting();
        throw FileError(QStringLiteral("Cannot write %1: %2 of %3 bytes written")
                            .arg(AFileName)
                            .arg(qMax<qint64>(written, 0))
                            .arg(AData.size()));
    }
    if (!file.commit())
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(AFileName, file.errorString()));
}
