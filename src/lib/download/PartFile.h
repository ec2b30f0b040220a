#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <memory>
#include <mutex>

// The temporary file a download is assembled in, in its save folder: hidden, with a name no
// other download can take, written at offsets by several workers at once. Every operation
// throws FileError.

class PartFileLock;
class PartJournal;
class PartShelf;
struct PartJournalData;

// Part files are named ".trovex-XXXXXX.part" (six letters or digits). No saved file's name
// begins with PartFilePrefix, in any letter case (see SafeRelativePath), so a file of that form
// in a save folder is a part file, never one a server named.
inline constexpr char16_t PartFilePrefix[] = u".trovex-";

// Creates ".trovex-XXXXXX.part" exclusively in AFolder, sized to ASize bytes (holes, no
// data) when ASize is above 0, and locked (see PartFileLock); returns its full name.
QString CreatePartFile(const QString &AFolder, qint64 ASize, PartFileLock &ALock);

// Removes the part files in AFolder that no process holds a lock on and no readable journal
// knows (PartJournal.h), with journals left without their part file: what a killed process
// left behind. A file of another form is never touched. Returns the part files a journal knows,
// by the address their download started from; of two for one address the second is removed.
QHash<QString, QString> RemoveStalePartFiles(const QString &AFolder);

// An advisory lock on a part file for as long as its download runs, so that other runs can
// tell it from the leftovers of a killed process (the system drops the lock with the process).
class PartFileLock
{
public:
    PartFileLock();
    ~PartFileLock();
    PartFileLock(const PartFileLock &) = delete;
    PartFileLock &operator=(const PartFileLock &) = delete;

    // Locks the file open on AHandle, which the lock takes over; an earlier lock is released.
    // False when another holds it (the handle is closed then).
    bool Take(int AHandle);
    void Release();

private:
    int FHandle = -1;
};

// Moves a finished part file to AFileName, copying when the two lie on different file
// systems. An existing AFileName is never replaced.
void MovePartFile(const QString &APartFile, const QString &AFileName);
// Moves it to AFileName in one step that replaces a file there: the old file stays whole until
// the new one takes its place.
void ReplaceWithPartFile(const QString &APartFile, const QString &AFileName);

// A download's part file with its lock, shared by the client and the workers of the download:
// removed with its journal when the last of them lets go of it, unless it was moved to its save
// name first or kept for a later attempt. Any thread; MoveTo by one of them only, once the
// others have written their last byte; StartJournal before other workers than its caller share
// the hold.
class PartFileHold
{
public:
    // Creates the part file in AFolder (CreatePartFile).
    PartFileHold(const QString &AFolder, qint64 ASize);
    // Takes over APartFile, which an earlier attempt left with the journal AData; throws
    // FileError when another process holds it.
    PartFileHold(const QString &APartFile, const PartJournalData &AData);
    ~PartFileHold();
    PartFileHold(const PartFileHold &) = delete;
    PartFileHold &operator=(const PartFileHold &) = delete;

    QString FileName() const;
    // Moves it to AFileName: over a file there when AReplace (ReplaceWithPartFile), else never
    // (MovePartFile). It is the saved file from then on.
    void MoveTo(const QString &AFileName, bool AReplace);
    // Keeps a journal of the byte ranges received from now on.
    void StartJournal(const PartJournalData &AData);
    // Null while no journal is kept.
    PartJournal *Journal() const;
    // When the last holder lets go, the file and its journal stay and go on AShelf (when
    // given) under the address the download started from. Nothing is kept without a journal.
    void KeepForResume(std::shared_ptr<PartShelf> AShelf);

private:
    PartFileLock FLock;
    QString FFileName;
    bool FMoved = false;
    std::unique_ptr<PartJournal> FJournal;
    QString FJournalUrl;
    // Read only when the last holder lets go, which sees every holder's writes.
    bool FKeep = false;
    std::shared_ptr<PartShelf> FKeepOn;
};

// One worker's own handle on a part file; any thread, one at a time.
class PartFileWriter
{
public:
    explicit PartFileWriter(const QString &AFileName);
    ~PartFileWriter();
    PartFileWriter(const PartFileWriter &) = delete;
    PartFileWriter &operator=(const PartFileWriter &) = delete;

    // Buffered: the bytes are on disk only after Flush. A writer dropped without Flush
    // discards what it still holds (its download failed or stopped anyway).
    void WriteAt(qint64 AOffset, const char *AData, qsizetype ASize);
    void Flush();
    // Waits until the bytes flushed so far, by any writer of the file, are on the disk.
    void Sync();

private:
    static constexpr qsizetype kBufferBytes = 256 * 1024;

    QString FFileName;
    int FHandle;
    // Shared by the writers of one file's segments.
    std::shared_ptr<std::mutex> FWriteLock;
    QByteArray FBuffer;
    qint64 FBufferOffset = 0;
};
