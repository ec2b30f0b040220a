/*
 * Loads and saves each host's connection limit as text lines of a name, a TAB and a number.
 * Reading is lenient and skips bad lines. Writing sorts the lines and ignores file errors.
 */
#include "download/HostLimits.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/TextCodec.h"

QHash<QString, int> ReadHostLimits(const QString &AFileName)
{
    QHash<QString, int> limits;
    QFile file(AFileName);
    // An empty name or a file that cannot be opened gives an empty map, not an error.
    if (AFileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return limits;
    for (const QString &line : TextCodec::DecodeTextLines(file.readAll())) {
        const QStringList fields = line.split(u'\t');
        bool number = false;
        // Example: "host\t3" gives 3. A line with a third field, a value that is not a number, or
        // a value of 0 or below is skipped, and so is an empty host name.
        const int limit = fields.size() == 2 ? fields[1].trimmed().toInt(&number) : 0;
        if (number && limit > 0 && !fields[0].trimmed().isEmpty())
            limits.insert(fields[0].trimmed(), limit);
    }
    return limits;
}

void WriteHostLimits(const QString &AFileName, const QHash<QString, int> &ALimits)
{
    if (AFileName.isEmpty())
        return;
    QStringList lines;
    for (auto it = ALimits.cbegin(); it != ALimits.cend(); ++it)
        lines.append(it.key() + u'\t' + QString::number(it.value()));
    // In name order: the same limits make the same file.
    std::sort(lines.begin(), lines.end());
    // The folder is created first. A FileError from either step is swallowed, so saving never
    // stops the caller.
    try {
        QDir().mkpath(QFileInfo(AFileName).absolutePath());
        WriteFileAtomic(AFileName, TextCodec::EncodeTextLines(lines));
    } catch (const FileError &) {
    }
}
