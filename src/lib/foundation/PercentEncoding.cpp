/*
 * Turns a typed or pasted URL into the form browsers send. BrowserEncodedUrl drops tabs and line
 * breaks and reads backslashes through WithBrowserSlashes. It then cuts the text into authority,
 * path, query and fragment, and hands each piece to Encoded with the characters that piece
 * escapes. Only the host goes through punycode.
 */
#include "foundation/PercentEncoding.h"

#include <QUrl>

#include <algorithm>
#include <cstring>

#include "foundation/UrlReference.h"

namespace {

// AText with every byte of its UTF-8 form that is below '!', above '~' or one of AEscaped
// percent-encoded.
QString Encoded(QStringView AText, const char *AEscaped)
{
    static constexpr char HexDigits[] = "0123456789ABCDEF";
    QString result;
    result.reserve(AText.size());
    // Works on UTF-8 bytes, so "é" becomes two escapes, "%C3%A9"; every byte from 0x80 up fails
    // the range test below.
    for (const char byte : AText.toUtf8()) {
        const auto code = static_cast<unsigned char>(byte);
        // '%' is inside the range and in no caller's AEscaped, so an existing escape such as "%20"
        // is copied unchanged.
        if (code > 0x20 && code < 0x7F && !std::strchr(AEscaped, byte)) {
            result += QLatin1Char(byte);
        } else {
            result += u'%';
            result += QLatin1Char(HexDigits[code >> 4]);
            result += QLatin1Char(HexDigits[code & 0xF]);
        }
    }
    return result;
}

bool IsAscii(QStringView AText)
{
    return std::all_of(AText.begin(), AText.end(), [](QChar AChar) { return AChar.unicode() < 0x80; });
}

// Host and port; an IPv6 address in brackets is ASCII and stays.
QString EncodedHostAndPort(QStringView AHostAndPort)
{
    if (IsAscii(AHostAndPort))
        return AHostAndPort.toString();
    // The last ':' starts the port. Hosts in brackets are ASCII and have already returned above,
    // so an IPv6 address is never split here.
    const qsizetype colon = AHostAndPort.lastIndexOf(u':');
    const QStringView host = colon < 0 ? AHostAndPort : AHostAndPort.first(colon);
    const QByteArray ace = QUrl::toAce(host.toString());
    if (ace.isEmpty())
        return AHostAndPort.toString();
    return QString::fromLatin1(ace).append(AHostAndPort.sliced(host.size()));
}

}

QString BrowserEncodedUrl(const QString &AUrl)
{
    QString url = AUrl;
    url.remove(u'\t').remove(u'\n').remove(u'\r');
    url = WithBrowserSlashes(url);
    qsizetype pathFrom = 0;
    QString encoded;
    // Only a scheme starts an authority: "h/a?u=http://x" has none.
    const qsizetype scheme = url.indexOf(QStringLiteral("://"));
    if (scheme > 0 && url.indexOf(u':') == scheme && HasUrlScheme(url)) {
        const qsizetype authorityFrom = scheme + 3;
        pathFrom = authorityFrom;
        while (pathFrom < url.size() && url[pathFrom] != u'/' && url[pathFrom] != u'?' && url[pathFrom] != u'#')
            ++pathFrom;
        const QStringView authority = QStringView(url).sliced(authorityFrom, pathFrom - authorityFrom);
        // User info ends at the last '@'. With no '@', at is -1, and sliced(0) hands the whole
        // authority to EncodedHostAndPort.
        const qsizetype at = authority.lastIndexOf(u'@');
        encoded = url.first(authorityFrom);
        if (at >= 0)
            encoded += Encoded(authority.first(at + 1), "\"<>`{}");
        encoded += EncodedHostAndPort(authority.sliced(at + 1));
    }
    // With no scheme, pathFrom stays 0 and the whole text is read as path, query and fragment.
    QStringView rest = QStringView(url).sliced(pathFrom);
    const qsizetype hash = rest.indexOf(u'#');
    const QStringView fragment = hash < 0 ? QStringView() : rest.sliced(hash);
    rest = rest.first(hash < 0 ? rest.size() : hash);
    const qsizetype question = rest.indexOf(u'?');
    const QStringView query = question < 0 ? QStringView() : rest.sliced(question);
    // The query and fragment keep their leading '?' and '#', which are printable and in no escape
    // set, so they pass through.
    encoded += Encoded(rest.first(question < 0 ? rest.size() : question), "\"<>`{}");
    encoded += Encoded(query, "\"<>'");
    encoded += Encoded(fragment, "\"<>`");
    return encoded;
}
