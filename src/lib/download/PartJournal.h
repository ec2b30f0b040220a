#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <mutex>
#include <optional>

// The journal beside a part file (its name with ".journal" added): which file it holds, by
// which version, and the byte ranges already on disk, so that a stopped or killed download
// can go on where it was. Ranges are written to the journal only after their bytes reached
// the disk: a journal may know less than the part file holds, never more.

// Bytes [From, To) of a file.
struct ByteSpan {
    qint64 From = 0;
    qint64 To = 0;
};

// What a journal says.
struct PartJournalData {
    // The address the download started from, which finds the journal again.
    QString Url;
    // The address after redirects, which names the file.
    QString Target;
    QString ETag;
    QString LastModified;
    qint64 Size = 0;
    QList<ByteSpan> Received;
};

// What a range request names the version it wants by (If-Range), from a response's header
// lines: a strong ETag, else the Last-Modified date (If-Range compares strongly, so a weak ETag
// would never match); empty when they give neither, and a range could splice two versions.
QString IfRangeValidator(const QStringList &AHeaders);
// The journal's name for the part file APartFile.
QString PartJournalName(const QString &APartFile);
// Null when the file is missing or is not a whole journal of this form.
std::optional<PartJournalData> ReadPartJournal(const QString &AFileName);
// The ranges of [0, ASize) that AReceived lacks, in order.
QList<ByteSpan> MissingSpans(const QList<ByteSpan> &AReceived, qint64 ASize);

// A journal being kept while its download runs; shared by the segment workers, any thread.
// Every operation but the constructor throws FileError.
class PartJournal
{
public:
    // AData.Received holds what earlier runs left; this run's segments add to it.
    PartJournal(const QString &AFileName, PartJournalData AData);

    // The segment starting at ASegmentStart has its bytes up to ATo written (not yet on disk).
    void Update(qint64 ASegmentStart, qint64 ATo);
    // Writes the journal as the segments stand now, after ASyncData put their bytes on disk.
    void Save(const std::function<void()> &ASyncData);
    void Remove();

private:
    QString FFileName;
    PartJournalData FData;
    std::mutex FLock;
    // Held through a whole Save: an older snapshot never replaces a newer one.
    std::mutex FSaveLock;
    // Segment start -> end of its written bytes.
    std::map<qint64, qint64> FSegments;
};
