#include "foundation/UrlIdentity.h"

#include "foundation/AsciiText.h"

namespace {

bool IsSchemeChar(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+'
        || c == u'-' || c == u'.';
}

// The length of the scheme before "://", or -1 when the URL has none.
qsizetype SchemeLength(QStringView AUrl)
{
    qsizetype i = 0;
    while (i < AUrl.size() && IsSchemeChar(AUrl[i]))
        ++i;
    return i > 0 && AUrl.mid(i).startsWith(u"://") ? i : -1;
}

// Writes only characters that change, so a key already in lower case shares the URL's text.
// Schemes and hosts are nearly always ASCII: those characters skip the Unicode tables.
void LowerRange(QString &AText, qsizetype AFrom, qsizetype ATo)
{
    for (qsizetype i = AFrom; i < ATo; ++i) {
        const char16_t c = AText.at(i).unicode();
        if (c < 0x80) {
            if (IsUpperAscii(c))
                AText[i] = QChar(LowerAscii(c));
            continue;
        }
        const QChar lower = QChar(c).toLower();
        if (lower.unicode() != c)
            AText[i] = lower;
    }
}

// The host that starts at AHostBegin: up to the path, query or fragment.
UrlCaseBlindParts HostParts(QStringView AUrl, qsizetype ASchemeEnd, qsizetype AHostBegin)
{
    UrlCaseBlindParts parts;
    parts.SchemeEnd = ASchemeEnd;
    parts.HostBegin = AHostBegin;
    qsizetype end = AHostBegin;
    while (end < AUrl.size() && AUrl[end] != u'/' && AUrl[end] != u'?' && AUrl[end] != u'#') {
        // User name and password keep their case; the host follows the last '@'.
        if (AUrl[end] == u'@')
            parts.HostBegin = end + 1;
        ++end;
    }
    parts.HostEnd = end;
    return parts;
}

}

UrlCaseBlindParts GetUrlCaseBlindParts(QStringView AUrl)
{
    const qsizetype scheme = SchemeLength(AUrl);
    return scheme > 0 ? HostParts(AUrl, scheme, scheme + 3) : HostParts(AUrl, 0, 0);
}

UrlCaseBlindParts GetLinkCaseBlindParts(QStringView ALink)
{
    if (SchemeLength(ALink) > 0)
        return GetUrlCaseBlindParts(ALink);
    return ALink.startsWith(u"//") ? HostParts(ALink, 0, 2) : UrlCaseBlindParts();
}

QString UrlIdentityKey(const QString &AUrl)
{
    QString key = AUrl;
    const UrlCaseBlindParts parts = GetUrlCaseBlindParts(AUrl);
    LowerRange(key, 0, parts.SchemeEnd);
    LowerRange(key, parts.HostBegin, parts.HostEnd);
    return key;
}

TUrlKey::TUrlKey(const QString &AUrl)
    : FText(UrlIdentityKey(AUrl))
    , FHash(qHash(FText, QHashSeed::globalSeed()))
{
}

bool TUrlKey::operator==(const TUrlKey &AOther) const
{
    return FHash == AOther.FHash && FText == AOther.FText;
}

// Every set hashes with the global seed unless told otherwise, the seed FHash was made with.
size_t qHash(const TUrlKey &AKey, size_t) noexcept
{
    return AKey.FHash;
}
