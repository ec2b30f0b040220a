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

}

QStringList AddRenderedLinks(const QStringList &AEntries, const QString &APageUrl, const RenderedPage &APage,
                             bool AWideLinkSearch)
{
    static const QString rendered = QStringLiteral("rendered");
    TUrlResultSet result;
    QSet<QString> known;
    for (const QString &entry : AEntries) {
        known.insert(UrlIdentityKey(ResolvedLink(entry, APageUrl)));
        result.Add(TyaUrlParser::EntryUrl(entry), TyaUrlParser::EntryTitle(entry), TyaUrlParser::EntryReason(entry),
                   true, false);
    }
    const auto addNew = [&](const QString &AUrl, const QString &ATitle) {
        if (!AUrl.isEmpty() && !known.contains(UrlIdentityKey(AUrl))) {
            known.insert(UrlIdentityKey(AUrl));
            result.Add(AUrl, ATitle, rendered, true, false);
        }
    };
    TyaUrlParser parser;
    parser.SetWideLinkSearch(AWideLinkSearch);
    parser.SetPageUrl(APage.Url);
    parser.ParseString(APage.Html);
    for (const QString &entry : parser.ResultList())
        addNew(ResolvedLink(entry, APage.Url), TyaUrlParser::EntryTitle(entry));
    for (const QString &image : APage.Images)
        addNew(image, QString());
    return result.SortedTexts();
}
