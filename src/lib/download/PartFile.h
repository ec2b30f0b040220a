#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <mutex>

// The temporary file a download is assembled in, in its save folder: hidden, with a name no
// other download can take, written at offsets by several workers at once. Every operation
// throws FileError.

class PartFileLock;

// Part files are named ".trovex-XXXXXX.part" (six letters or digits). No saved file's name
// begins with PartFilePrefix, in any letter case (see SafeRelativePath), so a file of that form
// in a save folder is a part file, never one a server named.
inline constexpr char16_t PartFilePrefix[] = u".trovex-";

// Creates ".trovex-XXXXXX.part" exclusively in AFolder, sized to ASize bytes (holes, no
// data) when ASize is above 0, and locked (see PartFileLock); returns its full name.
QString CreatePartFile(const QString &AFolder, qint64 ASize, PartFileLock &ALock);

// Removes the part files in AFolder that no process holds a lock on: what a killed process
// left behind, allocated at full size. A file of another form is never touched.
void RemoveStalePartFiles(const QString &AFolder);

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
// removed when the last of them lets go of it, unless it was moved to its save name first.
// Any thread; MoveTo by one of them only, once the others have written their last byte.
class PartFileHold
{
public:
    // Creates the part file in AFolder (CreatePartFile).
    PartFileHold(const QString &AFolder, qint64 ASize);
    ~PartFileHold();
    PartFileHold(const PartFileHold &) = delete;
    PartFileHold &operator=(const PartFileHold &) = delete;

    QString FileName() const;
    // Moves it to AFileName: over a file there when AReplace (ReplaceWithPartFile), else never
    // (MovePartFile). It is the saved file from then on.
    void MoveTo(const QString &AFileName, bool AReplace);

private:
    PartFileLock FLock;
    QString FFileName;
    bool FMoved = false;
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

private:
    static constexpr qsizetype kBufferBytes = 256 * 1024;

    QString FFileName;
    int FHandle;
    // Shared by the writers of one file's segments.
    std::shared_ptr<std::mutex> FWriteLock;
    QByteArray FBuffer;
    qint64 FBufferOffset = 0;
};
