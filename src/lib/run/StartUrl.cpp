/*
 * Checks and normalises a typed start URL, returning it, or an empty string with the reason in
 * AError.
 */
#include "run/StartUrl.h"

#include <QUrl>

#include "foundation/PercentEncoding.h"
#include "foundation/yUrlUtils.h"

QString NormalizeStartUrl(const QString &AUrl, QString &AError)
{
    QString url = TrimBlanks(AUrl);
    if (url.isEmpty()) {
        AError = QStringLiteral("no URL given");
        return {};
    }
    if (!url.contains(QStringLiteral("://")))
        url.prepend(QStringLiteral("http://"));
    url = BrowserEncodedUrl(url);
    const QUrl parsed(url);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty()) {
        AError = QStringLiteral("not a URL: %1").arg(AUrl);
        return {};
    }
    if (scheme != u"http" && scheme != u"https") {
        AError = QStringLiteral("only http and https pages can be analysed: %1").arg(AUrl);
        return {};
    }
    return url;
}
