#include "download/ImageSize.h"

#include <QByteArray>
#include <QList>

#include <cmath>
#include <limits>
#include <optional>

namespace {

using TOutcome = TyaImageSize::TOutcome;

constexpr TyaImageSize kNeedMore{TOutcome::NeedMore};
constexpr TyaImageSize kNotImage{TOutcome::NotImage};

TyaImageSize Known(quint64 AWidth, quint64 AHeight)
{
    if (AWidth == 0 || AHeight == 0 || AWidth > std::numeric_limits<quint32>::max()
        || AHeight > std::numeric_limits<quint32>::max())
        return kNotImage;
    return {TOutcome::Known, quint32(AWidth), quint32(AHeight)};
}

// The larger of two sizes by pixels; an unknown one never wins.
TyaImageSize Larger(const TyaImageSize &A, const TyaImageSize &B)
{
    if (B.Outcome != TOutcome::Known)
        return A;
    return A.Outcome == TOutcome::Known && A.Pixels() >= B.Pixels() ? A : B;
}

quint32 Byte(QByteArrayView ABytes, qsizetype AAt)
{
    return quint8(ABytes[AAt]);
}

quint32 BigEndian16(QByteArrayView ABytes, qsizetype AAt)
{
    return Byte(ABytes, AAt) << 8 | Byte(ABytes, AAt + 1);
}

quint32 BigEndian32(QByteArrayView ABytes, qsizetype AAt)
{
    return BigEndian16(ABytes, AAt) << 16 | BigEndian16(ABytes, AAt + 2);
}

quint32 LittleEndian16(QByteArrayView ABytes, qsizetype AAt)
{
    return Byte(ABytes, AAt) | Byte(ABytes, AAt + 1) << 8;
}

quint32 LittleEndian24(QByteArrayView ABytes, qsizetype AAt)
{
    return LittleEndian16(ABytes, AAt) | Byte(ABytes, AAt + 2) << 16;
}

quint32 LittleEndian32(QByteArrayView ABytes, qsizetype AAt)
{
    return LittleEndian16(ABytes, AAt) | LittleEndian16(ABytes, AAt + 2) << 16;
}

// Whether ABytes begins with ASignature; a shorter ABytes that agrees so far is undecided.
std::optional<bool> StartsWith(QByteArrayView ABytes, QByteArrayView ASignature)
{
    const qsizetype common = qMin(ABytes.size(), ASignature.size());
    if (ABytes.first(common) != ASignature.first(common))
        return false;
    if (common < ASignature.size())
        return std::nullopt;
    return true;
}

bool IsSofMarker(quint32 AMarker)
{
    // SOF0 to SOF15, less DHT, JPG and DAC, which share the range.
    return AMarker >= 0xC0 && AMarker <= 0xCF && AMarker != 0xC4 && AMarker != 0xC8 && AMarker != 0xCC;
}

// Segments are walked from marker to marker; APPn blocks (Exif thumbnails among them) are
// skipped by their length, and the first frame header gives the size.
TyaImageSize JpegSize(QByteArrayView ABytes)
{
    qsizetype at = 2;
    for (;;) {
        if (at >= ABytes.size())
            return kNeedMore;
        if (Byte(ABytes, at) != 0xFF)
            return kNotImage;
        while (at < ABytes.size() && Byte(ABytes, at) == 0xFF)
            ++at;
        if (at >= ABytes.size())
            return kNeedMore;
        const quint32 marker = Byte(ABytes, at++);
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8))
            continue;
        if (marker == 0xD9 || marker == 0xDA)
            return kNotImage;
        if (at + 2 > ABytes.size())
            return kNeedMore;
        const quint32 length = BigEndian16(ABytes, at);
        if (length < 2)
            return kNotImage;
        if (IsSofMarker(marker)) {
            if (at + 7 > ABytes.size())
                return kNeedMore;
            return Known(BigEndian16(ABytes, at + 5), BigEndian16(ABytes, at + 3));
        }
        at += length;
    }
}

TyaImageSize PngSize(QByteArrayView ABytes)
{
    if (ABytes.size() < 24)
        return kNeedMore;
    if (ABytes.sliced(12, 4) != "IHDR")
        return kNotImage;
    return Known(BigEndian32(ABytes, 16), BigEndian32(ABytes, 20));
}

TyaImageSize GifSize(QByteArrayView ABytes)
{
    if (ABytes.size() < 10)
        return kNeedMore;
    return Known(LittleEndian16(ABytes, 6), LittleEndian16(ABytes, 8));
}

// The first chunk after "RIFF....WEBP" says which of the three forms the file has.
TyaImageSize WebpSize(QByteArrayView ABytes)
{
    if (ABytes.size() < 16)
        return kNeedMore;
    const QByteArrayView chunk = ABytes.sliced(12, 4);
    if (chunk == "VP8 ") {
        if (ABytes.size() < 30)
            return kNeedMore;
        if (ABytes.sliced(23, 3) != "\x9D\x01\x2A")
            return kNotImage;
        return Known(LittleEndian16(ABytes, 26) & 0x3FFF, LittleEndian16(ABytes, 28) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        if (ABytes.size() < 25)
            return kNeedMore;
        if (Byte(ABytes, 20) != 0x2F)
            return kNotImage;
        const quint32 bits = LittleEndian32(ABytes, 21);
        return Known((bits & 0x3FFF) + 1, (bits >> 14 & 0x3FFF) + 1);
    }
    if (chunk == "VP8X") {
        if (ABytes.size() < 30)
            return kNeedMore;
        return Known(quint64(LittleEndian24(ABytes, 24)) + 1, quint64(LittleEndian24(ABytes, 27)) + 1);
    }
    return kNotImage;
}

// One ISO base media box: its type and its content (after the header).
struct TBox
{
    QByteArrayView Type;
    QByteArrayView Content;
};

// The boxes of AContent in order. Stops at the first box that is not whole in AContent and
// says so in AWhole; a declared size too small for its own header makes the rest unreadable.
QList<TBox> Boxes(QByteArrayView AContent, bool *AWhole, bool *ABroken)
{
    QList<TBox> boxes;
    *AWhole = true;
    *ABroken = false;
    qsizetype at = 0;
    while (at < AContent.size()) {
        const QByteArrayView rest = AContent.sliced(at);
        if (rest.size() < 8) {
            *AWhole = false;
            break;
        }
        quint64 size = BigEndian32(rest, 0);
        qsizetype header = 8;
        if (size == 1) {
            if (rest.size() < 16) {
                *AWhole = false;
                break;
            }
            size = quint64(BigEndian32(rest, 8)) << 32 | BigEndian32(rest, 12);
            header = 16;
        } else if (size == 0) {
            // The box runs to the end of its parent (at top level: of the bytes so far).
            size = quint64(rest.size());
        }
        if (size < quint64(header)) {
            *ABroken = true;
            break;
        }
        if (size > quint64(rest.size())) {
            *AWhole = false;
            break;
        }
        boxes.append({rest.sliced(4, 4), rest.sliced(header, qsizetype(size) - header)});
        at += qsizetype(size);
    }
    return boxes;
}

// The box of type AType among the whole boxes of AContent; std::nullopt when none.
std::optional<QByteArrayView> ChildBox(QByteArrayView AContent, QByteArrayView AType)
{
    bool whole = false;
    bool broken = false;
    for (const TBox &box : Boxes(AContent, &whole, &broken)) {
        if (box.Type == AType)
            return box.Content;
    }
    return std::nullopt;
}

bool HasAvifBrand(QByteArrayView AFileType)
{
    // Major brand, minor version, then compatible brands, four bytes each.
    for (qsizetype at = 0; at + 4 <= AFileType.size(); at += 4) {
        if (at == 4)
            continue;
        const QByteArrayView brand = AFileType.sliced(at, 4);
        if (brand == "avif" || brand == "avis")
            return true;
    }
    return false;
}

// The largest ispe (image spatial extents) property among the item properties of meta.
TyaImageSize AvifMetaSize(QByteArrayView AMeta)
{
    // meta is a full box: version and flags come before its children.
    if (AMeta.size() < 4)
        return kNotImage;
    const std::optional<QByteArrayView> properties = ChildBox(AMeta.sliced(4), "iprp");
    const std::optional<QByteArrayView> container = properties ? ChildBox(*properties, "ipco") : std::nullopt;
    if (!container)
        return kNotImage;
    bool whole = false;
    bool broken = false;
    TyaImageSize largest = kNotImage;
    for (const TBox &box : Boxes(*container, &whole, &broken)) {
        if (box.Type == "ispe" && box.Content.size() >= 12)
            largest = Larger(largest, Known(BigEndian32(box.Content, 4), BigEndian32(box.Content, 8)));
    }
    return largest;
}

TyaImageSize AvifSize(QByteArrayView ABytes)
{
    bool whole = false;
    bool broken = false;
    const QList<TBox> boxes = Boxes(ABytes, &whole, &broken);
    if (boxes.isEmpty())
        return broken ? kNotImage : kNeedMore;
    if (!HasAvifBrand(boxes.first().Content))
        return kNotImage;
    for (const TBox &box : boxes) {
        if (box.Type == "meta")
            return AvifMetaSize(box.Content);
    }
    return broken ? kNotImage : kNeedMore;
}

// Both header forms: the old OS/2 one of 12 bytes with 16-bit sizes, and the Windows ones of
// 40 bytes and more with signed 32-bit sizes, where a negative height means top-down rows.
TyaImageSize BmpSize(QByteArrayView ABytes)
{
    if (ABytes.size() < 18)
        return kNeedMore;
    const quint32 header = LittleEndian32(ABytes, 14);
    if (header == 12) {
        if (ABytes.size() < 22)
            return kNeedMore;
        return Known(LittleEndian16(ABytes, 18), LittleEndian16(ABytes, 20));
    }
    if (header < 40 || header > 124)
        return kNotImage;
    if (ABytes.size() < 26)
        return kNeedMore;
    const qint64 width = qint32(LittleEndian32(ABytes, 18));
    const qint64 height = qint32(LittleEndian32(ABytes, 22));
    if (width <= 0)
        return kNotImage;
    return Known(quint64(width), quint64(height < 0 ? -height : height));
}

// The directory's entries, 16 bytes each, hold one byte per side, 0 standing for 256.
TyaImageSize IcoSize(QByteArrayView ABytes)
{
    if (ABytes.size() < 6)
        return kNeedMore;
    const quint32 count = LittleEndian16(ABytes, 4);
    if (count == 0)
        return kNotImage;
    if (ABytes.size() < 6 + 16 * qsizetype(count))
        return kNeedMore;
    TyaImageSize largest = kNotImage;
    for (quint32 entry = 0; entry < count; ++entry) {
        const qsizetype at = 6 + 16 * qsizetype(entry);
        if (Byte(ABytes, at + 3) != 0)
            return kNotImage;
        const quint32 width = Byte(ABytes, at);
        const quint32 height = Byte(ABytes, at + 1);
        largest = Larger(largest, Known(width ? width : 256, height ? height : 256));
    }
    return largest;
}

bool IsXmlSpace(char AChar)
{
    return AChar == ' ' || AChar == '\t' || AChar == '\r' || AChar == '\n';
}

// Where the markup before the svg element ends: whitespace, the XML declaration, processing
// instructions, comments and a doctype. -1 when ABytes stops inside it, -2 when something else
// stands there.
qsizetype SvgPrologEnd(QByteArrayView ABytes)
{
    qsizetype at = ABytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (;;) {
        while (at < ABytes.size() && IsXmlSpace(ABytes[at]))
            ++at;
        const QByteArrayView rest = ABytes.sliced(at);
        QByteArrayView end;
        if (rest.startsWith("<?"))
            end = "?>";
        else if (rest.startsWith("<!--"))
            end = "-->";
        else if (rest.startsWith("<!DOCTYPE") || rest.startsWith("<!doctype"))
            end = rest.contains('[') && rest.indexOf('[') < rest.indexOf('>') ? "]>" : ">";
        else if (rest.size() < 9
                 && (QByteArrayView("<!DOCTYPE").startsWith(rest) || QByteArrayView("<!--").startsWith(rest)))
            return -1;
        else
            return at;
        const qsizetype found = rest.indexOf(end, 2);
        if (found < 0)
            return -1;
        at += found + end.size();
    }
}

// A length in px or without unit; 0 when it has another unit or is no number.
double SvgLength(QByteArrayView AValue)
{
    QByteArray text = AValue.trimmed().toByteArray();
    if (text.endsWith("px"))
        text.chop(2);
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) && value > 0 ? value : 0;
}

TyaImageSize SvgSizeOf(double AWidth, double AHeight)
{
    constexpr double kLargest = std::numeric_limits<quint32>::max();
    if (!(AWidth >= 0.5 && AHeight >= 0.5 && AWidth <= kLargest && AHeight <= kLargest))
        return kNotImage;
    return Known(quint64(std::llround(AWidth)), quint64(std::llround(AHeight)));
}

TyaImageSize SvgViewBoxSize(QByteArrayView AValue)
{
    QByteArray text = AValue.toByteArray();
    text.replace(',', ' ');
    const QList<QByteArray> numbers = text.simplified().split(' ');
    if (numbers.size() != 4)
        return kNotImage;
    bool widthOk = false;
    bool heightOk = false;
    const double width = numbers[2].toDouble(&widthOk);
    const double height = numbers[3].toDouble(&heightOk);
    return widthOk && heightOk ? SvgSizeOf(width, height) : kNotImage;
}

// The attributes of the svg start tag ATag (between "<svg" and ">"), by name.
QByteArrayView SvgAttribute(QByteArrayView ATag, QByteArrayView AName)
{
    qsizetype at = 0;
    while (at < ATag.size()) {
        while (at < ATag.size() && (IsXmlSpace(ATag[at]) || ATag[at] == '/'))
            ++at;
        const qsizetype nameStart = at;
        while (at < ATag.size() && ATag[at] != '=' && !IsXmlSpace(ATag[at]))
            ++at;
        const QByteArrayView name = ATag.sliced(nameStart, at - nameStart);
        while (at < ATag.size() && IsXmlSpace(ATag[at]))
            ++at;
        if (at >= ATag.size() || ATag[at] != '=') {
            if (at == nameStart)
                ++at;
            continue;
        }
        ++at;
        while (at < ATag.size() && IsXmlSpace(ATag[at]))
            ++at;
        if (at >= ATag.size())
            break;
        const char quote = ATag[at];
        if (quote != '"' && quote != '\'')
            break;
        const qsizetype valueEnd = ATag.indexOf(quote, at + 1);
        if (valueEnd < 0)
            break;
        if (name == AName)
            return ATag.sliced(at + 1, valueEnd - at - 1);
        at = valueEnd + 1;
    }
    return {};
}

TyaImageSize SvgSize(QByteArrayView ABytes)
{
    const qsizetype start = SvgPrologEnd(ABytes);
    if (start == -1)
        return kNeedMore;
    const QByteArrayView rest = ABytes.sliced(start);
    const std::optional<bool> svg = StartsWith(rest, "<svg");
    if (!svg)
        return kNeedMore;
    if (!*svg)
        return kNotImage;
    if (rest.size() < 5)
        return kNeedMore;
    if (!IsXmlSpace(rest[4]) && rest[4] != '>' && rest[4] != '/')
        return kNotImage;
    const qsizetype end = rest.indexOf('>');
    if (end < 0)
        return kNeedMore;
    const QByteArrayView tag = rest.sliced(4, end - 4);
    const double width = SvgLength(SvgAttribute(tag, "width"));
    const double height = SvgLength(SvgAttribute(tag, "height"));
    if (width > 0 && height > 0)
        return SvgSizeOf(width, height);
    return SvgViewBoxSize(SvgAttribute(tag, "viewBox"));
}

using TReader = TyaImageSize (*)(QByteArrayView);

struct TFormat
{
    QByteArrayView Signature;
    TReader Reader;
};

// Formats told by fixed bytes at the start; a RIFF file is WebP only with "WEBP" at 8.
const TFormat kFormats[] = {
    {"\xFF\xD8", JpegSize},
    {"\x89PNG\r\n\x1A\n", PngSize},
    {"GIF87a", GifSize},
    {"GIF89a", GifSize},
    {"BM", BmpSize},
    {QByteArrayView("\0\0\1\0", 4), IcoSize},
};

}

quint64 TyaImageSize::Pixels() const
{
    return Outcome == TOutcome::Known ? quint64(Width) * Height : 0;
}

TyaImageSize ReadImageSize(QByteArrayView ABytes)
{
    for (const TFormat &format : kFormats) {
        const std::optional<bool> match = StartsWith(ABytes, format.Signature);
        if (match && *match)
            return format.Reader(ABytes);
    }
    if (ABytes.size() < 12 && ABytes.startsWith("RIFF"))
        return kNeedMore;
    if (ABytes.startsWith("RIFF"))
        return ABytes.sliced(8, 4) == "WEBP" ? WebpSize(ABytes) : kNotImage;
    // Below 8 bytes not even a box header is whole.
    if (ABytes.size() < 8)
        return kNeedMore;
    if (ABytes.sliced(4, 4) == "ftyp")
        return AvifSize(ABytes);
    return SvgSize(ABytes);
}
