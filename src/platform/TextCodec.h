#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The one place where bytes become text and back.
namespace TextCodec {

// Strict UTF-8: nothing when the bytes are not valid UTF-8. A leading BOM is dropped.
std::optional<QString> DecodeUtf8(QByteArrayView ABytes);

// windows-1252, the fallback for pages that are valid in no chosen encoding. Never fails.
QString DecodeWindows1252(QByteArrayView ABytes);

// Strict decoding in a named charset ("gbk", "Shift_JIS", "windows-1252", ...);
// nothing when the charset is unknown or the bytes are not valid in it.
std::optional<QString> Decode(QByteArrayView ABytes, const QString &ACharset);

// A Windows code page number as a charset name understood by Decode (936 gives "windows-936").
QString CharsetOfCodePage(int ACodePage);

// Text files: a UTF-8 or UTF-16 (LE or BE) BOM decides; otherwise UTF-8, and windows-1252
// when the bytes are not valid UTF-8. Half a surrogate pair of UTF-16 reads as U+FFFD.
QString DecodeTextFile(QByteArrayView ABytes);

// Text files are written as UTF-8 without BOM.
QByteArray EncodeTextFile(const QString &AText);

// The lines of a text file (decoded as DecodeTextFile), each without its CR LF or LF; a last
// line without a line end counts, an empty file has none.
QStringList DecodeTextLines(QByteArrayView ABytes);

// Every line followed by CR LF, encoded as EncodeTextFile.
QByteArray EncodeTextLines(const QStringList &ALines);

}
