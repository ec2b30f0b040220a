#include "run/ErrorLog.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/TextCodec.h"

namespace {

// The system's short date and long time format.
QString CurrentStamp()
{
    const QDateTime now = QDateTime::currentDateTime();
    const QLocale locale;
    return locale.toString(now.date(), QLocale::ShortFormat) + u' ' + locale.toString(now.time(), QLocale::LongFormat);
}

// Keeps the newer half of the log. An entry is two lines, so the cut falls only after an even
// number of lines; the newest entry stays even when it alone is larger than half the file.
void DropOldestHalf(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    file.close();
    qsizetype cut = 0;
    qsizetype lastEntry = 0;
    qsizetype lines = 0;
    for (qsizetype i = data.indexOf('\n'); i >= 0; i = data.indexOf('\n', i + 1)) {
        if (++lines % 2 != 0)
            continue;
        if (i + 1 < data.size())
            lastEntry = i + 1;
        if (cut == 0 && i + 1 >= data.size() / 2)
            cut = i + 1;
    }
    WriteFileAtomic(AFileName, data.mid(qMin(cut, lastEntry)));
}

}

void AppendErrorLog(const QString &AFileName, const QString &AMessage, qint64 ACapBytes)
{
    // A line break inside the message would break the pairs of lines.
    QString message = AMessage;
    message.replace(QStringLiteral("\r\n"), QStringLiteral(" ")).replace(u'\r', u' ').replace(u'\n', u' ');
    const QByteArray entry = TextCodec::EncodeTextLines({CurrentStamp(), message});
    // The state folder may not have been made yet.
    QDir().mkpath(QFileInfo(AFileName).path());
    QFile file(AFileName);
    // Appending costs the same for every entry, whatever the log's length.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write(entry) != entry.size())
        return;
    const qint64 size = file.size();
    file.close();
    if (size <= ACapBytes)
        return;
    try {
        DropOldestHalf(AFileName);
    } catch (const FileError &) {
        // The log is a convenience; a run never fails because of it.
    }
}
