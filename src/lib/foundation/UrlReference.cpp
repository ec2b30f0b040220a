#include "foundation/UrlReference.h"

#include <QStringList>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace {

// Views into the URL they were cut from; every link of a page is resolved, so nothing is
// copied until the result is put together.
struct UrlParts {
    std::optional<QStringView> Scheme;
    std::optional<QStringView> Authority;
    QStringView Path;
    std::optional<QStringView> Query;
    std::optional<QStringView> Fragment;
};

bool IsSchemeChar(QChar AChar, bool AFirst)
{
    const char16_t c = AChar.unicode();
    const bool alpha = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
    if (AFirst)
        return alpha;
    return alpha || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
}

// The length of a valid scheme before the first ':', or 0.
qsizetype SchemeLength(QStringView AUrl)
{
    qsizetype i = 0;
    while (i < AUrl.size() && IsSchemeChar(AUrl[i], i == 0))
        ++i;
    return (i > 0 && i < AUrl.size() && AUrl[i] == u':') ? i : 0;
}

UrlParts Split(QStringView AUrl)
{
    UrlParts parts;
    QStringView rest = AUrl;
    const qsizetype hash = rest.indexOf(u'#');
    if (hash >= 0) {
        parts.Fragment = rest.sliced(hash + 1);
        rest.truncate(hash);
    }
    const qsizetype question = rest.indexOf(u'?');
    if (question >= 0) {
        parts.Query = rest.sliced(question + 1);
        rest.truncate(question);
    }
    if (const qsizetype scheme = SchemeLength(rest)) {
        parts.Scheme = rest.first(scheme);
        rest = rest.sliced(scheme + 1);
    }
    if (rest.startsWith(u"//")) {
        qsizetype end = rest.indexOf(u'/', 2);
        if (end < 0)
            end = rest.size();
        parts.Authority = rest.sliced(2, end - 2);
        rest = rest.sliced(end);
    }
    parts.Path = rest;
    return parts;
}

// RFC 3986, 5.2.4. The path itself when it has no dot segments, which most links have;
// else the path made in AStorage.
QStringView RemoveDotSegments(QStringView APath, QString &AStorage)
{
    // A dot segment starts the path or follows a slash; a dot in a name is none.
    if (!APath.startsWith(u'.') && !APath.contains(u"/."))
        return APath;
    const bool absolute = APath.startsWith(u'/');
    const QList<QStringView> segments = APath.split(u'/');
    QList<QStringView> output;
    for (qsizetype i = absolute ? 1 : 0; i < segments.size(); ++i) {
        const QStringView segment = segments[i];
        const bool last = i == segments.size() - 1;
        if (segment == u"." || segment == u"..") {
            if (segment.size() == 2 && !output.isEmpty())
                output.removeLast();
            // A trailing dot segment still names the folder: keep its slash.
            if (last)
                output.append(QStringView());
            continue;
        }
        output.append(segment);
    }
    AStorage.clear();
    if (absolute)
        AStorage += u'/';
    for (qsizetype i = 0; i < output.size(); ++i) {
        if (i > 0)
            AStorage += u'/';
        AStorage += output[i];
    }
    return AStorage;
}

QString Merge(const UrlParts &ABase, QStringView APath)
{
    if (ABase.Authority && ABase.Path.isEmpty())
        return u'/' + APath.toString();
    return ABase.Path.first(ABase.Path.lastIndexOf(u'/') + 1).toString().append(APath);
}

QString Recompose(const UrlParts &AParts)
{
    QString url;
    url.reserve((AParts.Scheme ? AParts.Scheme->size() + 1 : 0) + (AParts.Authority ? AParts.Authority->size() + 2 : 0)
                + AParts.Path.size() + (AParts.Query ? AParts.Query->size() + 1 : 0)
                + (AParts.Fragment ? AParts.Fragment->size() + 1 : 0));
    if (AParts.Scheme)
        url.append(*AParts.Scheme).append(u':');
    if (AParts.Authority)
        url.append(u"//").append(*AParts.Authority);
    url.append(AParts.Path);
    if (AParts.Query)
        url.append(u'?').append(*AParts.Query);
    if (AParts.Fragment)
        url.append(u'#').append(*AParts.Fragment);
    return url;
}

// The schemes the URL standard calls special: their paths are hierarchical whatever is written.
bool IsSpecialScheme(QStringView AScheme)
{
    for (const char *scheme : {"http", "https", "ftp", "ws", "wss", "file"}) {
        if (AScheme.compare(QLatin1StringView(scheme), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

std::optional<QChar> NamedReference(QStringView AName)
{
    if (AName == u"amp")
        return u'&';
    if (AName == u"quot")
        return u'"';
    if (AName == u"lt")
        return u'<';
    if (AName == u"gt")
        return u'>';
    if (AName == u"apos")
        return u'\'';
    return std::nullopt;
}

// The text of the reference AName (between '&' and ';'), or nothing when it is not one we decode.
std::optional<QString> DecodeReference(QStringView AName)
{
    if (!AName.startsWith(u'#')) {
        if (auto c = NamedReference(AName))
            return QString(*c);
        return std::nullopt;
    }
    const bool hex = AName.size() > 1 && (AName[1] == u'x' || AName[1] == u'X');
    const QStringView digits = AName.mid(hex ? 2 : 1);
    bool ok = false;
    const uint code = digits.toUInt(&ok, hex ? 16 : 10);
    if (!ok || digits.isEmpty() || !digits[0].isLetterOrNumber() || code == 0 || code > 0x10FFFF
        || (code >= 0xD800 && code <= 0xDFFF))
        return std::nullopt;
    const char32_t ch = code;
    return QString::fromUcs4(&ch, 1);
}

}

QString UrlOrigin(const QString &AUrl)
{
    const QString text = AUrl.trimmed();
    // A list holds many URLs of one site. The answer depends on the text up to the end of the
    // authority alone, so the last one is kept for that text.
    thread_local QString lastPrefix;
    thread_local QString lastOrigin;
    const qsizetype scheme = text.indexOf(u"://");
    qsizetype end = 0;
    if (scheme > 0) {
        end = scheme + 3;
        while (end < text.size() && text[end] != u'/' && text[end] != u'?' && text[end] != u'#')
            ++end;
        if (QStringView(text).first(end) == lastPrefix)
            return lastOrigin;
    }
    const QUrl url(text);
    QString origin;
    if (!url.host().isEmpty()) {
        origin = url.host();
        if (url.port() >= 0)
            origin += u':' + QString::number(url.port());
        if (!url.scheme().isEmpty())
            origin = url.scheme() + QStringLiteral("://") + origin;
    }
    if (end > 0) {
        lastPrefix = text.first(end);
        lastOrigin = origin;
    }
    return origin;
}

bool HasUrlScheme(const QString &AUrl)
{
    return SchemeLength(AUrl) > 0;
}

bool IsBaseUrl(const QString &ABase)
{
    const qsizetype scheme = ABase.indexOf(QStringLiteral("://"));
    return scheme > 0 && ABase.indexOf(u'/', scheme + 3) >= 0;
}

QString ResolveUrlReference(const QString &ABase, const QString &AReference)
{
    const UrlParts reference = Split(AReference);
    UrlParts target;
    // Hold a path made here; the target's parts look into them and into the two URLs.
    QString merged;
    QString path;
    if (reference.Scheme) {
        target = reference;
        target.Path = RemoveDotSegments(reference.Path, path);
    } else {
        const UrlParts base = Split(ABase);
        if (reference.Authority) {
            target.Authority = reference.Authority;
            target.Path = RemoveDotSegments(reference.Path, path);
            target.Query = reference.Query;
        } else {
            if (reference.Path.isEmpty()) {
                target.Path = base.Path;
                target.Query = reference.Query ? reference.Query : base.Query;
            } else {
                const bool relative = !reference.Path.startsWith(u'/');
                if (relative)
                    merged = Merge(base, reference.Path);
                target.Path = RemoveDotSegments(relative ? QStringView(merged) : reference.Path, path);
                target.Query = reference.Query;
            }
            target.Authority = base.Authority;
        }
        target.Scheme = base.Scheme;
    }
    target.Fragment = reference.Fragment;
    return Recompose(target);
}

QString DecodeCharacterReferences(const QString &AText)
{
    if (!AText.contains(u'&'))
        return AText;
    QString result;
    result.reserve(AText.size());
    qsizetype i = 0;
    while (i < AText.size()) {
        const qsizetype amp = AText.indexOf(u'&', i);
        if (amp < 0)
            break;
        result += QStringView(AText).sliced(i, amp - i);
        const qsizetype semicolon = AText.indexOf(u';', amp + 1);
        const std::optional<QString> decoded =
            semicolon > amp + 1 && semicolon - amp <= 10
                ? DecodeReference(QStringView(AText).sliced(amp + 1, semicolon - amp - 1))
                : std::nullopt;
        if (decoded) {
            result += *decoded;
            i = semicolon + 1;
        } else {
            result += u'&';
            i = amp + 1;
        }
    }
    result += QStringView(AText).mid(i);
    return result;
}

QString WithBrowserSlashes(const QString &AUrl, const QString &ABase)
{
    // Asked for every link: most hold no backslash and are done after one look.
    qsizetype end = 0;
    bool backslash = false;
    for (; end < AUrl.size() && AUrl[end] != u'?' && AUrl[end] != u'#'; ++end)
        backslash = backslash || AUrl[end] == u'\\';
    if (!backslash)
        return AUrl;
    qsizetype scheme = SchemeLength(AUrl);
    QStringView owner = AUrl;
    if (scheme == 0) {
        scheme = SchemeLength(ABase);
        owner = ABase;
    }
    if (!IsSpecialScheme(owner.first(scheme)))
        return AUrl;
    QString url = AUrl;
    std::replace(url.begin(), url.begin() + end, u'\\', u'/');
    return url;
}
