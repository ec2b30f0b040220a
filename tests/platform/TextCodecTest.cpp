/*
 * Tests TextCodec. UTF-8 decoding is strict, Windows-1252 maps every byte, and decoding also works
 * by charset name or Windows code page. Text files are read by their byte order mark with a
 * single-byte fallback, and lines are split at CRLF or LF and written back with CRLF.
 */
#include <gtest/gtest.h>

#include "platform/TextCodec.h"

TEST(TextCodec, Utf8IsStrict)
{
    EXPECT_EQ(TextCodec::DecodeUtf8("a\xC3\xA9"), QStringLiteral("a\u00e9"));
    // A lone E9 between ASCII letters, or a lead byte with nothing after it, gives no value rather
    // than a replacement character.
    EXPECT_FALSE(TextCodec::DecodeUtf8("a\xE9z").has_value());
    EXPECT_FALSE(TextCodec::DecodeUtf8("\xC3").has_value());
}

TEST(TextCodec, Windows1252MapsEveryByte)
{
    // 0x81 has no Windows-1252 character, yet it still decodes, to U+0081, so no byte is lost.
    EXPECT_EQ(TextCodec::DecodeWindows1252("\x80\x93\xE9\x81"), QStringLiteral("\u20ac\u201c\u00e9\u0081"));
    EXPECT_EQ(TextCodec::Decode("\x80", QStringLiteral("windows-1252")), QStringLiteral("\u20ac"));
}

TEST(TextCodec, NamedCharsetsAndCodePages)
{
    // "中文" in GBK and in Shift_JIS ("日本").
    EXPECT_EQ(TextCodec::Decode("\xD6\xD0\xCE\xC4", QStringLiteral("GBK")), QStringLiteral("\u4e2d\u6587"));
    // Code page 936 must resolve to a charset name that decodes exactly as GBK does.
    EXPECT_EQ(TextCodec::Decode("\xD6\xD0\xCE\xC4", TextCodec::CharsetOfCodePage(936)),
              QStringLiteral("\u4e2d\u6587"));
    EXPECT_EQ(TextCodec::Decode("\x93\xfa\x96\x7b", QStringLiteral("Shift_JIS")), QStringLiteral("\u65e5\u672c"));
    // A lone GBK lead byte is an incomplete character and gives no value, as does an unknown
    // charset name.
    EXPECT_FALSE(TextCodec::Decode("\xD6", QStringLiteral("GBK")).has_value());
    EXPECT_FALSE(TextCodec::Decode("abc", QStringLiteral("no-such-charset")).has_value());
}

TEST(TextCodec, TextFilesHonourByteOrderMarks)
{
    EXPECT_EQ(TextCodec::DecodeTextFile("\xEF\xBB\xBFx"), QStringLiteral("x"));
    EXPECT_EQ(TextCodec::DecodeTextFile(QByteArrayView("\xFF\xFEx\0", 4)), QStringLiteral("x"));
    EXPECT_EQ(TextCodec::DecodeTextFile(QByteArrayView("\xFE\xFF\0x", 4)), QStringLiteral("x"));
    // Half a surrogate pair is no text that UTF-8 could write back.
    EXPECT_EQ(TextCodec::DecodeTextFile(QByteArrayView("\xFF\xFE\x20\xDDx\0\x3D\xD8\x00\xDE", 10)),
              QStringLiteral("\ufffdx\U0001F600"));
    // In big-endian order a high surrogate followed by an ordinary character is replaced in the
    // same way.
    EXPECT_EQ(TextCodec::DecodeTextFile(QByteArrayView("\xFE\xFF\xD8\x3D\0x", 6)), QStringLiteral("\ufffdx"));
    // Without a mark, bytes that are not valid UTF-8 fall back to the single-byte decoding, so E9
    // gives é.
    EXPECT_EQ(TextCodec::DecodeTextFile("caf\xE9"), QStringLiteral("caf\u00e9"));
    EXPECT_EQ(TextCodec::EncodeTextFile(QStringLiteral("\u00e9")), QByteArray("\xC3\xA9"));
}

TEST(TextCodec, TextLinesEndInCrLfOrLf)
{
    const QString a = QStringLiteral("a");
    // A blank line between two breaks is kept, and a last line without a break still counts.
    EXPECT_EQ(TextCodec::DecodeTextLines("a\r\n\r\nb\nc"),
              (QStringList{a, QString(), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(TextCodec::DecodeTextLines("\xEF\xBB\xBF" "a\r\n"), QStringList{a});
    EXPECT_TRUE(TextCodec::DecodeTextLines("").isEmpty());
    // Every line is ended with CRLF, the last one included, and written as UTF-8 without a mark.
    EXPECT_EQ(TextCodec::EncodeTextLines({a, QStringLiteral("\u00e9")}), QByteArray("a\r\n\xC3\xA9\r\n"));
    EXPECT_TRUE(TextCodec::EncodeTextLines({}).isEmpty());
}
