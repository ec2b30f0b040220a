#include "JsonLines.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include "download/yDownload.h"
#include "foundation/yUrlUtils.h"

namespace JsonLines {

namespace {

QString Line(const QJsonObject &AObject)
{
    return QString::fromUtf8(QJsonDocument(AObject).toJson(QJsonDocument::Compact)) + u'\n';
}

// The status of a failure that an HTTP answer gave ("HTTP/1.1 404 Not Found"); null for one
// without an answer (a refused connection, a time-out).
QJsonValue StatusOf(const QString &AError)
{
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/[0-9.]+ ([1-5][0-9][0-9])\\b"));
    const QRegularExpressionMatch match = statusLine.match(AError.trimmed());
    return match.hasMatch() ? QJsonValue(match.captured(1).toInt()) : QJsonValue();
}

}

QString Listed(const QString &AUrl, const QString &AReferer, const QString &ATitle, const QString &AReason)
{
    return Line({{QStringLiteral("url"), UrlWithoutPassword(AUrl)},
                 {QStringLiteral("referer"), UrlWithoutPassword(AReferer)},
                 {QStringLiteral("title"), ATitle},
                 {QStringLiteral("reason"), AReason}});
}

QString FileResult(const TyaDownloadItem *AItem, const char *AState, const QString &APath)
{
    // A file a filter kept out is not saved either, and its error says why.
    const bool unsaved = qstrcmp(AState, "failed") == 0 || qstrcmp(AState, "filtered") == 0;
    const QString error = unsaved ? AItem->ErrorMsg().trimmed() : QString();
    return Line({{QStringLiteral("url"), UrlWithoutPassword(AItem->Url())},
                 {QStringLiteral("state"), QLatin1StringView(AState)},
                 {QStringLiteral("path"), unsaved ? QJsonValue() : QJsonValue(APath)},
                 {QStringLiteral("bytes"), unsaved ? 0 : QFileInfo(APath).size()},
                 {QStringLiteral("status"), StatusOf(error)},
                 {QStringLiteral("error"), unsaved ? QJsonValue(error) : QJsonValue()},
                 {QStringLiteral("reason"), AItem->FoundReason()}});
}

}
