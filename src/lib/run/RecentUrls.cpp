/*
 * Keeps the recent URL list in memory and mirrors it to a text file: Load replaces the list from
 * the file, Add puts a new URL in front, and Save trims the list and writes it atomically.
 */
#include "run/RecentUrls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/TextCodec.h"

const QStringList &TyaRecentUrls::Items() const
{
    return FItems;
}

void TyaRecentUrls::Add(const QString &AUrl)
{
    // A URL already in the list, even in other case, keeps its place and is not moved to the
    // front.
    if (!FItems.contains(AUrl, Qt::CaseInsensitive))
        FItems.prepend(AUrl);
}

void TyaRecentUrls::Load(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.exists()) {
        FItems.clear();
        return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Cannot read %1: %2").arg(AFileName, file.errorString()));
    QStringList items;
    for (const QString &line : TextCodec::DecodeTextLines(file.readAll())) {
        if (!line.trimmed().isEmpty())
            items.append(line);
    }
    FItems = items;
}

void TyaRecentUrls::Save(const QString &AFileName, int AKeepCount)
{
    // qMax turns a negative count into zero, which empties the list before it is written.
    FItems = FItems.mid(0, qMax(AKeepCount, 0));
    // The state folder may not have been made yet.
    QDir().mkpath(QFileInfo(AFileName).path());
    WriteFileAtomic(AFileName, TextCodec::EncodeTextLines(FItems));
}
