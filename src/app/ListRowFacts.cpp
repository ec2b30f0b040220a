/*
 * Gathers one row's facts by reading sibling columns of the given index, so it works from any
 * column. Values come through SortRole and PercentRole rather than the display text. The name
 * prefers the saved file's name, then the URL's file name, then the whole URL.
 */
#include "app/ListRowFacts.h"

#include <QFileInfo>
#include <QModelIndex>
#include <QUrl>

#include "app/DownloadListModel.h"
#include "data/Settings.h"

TyaListRowFacts ListRowFacts(const QModelIndex &AIndex)
{
    using Model = TyaDownloadListModel;
    TyaListRowFacts facts;
    facts.Url = AIndex.siblingAtColumn(Model::ColUrl).data(Model::SortRole).toString();
    facts.State = TyaPersistentState(AIndex.siblingAtColumn(Model::ColStatus).data(Model::SortRole).toInt());
    facts.FileSize = AIndex.siblingAtColumn(Model::ColFileSize).data(Model::SortRole).toLongLong();
    facts.Percent = AIndex.siblingAtColumn(Model::ColProgress).data(Model::PercentRole).toInt();
    // A row retried since it was saved names its old file until it is saved again.
    if (facts.State == ypsFinished)
        facts.SavedFile = AIndex.siblingAtColumn(Model::ColSavedAs).data(Qt::ToolTipRole).toString();
    facts.Name = facts.SavedFile.isEmpty() ? QUrl(facts.Url).fileName() : QFileInfo(facts.SavedFile).fileName();
    // A URL ending in "/" has an empty file name, so the whole URL stands in.
    if (facts.Name.isEmpty())
        facts.Name = facts.Url;
    return facts;
}

QString SizesText(QSize APixels, qint64 AFileSize)
{
    QStringList parts;
    if (APixels.isValid())
        parts << QStringLiteral("%1 × %2").arg(APixels.width()).arg(APixels.height());
    if (AFileSize > 0)
        parts << GetFileSizeText(AFileSize);
    // With neither size known, the text is empty.
    return parts.join(QStringLiteral("  ·  "));
}
