/*
 * Reads and writes a download's journal as lines of text: a first line naming the form, "url",
 * "target", "etag", "last-modified" and "size" lines, one "range" line per merged span, and a
 * closing "end" line. PartJournal collects each segment's progress under one lock. Save copies
 * that progress, merges it with the ranges of earlier runs, lets the caller sync the data, and
 * only then replaces the file atomically. ReadPartJournal turns down a file that is oversized, cut
 * short, holds an unknown key, or names no validator. MissingSpans turns received ranges into the
 * gaps still to fetch.
 */
#include "download/PartJournal.h"

#include <QFile>

#include <algorithm>

#include "platform/AtomicFile.h"
#include "platform/HttpClient.h"

namespace {

constexpr char kFirstLine[] = "trovex-part-journal 1";
// Written last: a journal without it was cut short.
constexpr char kLastLine[] = "end";
// Far more than any journal holds; a larger file is not one.
constexpr qint64 kMaxJournalBytes = 1024 * 1024;

QList<ByteSpan> Merged(QList<ByteSpan> ASpans)
{
    // Sorts by start, drops empty or inverted spans, and joins spans that overlap or touch. For
    // example, {0,10},{5,12},{10,20},{30,25} sorts as given; {5,12} stretches the first span to
    // 12, {10,20} stretches it to 20, and {30,25} is dropped, which leaves {0,20}.
    std::sort(ASpans.begin(), ASpans.end(), [](const ByteSpan &A, const ByteSpan &B) { return A.From < B.From; });
    QList<ByteSpan> merged;
    for (const ByteSpan &span : std::as_const(ASpans)) {
        if (span.To <= span.From)
            continue;
        if (!merged.isEmpty() && span.From <= merged.last().To)
            merged.last().To = std::max(merged.last().To, span.To);
        else
            merged.append(span);
    }
    return merged;
}

// Writes "size" before every "range" line, because the reader checks each range against a size it
// has already read.
QByteArray Serialized(const PartJournalData &AData)
{
    QByteArray text = QByteArray(kFirstLine) + '\n';
    text += "url " + AData.Url.toUtf8() + '\n';
    text += "target " + AData.Target.toUtf8() + '\n';
    text += "etag " + AData.ETag.toUtf8() + '\n';
    text += "last-modified " + AData.LastModified.toUtf8() + '\n';
    text += "size " + QByteArray::number(AData.Size) + '\n';
    for (const ByteSpan &span : AData.Received)
        text += "range " + QByteArray::number(span.From) + ' ' + QByteArray::number(span.To) + '\n';
    return text + kLastLine + '\n';
}

// Accepts only "From To" with 0 <= From < To <= ASize. With a size of 100, "0 100" passes, while
// "100 100" and "0 101" do not.
bool ReadSpan(const QByteArray &AValue, qint64 ASize, ByteSpan &ASpan)
{
    const QList<QByteArray> bounds = AValue.split(' ');
    bool fromOk = false;
    bool toOk = false;
    if (bounds.size() == 2) {
        ASpan.From = bounds[0].toLongLong(&fromOk);
        ASpan.To = bounds[1].toLongLong(&toOk);
    }
    return fromOk && toOk && ASpan.From >= 0 && ASpan.From < ASpan.To && ASpan.To <= ASize;
}

}

QString IfRangeValidator(const QStringList &AHeaders)
{
    const QString tag = HeaderLineValue(AHeaders, u"ETag");
    // An empty or weak ETag gives way to Last-Modified, which may itself be empty.
    return tag.isEmpty() || tag.startsWith(u"W/") ? HeaderLineValue(AHeaders, u"Last-Modified") : tag;
}

QString PartJournalName(const QString &APartFile)
{
    return APartFile + QStringLiteral(".journal");
}

std::optional<PartJournalData> ReadPartJournal(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxJournalBytes)
        return std::nullopt;
    // A whole journal has at least eight pieces: the first line, the five key lines, the end line,
    // and the empty piece after the final break.
    const QList<QByteArray> lines = file.readAll().split('\n');
    // The text ends with a line break: the last piece is empty.
    if (lines.size() < 8 || lines[0] != kFirstLine || lines[lines.size() - 2] != kLastLine)
        return std::nullopt;
    PartJournalData data;
    bool sizeOk = false;
    // Skips the first line and the last two pieces. A "range" line that comes before a valid
    // "size" line, or a bad range, falls through to the final else and rejects the whole journal.
    // A repeated key keeps its last value.
    for (qsizetype i = 1; i < lines.size() - 2; ++i) {
        const QByteArray &line = lines[i];
        const qsizetype gap = line.indexOf(' ');
        const QByteArray key = gap < 0 ? line : line.left(gap);
        const QByteArray value = gap < 0 ? QByteArray() : line.mid(gap + 1);
        if (key == "url")
            data.Url = QString::fromUtf8(value);
        else if (key == "target")
            data.Target = QString::fromUtf8(value);
        else if (key == "etag")
            data.ETag = QString::fromUtf8(value);
        else if (key == "last-modified")
            data.LastModified = QString::fromUtf8(value);
        else if (key == "size")
            data.Size = value.toLongLong(&sizeOk);
        else if (ByteSpan span; key == "range" && sizeOk && ReadSpan(value, data.Size, span))
            data.Received.append(span);
        else
            return std::nullopt;
    }
    // Without a validator a range could splice two versions of the file.
    if (data.Url.isEmpty() || !sizeOk || data.Size <= 0 || (data.ETag.isEmpty() && data.LastModified.isEmpty()))
        return std::nullopt;
    // An older journal without a target names the file by its starting address.
    if (data.Target.isEmpty())
        data.Target = data.Url;
    return data;
}

// Example: received {0,10},{20,30} with size 50. The first span only moves from to 10. The second
// adds {10,20} and moves from to 30. The tail adds {30,50}. Nothing received gives {0,ASize}.
QList<ByteSpan> MissingSpans(const QList<ByteSpan> &AReceived, qint64 ASize)
{
    QList<ByteSpan> missing;
    qint64 from = 0;
    for (const ByteSpan &span : Merged(AReceived)) {
        if (span.From > from)
            missing.append({from, std::min(span.From, ASize)});
        from = std::max(from, span.To);
    }
    if (from < ASize)
        missing.append({from, ASize});
    return missing;
}

PartJournal::PartJournal(const QString &AFileName, PartJournalData AData)
    : FFileName(AFileName)
    , FData(std::move(AData))
{
}

// Keyed by segment start, so each call replaces that segment's earlier end instead of adding a
// span.
void PartJournal::Update(qint64 ASegmentStart, qint64 ATo)
{
    const std::lock_guard lock(FLock);
    FSegments[ASegmentStart] = ATo;
}

// Lock order is FSaveLock, then FLock.
void PartJournal::Save(const std::function<void()> &ASyncData)
{
    const std::lock_guard saving(FSaveLock);
    PartJournalData data;
    {
        // Taken before the sync: every range it names was written before the sync began.
        const std::lock_guard lock(FLock);
        data = FData;
        for (const auto &[from, to] : FSegments)
            data.Received.append({from, to});
    }
    data.Received = Merged(data.Received);
    // Runs after FLock is released, so workers calling Update do not wait for the disk. It runs
    // before the write, so the journal never names bytes that are not yet on disk.
    ASyncData();
    WriteFileAtomic(FFileName, Serialized(data));
}

void PartJournal::Remove()
{
    // Waits for a Save in progress, so the file that Save writes is the one removed.
    const std::lock_guard saving(FSaveLock);
    QFile::remove(FFileName);
}
