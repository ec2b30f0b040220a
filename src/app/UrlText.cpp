/*
 * Decides which user-given text counts as a web address, picks links out of lines, and formats
 * addresses for showing.
 */
#include "app/UrlText.h"

#include <QUrl>

#include "foundation/PercentEncoding.h"
#include "foundation/yUrlUtils.h"

bool HasWebScheme(const QString &AUrl)
{
    const QString scheme = QUrl(AUrl).scheme().toLower();
    return scheme == u"http" || scheme == u"https" || scheme == u"ftp";
}

QStringList LinksOf(const QStringList &ALines, QStringList *ARefused)
{
    QStringList links;
    for (const QString &line : ALines) {
        // Lines are trimmed before the test, so refused lines arrive trimmed.
        const QString url = TrimBlanks(line);
        if (HasWebScheme(url))
            links.append(BrowserEncodedUrl(url));
        else if (ARefused && !url.isEmpty())
            ARefused->append(url);
    }
    return links;
}

bool IsCapturedAddress(const QString &AValue)
{
    return HasWebScheme(AValue) || AValue.startsWith(QStringLiteral("www."), Qt::CaseInsensitive);
}

QString ReadableUrl(const QString &AUrl)
{
    const QUrl url(AUrl);
    // An invalid URL is shown as given rather than as QUrl's rendering.
    return url.isValid() ? url.toDisplayString() : AUrl;
}
