/*
 * Turns bytes into QString and back. DecodeTextFile lets a UTF-16 or UTF-8 BOM choose the
 * encoding, otherwise tries strict UTF-8 and falls back to windows-1252, which accepts any byte.
 * Decode sends named charsets to those two paths or to an ICU converter that stops at the first
 * invalid byte. The line functions split and join text built on those two file functions.
 */
#include "platform/TextCodec.h"

#include <QStringDecoder>

#include <memory>

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

namespace TextCodec {

namespace {

// The 32 characters windows-1252 puts at 0x80..0x9F; the five undefined bytes map to
// their C1 control code points, as browsers do.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool StartsWith(QByteArrayView ABytes, QByteArrayView APrefix)
{
    return ABytes.size() >= APrefix.size() && ABytes.first(APrefix.size()) == APrefix;
}

// Qt's UTF-16 decoder passes half a surrogate pair through, which no other encoding can hold:
// written back as UTF-8, the text would change.
QString DecodeUtf16(QByteArrayView ABytes, QStringDecoder::Encoding AEncoding)
{
    QString text = QStringDecoder(AEncoding).decode(ABytes);
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A valid pair is kept by skipping its low half; any lone half becomes U+FFFD, so D800
        // 0041 reads as FFFD 0041.
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

struct ConverterCloser {
    void operator()(UConverter *AConverter) const { ucnv_close(AConverter); }
};

}

std::optional<QString> DecodeUtf8(QByteArrayView ABytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(ABytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString DecodeWindows1252(QByteArrayView ABytes)
{
    // One UTF-16 unit per input byte, so the text is exactly as long as the input.
    QString text(ABytes.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(text.data());
    for (qsizetype i = 0; i < ABytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(ABytes[i]);
        // Only 0x80..0x9F need the table (0x93 reads kCp1252High[0x13]); every other byte keeps
        // its own value as a code point.
        out[i] = (byte >= 0x80 && byte < 0xA0) ? kCp1252High[byte - 0x80] : char16_t(byte);
    }
    return text;
}

std::optional<QString> Decode(QByteArrayView ABytes, const QString &ACharset)
{
    // Names are trimmed and compared case-insensitively; an empty name gives nothing rather than
    // reaching ICU.
    const QByteArray name = ACharset.trimmed().toLatin1();
    if (name.isEmpty())
        return std::nullopt;
    const QByteArray lower = name.toLower();
    if (lower == "utf-8" || lower == "utf8")
        return DecodeUtf8(ABytes);
    if (lower == "windows-1252" || lower == "cp1252" || lower == "iso-8859-1" || lower == "latin1"
        || lower == "us-ascii")
        return DecodeWindows1252(ABytes); // every byte is defined, as browsers read these labels
    UErrorCode status = U_ZERO_ERROR;
    // Any other name goes to ICU; an unknown one fails here, and the unique_ptr closes the
    // converter on every return.
    std::unique_ptr<UConverter, ConverterCloser> converter(ucnv_open(name.constData(), &status));
    if (U_FAILURE(status))
        return std::nullopt;
    // The STOP callback turns an invalid or unmappable sequence into a failure status instead of a
    // substitute character.
    ucnv_setToUCallBack(converter.get(), UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
    if (U_FAILURE(status))
        return std::nullopt;
    // A UTF-16 unit per byte is always enough for the byte-oriented charsets ICU reads.
    QString text(ABytes.size() + 1, Qt::Uninitialized);
    // Output that does not fit the buffer sets an overflow status and gives nothing; the extra
    // unit leaves room for ICU's terminating NUL.
    const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar *>(text.data()),
                                         int32_t(text.size()), ABytes.data(), int32_t(ABytes.size()),
                                         &status);
    if (U_FAILURE(status))
        return std::nullopt;
    text.truncate(length);
    return text;
}

QString CharsetOfCodePage(int ACodePage)
{
    if (ACodePage == 65001)
        return QStringLiteral("utf-8");
    // 936 gives "windows-936", which Decode passes to ICU; 1252 gives "windows-1252", which takes
    // the built-in path.
    return QStringLiteral("windows-%1").arg(ACodePage);
}

QString DecodeTextFile(QByteArrayView ABytes)
{
    // The BOM bytes are sliced off before decoding, so the text never starts with U+FEFF.
    if (StartsWith(ABytes, "\xFF\xFE"))
        return DecodeUtf16(ABytes.sliced(2), QStringDecoder::Utf16LE);
    if (StartsWith(ABytes, "\xFE\xFF"))
        return DecodeUtf16(ABytes.sliced(2), QStringDecoder::Utf16BE);
    if (StartsWith(ABytes, "\xEF\xBB\xBF"))
        ABytes = ABytes.sliced(3);
    if (auto text = DecodeUtf8(ABytes))
        return *text;
    return DecodeWindows1252(ABytes);
}

QByteArray EncodeTextFile(const QString &AText)
{
    return AText.toUtf8();
}

QStringList DecodeTextLines(QByteArrayView ABytes)
{
    // "a\r\nb" splits to ["a\r","b"] and then becomes ["a","b"]. "a\n" gives ["a",""], whose empty
    // last item is dropped. Empty input gives [""], which becomes an empty list.
    QStringList lines = DecodeTextFile(ABytes).split(u'\n');
    // The text after the last line end is a line only when it holds something.
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        if (line.endsWith(u'\r'))
            line.chop(1);
    }
    return lines;
}

QByteArray EncodeTextLines(const QStringList &ALines)
{
    QString text;
    for (const QString &line : ALines)
        text += line + QStringLiteral("\r\n");
    return EncodeTextFile(text);
}

}
