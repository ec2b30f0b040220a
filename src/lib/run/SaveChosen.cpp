/*
 * Moves finished files from a cache folder into the save folder without fetching them again. For
 * each chosen row it looks up the file's version in the cache's record, builds the target path
 * from the file's place under the cache, and lets SaveCachedFile place it. One SaveNameBook serves
 * all rows, so names chosen earlier in the loop count for later ones. The save folder's record,
 * made only when a records folder is given, learns each file and is compacted once after the loop.
 */
#include "run/SaveChosen.h"

#include <QDir>

#include <memory>
#include <optional>

#include "download/FileSave.h"
#include "download/SaveNameBook.h"
#include "download/SaveRecord.h"
#include "download/yDownload.h"
#include "platform/PathDelim.h"
#include "run/ChooseCache.h"

namespace {

// What the cache's record knows of the row's file: its address, validators and bytes.
std::optional<SavedFile> CachedVersion(const SaveRecord &ACached, const TyaDownloadItem &AItem)
{
    // The record knows a file by the address it was asked for, which a redirect may have changed.
    std::optional<SavedFile> version = ACached.OnDisk(AItem.Url());
    // The final address is tried first, then the one originally asked for.
    return version ? version : ACached.OnDisk(AItem.OriUrl());
}

}

TyaChosenSave SaveChosenFiles(TyaDownloadController &ADownload, const QList<int> &AIndexes,
                              const QString &ACacheFolder, const QString &ASaveFolder, const QString &ARecordsFolder,
                              bool AKeepDuplicates)
{
    const SaveRecord cached(ChooseRecordsFolder(), ACacheFolder, true);
    const auto record = ARecordsFolder.isEmpty()
                            ? nullptr
                            : std::make_unique<SaveRecord>(ARecordsFolder, ASaveFolder, AKeepDuplicates);
    SaveNameBook names(ADownload.DownloadInfo().ReplaceFiles);
    const QDir cache(ACacheFolder);
    TyaChosenSave result;
    for (int index : AIndexes) {
        TyaDownloadItem *item = ADownload.GetDownloadItem(index);
        // Rows that are not finished, or whose file lies outside the cache folder, are skipped
        // without an error.
        if (!item || item->State() != ypsFinished || !item->LocalFileName().startsWith(ACacheFolder + PathDelim))
            continue;
        const std::optional<SavedFile> version = CachedVersion(cached, *item);
        if (!version) {
            result.Errors.append(SaveFailureText(item->LocalFileName(), item->Url(), QStringLiteral("Not in the cache")));
            continue;
        }
        const QString cachedFile = cached.PathOf(*version);
        // Example: cache "/c", file "/c/a/b.jpg" and save folder "/s" give "/s/a/b.jpg".
        const QString name = ASaveFolder + PathDelim + cache.relativeFilePath(cachedFile);
        const FileSaveOutcome outcome = SaveCachedFile(cachedFile, name, *version, names, item->Id(), record.get());
        if (!outcome.Error.isEmpty()) {
            result.Errors.append(outcome.Error);
            continue;
        }
        // A file whose bytes were already in the save folder counts as Kept, any other as Saved.
        ++(outcome.Kept == ykfNone ? result.Saved : result.Kept);
        item->SetLocalFileName(outcome.FileName);
        item->SetKept(outcome.Kept);
        // The row shows its new path.
        if (ADownload.OnTaskStateChanged)
            ADownload.OnTaskStateChanged(item);
    }
    if (record)
        record->Compact();
    return result;
}
