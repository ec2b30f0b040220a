#include "html/PageDecoder.h"

#include <QRegularExpression>

#include "platform/TextCodec.h"

namespace {

// Browsers look for the declaration in the first 1024 bytes; pages in the wild put long
// scripts first, so a little more is read.
constexpr qsizetype kMetaScanBytes = 4096;

}

QString MetaCharset(const QByteArray &ABytes)
{
    static const QRegularExpression meta(QStringLiteral("<meta\\b[^>]*?charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
                                         QRegularExpression::CaseInsensitiveOption);
    const QString head = QString::fromLatin1(ABytes.left(kMetaScanBytes));
    const QRegularExpressionMatch match = meta.match(head);
    return match.hasMatch() ? match.captured(1) : QString();
}

QString DecodePage(const QByteArray &ABytes, const QString &APlugInCharset, const QString &AHeaderCharset)
{
    QString charset = APlugInCharset;
    if (charset.isEmpty())
        charset = AHeaderCharset;
    if (charset.isEmpty())
        charset = MetaCharset(ABytes);
    if (charset.isEmpty())
        charset = QStringLiteral("utf-8");
    if (auto text = TextCodec::Decode(ABytes, charset))
        return *text;
    // An unknown charset name is no reason to give up on UTF-8.
    if (auto text = TextCodec::DecodeUtf8(ABytes))
        return *text;
    return TextCodec::DecodeWindows1252(ABytes);
}
