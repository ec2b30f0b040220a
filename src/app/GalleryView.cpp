/*
 * Sets up a wrapping, static icon-mode list over the URL column, with a delegate that shares the
 * view's thumbnail cache and the sizes store. The grid is the delegate's tile size plus 8 pixels,
 * and it is refitted on a font change because the tile's height follows the font metrics. When the
 * cache reports Ready, the viewport repaints, so new thumbnails appear without any action from the
 * user.
 */
#include "app/GalleryView.h"

#include <QKeyEvent>

#include "app/DownloadListModel.h"
#include "app/GalleryDelegate.h"
#include "app/ThumbnailCache.h"
#include "app/uTableViewUtils.h"

TyaGalleryView::TyaGalleryView(TyaSavedImageSizes *ASizes, QWidget *AParent)
    : QListView(AParent)
    , FThumbnails(new TyaThumbnailCache(ASizes, TyaGalleryDelegate::ThumbnailEdge, this))
{
    setObjectName(QStringLiteral("DownloadListGallery"));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    // Every tile has one size: the view lays out ten thousand of them without asking each.
    setUniformItemSizes(true);
    setSpacing(4);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One column gives one tile per row; the delegate reads the other columns through
    // siblingAtColumn.
    setModelColumn(TyaDownloadListModel::ColUrl);
    setItemDelegate(new TyaGalleryDelegate(FThumbnails, ASizes, this));
    FitGrid();
    connect(FThumbnails, &TyaThumbnailCache::Ready, viewport(), qOverload<>(&QWidget::update));
    connect(this, &QAbstractItemView::doubleClicked, this, &TyaGalleryView::PreviewRequested);
}

TyaThumbnailCache *TyaGalleryView::Thumbnails() const
{
    return FThumbnails;
}

void TyaGalleryView::SetEmptyText(const QString &AText)
{
    FEmptyText = AText;
    viewport()->update();
}

void TyaGalleryView::FitGrid()
{
    // The 8 extra pixels keep the tiles apart.
    setGridSize(TyaGalleryDelegate::TileSize(fontMetrics()) + QSize(8, 8));
}

void TyaGalleryView::keyPressEvent(QKeyEvent *AEvent)
{
    // Space with any modifier, or with no current tile, goes to the list's own handling.
    if (AEvent->key() == Qt::Key_Space && AEvent->modifiers() == Qt::NoModifier && currentIndex().isValid()) {
        emit PreviewRequested(currentIndex());
        return;
    }
    QListView::keyPressEvent(AEvent);
}

void TyaGalleryView::paintEvent(QPaintEvent *AEvent)
{
    QListView::paintEvent(AEvent);
    // Drawn after the list, so the text lies over the empty viewport.
    PaintEmptyText(this, FEmptyText);
}

void TyaGalleryView::changeEvent(QEvent *AEvent)
{
    QListView::changeEvent(AEvent);
    if (AEvent->type() == QEvent::FontChange)
        FitGrid();
}
