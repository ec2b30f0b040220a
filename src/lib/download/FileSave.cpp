#include "download/FileSave.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "download/ContentDisposition.h"
#include "download/DownloadRecords.h"
#include "download/PartFile.h"
#include "download/SaveNameBook.h"
#include "download/SaveNames.h"
#include "download/SaveRecord.h"
#include "foundation/NetworkThread.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"
#include "platform/FileError.h"
#include "platform/HttpClient.h"
#include "platform/NewFile.h"
#include "platform/PathDelim.h"
#include "platform/Sha256.h"

namespace {

// APattern with each "%s" replaced by the next argument, in order.
QString FormatText(const QString &APattern, const QStringList &AArgs)
{
    QString text;
    qsizetype from = 0;
    for (const QString &arg : AArgs) {
        const qsizetype at = APattern.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        text += APattern.mid(from, at - from) + arg;
        from = at + 2;
    }
    return text + APattern.mid(from);
}

// What a file's save name is made of: the name its address gives and what the answer that
// brought it says. Worked out before the lock every save waits for, which only tries names.
struct SaveNameSource
{
    QString Base;
    QString Served;
    QString MediaType;
};

SaveNameSource NameSource(const TyaDownloadInfo &AInfo, const QString &AUrl, const TyaResponseHeaderInfo &AAnswer)
{
    return {FileSaveName(AUrl, AInfo.TagText(), AInfo.Options().OutputPath, AInfo.Options().SaveType),
            ContentDispositionFileName(AAnswer.RawHeaders()), MediaTypeOf(AAnswer.ContentType())};
}

QString UniqueSaveName(const SaveNameSource &ASource, const SaveNameBook::TakenTest &ATaken)
{
    const QString name = GetUniqueFileName(ASource.Base, QStringLiteral("(%d)"), ATaken);
    if (name.isEmpty())
        return name;
    // The answer that brought the file may name it better than its URL does.
    const auto answeredName = [&](const QString &AName) {
        return WithContentTypeExt(ASource.Served.isEmpty() ? AName : WithServedFileName(AName, ASource.Served),
                                  ASource.MediaType);
    };
    const QString answered = answeredName(name);
    if (answered == name || !ATaken(answered))
        return answered;
    // The changed name is taken: it is numbered from the answer's own name, not on top of the
    // number the URL's name took ("img(1)(1).png").
    return GetUniqueFileName(answeredName(ASource.Base), QStringLiteral("(%d)"), ATaken);
}

// AFileName lies right in AFolder (which ends in PathDelim); empty AFolder holds no name.
bool InFolder(const QString &AFileName, const QString &AFolder)
{
    return !AFolder.isEmpty() && AFileName.lastIndexOf(PathDelim) + 1 == AFolder.size()
           && AFileName.startsWith(AFolder);
}

// The folder APath lies in, ending in PathDelim.
QString FolderOf(const QString &APath)
{
    return APath.left(APath.lastIndexOf(PathDelim) + 1);
}

// The entry's save folder, ending in PathDelim.
QString SaveFolderOf(const TyaDownloadInfo &AInfo)
{
    const QString folder = AInfo.Options().OutputPath;
    return folder.endsWith(PathDelim) ? folder : folder + PathDelim;
}

// What the record learns of a file of ASize bytes hashing to AHash, fetched from AUrl.
SavedFile Version(const QString &AUrl, qint64 ASize, const QByteArray &AHash, const TyaResponseHeaderInfo &AAnswer)
{
    const QStringList headers = AAnswer.RawHeaders();
    return {AUrl,
            QString(),
            ASize,
            HeaderLineValue(headers, u"ETag"),
            HeaderLineValue(headers, u"Last-Modified"),
            AHash};
}

// What the record learns of the file in APart, fetched from AUrl; the record hashes it when
// it must.
SavedFile VersionSaved(const QString &AUrl, const PartFileHold &APart, const TyaResponseHeaderInfo &AAnswer)
{
    const QFileInfo part(APart.FileName());
    if (!part.isFile())
        throw FileError(QStringLiteral("Cannot read %1").arg(APart.FileName()));
    return Version(AUrl, part.size(), QByteArray(), AAnswer);
}

// The same of a file held in memory. It is small, so it is hashed at once: the record then
// need not read it back.
SavedFile VersionHeld(const QString &AUrl, const QByteArray &ABody, const TyaResponseHeaderInfo &AAnswer)
{
    Sha256 hash;
    hash.AddData(ABody);
    return Version(AUrl, ABody.size(), hash.Result().toHex(), AAnswer);
}

// The bytes of AVersion, at ABytesAt, are on disk already, saved from its address or another:
// AOutcome names that file, and nothing is written. The record learns the version's validators,
// and a copy's address the file that holds its bytes.
bool KeepSavedFile(SaveRecord &ARecord, SavedFile &AVersion, const QString &ABytesAt, FileSaveOutcome &AOutcome)
{
    std::optional<SavedFile> kept = ARecord.AlreadyThere(AVersion, ABytesAt);
    AOutcome.Kept = ykfAlreadyThere;
    if (!kept) {
        kept = ARecord.SameContent(AVersion, ABytesAt);
        AOutcome.Kept = ykfSameAs;
    }
    if (!kept) {
        AOutcome.Kept = ykfNone;
        return false;
    }
    AOutcome.FileName = ARecord.PathOf(*kept);
    ARecord.Add(AVersion, AOutcome.FileName);
    return true;
}

void StoreFile(const FileSavePlan &APlan, PartFileHold &APart, const QString &AFileName, bool AReplace)
{
    bool saved = false;
    if (APlan.OnSave) {
        QFile data(APart.FileName());
        if (!data.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("Cannot read %1: %2").arg(APart.FileName(), data.errorString()));
        APlan.OnSave(AFileName, &data, saved);
    }
    // A file the handler stored goes with the part file.
    if (!saved)
        APart.MoveTo(AFileName, AReplace);
}

// False when AFileName was found in use as the file was made.
bool StoreBody(const FileSavePlan &APlan, const QByteArray &ABody, const QString &AFileName, bool AReplace)
{
    if (APlan.OnSave) {
        QBuffer data;
        data.setData(ABody);
        data.open(QIODevice::ReadOnly);
        bool saved = false;
        APlan.OnSave(AFileName, &data, saved);
        if (saved)
            return true;
    }
    if (!AReplace)
        return WriteNewFile(AFileName, ABody);
    // The old file stays whole until the new one takes its place; a failed write removes the
    // part file with its hold.
    PartFileHold part(FolderOf(AFileName), 0);
    {
        PartFileWriter writer(part.FileName());
        writer.WriteAt(0, ABody.constData(), ABody.size());
        writer.Flush();
    }
    part.MoveTo(AFileName, true);
    return true;
}

}

QString SaveFailureText(const QString &AFileName, const QString &AUrl, const QString &AText)
{
    const QString pattern =
        GetLanguageString(QStringLiteral("rsFailedSaveFile"), QStringLiteral("Failed Save File: %s; url=%s"));
    return FormatText(pattern, {AFileName, AUrl}) + QStringLiteral("\r\n") + AText;
}

void MakeSaveFolder(const TyaDownloadInfo &AInfo)
{
    const QString folder = AInfo.Options().OutputPath;
    if (TrimBlanks(folder).isEmpty() || !GetUrlInfo()->CheckForceFileDir(SaveFolderOf(AInfo)))
        throw FileError(SaveFailureText(folder, AInfo.Url(), QStringLiteral("Error on create dir")));
}

std::shared_ptr<PartFileHold> CreateDownloadPartFile(const TyaDownloadInfo &AInfo, qint64 ASize)
{
    const QString folder = AInfo.Options().OutputPath;
    if (TrimBlanks(folder).isEmpty())
        throw FileError(SaveFailureText(folder, AInfo.Url(), QStringLiteral("Error on create dir")));
    // The folder is looked for only when the file cannot be made: it is there for every file
    // but the first.
    try {
        return std::make_shared<PartFileHold>(folder, ASize);
    } catch (const FileError &) {
    }
    MakeSaveFolder(AInfo);
    try {
        return std::make_shared<PartFileHold>(folder, ASize);
    } catch (const FileError &AError) {
        throw FileError(SaveFailureText(folder, AInfo.Url(), AError.Message()));
    }
}

namespace {

// Stores the bytes of AVersion, at ABytesAt until they are saved (none for bytes held in memory,
// which come hashed), under a name of the folder, under the lock of ANames: a file that holds
// them already is named and nothing is written; a file Trovex saved from the same address and
// the user left alone is replaced; else APickName picks a free name. AStore puts the bytes under
// the name, replacing a file there when told to; it returns false when it found the name in use
// as it made the file (ACheck ByCreate), and the next free name is tried. AName is the name
// tried, for the error; a name right in AFolderThere, a folder known to be there, needs no check
// that its folder is.
FileSaveOutcome StoreVersion(SaveNameBook &ANames, quint64 AId, SaveRecord *ARecord, SavedFile AVersion,
                             const QString &ABytesAt, const QString &AUrl, QString &AName, const QString &AFolderThere,
                             const std::function<QString(const SaveNameBook::TakenTest &ATaken)> &APickName,
                             const std::function<bool(const QString &AFileName, bool AReplace)> &AStore,
                             SaveNameBook::DiskCheck ACheck = SaveNameBook::DiskCheck::Look)
{
    FileSaveOutcome outcome;
    try {
        ANames.Save(
            AId,
            [&](const SaveNameBook::TakenTest &ATaken) {
                if (ARecord && KeepSavedFile(*ARecord, AVersion, ABytesAt, outcome))
                    return QString();
                // A new version of a file Trovex saved takes its place; one the user changed stays.
                const std::optional<SavedFile> own = ARecord ? ARecord->Untouched(AVersion.Url) : std::nullopt;
                const bool replace = own || ANames.ReplaceFiles();
                QSet<QString> inUse;
                const auto taken = [&](const QString &AName) { return inUse.contains(AName) || ATaken(AName); };
                for (;;) {
                    AName = own ? ARecord->PathOf(*own) : APickName(taken);
                    // No free name is left when a million numbered ones exist.
                    const bool folderThere = InFolder(AName, AFolderThere) || GetUrlInfo()->CheckForceFileDir(AName);
                    if (AName.isEmpty() || !folderThere) {
                        outcome.Error = SaveFailureText(AName, AUrl, QStringLiteral("Error on create dir"));
                        return QString();
                    }
                    if (AStore(AName, replace))
                        break;
                    inUse.insert(AName);
                }
                if (ARecord)
                    ARecord->Add(AVersion, AName);
                outcome.FileName = AName;
                return AName;
            },
            ACheck);
    } catch (const std::exception &AError) {
        outcome = {QString(), SaveFailureText(AName, AUrl, ExceptionText(AError))};
    }
    return outcome;
}

}

namespace {

// Stores the entry's file, fetched from AUrl with AAnswer, under its unique name (StoreVersion).
// AVersion tells the record what the file holds; it is read, and hashed when the record will
// need it, before the lock, which every save of the process waits for. Its bytes lie at ABytesAt.
FileSaveOutcome SaveFetchedFile(const FileSavePlan &APlan, const QString &AUrl, const TyaResponseHeaderInfo &AAnswer,
                                const std::function<SavedFile()> &AVersion, const QString &ABytesAt,
                                const QString &AFolderThere,
                                const std::function<bool(const QString &AFileName, bool AReplace)> &AStore,
                                SaveNameBook::DiskCheck ACheck)
{
    const TyaDownloadInfo &info = *APlan.Info;
    SaveRecord *record = APlan.Record.get();
    QString name = info.LocalFileName();
    SavedFile version;
    SaveNameSource source;
    try {
        if (record) {
            version = AVersion();
            record->HashAhead(version, ABytesAt);
        }
        source = NameSource(info, AUrl, AAnswer);
    } catch (const std::exception &AError) {
        return {QString(), SaveFailureText(name, AUrl, ExceptionText(AError))};
    }
    return StoreVersion(
        *APlan.Names, info.Id(), record, version, ABytesAt, AUrl, name, AFolderThere,
        [&](const SaveNameBook::TakenTest &ATaken) { return UniqueSaveName(source, ATaken); }, AStore, ACheck);
}

}

FileSaveOutcome SaveDownloadedFile(const FileSavePlan &APlan, const QString &AUrl, PartFileHold &APart,
                                   const TyaResponseHeaderInfo &AAnswer)
{
    // The record knows a file by the address it was asked for, before redirects.
    return SaveFetchedFile(
        APlan, AUrl, AAnswer, [&] { return VersionSaved(APlan.Info->Url(), APart, AAnswer); },
        APart.FileName(), FolderOf(APart.FileName()),
        [&](const QString &AFileName, bool AReplace) {
            StoreFile(APlan, APart, AFileName, AReplace);
            return true;
        },
        SaveNameBook::DiskCheck::Look);
}

FileSaveOutcome SaveDownloadedBody(const FileSavePlan &APlan, const QString &AUrl, const QByteArray &ABody,
                                   const TyaResponseHeaderInfo &AAnswer)
{
    // A run that replaces files must look for a folder under the name anyway.
    const SaveNameBook::DiskCheck check =
        APlan.Names->ReplaceFiles() ? SaveNameBook::DiskCheck::Look : SaveNameBook::DiskCheck::ByCreate;
    return SaveFetchedFile(
        APlan, AUrl, AAnswer, [&] { return VersionHeld(APlan.Info->Url(), ABody, AAnswer); }, QString(),
        SaveFolderOf(*APlan.Info),
        [&](const QString &AFileName, bool AReplace) { return StoreBody(APlan, ABody, AFileName, AReplace); }, check);
}

FileSaveOutcome SaveCachedFile(const QString &ACachedFile, const QString &AFileName, const SavedFile &AVersion,
                               SaveNameBook &ANames, quint64 AId, SaveRecord *ARecord)
{
    QString name = AFileName;
    return StoreVersion(
        ANames, AId, ARecord, AVersion, ACachedFile, AVersion.Url, name, QString(),
        [&](const SaveNameBook::TakenTest &ATaken) { return GetUniqueFileName(AFileName, QStringLiteral("(%d)"), ATaken); },
        [&](const QString &ATarget, bool AReplace) {
            if (AReplace)
                ReplaceWithPartFile(ACachedFile, ATarget);
            else
                MovePartFile(ACachedFile, ATarget);
            return true;
        });
}
