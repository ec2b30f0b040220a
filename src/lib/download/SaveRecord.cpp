#include "download/SaveRecord.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

#include "foundation/UrlIdentity.h"
#include "platform/AtomicFile.h"
#include "platform/FileError.h"

namespace {

// The same folder reached by another spelling or a link keeps one record.
QString CanonicalFolder(const QString &AFolder)
{
    const QFileInfo folder(AFolder);
    const QString canonical = folder.canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(folder.absoluteFilePath()) : canonical;
}

QByteArray ToLine(const SavedFile &AFile)
{
    const QJsonObject object{{QStringLiteral("url"), AFile.Url},
                             {QStringLiteral("name"), AFile.Name},
                             {QStringLiteral("size"), AFile.Size},
                             {QStringLiteral("etag"), AFile.ETag},
                             {QStringLiteral("modified"), AFile.LastModified},
                             {QStringLiteral("sha256"), QString::fromLatin1(AFile.Hash)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

// None for a line that is not a whole record of a file (the folder's line, a torn last line).
std::optional<SavedFile> FromLine(const QByteArray &ALine)
{
    const QJsonObject object = QJsonDocument::fromJson(ALine).object();
    SavedFile file{object.value(u"url").toString(), object.value(u"name").toString(),
                   qint64(object.value(u"size").toDouble(-1)), object.value(u"etag").toString(),
                   object.value(u"modified").toString(), object.value(u"sha256").toString().toLatin1()};
    if (file.Url.isEmpty() || file.Name.isEmpty() || file.Size < 0 || file.Hash.isEmpty())
        return std::nullopt;
    return file;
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
    Read(FJournalName);
}

QString SaveRecord::FileNameFor(const QString &ARecordsFolder, const QString &ASaveFolder)
{
    const QByteArray key = QCryptographicHash::hash(CanonicalFolder(ASaveFolder).toUtf8(), QCryptographicHash::Sha256);
    return QDir(ARecordsFolder).filePath(QString::fromLatin1(key.toHex().left(32)) + QStringLiteral(".jsonl"));
}

QByteArray SaveRecord::FileHash(const QString &AFileName)
{
    QFile file(AFileName);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return {};
    return hash.result().toHex();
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
    AFile.Name = QDir(FSaveFolder).relativeFilePath(APath);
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
    QByteArray data = QJsonDocument(QJsonObject{{QStringLiteral("folder"), FSaveFolder}}).toJson(QJsonDocument::Compact)
                      + '\n';
    for (const SavedFile &file : std::as_const(files))
        data += ToLine(file);
    try {
        QDir().mkpath(QFileInfo(FFileName).absolutePath());
        WriteFileAtomic(FFileName, data);
    } catch (const FileError &) {
        return;
    }
    FJournal.close();
    QFile::remove(FJournalName);
}

bool SaveRecord::IsOnDisk(const SavedFile &AFile) const
{
    const QFileInfo file(PathOf(AFile));
    return file.isFile() && file.size() == AFile.Size;
}

void SaveRecord::Read(const QString &AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return;
    while (!file.atEnd()) {
        const std::optional<SavedFile> saved = FromLine(file.readLine());
        if (saved)
            Remember(*saved);
    }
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
    if (!FJournal.isOpen()) {
        QDir().mkpath(QFileInfo(FJournalName).absolutePath());
        if (!FJournal.open(QIODevice::WriteOnly | QIODevice::Append))
            return;
    }
    FJournal.write(ToLine(AFile));
    // On disk before the next file finishes: a crash loses at most the line being written.
    FJournal.flush();
}
