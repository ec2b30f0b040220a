#pragma once

#include <QStyledItemDelegate>

class TyaSavedImageSizes;
class TyaThumbnailCache;

// Draws a download list row as a gallery tile: the saved image made small (or the icon of the
// file's type), its name, pixel size and file size, and over the picture the state of the
// file: a bar while it downloads, a mark when it failed.
class TyaGalleryDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // The thumbnail square's edge, in pixels.
    static constexpr int ThumbnailEdge = 160;

    TyaGalleryDelegate(TyaThumbnailCache *AThumbnails, TyaSavedImageSizes *ASizes, QObject *AParent = nullptr);

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    QSize sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override;
    // The tile's size for text measured by AMetrics.
    static QSize TileSize(const QFontMetrics &AMetrics);

private:
    TyaThumbnailCache *FThumbnails;
    TyaSavedImageSizes *FSizes;
};
