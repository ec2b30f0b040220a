/*
 * Derives the choose-cache folder paths from the program's cache folder, and clears the cache by
 * detaching download rows from files in it before deleting the folder tree.
 */
#include "run/ChooseCache.h"

#include <QDir>

#include "download/yDownload.h"
#include "platform/PathDelim.h"
#include "platform/ProgramFolder.h"

namespace {

QString ChooseRoot()
{
    return ProgramFolder(ProgramFileKind::Cache) + QStringLiteral("Choose");
}

}

QString ChooseCacheFolder(const QString &ATaskName)
{
    return ChooseRoot() + QStringLiteral("/Tasks/") + ATaskName;
}

QString ChooseRecordsFolder()
{
    return ChooseRoot() + QStringLiteral("/Records");
}

bool IsInChooseCache(const QString &AFileName)
{
    // The trailing delimiter keeps the cache root itself and a sibling such as "Choose2/x" from
    // counting as inside.
    return AFileName.startsWith(ChooseRoot() + PathDelim);
}

void DiscardChooseCache(TyaDownloadController &ADownload)
{
    for (int i = 0; i < ADownload.DownloadItemCount(); ++i) {
        TyaDownloadItem *item = ADownload.GetDownloadItem(i);
        if (!IsInChooseCache(item->LocalFileName()))
            continue;
        item->SetLocalFileName(QString());
        item->SetKept(ykfNone);
        // Only a finished row goes back to ypsNone; a failed or paused row keeps its state.
        if (item->State() == ypsFinished)
            item->SetState(ypsNone);
    }
    QDir(ChooseRoot()).removeRecursively();
}
