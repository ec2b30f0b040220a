/*
 * Makes gallery thumbnails and caches them as PNG files named by content hash and edge. A cached
 * file is used only when it reads as an image and its text key holds a valid size. Otherwise the
 * file is decoded at the reduced size, and the result, carrying the original's size in a PNG text
 * entry, is written back through QSaveFile.
 */
#include "app/Thumbnail.h"

#include <QDir>
#include <QImageReader>
#include <QSaveFile>

#include "download/SaveRecord.h"

namespace {

// The thumbnail file keeps the original's pixel size under this text key.
const QString SizeKey = QStringLiteral("TrovexPixelSize");

QSize ParseSize(const QString &AText)
{
    // Text without exactly one "x" gives an invalid size, so such a cached file counts as a miss.
    const QStringList parts = AText.split(u'x');
    return parts.size() == 2 ? QSize(parts[0].toInt(), parts[1].toInt()) : QSize();
}

TyaThumbnail Decode(const QString &APath, int AEdge)
{
    QImageReader reader(APath);
    reader.setAutoTransform(true);
    TyaThumbnail thumbnail;
    thumbnail.PixelSize = reader.size();
    if (!thumbnail.PixelSize.isValid())
        return thumbnail;
    // Images that fit are never enlarged. One of 4000x3000 at edge 160 becomes 160x120.
    const QSize scaled = thumbnail.PixelSize.width() <= AEdge && thumbnail.PixelSize.height() <= AEdge
                             ? thumbnail.PixelSize
                             : thumbnail.PixelSize.scaled(AEdge, AEdge, Qt::KeepAspectRatio);
    // A very thin image can scale to zero pixels on one side; it is raised to 1, so the scaled
    // size is never empty.
    reader.setScaledSize(scaled.expandedTo(QSize(1, 1)));
    thumbnail.Image = reader.read();
    // A failed decode also clears the size, so the caller treats the file as no image.
    if (thumbnail.Image.isNull())
        thumbnail.PixelSize = QSize();
    return thumbnail;
}

}

TyaThumbnail MakeThumbnail(const QString &APath, int AEdge, const QString &ACacheFolder)
{
    const QString hash = QString::fromLatin1(SaveRecord::FileHash(APath));
    // An empty hash gives a null image and an invalid size.
    if (hash.isEmpty())
        return {};
    // The edge is part of the name, e.g. "<hash>-160.png", so each edge keeps its own file.
    const QString cached = QStringLiteral("%1/%2-%3.png").arg(ACacheFolder, hash).arg(AEdge);
    if (QImage image(cached); !image.isNull()) {
        const QSize size = ParseSize(image.text(SizeKey));
        if (size.isValid())
            return {image, size};
    }
    TyaThumbnail thumbnail = Decode(APath, AEdge);
    if (thumbnail.Image.isNull())
        return thumbnail;
    thumbnail.Image.setText(SizeKey,
                            QStringLiteral("%1x%2").arg(thumbnail.PixelSize.width()).arg(thumbnail.PixelSize.height()));
    // The cache is a help only: a folder that cannot be written costs a decode next time.
    QDir().mkpath(ACacheFolder);
    QSaveFile file(cached);
    // Committed only after a full save; otherwise QSaveFile discards its temporary file, so no
    // partial PNG enters the cache.
    if (file.open(QIODevice::WriteOnly) && thumbnail.Image.save(&file, "PNG"))
        file.commit();
    return thumbnail;
}
