#include "download/SaveRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>

#include <algorithm>

#include "foundation/UrlIdentity.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"
#include "platform/PathDelim.h"
#include "platform/Sha256.h"

namespace {

// The same folder reached by another spelling or a link keeps one record.
QString CanonicalFolder(const QString &AFolder)
{
    const QFileInfo folder(AFolder);
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical;
}

// APath relative to AFolder: the common case, a clean path right below the folder as spelled,
// without the work of QDir, which every saved file would pay for.
QString RelativeName(const QString &AFolder, const QString &APath)
{
    if (APath.size() > AFolder.size() + 1 && APath.startsWith(AFolder) && APath[AFolder.size()] == PathDelim) {
        const QString rest = APath.mid(AFolder.size() + 1);
        if (QDir::cleanPath(rest) == rest)
            return rest;
    }
    return QDir(AFolder).relativeFilePath(APath);
}

}

SaveRecord::SaveRecord(const QString &ARecordsFolder, const QString &ASaveFolder, bool AKeepDuplicates)
    : FSaveFolder(CanonicalFolder(ASaveFolder))
    , FFileName(FileNameFor(ARecordsFolder, ASaveFolder))
    , FJournalName(FFileName + QStringLiteral(".journal"))
    , FKeepDuplicates(AKeepDuplicates)
    , FJournal(FJournalName)
{
    Read(FFileName);
    // What earlier runs appended and did not fold in, a crash say, is newer than the record.
    FJournalTorn = Read(FJournalName);
}

QString SaveRecord::FileNameFor(const QString &ARecordsFolder, const QString &ASaveFolder)
{
    const QByteArray key = QCryptographicHash::hash(CanonicalFolder(ASaveFolder).toUtf8(), QCryptographicHash::Sha256);
    return QDir(ARecordsFolder).filePath(QString::fromLatin1(key.toHex().left(32)) + QStringLiteral(".jsonl"));
}

QByteArray SaveRecord::FileHash(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    Sha256 hash;
    QByteArray block(256 * 1024, Qt::Uninitialized);
    qint64 read = 0;
    while ((read = file.read(block.data(), block.size())) > 0)
        hash.AddData(QByteArrayView(block.constData(), read));
    if (read < 0)
        return {};
    return hash.Result().toHex();
}

QString SaveRecord::PathOf(const SavedFile &AFile) const
{
    // The common case, a name right in the (clean) folder, without QDir's work.
    const QString &name = AFile.Name;
    if (!name.isEmpty() && !name.contains(PathDelim) && name != u"." && name != u"..")
        return FSaveFolder.endsWith(PathDelim) ? FSaveFolder + name : FSaveFolder + PathDelim + name;
    return QDir::cleanPath(QDir(FSaveFolder).filePath(name));
}

std::optional<SavedFile> SaveRecord::OnDisk(const QString &AUrl) const
{
    const std::lock_guard lock(FLock);
    const auto it = FFiles.constFind(UrlIdentityKey(AUrl));
    if (it == FFiles.cend() || !WrittenAtOnDisk(*it))
        return std::nullopt;
    return *it;
}

std::optional<SavedFile> SaveRecord::Untouched(const QString &AUrl) const
{
    std::optional<SavedFile> file = OnDisk(AUrl);
    if (!file)
        return std::nullopt;
    if (file->WrittenAt != 0 && WrittenAtOnDisk(*file) == file->WrittenAt)
        return file;
    // A file only touched still holds the bytes it had.
    if (!file->Hash.isEmpty() && FileHash(PathOf(*file)) == file->Hash)
        return file;
    return std::nullopt;
}

std::optional<SavedFile> SaveRecord::AlreadyThere(SavedFile &AVersion, const QString &ABytesAt)
{
    const std::lock_guard lock(FLock);
    const auto it = FFiles.find(UrlIdentityKey(AVersion.Url));
    if (it == FFiles.end() || it->Size != AVersion.Size)
        return std::nullopt;
    const std::optional<qint64> written = WrittenAtOnDisk(*it);
    if (!written)
        return std::nullopt;
    HashVersion(AVersion, ABytesAt);
    if (HashOnDisk(*it, *written) != AVersion.Hash)
        return std::nullopt;
    return *it;
}

std::optional<SavedFile> SaveRecord::SameContent(SavedFile &AVersion, const QString &ABytesAt)
{
    if (FKeepDuplicates)
        return std::nullopt;
    const std::lock_guard lock(FLock);
    // Files of the size not hashed yet are hashed now; those gone from the disk never will be.
    const QList<QString> unhashed = FUnhashed.values(AVersion.Size);
    for (const QString &url : unhashed) {
        SavedFile &file = FFiles[UrlIdentityKey(url)];
        const std::optional<qint64> written = WrittenAtOnDisk(file);
        if (!written) {
            FUnhashed.remove(AVersion.Size, url);
            continue;
        }
        HashVersion(AVersion, ABytesAt);
        if (HashOnDisk(file, *written) == AVersion.Hash)
            return file;
    }
    // Bytes that come hashed are looked up at once; others are hashed only when a file of their
    // size on disk might hold them.
    if (AVersion.Hash.isEmpty()) {
        if (!AnyOnDisk(FHashedBySize, AVersion.Size))
            return std::nullopt;
        HashVersion(AVersion, ABytesAt);
    }
    const QList<QString> hashed = FByHash.values(AVersion.Hash);
    for (const QString &url : hashed) {
        SavedFile &file = FFiles[UrlIdentityKey(url)];
        const std::optional<qint64> written = WrittenAtOnDisk(file);
        if (written && HashOnDisk(file, *written) == AVersion.Hash)
            return file;
    }
    return std::nullopt;
}

void SaveRecord::HashAhead(SavedFile &AVersion, const QString &ABytesAt)
{
    if (!AVersion.Hash.isEmpty())
        return;
    bool needed = false;
    {
        const std::lock_guard lock(FLock);
        needed = MayHold(AVersion);
    }
    if (needed)
        HashVersion(AVersion, ABytesAt);
}

void SaveRecord::Add(SavedFile AFile, const QString &APath)
{
    AFile.Name = RelativeName(FSaveFolder, APath);
    AFile.WrittenAt = WrittenAtOnDisk(AFile).value_or(0);
    const std::lock_guard lock(FLock);
    Remember(AFile);
    Append(AFile);
}

void SaveRecord::Compact()
{
    const std::lock_guard lock(FLock);
    if (!FJournal.isOpen() && !QFileInfo::exists(FJournalName))
        return;
    QList<SavedFile> files = FFiles.values();
    // By address: the same record makes the same file.
    std::sort(files.begin(), files.end(), [](const SavedFile &A, const SavedFile &B) { return A.Url < B.Url; });
    QByteArray data = SaveFolderLine(FSaveFolder);
    for (const SavedFile &file : std::as_const(files))
        data += SavedFileLine(file);
    try {
        QDir().mkpath(QFileInfo(FFileName).absolutePath());
        WriteFileAtomic(FFileName, data);
    } catch (const FileError &) {
        return;
    }
    FJournal.close();
    QFile::remove(FJournalName);
    FJournalTorn = false;
}

std::optional<qint64> SaveRecord::WrittenAtOnDisk(const SavedFile &AFile) const
{
    // One stat, without QFileInfo's and QDateTime's work: every saved file asks it.
    struct stat info {};
    if (::stat(QFile::encodeName(PathOf(AFile)).constData(), &info) != 0 || !S_ISREG(info.st_mode)
        || info.st_size != AFile.Size)
        return std::nullopt;
    return qint64(info.st_mtim.tv_sec) * 1000 + info.st_mtim.tv_nsec / 1000000;
}

QByteArray SaveRecord::HashOnDisk(SavedFile &AFile, qint64 AWrittenAt)
{
    // Lines of earlier versions hold a hash and no time: theirs is taken as it was.
    const bool asLeft = AFile.WrittenAt == 0 || AFile.WrittenAt == AWrittenAt;
    if (asLeft && !AFile.Hash.isEmpty())
        return AFile.Hash;
    const QByteArray hash = FileHash(PathOf(AFile));
    if (asLeft && !hash.isEmpty()) {
        Unindex(AFile);
        AFile.Hash = hash;
        Index(AFile);
    }
    return hash;
}

void SaveRecord::HashVersion(SavedFile &AVersion, const QString &ABytesAt)
{
    if (!AVersion.Hash.isEmpty())
        return;
    AVersion.Hash = FileHash(ABytesAt);
    if (AVersion.Hash.isEmpty())
        throw FileError(QStringLiteral("Cannot read %1").arg(ABytesAt));
}

bool SaveRecord::AnyOnDisk(QMultiHash<qint64, QString> &AList, qint64 ASize)
{
    auto it = AList.find(ASize);
    while (it != AList.end() && it.key() == ASize) {
        if (WrittenAtOnDisk(FFiles[UrlIdentityKey(*it)]))
            return true;
        it = AList.erase(it);
    }
    return false;
}

bool SaveRecord::MayHold(const SavedFile &AVersion)
{
    const auto own = FFiles.constFind(UrlIdentityKey(AVersion.Url));
    if (own != FFiles.cend() && own->Size == AVersion.Size && WrittenAtOnDisk(*own))
        return true;
    return !FKeepDuplicates
           && (AnyOnDisk(FUnhashed, AVersion.Size) || AnyOnDisk(FHashedBySize, AVersion.Size));
}

bool SaveRecord::Read(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool torn = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        torn = !line.endsWith('\n');
        const std::optional<SavedFile> saved = ReadSavedFileLine(line);
        if (saved)
            Remember(*saved);
    }
    return torn;
}

void SaveRecord::Remember(const SavedFile &AFile)
{
    const QString key = UrlIdentityKey(AFile.Url);
    const auto old = FFiles.constFind(key);
    if (old != FFiles.cend())
        Unindex(*old);
    FFiles.insert(key, AFile);
    Index(AFile);
}

void SaveRecord::Index(const SavedFile &AFile)
{
    if (AFile.Hash.isEmpty()) {
        FUnhashed.insert(AFile.Size, AFile.Url);
        return;
    }
    FByHash.insert(AFile.Hash, AFile.Url);
    FHashedBySize.insert(AFile.Size, AFile.Url);
}

void SaveRecord::Unindex(const SavedFile &AFile)
{
    if (AFile.Hash.isEmpty()) {
        FUnhashed.remove(AFile.Size, AFile.Url);
        return;
    }
    FByHash.remove(AFile.Hash, AFile.Url);
    FHashedBySize.remove(AFile.Size, AFile.Url);
}

void SaveRecord::Append(const SavedFile &AFile)
{
    QByteArray line = SavedFileLine(AFile);
    if (!FJournal.isOpen()) {
        QDir().mkpath(QFileInfo(FJournalName).absolutePath());
        if (!FJournal.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
        // Glued to a torn line, the first new line would be lost with it.
        if (FJournalTorn)
            line.prepend('\n');
        FJournalTorn = false;
    }
    // One write a file and no sync: a killed process loses no line, a crashed system at most
    // the last few, whose files the next run fetches again.
    FJournal.write(line);
    FJournal.flush();
}
