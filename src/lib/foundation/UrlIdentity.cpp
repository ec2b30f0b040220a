#include "foundation/UrlIdentity.h"

namespace {

bool IsSchemeChar(QChar AChar)
{
    const char16_t c = AChar.unicode();
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'+'
        || c == u'-' || c == u'.';
}

// The length of the scheme before "://", or -1 when the URL has none.
qsizetype SchemeLength(const QString &AUrl)
{
    qsizetype i = 0;
    while (i < AUrl.size() && IsSchemeChar(AUrl[i]))
        ++i;
    return i > 0 && QStringView(AUrl).mid(i).startsWith(u"://") ? i : -1;
}

// Writes only characters that change, so a key already in lower case shares the URL's text.
void LowerRange(QString &AText, qsizetype AFrom, qsizetype ATo)
{
    for (qsizetype i = AFrom; i < ATo; ++i) {
        const QChar lower = AText.at(i).toLower();
        if (lower != AText.at(i))
            AText[i] = lower;
    }
}

}

QString UrlIdentityKey(const QString &AUrl)
{
    QString key = AUrl;
    const qsizetype scheme = SchemeLength(AUrl);
    qsizetype host = 0;
    if (scheme > 0) {
        LowerRange(key, 0, scheme);
        host = scheme + 3;
    }
    qsizetype end = host;
    while (end < AUrl.size() && AUrl[end] != u'/' && AUrl[end] != u'?' && AUrl[end] != u'#') {
        // User name and password keep their case; the host follows the last '@'.
        if (AUrl[end] == u'@')
            host = end + 1;
        ++end;
    }
    LowerRange(key, host, end);
    return key;
}
