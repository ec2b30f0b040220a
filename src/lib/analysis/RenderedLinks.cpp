#include "analysis/RenderedLinks.h"

#include <QSet>

#include "foundation/UrlIdentity.h"
#include "foundation/yUrlInfo.h"
#include "html/LinkExtractor.h"
#include "platform/PageRender.h"

namespace {

// A link of a page as the crawl will request it.
QString ResolvedLink(const QString &AEntry, const QString &APageUrl)
{
    // As the crawl resolves a page's links: a bare host is a folder.
    const QString base = TyaUrlInfo::IsFirstPage(APageUrl) ? APageUrl + u'/' : APageUrl;
    QString url = TyaUrlParser::EntryUrl(AEntry);
    GetUrlInfo()->CheckUrl(url, base);
    return url;
}

// AReason for an entry of the page at APageUrl, followed by the thumbnail the entry stands
// for, if any, as the parser writes it.
QString ReasonOf(const QString &AEntry, const QString &APageUrl, const QString &AReason)
{
    const QString thumbnail = TyaUrlParser::EntryThumbnail(AEntry);
    if (thumbnail.isEmpty())
        return AReason;
    return AReason + TyaUrlParser::NameValueSeparator + ResolvedLink(thumbnail, APageUrl)
           + TyaUrlParser::NameValueSeparator + TyaUrlParser::EntryThumbnailReason(AEntry);
}

}

QStringList AddRenderedLinks(const QStringList &AEntries, const QString &APageUrl, const RenderedPage &APage,
                             bool AWideLinkSearch, bool AFullSize)
{
    static const QString rendered = QStringLiteral("rendered");
    TUrlResultSet result;
    QSet<QString> known;
    // A thumbnail that gave way to its full size comes back neither as a link nor as an image
    // the page loaded.
    const auto knowThumbnail = [&known](const QString &AEntry, const QString &APage) {
        const QString thumbnail = TyaUrlParser::EntryThumbnail(AEntry);
        if (!thumbnail.isEmpty())
            known.insert(UrlIdentityKey(ResolvedLink(thumbnail, APage)));
    };
    for (const QString &entry : AEntries) {
        known.insert(UrlIdentityKey(ResolvedLink(entry, APageUrl)));
        knowThumbnail(entry, APageUrl);
        result.Add(TyaUrlParser::EntryUrl(entry), TyaUrlParser::EntryTitle(entry),
                   ReasonOf(entry, APageUrl, TyaUrlParser::EntryReason(entry)), true, false);
    }
    const auto addNew = [&](const QString &AUrl, const QString &ATitle, const QString &AReason) {
        if (!AUrl.isEmpty() && !known.contains(UrlIdentityKey(AUrl))) {
            known.insert(UrlIdentityKey(AUrl));
            result.Add(AUrl, ATitle, AReason, true, false);
        }
    };
    TyaUrlParser parser;
    parser.SetWideLinkSearch(AWideLinkSearch);
    parser.SetFullSize(AFullSize);
    parser.SetPageUrl(APage.Url);
    parser.ParseString(APage.Html);
    for (const QString &entry : parser.ResultList())
        knowThumbnail(entry, APage.Url);
    for (const QString &entry : parser.ResultList())
        addNew(ResolvedLink(entry, APage.Url), TyaUrlParser::EntryTitle(entry), ReasonOf(entry, APage.Url, rendered));
    for (const QString &image : APage.Images)
        addNew(image, QString(), rendered);
    return result.SortedTexts();
}
