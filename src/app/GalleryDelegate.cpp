/*
 * Paints each download row as a tile of one fixed size. It first draws the style's item background
 * with the text and icon stripped, then a picture area ThumbnailEdge high, then two lines of text.
 * The picture comes from the thumbnail cache only when the row has a saved file whose name looks
 * like an image; otherwise the file-type icon is drawn at half the edge. Row data is read through
 * ListRowFacts and pixel sizes through the sizes store, and the delegate holds no state beyond
 * those two pointers.
 */
#include "app/GalleryDelegate.h"

#include <QApplication>
#include <QPainter>

#include "app/FileTypeIcon.h"
#include "app/Icons.h"
#include "app/ListRowFacts.h"
#include "app/SavedImageSizes.h"
#include "app/ThumbnailCache.h"

namespace {

constexpr int Margin = 6;
// Lines of text under the picture: the name, then the pixel and file sizes.
constexpr int TextLines = 2;

void DrawProgress(QPainter *APainter, const QStyleOptionViewItem &AOption, const QRect &APicture, int APercent)
{
    QStyleOptionProgressBar bar;
    // A bar 14 pixels high, inset by Margin at the picture's left, right and bottom.
    bar.rect = QRect(APicture.left() + Margin, APicture.bottom() - 14 - Margin, APicture.width() - 2 * Margin, 14);
    bar.minimum = 0;
    bar.maximum = 100;
    bar.progress = APercent;
    bar.state = QStyle::State_Enabled | QStyle::State_Horizontal;
    bar.palette = AOption.palette;
    // Falls back to the application style when the option names no widget.
    QStyle *style = AOption.widget ? AOption.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ProgressBar, &bar, APainter, AOption.widget);
}

}

TyaGalleryDelegate::TyaGalleryDelegate(TyaThumbnailCache *AThumbnails, TyaSavedImageSizes *ASizes, QObject *AParent)
    : QStyledItemDelegate(AParent)
    , FThumbnails(AThumbnails)
    , FSizes(ASizes)
{
}

QSize TyaGalleryDelegate::TileSize(const QFontMetrics &AMetrics)
{
    // The three margins lie above the picture, between the picture and the text, and below the
    // text. With a font height of 16 the tile is 172 × 210.
    return {ThumbnailEdge + 2 * Margin, ThumbnailEdge + 3 * Margin + TextLines * AMetrics.height()};
}

QSize TyaGalleryDelegate::sizeHint(const QStyleOptionViewItem &AOption, const QModelIndex &) const
{
    // Every row gets the same size, as the view's uniform item sizes require.
    return TileSize(AOption.fontMetrics);
}

void TyaGalleryDelegate::paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const
{
    const TyaListRowFacts facts = ListRowFacts(AIndex);
    QStyleOptionViewItem option = AOption;
    initStyleOption(&option, AIndex);
    // Text, icon and decoration are cleared so the style draws only the background and selection;
    // the delegate draws the content itself.
    option.text.clear();
    option.icon = QIcon();
    option.features &= ~QStyleOptionViewItem::HasDecoration;
    // The whole tile shows it is selected, not a text rect that is empty here.
    option.showDecorationSelected = true;
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &option, APainter, option.widget);

    const QRect tile = AOption.rect.adjusted(Margin, Margin, -Margin, -Margin);
    const QRect picture(tile.left(), tile.top(), tile.width(), ThumbnailEdge);
    QImage thumbnail;
    if (!facts.SavedFile.isEmpty() && IsImageName(facts.Name))
        thumbnail = FThumbnails->Thumbnail(facts.SavedFile);
    if (!thumbnail.isNull()) {
        // The picture box is bounded by the thumbnail's own size, so it is never enlarged. A 320 ×
        // 160 thumbnail in a 160 × 160 box is shown at 160 × 80, centred.
        const QSize shown = thumbnail.size().scaled(picture.size().boundedTo(thumbnail.size()), Qt::KeepAspectRatio);
        const QRect target(picture.center() - QPoint(shown.width() / 2, shown.height() / 2), shown);
        APainter->drawImage(target, thumbnail);
    } else {
        // The fallback icon is half the edge (80 pixels), centred in the picture area.
        const int edge = ThumbnailEdge / 2;
        const QRect target(picture.center() - QPoint(edge / 2, edge / 2), QSize(edge, edge));
        FileTypeIcon(facts.Name).paint(APainter, target);
    }
    // A Percent of -1 means not known, so no bar is drawn.
    if (facts.State == ypsStarting && facts.Percent >= 0)
        DrawProgress(APainter, option, picture, facts.Percent);
    // Every state but finished gets a 24-pixel mark in the picture's top-right corner.
    if (facts.State != ypsFinished) {
        const int mark = 24;
        StateIcon(facts.State).paint(APainter, QRect(picture.right() - mark, picture.top(), mark, mark));
    }

    const bool selected = option.state & QStyle::State_Selected;
    APainter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
    const QFontMetrics &metrics = option.fontMetrics;
    // The name line starts Margin below the picture.
    QRect line(tile.left(), picture.bottom() + Margin, tile.width(), metrics.height());
    APainter->drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                       metrics.elidedText(facts.Name, Qt::ElideMiddle, line.width()));
    line.translate(0, metrics.height());
    // An invalid size for a row not yet saved, which SizesText leaves out.
    const QSize pixels = facts.SavedFile.isEmpty() ? QSize() : FSizes->Known(facts.SavedFile);
    // The sizes line is drawn in the placeholder colour unless the tile is selected.
    APainter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::PlaceholderText));
    APainter->drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                       metrics.elidedText(SizesText(pixels, facts.FileSize), Qt::ElideRight, line.width()));
}
