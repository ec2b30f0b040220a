#include "download/SaveRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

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
    return QDir::cleanPath(QDir(FSaveFolder).filePath(AFile.Name));
}

std::optional<SavedFile> SaveRecord::OnDisk(const QString &AUrl) const
{
    const std::lock_guard lock(FLock);
    const auto it = FFiles.constFind(UrlIdentityKey(AUrl));
    if (it == FFiles.cend() || !IsOnDisk(*it))
        return std::nullopt;
    return *it;
}

std::optional<SavedFile> SaveRecord::Untouched(const QString &AUrl) const
{
    std::optional<SavedFile> file = OnDisk(AUrl);
    if (file && FileHash(PathOf(*file)) != file->Hash)
        return std::nullopt;
    return file;
}

std::optional<SavedFile> SaveRecord::SameContent(const QByteArray &AHash) const
{
    if (FKeepDuplicates || AHash.isEmpty())
        return std::nullopt;
    const std::lock_guard lock(FLock);
    for (auto it = FByHash.constFind(AHash); it != FByHash.cend() && it.key() == AHash; ++it) {
        const SavedFile &file = FFiles[UrlIdentityKey(*it)];
        if (file.Hash == AHash && IsOnDisk(file))
            return file;
    }
    return std::nullopt;
}

void SaveRecord::Add(SavedFile AFile, const QString &APath)
{
    AFile.Name = RelativeName(FSaveFolder, APath);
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

bool SaveRecord::IsOnDisk(const SavedFile &AFile) const
{
    const QFileInfo file(PathOf(AFile));
    return file.isFile() && file.size() == AFile.Size;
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
        FByHash.remove(old->Hash, old->Url);
    FFiles.insert(key, AFile);
    FByHash.insert(AFile.Hash, AFile.Url);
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
