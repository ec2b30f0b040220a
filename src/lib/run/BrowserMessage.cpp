/*
 * Checks and converts the JSON message a browser extension hands over. ParseBrowserMessage refuses
 * oversized or malformed text, then MessageFailure passes each top-level key to a checker that
 * returns a reason, empty when the value passes. Files are filled in first, so that cookies can
 * then be checked against the files' hosts. BrowserMessageJson writes a message back in the form
 * the parser reads, and BrowserCookieLines turns its cookies into tab-separated cookie-file lines.
 */
#include "run/BrowserMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QUrl>

namespace {

constexpr qsizetype MaxUrlLength = 8192;
constexpr qsizetype MaxTitleLength = 1000;
constexpr int MaxPixels = 100000;

bool HasControlCharacter(const QString &AText)
{
    for (const QChar c : AText) {
        // Counts the C0 controls below 0x20, tab and line breaks included, and DEL; characters
        // from 0x80 to 0x9f are not counted.
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return true;
    }
    return false;
}

// An absolute URL of one of AAllowedSchemes with a host; its reason when it is none.
QString UrlFailure(const QJsonValue &AValue, const QSet<QString> &AAllowedSchemes)
{
    if (!AValue.isString())
        return QStringLiteral("a URL is not a string");
    const QString text = AValue.toString();
    if (text.size() > MaxUrlLength)
        return QStringLiteral("a URL is longer than %1 characters").arg(MaxUrlLength);
    if (HasControlCharacter(text))
        return QStringLiteral("a URL holds a control character");
    // Parsed in StrictMode, so text that QUrl would otherwise correct leaves the URL invalid.
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return QStringLiteral("not an absolute URL: %1").arg(text.left(200));
    if (!AAllowedSchemes.contains(url.scheme().toLower()))
        return QStringLiteral("scheme not allowed: %1").arg(text.left(200));
    // A URL such as "https:path" is absolute, since it has a scheme, but has no host and is
    // refused here.
    if (url.host().isEmpty())
        return QStringLiteral("a URL without host: %1").arg(text.left(200));
    return {};
}

QString PixelsFailure(const QJsonValue &AValue)
{
    const double pixels = AValue.toDouble(-1);
    if (!AValue.isDouble() || pixels < 0 || pixels > MaxPixels || pixels != double(int(pixels)))
        return QStringLiteral("an image size is not a whole number from 0 to %1").arg(MaxPixels);
    return {};
}

QString FileFailure(const QJsonValue &AValue, TyaBrowserFile &AFile)
{
    static const QSet<QString> fileSchemes{QStringLiteral("http"), QStringLiteral("https"), QStringLiteral("ftp")};
    if (!AValue.isObject())
        return QStringLiteral("a file is not an object");
    const QJsonObject file = AValue.toObject();
    // Every key is checked before "url" is required, so an unknown key is reported even for a file
    // without a URL.
    for (auto it = file.begin(); it != file.end(); ++it) {
        QString failure;
        if (it.key() == u"url")
            failure = UrlFailure(it.value(), fileSchemes);
        else if (it.key() == u"width" || it.key() == u"height")
            failure = PixelsFailure(it.value());
        else
            failure = QStringLiteral("unknown field in a file: %1").arg(it.key().left(100));
        if (!failure.isEmpty())
            return failure;
    }
    if (!file.contains(u"url"))
        return QStringLiteral("a file without URL");
    AFile.Url = file.value(u"url").toString();
    // A missing width or height reads as 0, the value for unknown.
    AFile.Width = file.value(u"width").toInt();
    AFile.Height = file.value(u"height").toInt();
    return {};
}

QString FilesFailure(const QJsonValue &AValue, QList<TyaBrowserFile> &AFiles)
{
    if (!AValue.isArray())
        return QStringLiteral("\"files\" is not a list");
    const QJsonArray files = AValue.toArray();
    // A message needs at least one file; the count limit is checked before any file is parsed.
    if (files.isEmpty())
        return QStringLiteral("no files");
    if (files.size() > MaxBrowserFiles)
        return QStringLiteral("%1 files, more than %2").arg(files.size()).arg(MaxBrowserFiles);
    for (const QJsonValue &value : files) {
        TyaBrowserFile file;
        // Each file is parsed into a fresh record and appended only when it passes; on a failure
        // the files appended so far stay in AFiles, and ParseBrowserMessage then clears the whole
        // message.
        const QString failure = FileFailure(value, file);
        if (!failure.isEmpty())
            return failure;
        AFiles.append(file);
    }
    return {};
}

constexpr qsizetype MaxCookieText = 4096;

// A text of at most AMax characters without control characters (a tab would split a
// cookie-file line).
QString TextFailure(const QJsonValue &AValue, const char *AWhat, qsizetype AMax)
{
    if (!AValue.isString() || AValue.toString().size() > AMax || HasControlCharacter(AValue.toString()))
        return QStringLiteral("a cookie's %1 is not a text of at most %2 characters").arg(QLatin1String(AWhat)).arg(AMax);
    return {};
}

// Whether ADomain (".example.org" or "example.org") is a file's host or a domain above one: a
// page may only hand over the cookies of the hosts it sends files of.
bool CoversAFile(const QString &ADomain, const QList<TyaBrowserFile> &AFiles)
{
    // Labels of lower-case letters, digits and hyphens joined by dots, with at most one leading
    // dot; the name is lowered before the match, and one over 254 characters is refused.
    static const QRegularExpression domain(QStringLiteral("^\\.?[a-z0-9-]+(\\.[a-z0-9-]+)*$"));
    const QString name = ADomain.toLower();
    if (name.size() > 254 || !domain.match(name).hasMatch())
        return false;
    const QString bare = name.startsWith(u'.') ? name.mid(1) : name;
    for (const TyaBrowserFile &file : AFiles) {
        const QString host = QUrl(file.Url).host().toLower();
        // For ".example.org" or "example.org", the bare name is "example.org": the host
        // "img.example.org" matches through the dot suffix, while "badexample.org" does not,
        // because it lacks the dot before "example.org".
        if (host == bare || host.endsWith(u'.' + bare))
            return true;
    }
    return false;
}

QString CookieFieldFailure(const QString &AKey, const QJsonValue &AValue, const QList<TyaBrowserFile> &AFiles)
{
    // A domain that is not a string is refused as well, and its text (empty) is shown in the
    // reason.
    if (AKey == u"domain")
        return AValue.isString() && CoversAFile(AValue.toString(), AFiles)
                   ? QString()
                   : QStringLiteral("a cookie of a host no file is on: %1").arg(AValue.toString().left(100));
    if (AKey == u"path") {
        const QString failure = TextFailure(AValue, "path", 1024);
        // A path that passes as text but does not start with "/" is refused, and so is an empty
        // one.
        return failure.isEmpty() && !AValue.toString().startsWith(u'/') ? QStringLiteral("a cookie's path is not absolute")
                                                                        : failure;
    }
    if (AKey == u"name" || AKey == u"value")
        return TextFailure(AValue, AKey == u"name" ? "name" : "value", MaxCookieText);
    if (AKey == u"hostOnly" || AKey == u"secure" || AKey == u"httpOnly")
        return AValue.isBool() ? QString() : QStringLiteral("a cookie's %1 is not true or false").arg(AKey);
    if (AKey == u"expirationDate") {
        const double seconds = AValue.toDouble(-1);
        // A JSON number from 0 to below 1e11 seconds; a fraction passes here and is dropped when
        // Expires is set.
        return AValue.isDouble() && seconds >= 0 && seconds < 1e11 ? QString()
                                                                   : QStringLiteral("a cookie's expiry is out of range");
    }
    return QStringLiteral("unknown field in a cookie: %1").arg(AKey.left(100));
}

QString CookieFailure(const QJsonValue &AValue, const QList<TyaBrowserFile> &AFiles, TyaBrowserCookie &ACookie)
{
    if (!AValue.isObject())
        return QStringLiteral("a cookie is not an object");
    const QJsonObject cookie = AValue.toObject();
    for (auto it = cookie.begin(); it != cookie.end(); ++it) {
        const QString failure = CookieFieldFailure(it.key(), it.value(), AFiles);
        if (!failure.isEmpty())
            return failure;
    }
    // Only these four are required; the three flags and the expiry may be missing.
    for (const char *needed : {"domain", "path", "name", "value"}) {
        if (!cookie.contains(QLatin1String(needed)))
            return QStringLiteral("a cookie without %1").arg(QLatin1String(needed));
    }
    // The name must not be empty, though the value may be.
    if (cookie.value(u"name").toString().isEmpty())
        return QStringLiteral("a cookie without name");
    // Lowered, as CoversAFile compared it.
    ACookie.Domain = cookie.value(u"domain").toString().toLower();
    ACookie.HostOnly = cookie.value(u"hostOnly").toBool();
    ACookie.Path = cookie.value(u"path").toString();
    ACookie.Secure = cookie.value(u"secure").toBool();
    ACookie.HttpOnly = cookie.value(u"httpOnly").toBool();
    // A missing expirationDate reads as 0, a session cookie; 1712.9 becomes 1712.
    ACookie.Expires = qint64(cookie.value(u"expirationDate").toDouble());
    ACookie.Name = cookie.value(u"name").toString();
    ACookie.Value = cookie.value(u"value").toString();
    return {};
}

QString CookiesFailure(const QJsonValue &AValue, const QList<TyaBrowserFile> &AFiles, QList<TyaBrowserCookie> &ACookies)
{
    if (!AValue.isArray())
        return QStringLiteral("\"cookies\" is not a list");
    const QJsonArray cookies = AValue.toArray();
    // There is no minimum: an empty list is accepted.
    if (cookies.size() > MaxBrowserCookies)
        return QStringLiteral("%1 cookies, more than %2").arg(cookies.size()).arg(MaxBrowserCookies);
    for (const QJsonValue &value : cookies) {
        TyaBrowserCookie cookie;
        const QString failure = CookieFailure(value, AFiles, cookie);
        if (!failure.isEmpty())
            return failure;
        ACookies.append(cookie);
    }
    return {};
}

QString TitleFailure(const QJsonValue &AValue)
{
    if (!AValue.isString() || AValue.toString().size() > MaxTitleLength)
        return QStringLiteral("the title is not a text of at most %1 characters").arg(MaxTitleLength);
    return {};
}

QString MessageFailure(const QJsonObject &AObject, TyaBrowserMessage &AMessage)
{
    static const QSet<QString> pageSchemes{QStringLiteral("http"), QStringLiteral("https")};
    // First pass: every key but "cookies" is checked, and "files" fills AMessage.Files; "cookies"
    // is only let through here.
    for (auto it = AObject.begin(); it != AObject.end(); ++it) {
        QString failure;
        if (it.key() == u"files")
            failure = FilesFailure(it.value(), AMessage.Files);
        else if (it.key() == u"pageUrl" || it.key() == u"referer")
            failure = UrlFailure(it.value(), pageSchemes);
        else if (it.key() == u"title")
            failure = TitleFailure(it.value());
        else if (it.key() != u"cookies")
            failure = QStringLiteral("unknown field: %1").arg(it.key().left(100));
        if (!failure.isEmpty())
            return failure;
    }
    // Without "files" the loop above never refused the message, so the key is required here.
    if (!AObject.contains(u"files"))
        return QStringLiteral("no files");
    // Checked against the files, so after them.
    if (AObject.contains(u"cookies")) {
        const QString failure = CookiesFailure(AObject.value(u"cookies"), AMessage.Files, AMessage.Cookies);
        if (!failure.isEmpty())
            return failure;
    }
    AMessage.PageUrl = AObject.value(u"pageUrl").toString();
    // A title is shown in the list and kept in its file: one line, no control characters.
    AMessage.Title = AObject.value(u"title").toString().simplified();
    AMessage.Title.removeIf([](QChar AChar) { return AChar.unicode() < 0x20 || AChar.unicode() == 0x7f; });
    // A missing referer takes the page URL, which is itself empty when "pageUrl" is missing.
    AMessage.Referer = AObject.value(u"referer").toString(AMessage.PageUrl);
    return {};
}

}

bool ParseBrowserMessage(const QByteArray &AJson, TyaBrowserMessage &AMessage, QString &AReason)
{
    // Cleared first, so nothing from an earlier message survives a refusal.
    AMessage = {};
    // Checked on the raw bytes, so an oversized text never reaches the JSON parser.
    if (AJson.size() > MaxBrowserMessageBytes) {
        AReason = QStringLiteral("the message is larger than %1 bytes").arg(MaxBrowserMessageBytes);
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(AJson, &error);
    if (error.error != QJsonParseError::NoError) {
        // The offset is the byte in AJson where Qt's parser stopped.
        AReason = QStringLiteral("not JSON: %1 at byte %2").arg(error.errorString()).arg(error.offset);
        return false;
    }
    if (!document.isObject()) {
        AReason = QStringLiteral("the message is not an object");
        return false;
    }
    AReason = MessageFailure(document.object(), AMessage);
    if (AReason.isEmpty())
        return true;
    // The checkers may have filled part of the message before they refused it, so it is cleared
    // again.
    AMessage = {};
    return false;
}

QByteArray BrowserMessageJson(const TyaBrowserMessage &AMessage)
{
    QJsonArray files;
    for (const TyaBrowserFile &file : AMessage.Files) {
        QJsonObject entry{{QStringLiteral("url"), file.Url}};
        // Sizes of 0 are left out; the parser reads a missing size as 0 again.
        if (file.Width > 0)
            entry.insert(QStringLiteral("width"), file.Width);
        if (file.Height > 0)
            entry.insert(QStringLiteral("height"), file.Height);
        files.append(entry);
    }
    QJsonObject message{{QStringLiteral("files"), files}};
    QJsonArray cookies;
    for (const TyaBrowserCookie &cookie : AMessage.Cookies) {
        cookies.append(QJsonObject{
            {QStringLiteral("domain"), cookie.Domain},
            {QStringLiteral("hostOnly"), cookie.HostOnly},
            {QStringLiteral("path"), cookie.Path},
            {QStringLiteral("secure"), cookie.Secure},
            {QStringLiteral("httpOnly"), cookie.HttpOnly},
            {QStringLiteral("expirationDate"), double(cookie.Expires)},
            {QStringLiteral("name"), cookie.Name},
            {QStringLiteral("value"), cookie.Value},
        });
    }
    // Empty lists and texts are left out, and the parser reads them back as empty.
    if (!cookies.isEmpty())
        message.insert(QStringLiteral("cookies"), cookies);
    if (!AMessage.PageUrl.isEmpty())
        message.insert(QStringLiteral("pageUrl"), AMessage.PageUrl);
    if (!AMessage.Title.isEmpty())
        message.insert(QStringLiteral("title"), AMessage.Title);
    if (!AMessage.Referer.isEmpty())
        message.insert(QStringLiteral("referer"), AMessage.Referer);
    // Compact output adds no whitespace, keeping the message as small as possible against
    // MaxBrowserMessageBytes.
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}

QList<QByteArray> BrowserCookieLines(const TyaBrowserMessage &AMessage)
{
    QList<QByteArray> lines;
    for (const TyaBrowserCookie &cookie : AMessage.Cookies) {
        // A cookie for subdomains too is written with a leading dot, one for the host alone
        // without, as browsers write cookie files.
        QString domain = cookie.Domain.startsWith(u'.') ? cookie.Domain.mid(1) : cookie.Domain;
        // Domain ".example.org" with HostOnly gives "example.org" and FALSE; "example.org" without
        // HostOnly gives ".example.org" and TRUE.
        if (!cookie.HostOnly)
            domain.prepend(u'.');
        // Fields in cookie-file order: domain, subdomain flag, path, secure, expiry, name, value;
        // an HttpOnly cookie's domain gets the "#HttpOnly_" prefix.
        const QStringList fields{(cookie.HttpOnly ? QStringLiteral("#HttpOnly_") : QString()) + domain,
                                 cookie.HostOnly ? QStringLiteral("FALSE") : QStringLiteral("TRUE"),
                                 cookie.Path,
                                 cookie.Secure ? QStringLiteral("TRUE") : QStringLiteral("FALSE"),
                                 QString::number(cookie.Expires),
                                 cookie.Name,
                                 cookie.Value};
        // The parser kept control characters, tab included, out of path, name and value, so each
        // cookie stays one line of seven fields.
        lines.append(fields.join(u'\t').toUtf8());
    }
    return lines;
}
