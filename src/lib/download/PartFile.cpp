/*
 * Handles the temporary .part files that downloads write into before they get their final name. An
 * exclusive flock held through PartFileLock marks a file as in use, so RemoveStalePartFiles skips
 * it. That function deletes unheld leftovers, except one per URL that has a readable journal.
 * PartFileHold creates or reopens a part file and keeps its lock and journal. When destroyed, it
 * deletes the file, leaves it for resume, or does nothing once MoveTo has renamed it.
 * PartFileWriter gives each segment worker its own handle; it buffers contiguous bytes and writes
 * them with pwrite under a mutex shared by all writers of the same path.
 */
#include "download/PartFile.h"

#include <QDir>
#include <QHash>
#include <QFile>
#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "download/PartJournal.h"
#include "download/PartShelf.h"
#include "platform/FileError.h"
#include "platform/PathDelim.h"

namespace {

constexpr int kNameTries = 100;
constexpr int kRandomChars = 6;

// Segment workers writing one file at once only queue on the kernel's lock of that file, and
// spin there; taking turns is cheaper. Writers of different files do not wait for each other.
std::shared_ptr<std::mutex> WriteLockOf(const QString &AFileName)
{
    // The registry holds only weak references, so a file's mutex lives only as long as some writer
    // holds it. Two writers of the same path get the same mutex.
    static std::mutex registryLock;
    static QHash<QString, std::weak_ptr<std::mutex>> registry;
    const std::lock_guard lock(registryLock);
    // Locks of finished files are dropped now and then, so a long run keeps few.
    if (registry.size() > 256)
        registry.removeIf([](const auto &AEntry) { return AEntry.value().expired(); });
    std::weak_ptr<std::mutex> &slot = registry[AFileName];
    std::shared_ptr<std::mutex> shared = slot.lock();
    if (!shared) {
        shared = std::make_shared<std::mutex>();
        slot = shared;
    }
    return shared;
}

QString RandomPartName()
{
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString name = QString::fromUtf16(PartFilePrefix);
    for (int i = 0; i < kRandomChars; ++i)
        name += QChar::fromLatin1(kChars[QRandomGenerator::global()->bounded(int(sizeof(kChars) - 1))]);
    return name + QStringLiteral(".part");
}

}

PartFileLock::PartFileLock() = default;

PartFileLock::~PartFileLock()
{
    Release();
}

// Takes ownership of AHandle either way: on failure the handle is closed here, so callers must not
// close it again.
bool PartFileLock::Take(int AHandle)
{
    Release();
    // LOCK_NB makes a file already locked by another holder fail at once instead of blocking.
    if (::flock(AHandle, LOCK_EX | LOCK_NB) != 0) {
        ::close(AHandle);
        return false;
    }
    FHandle = AHandle;
    return true;
}

void PartFileLock::Release()
{
    // Closing the handle drops the flock with it, so after Release the file looks unheld to
    // RemoveStalePartFiles.
    if (FHandle >= 0)
        ::close(FHandle);
    FHandle = -1;
}

QString CreatePartFile(const QString &AFolder, qint64 ASize, PartFileLock &ALock)
{
    const QString folder = AFolder.endsWith(PathDelim) ? AFolder : AFolder + PathDelim;
    // O_EXCL guarantees the name is new; an existing name (EEXIST) is retried, and any other error
    // throws at once.
    for (int i = 0; i < kNameTries; ++i) {
        const QString name = folder + RandomPartName();
        // 0666 under the umask: the file keeps these rights once it has its final name.
        const int handle = ::open(QFile::encodeName(name).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (handle < 0) {
            if (errno == EEXIST)
                continue;
            throw FileError(QStringLiteral("Cannot create %1: %2").arg(name, SystemErrorText()));
        }
        // Locked before anything else: a new file nobody holds looks like a leftover.
        if (!ALock.Take(handle))
            continue;
        // Sets the file's length to ASize up front; a size of 0 or below leaves it empty. On
        // failure the new file is removed so no unheld leftover remains.
        if (ASize > 0 && ::ftruncate(handle, ASize) != 0) {
            const QString error = SystemErrorText();
            ALock.Release();
            ::unlink(QFile::encodeName(name).constData());
            throw FileError(QStringLiteral("Cannot size %1: %2").arg(name, error));
        }
        return name;
    }
    throw FileError(QStringLiteral("Cannot create a temporary file in %1").arg(AFolder));
}

QHash<QString, QString> RemoveStalePartFiles(const QString &AFolder)
{
    const QDir folder(AFolder);
    const QString form = QString::fromUtf16(PartFilePrefix) + QString(kRandomChars, u'?') + QStringLiteral(".part");
    const QDir::Filters filter = QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::CaseSensitive;
    QHash<QString, QString> kept;
    // Each part file is opened and locked in turn; one that cannot be opened or is locked
    // elsewhere is left alone.
    for (const QString &name : folder.entryList({form}, filter)) {
        const QString path = folder.filePath(name);
        const int handle = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        if (handle < 0)
            continue;
        PartFileLock lock;
        if (!lock.Take(handle))
            continue;
        // The first locked file found for a URL with a readable journal is kept for resume. A
        // second file for the same URL, or any without a journal, is deleted with its journal. The
        // lock ends with each loop turn, so kept files are returned unheld.
        const std::optional<PartJournalData> journal = ReadPartJournal(PartJournalName(path));
        if (journal && !kept.contains(journal->Url)) {
            kept.insert(journal->Url, path);
            continue;
        }
        QFile::remove(PartJournalName(path));
        ::unlink(QFile::encodeName(path).constData());
    }
    // Journals whose part file is gone, and what a write of one left when it was cut short.
    for (const QString &name : folder.entryList({form + QStringLiteral(".journal*")}, filter)) {
        // The part file's name is the journal name's first form.size() characters, because each
        // '?' matches exactly one character.
        const QString part = name.left(form.size());
        if (!folder.exists(part))
            QFile::remove(folder.filePath(name));
    }
    return kept;
}

void MovePartFile(const QString &APartFile, const QString &AFileName)
{
#ifdef RENAME_NOREPLACE
    // The common case in one call; QFile looks for the target first, then renames the same way.
    if (::renameat2(AT_FDCWD, QFile::encodeName(APartFile).constData(), AT_FDCWD,
                    QFile::encodeName(AFileName).constData(), RENAME_NOREPLACE) == 0)
        return;
#endif
    QFile file(APartFile);
    // QFile::rename fails when the target exists and copies across file systems, so an existing
    // file is never overwritten here.
    if (!file.rename(AFileName))
        throw FileError(QStringLiteral("Cannot move %1 to %2: %3").arg(APartFile, AFileName, file.errorString()));
}

void ReplaceWithPartFile(const QString &APartFile, const QString &AFileName)
{
    // rename replaces an existing target in one step. It cannot cross file systems, which gives
    // EXDEV.
    if (::rename(QFile::encodeName(APartFile).constData(), QFile::encodeName(AFileName).constData()) == 0)
        return;
    // Another file system: copied under the name, after the old file is gone.
    if (errno == EXDEV && QFileInfo(AFileName).isFile() && QFile::remove(AFileName)) {
        MovePartFile(APartFile, AFileName);
        return;
    }
    throw FileError(QStringLiteral("Cannot move %1 to %2: %3").arg(APartFile, AFileName, SystemErrorText()));
}

PartFileHold::PartFileHold(const QString &AFolder, qint64 ASize)
    : FFileName(CreatePartFile(AFolder, ASize, FLock))
{
}

// Reopens a part file kept from an earlier run so its download can resume. If this throws, the
// destructor does not run, so a file in use elsewhere is neither deleted nor its journal touched.
PartFileHold::PartFileHold(const QString &APartFile, const PartJournalData &AData)
    : FFileName(APartFile)
{
    const int handle = ::open(QFile::encodeName(APartFile).constData(), O_WRONLY | O_CLOEXEC);
    if (handle < 0)
        throw FileError(QStringLiteral("Cannot open %1: %2").arg(APartFile, SystemErrorText()));
    if (!FLock.Take(handle))
        throw FileError(QStringLiteral("%1 is in use").arg(APartFile));
    StartJournal(AData);
}

PartFileHold::~PartFileHold()
{
    if (FMoved)
        return;
    // Kept for resume: the lock is released so the file counts as unheld, and the path is handed
    // to the shelf under its URL. The file and its journal stay on disk.
    if (FKeep && FJournal) {
        FLock.Release();
        if (FKeepOn)
            FKeepOn->Put(FJournalUrl, FFileName);
        return;
    }
    // Otherwise the download failed or was dropped, so the journal and the file both go.
    if (FJournal)
        FJournal->Remove();
    QFile::remove(FFileName);
}

QString PartFileHold::FileName() const
{
    return FFileName;
}

void PartFileHold::MoveTo(const QString &AFileName, bool AReplace)
{
    if (AReplace)
        ReplaceWithPartFile(FFileName, AFileName);
    else
        MovePartFile(FFileName, AFileName);
    // Set right after the rename succeeds: if the rename throws, FMoved stays false and the
    // destructor deletes the part file. Once it is set, the destructor touches nothing.
    FMoved = true;
    if (FJournal)
        FJournal->Remove();
    // The lock is held until after the move, so a cleanup running at the same time cannot delete
    // the file in the middle of being renamed.
    FLock.Release();
}

void PartFileHold::StartJournal(const PartJournalData &AData)
{
    FJournalUrl = AData.Url;
    FJournal = std::make_unique<PartJournal>(PartJournalName(FFileName), AData);
}

PartJournal *PartFileHold::Journal() const
{
    return FJournal.get();
}

void PartFileHold::KeepForResume(std::shared_ptr<PartShelf> AShelf)
{
    FKeep = true;
    FKeepOn = std::move(AShelf);
}

// Each writer opens its own handle; several writers of one file share only the mutex from
// WriteLockOf.
PartFileWriter::PartFileWriter(const QString &AFileName)
    : FFileName(AFileName)
    , FHandle(::open(QFile::encodeName(AFileName).constData(), O_WRONLY | O_CLOEXEC))
    , FWriteLock(WriteLockOf(AFileName))
{
    if (FHandle < 0)
        throw FileError(QStringLiteral("Cannot open %1: %2").arg(AFileName, SystemErrorText()));
}

PartFileWriter::~PartFileWriter()
{
    ::close(FHandle);
}

void PartFileWriter::WriteAt(qint64 AOffset, const char *AData, qsizetype ASize)
{
    // The network hands bytes over in small pieces; they reach the disk in large ones.
    if (!FBuffer.isEmpty() && AOffset != FBufferOffset + FBuffer.size())
        Flush();
    // Example: 500 buffered bytes at offset 1000 take a write at 1500 as a continuation. A write
    // at 4000 flushes them first and starts a new buffer there.
    if (FBuffer.isEmpty())
        FBufferOffset = AOffset;
    FBuffer.append(AData, ASize);
    if (FBuffer.size() >= kBufferBytes)
        Flush();
}

void PartFileWriter::Flush()
{
    const std::lock_guard lock(*FWriteLock);
    const char *data = FBuffer.constData();
    qsizetype size = FBuffer.size();
    qint64 offset = FBufferOffset;
    // pwrite may write fewer bytes than asked, so the loop continues from where it stopped. An
    // interrupted call (EINTR) is retried, and a return of 0 is treated as an error.
    while (size > 0) {
        const ssize_t written = ::pwrite(FHandle, data, size_t(size), off_t(offset));
        if (written <= 0) {
            if (written < 0 && errno == EINTR)
                continue;
            throw FileError(QStringLiteral("Cannot write %1: %2").arg(FFileName, SystemErrorText()));
        }
        data += written;
        size -= written;
        offset += written;
    }
    FBuffer.clear();
}

void PartFileWriter::Sync()
{
    // Only bytes already written out by Flush reach the disk here; anything still in the buffer
    // does not.
    if (::fdatasync(FHandle) != 0)
        throw FileError(QStringLiteral("Cannot write %1: %2").arg(FFileName, SystemErrorText()));
}
