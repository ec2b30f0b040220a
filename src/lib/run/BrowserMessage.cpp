#include "run/BrowserMessage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSet>
#include <QUrl>

namespace {

constexpr qsizetype MaxUrlLength = 8192;
constexpr qsizetype MaxTitleLength = 1000;
constexpr int MaxPixels = 100000;

bool HasControlCharacter(const QString &AText)
{
    for (const QChar c : AText) {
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
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return QStringLiteral("not an absolute URL: %1").arg(text.left(200));
    if (!AAllowedSchemes.contains(url.scheme().toLower()))
        return QStringLiteral("scheme not allowed: %1").arg(text.left(200));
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
    AFile.Width = file.value(u"width").toInt();
    AFile.Height = file.value(u"height").toInt();
    return {};
}

QString FilesFailure(const QJsonValue &AValue, QList<TyaBrowserFile> &AFiles)
{
    if (!AValue.isArray())
        return QStringLiteral("\"files\" is not a list");
    const QJsonArray files = AValue.toArray();
    if (files.isEmpty())
        return QStringLiteral("no files");
    if (files.size() > MaxBrowserFiles)
        return QStringLiteral("%1 files, more than %2").arg(files.size()).arg(MaxBrowserFiles);
    for (const QJsonValue &value : files) {
        TyaBrowserFile file;
        const QString failure = FileFailure(value, file);
        if (!failure.isEmpty())
            return failure;
        AFiles.append(file);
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
    for (auto it = AObject.begin(); it != AObject.end(); ++it) {
        QString failure;
        if (it.key() == u"files")
            failure = FilesFailure(it.value(), AMessage.Files);
        else if (it.key() == u"pageUrl" || it.key() == u"referer")
            failure = UrlFailure(it.value(), pageSchemes);
        else if (it.key() == u"title")
            failure = TitleFailure(it.value());
        else
            failure = QStringLiteral("unknown field: %1").arg(it.key().left(100));
        if (!failure.isEmpty())
            return failure;
    }
    if (!AObject.contains(u"files"))
        return QStringLiteral("no files");
    AMessage.PageUrl = AObject.value(u"pageUrl").toString();
    // A title is shown in the list and kept in its file: one line, no control characters.
    AMessage.Title = AObject.value(u"title").toString().simplified();
    AMessage.Title.removeIf([](QChar AChar) { return AChar.unicode() < 0x20 || AChar.unicode() == 0x7f; });
    AMessage.Referer = AObject.value(u"referer").toString(AMessage.PageUrl);
    return {};
}

}

bool ParseBrowserMessage(const QByteArray &AJson, TyaBrowserMessage &AMessage, QString &AReason)
{
    AMessage = {};
    if (AJson.size() > MaxBrowserMessageBytes) {
        AReason = QStringLiteral("the message is larger than %1 bytes").arg(MaxBrowserMessageBytes);
        return false;
    }
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(AJson, &error);
    if (error.error != QJsonParseError::NoError) {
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
    AMessage = {};
    return false;
}

QByteArray BrowserMessageJson(const TyaBrowserMessage &AMessage)
{
    QJsonArray files;
    for (const TyaBrowserFile &file : AMessage.Files) {
        QJsonObject entry{{QStringLiteral("url"), file.Url}};
        if (file.Width > 0)
            entry.insert(QStringLiteral("width"), file.Width);
        if (file.Height > 0)
            entry.insert(QStringLiteral("height"), file.Height);
        files.append(entry);
    }
    QJsonObject message{{QStringLiteral("files"), files}};
    if (!AMessage.PageUrl.isEmpty())
        message.insert(QStringLiteral("pageUrl"), AMessage.PageUrl);
    if (!AMessage.Title.isEmpty())
        message.insert(QStringLiteral("title"), AMessage.Title);
    if (!AMessage.Referer.isEmpty())
        message.insert(QStringLiteral("referer"), AMessage.Referer);
    return QJsonDocument(message).toJson(QJsonDocument::Compact);
}
