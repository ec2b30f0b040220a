#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QSize>

#include "download/ImageSize.h"

namespace {

using TOutcome = TyaImageSize::TOutcome;

// A file Qt writes itself, so the rows hold what a real encoder puts out.
QByteArray Written(int AWidth, int AHeight, const char *AFormat)
{
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(0x3366CC);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    EXPECT_TRUE(image.save(&buffer, AFormat)) << AFormat;
    return bytes;
}

QByteArray BigEndian16(quint32 AValue)
{
    return QByteArray(1, char(AValue >> 8)) + char(AValue);
}

QByteArray BigEndian32(quint32 AValue)
{
    return BigEndian16(AValue >> 16) + BigEndian16(AValue & 0xFFFF);
}

QByteArray LittleEndian16(quint32 AValue)
{
    return QByteArray(1, char(AValue)) + char(AValue >> 8);
}

QByteArray LittleEndian32(quint32 AValue)
{
    return LittleEndian16(AValue & 0xFFFF) + LittleEndian16(AValue >> 16);
}

// A JPEG with an Exif-sized APP1 block before the frame header.
QByteArray JpegWithApp1(int AWidth, int AHeight)
{
    QByteArray jpeg = Written(AWidth, AHeight, "JPEG");
    const QByteArray app1 = QByteArray("\xFF\xE1", 2) + BigEndian16(5002) + QByteArray(5000, '\xFF');
    return jpeg.insert(2, app1);
}

QByteArray Gif(int AWidth, int AHeight)
{
    return "GIF89a" + LittleEndian16(AWidth) + LittleEndian16(AHeight) + QByteArray("\xF7\x00\x00", 3);
}

QByteArray Riff(const QByteArray &AChunk, const QByteArray &AData)
{
    return "RIFF" + LittleEndian32(4 + 8 + AData.size()) + "WEBP" + AChunk + LittleEndian32(AData.size())
           + AData;
}

QByteArray WebpLossy(int AWidth, int AHeight)
{
    return Riff("VP8 ", QByteArray("\x10\x02\x00\x9D\x01\x2A", 6) + LittleEndian16(AWidth)
                            + LittleEndian16(AHeight) + QByteArray(8, '\0'));
}

QByteArray WebpLossless(int AWidth, int AHeight)
{
    const quint32 bits = quint32(AWidth - 1) | quint32(AHeight - 1) << 14;
    return Riff("VP8L", "\x2F" + LittleEndian32(bits) + QByteArray(4, '\0'));
}

QByteArray WebpExtended(int AWidth, int AHeight)
{
    const QByteArray width = LittleEndian32(AWidth - 1).left(3);
    const QByteArray height = LittleEndian32(AHeight - 1).left(3);
    return Riff("VP8X", QByteArray(4, '\0') + width + height);
}

QByteArray Box(const char *AType, const QByteArray &AContent)
{
    return BigEndian32(8 + AContent.size()) + AType + AContent;
}

QByteArray Ispe(int AWidth, int AHeight)
{
    return Box("ispe", QByteArray(4, '\0') + BigEndian32(AWidth) + BigEndian32(AHeight));
}

const QByteArray kAvifType = Box("ftyp", "avif" + QByteArray(4, '\0') + "mif1miaf");

// An AVIF with a thumbnail item and its main image, the main one second, then its data.
QByteArray Avif(const QByteArray &AProperties)
{
    const QByteArray meta = Box("meta", QByteArray(4, '\0') + Box("hdlr", QByteArray(24, '\0'))
                                            + Box("iprp", Box("ipco", AProperties)));
    return kAvifType + meta + Box("mdat", QByteArray(64, '\x55'));
}

QByteArray Bmp(int AHeaderSize, const QByteArray &ASizes)
{
    return "BM" + LittleEndian32(1000) + QByteArray(4, '\0') + LittleEndian32(54) + LittleEndian32(AHeaderSize)
           + ASizes + QByteArray(AHeaderSize - 4 - ASizes.size(), '\0');
}

QByteArray Ico(const QList<QPair<int, int>> &AEntries)
{
    QByteArray ico = QByteArray("\0\0\1\0", 4) + LittleEndian16(AEntries.size());
    for (const auto &[width, height] : AEntries)
        ico += char(width) + QByteArray(1, char(height)) + QByteArray(14, '\0');
    return ico;
}

struct TRow
{
    const char *Name;
    QByteArray Bytes;
    TOutcome Outcome;
    quint32 Width = 0;
    quint32 Height = 0;
};

QList<TRow> Rows()
{
    const QByteArray jpeg = Written(37, 23, "JPEG");
    return {
        {"jpeg", jpeg, TOutcome::Known, 37, 23},
        {"jpeg after a large APP1", JpegWithApp1(640, 480), TOutcome::Known, 640, 480},
        {"png", Written(41, 17, "PNG"), TOutcome::Known, 41, 17},
        {"bmp", Written(19, 13, "BMP"), TOutcome::Known, 19, 13},
        {"bmp, OS/2 header", Bmp(12, LittleEndian16(300) + LittleEndian16(200)), TOutcome::Known, 300, 200},
        {"bmp, top-down rows", Bmp(40, LittleEndian32(300) + LittleEndian32(quint32(-200))), TOutcome::Known, 300,
         200},
        {"ico written by Qt", Written(48, 32, "ICO"), TOutcome::Known, 48, 32},
        {"ico, largest entry, 0 is 256", Ico({{16, 16}, {0, 0}, {32, 32}}), TOutcome::Known, 256, 256},
        {"gif", Gif(120, 90), TOutcome::Known, 120, 90},
        {"webp lossy", WebpLossy(550, 368), TOutcome::Known, 550, 368},
        {"webp lossless", WebpLossless(1000, 16383), TOutcome::Known, 1000, 16383},
        {"webp extended", WebpExtended(4000, 3000), TOutcome::Known, 4000, 3000},
        {"avif, largest ispe",
         Avif(Ispe(320, 240) + Ispe(1920, 1080) + Box("pixi", QByteArray("\0\0\0\0\3\x08\x08\x08", 8))),
         TOutcome::Known, 1920, 1080},
        {"svg, px", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"120px\" height=\"80px\"></svg>", TOutcome::Known,
         120, 80},
        {"svg, no unit, after prolog",
         "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- made by hand -->\n<!DOCTYPE svg [ <!ENTITY a \"b\"> ]>\n"
         "<svg width='300' height = '150.4'/>",
         TOutcome::Known, 300, 150},
        {"svg, percent falls back to viewBox", "<svg width=\"100%\" height=\"100%\" viewBox=\"0 0 640,480\">",
         TOutcome::Known, 640, 480},
        {"svg without any size", "<svg><rect/></svg>", TOutcome::NotImage},
        // Cut short: the size is not there yet.
        {"empty", "", TOutcome::NeedMore},
        {"jpeg cut inside APP1", JpegWithApp1(640, 480).left(3000), TOutcome::NeedMore},
        {"svg cut inside its tag", "<svg width=\"12\" hei", TOutcome::NeedMore},
        {"svg cut inside a comment", "<!-- a long comm", TOutcome::NeedMore},
        // Hostile: what a file declares never takes the reader past the bytes or round in a loop.
        {"avif meta of 4 GB", kAvifType + BigEndian32(0xFFFFFFF0) + "meta" + QByteArray(100, '\0'),
         TOutcome::NeedMore},
        {"avif box of 2^64-1 bytes", kAvifType + BigEndian32(1) + "mdat" + QByteArray(8, '\xFF') + QByteArray(64, '\0'),
         TOutcome::NeedMore},
        {"avif box smaller than its header", kAvifType + BigEndian32(4) + "meta" + QByteArray(64, '\0'),
         TOutcome::NotImage},
        {"avif ispe cut short", Avif(Box("ispe", QByteArray(6, '\0'))), TOutcome::NotImage},
        {"avif, many empty boxes", Avif(QByteArray(4000, '\0').replace(QByteArray(8, '\0'), BigEndian32(8) + "free")),
         TOutcome::NotImage},
        {"avif, zero-length box in ipco runs to its end", Avif(BigEndian32(0) + "ispe" + Ispe(7, 7).mid(8)),
         TOutcome::Known, 7, 7},
        {"not avif brand", Box("ftyp", "isom" + QByteArray(4, '\0') + "mp41") + QByteArray(64, '\0'),
         TOutcome::NotImage},
        {"jpeg segment length 0", QByteArray("\xFF\xD8\xFF\xE0\x00\x00", 6) + QByteArray(64, '\0'),
         TOutcome::NotImage},
        {"jpeg scan before any frame", QByteArray("\xFF\xD8\xFF\xDA\x00\x08", 6) + QByteArray(64, '\0'),
         TOutcome::NotImage},
        {"jpeg all fill bytes", QByteArray("\xFF\xD8", 2) + QByteArray(70000, '\xFF'), TOutcome::NeedMore},
        {"ico of 65535 entries", QByteArray("\0\0\1\0\xFF\xFF", 6) + QByteArray(64, '\0'), TOutcome::NeedMore},
        {"ico of no entries", QByteArray("\0\0\1\0\0\0", 6) + QByteArray(64, '\0'), TOutcome::NotImage},
        {"bmp header of unknown size", Bmp(20, LittleEndian32(300) + LittleEndian32(200)), TOutcome::NotImage},
        {"png without IHDR first", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\x0DIDAT", 16) + QByteArray(64, '\0'),
         TOutcome::NotImage},
        {"gif of width 0", Gif(0, 90), TOutcome::NotImage},
        {"riff that is no webp", QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) + QByteArray(64, '\0'), TOutcome::NotImage},
        {"html", "<!DOCTYPE html><html><body><img src=\"a.png\"></body></html>", TOutcome::NotImage},
        {"text", "Not found, sorry.", TOutcome::NotImage},
    };
}

}

TEST(ImageSize, ReadsEachKindAndRefusesWhatIsNoImage)
{
    for (const TRow &row : Rows()) {
        const TyaImageSize size = ReadImageSize(row.Bytes);
        EXPECT_EQ(size.Outcome, row.Outcome) << row.Name;
        if (row.Outcome == TOutcome::Known) {
            EXPECT_EQ(QSize(int(size.Width), int(size.Height)), QSize(int(row.Width), int(row.Height))) << row.Name;
        }
    }
}

// As a transfer hands the bytes over: before the size arrives the reader asks for more, never
// guesses a size or gives up.
TEST(ImageSize, EveryStartOfAnImageAsksForMoreOrKnowsTheSize)
{
    for (const TRow &row : Rows()) {
        if (row.Outcome != TOutcome::Known)
            continue;
        for (qsizetype length = 0; length < row.Bytes.size(); ++length) {
            const QByteArray start = row.Bytes.left(length);
            const TyaImageSize size = ReadImageSize(start);
            if (size.Outcome != TOutcome::Known) {
                ASSERT_EQ(size.Outcome, TOutcome::NeedMore) << row.Name << " cut at " << length;
                continue;
            }
            EXPECT_EQ(QSize(int(size.Width), int(size.Height)), QSize(int(row.Width), int(row.Height)))
                << row.Name << " cut at " << length;
        }
    }
}
