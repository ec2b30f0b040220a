#pragma once

#include <QString>

#include <cstdint>

#include "download/ImageSize.h"

// Why a fetched file was not kept though it was fetched fine.
enum TyaFilteredOut : std::uint8_t {
    yfoNone,
    yfoTooSmall, // an image below the least width or height in pixels
    yfoSize,     // a file outside the least or most size in bytes
};

// "3 too small, 2 outside the size limits": the files a run kept out, by why. A count of 0 is
// left out; with none kept out the text is empty.
QString FilteredOutCountText(int ATooSmall, int AOutOfSize);

// What a run keeps of the files it fetches: by their size in bytes and, for images, in pixels.
// A bound of 0 is no bound. A file kept out is never saved; its download ends as finished.
struct TyaFileFilter
{
    qint64 MinSize = 0;
    qint64 MaxSize = 0;
    int MinWidth = 0;
    int MinHeight = 0;

    bool JudgesPixels() const;
    // Why a file of ASize bytes is kept out; empty when it is kept or its size is unknown (0 or
    // less).
    QString SizeRejection(qint64 ASize) const;
    // Why a file that has brought AReceived bytes so far, of a size nobody announced, is kept
    // out already: more than the most size. Empty while it may still be kept.
    QString ArrivedRejection(qint64 AReceived) const;
    // Why an image of this size is kept out; empty for an image large enough and for anything
    // whose first bytes tell no size (not an image, or one that states none).
    QString PixelRejection(const TyaImageSize &ASize) const;
};
