#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// An image's size in pixels as its first bytes tell it, and whether they tell it yet.
struct TyaImageSize
{
    enum class TOutcome {
        Known,     // Width and Height hold the size
        NeedMore,  // the bytes so far begin an image of a known kind but stop before its size
        NotImage,  // not JPEG, PNG, GIF, WebP, AVIF, BMP, ICO or SVG, or one that states no size
    };

    TOutcome Outcome = TOutcome::NotImage;
    quint32 Width = 0;
    quint32 Height = 0;

    quint64 Pixels() const;
};

// The size of the image whose first bytes are ABytes (any number of them: a whole file or the
// start of a transfer). Reads nothing past ABytes, whatever the bytes declare. Where a file
// holds several sizes (an icon's entries, an AVIF's items) the one with the most pixels counts.
// SVG counts by its width and height in px or without unit, else by its viewBox.
TyaImageSize ReadImageSize(QByteArrayView ABytes);
