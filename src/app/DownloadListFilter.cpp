/*
 * Decides which rows of the download list the sort-filter proxy shows. Each source row becomes row
 * facts, which must pass the filter's URL text, host, extension, byte-size and pixel-size tests in
 * turn. Pixel sizes come from the shared saved-image-size store. A row whose size is not yet known
 * is rejected and its size is asked for; when the store reports learned sizes, rows are filtered
 * again while a pixel minimum is set.
 */
#include "app/DownloadListFilter.h"

#include <QFileInfo>
#include <QUrl>

#include "app/ListRowFacts.h"
#include "app/SavedImageSizes.h"

bool TyaListFilter::IsEmpty() const
{
    // Empty when every field equals its default, so zeros and empty lists ask for nothing.
    return *this == TyaListFilter();
}

TyaDownloadListFilter::TyaDownloadListFilter(TyaSavedImageSizes *ASizes, QObject *AParent)
    : QSortFilterProxyModel(AParent)
    , FSizes(ASizes)
{
    connect(FSizes, &TyaSavedImageSizes::Learned, this, [this] {
        // Learned sizes can only change the pixel test, so without a pixel minimum no refilter is
        // needed.
        if (FFilter.MinWidth > 0 || FFilter.MinHeight > 0)
            invalidateRowsFilter();
    });
}

const TyaListFilter &TyaDownloadListFilter::Filter() const
{
    return FFilter;
}

void TyaDownloadListFilter::SetFilter(const TyaListFilter &AFilter)
{
    if (AFilter == FFilter)
        return;
    FFilter = AFilter;
    invalidateRowsFilter();
}

int TyaDownloadListFilter::HiddenCount() const
{
    return sourceModel() ? sourceModel()->rowCount() - rowCount() : 0;
}

bool TyaDownloadListFilter::filterAcceptsRow(int ASourceRow, const QModelIndex &ASourceParent) const
{
    if (FFilter.IsEmpty())
        return true;
    return Accepts(ListRowFacts(sourceModel()->index(ASourceRow, 0, ASourceParent)));
}

bool TyaDownloadListFilter::Accepts(const TyaListRowFacts &AFacts) const
{
    if (!FFilter.UrlText.isEmpty() && !AFacts.Url.contains(FFilter.UrlText, Qt::CaseInsensitive))
        return false;
    if (!FFilter.Host.isEmpty()) {
        const QString host = QUrl(AFacts.Url).host();
        // The host or any of its subdomains.
        if (host.compare(FFilter.Host, Qt::CaseInsensitive) != 0
            && !host.endsWith(u'.' + FFilter.Host, Qt::CaseInsensitive))
            return false;
    }
    // The name's suffix is lowered before lookup, so "photo.JPG" matches "jpg" in Types.
    if (!FFilter.Types.isEmpty() && !FFilter.Types.contains(QFileInfo(AFacts.Name).suffix().toLower()))
        return false;
    // A size of zero or less counts as unknown, so such a row passes both size bounds.
    if (AFacts.FileSize > 0) {
        if (FFilter.MinSize > 0 && AFacts.FileSize < FFilter.MinSize)
            return false;
        if (FFilter.MaxSize > 0 && AFacts.FileSize > FFilter.MaxSize)
            return false;
    }
    if (FFilter.MinWidth > 0 || FFilter.MinHeight > 0) {
        // Nothing saved yet: the row stays unless it failed.
        if (AFacts.SavedFile.isEmpty())
            return AFacts.State != ypsFailed;
        if (!FSizes->IsKnown(AFacts.SavedFile)) {
            FSizes->Ask(AFacts.SavedFile);
            // Hidden until the size arrives; the Learned signal then filters the row again.
            return false;
        }
        const QSize size = FSizes->Known(AFacts.SavedFile);
        if (!size.isValid() || size.width() < FFilter.MinWidth || size.height() < FFilter.MinHeight)
            return false;
    }
    return true;
}
