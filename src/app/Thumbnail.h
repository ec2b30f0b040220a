#pragma once

#include <QImage>
#include <QSize>
#include <QString>

// A saved image made small for a gallery tile, with the size of the image it shows.
struct TyaThumbnail
{
    // Null when the file is no image Qt can read.
    QImage Image;
    QSize PixelSize;
};

// The thumbnail of the file at APath, at most AEdge pixels wide and high, read from the
// thumbnail folder ACacheFolder when a file of the same content was made small before, else
// decoded at that size (JPEG is scaled while it is decoded, SVG is rendered at it) and written
// there, named by the content's hash. Any thread; reads the whole file once for its hash.
TyaThumbnail MakeThumbnail(const QString &APath, int AEdge, const QString &ACacheFolder);
