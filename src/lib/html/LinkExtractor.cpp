#include "html/LinkExtractor.h"

#include <algorithm>
#include <utility>

#include "foundation/AsciiText.h"
#include "foundation/UrlReference.h"
#include "html/HtmlReader.h"
#include "html/LinkValues.h"
#include "foundation/yUrlUtils.h"

namespace {

// The reasons that name a stylesheet of the page: linked, imported by a <style> element, or
// imported by another stylesheet.
constexpr QStringView StylesheetLinkReason = u"link stylesheet";
constexpr QStringView StyleImportReason = u"style element import";
constexpr QStringView StylesheetImportReason = u"stylesheet import";

// A URL read from a decoded value, written back as the page would write it: the URL check
// decodes every extracted value once, and must not decode this one a second time.
QString AsWritten(QString AUrl)
{
    return AUrl.replace(u'&', QStringLiteral("&amp;"));
}

// Copies into the string's own buffer, so names read tag after tag reuse one allocation.
void AssignText(QString &ATarget, QStringView AText)
{
    ATarget.resize(AText.size());
    std::copy(AText.begin(), AText.end(), ATarget.begin());
}

// Keeps the buffer for the next text (clear would free it).
void EmptyInPlace(QString &AText)
{
    if (!AText.isEmpty())
        AText.resize(0);
}

// Values that look like links but lead nowhere.
bool IsNonLink(QStringView AUrl)
{
    if (AUrl.size() < 8 && StartsWithText(AUrl, QLatin1StringView("http:")))
        return true;
    for (const char *nonLink : {"\\", "/", "#", "javascript:void(0)", "javascript:void(0);", "javascript:",
                                "javascript:;"}) {
        if (SameText(AUrl, QLatin1StringView(nonLink)))
            return true;
    }
    return false;
}

// The attributes the wider discovery reads: links, link lists, CSS, and what qualifies them.
bool IsTagAttribute(QStringView AName)
{
    for (const char *name : {"href", "src", "real_src", "srcset", "data-src", "data-srcset", "data-original",
                             "data-lazy-src", "data-bg", "data-background", "data-bg-src", "poster", "style", "rel",
                             "property", "name", "content", "width", "height"}) {
        if (AName == QLatin1StringView(name))
            return true;
    }
    return false;
}

// Whether a space-separated list of keywords (a rel value) holds AKeyword.
bool HasKeyword(const QString &AList, QLatin1StringView AKeyword)
{
    for (const QStringView word : QStringView(AList).tokenize(u' ', Qt::SkipEmptyParts)) {
        if (SameText(TrimBlanks(word), AKeyword))
            return true;
    }
    return false;
}

// The text between AQuote at the start and its closing AQuote, a doubled quote standing for
// one; AText itself when it does not start with AQuote or the quote is never closed.
QStringView Dequoted(QStringView AText, QChar AQuote, QString &AStorage)
{
    if (AText.isEmpty() || AText[0] != AQuote)
        return AText;
    bool doubled = false;
    qsizetype close = 1;
    for (; close < AText.size(); ++close) {
        if (AText[close] != AQuote)
            continue;
        if (close + 1 < AText.size() && AText[close + 1] == AQuote) {
            doubled = true;
            ++close;
            continue;
        }
        break;
    }
    if (close >= AText.size())
        return AText;
    const QStringView inner = AText.sliced(1, close - 1);
    if (!doubled)
        return inner;
    AStorage = inner.toString();
    AStorage.replace(QString(2, AQuote), QString(AQuote));
    return AStorage;
}

// A link value that names no address to follow.
bool LeadsNowhere(QStringView AUrl)
{
    return AUrl.isEmpty() || IsNonLink(AUrl) || StartsWithText(AUrl, QLatin1StringView("javascript:"))
           || StartsWithText(AUrl, QLatin1StringView("data:"));
}

// The field of an entry after AIndex separators, up to the next one; empty when it has none.
QString EntryField(const QString &AEntry, int AIndex)
{
    qsizetype start = 0;
    for (int i = 0; i < AIndex; ++i) {
        start = AEntry.indexOf(TUrlResultSet::NameValueSeparator, start);
        if (start < 0)
            return {};
        ++start;
    }
    const qsizetype end = AEntry.indexOf(TUrlResultSet::NameValueSeparator, start);
    return end < 0 ? AEntry.sliced(start) : AEntry.sliced(start, end - start);
}

}

TyaUrlParser::TyaUrlParser() = default;

TyaUrlParser::~TyaUrlParser() = default;

void TyaUrlParser::ParseString(const QString &AText)
{
    if (!AText.isEmpty())
        FDocText = AText;
    ReadDocText();
    EndParse();
}

void TyaUrlParser::ParseTakenString(QString &&AText)
{
    FDocText = std::move(AText);
    ReadDocText();
    // The links read hold texts of their own. On a page of many links the result list is the
    // parse's largest moment: the page is gone before it is made.
    FDocText = QString();
    EndParse();
}

void TyaUrlParser::ReadDocText()
{
    BeginParse();
    THtmlReader reader;
    reader.OnAttributeStart = [this](THtmlReader *ASender) { DoAttributeStart(ASender); };
    reader.OnAttributeEnd = [this](THtmlReader *ASender) { DoAttributeEnd(ASender); };
    reader.OnTextNode = [this](THtmlReader *ASender) { DoTextNode(ASender); };
    reader.OnElementStart = [this](THtmlReader *ASender) { DoElementStart(ASender); };
    reader.OnElementEnd = [this](THtmlReader *ASender) { DoElementEnd(ASender); };
    reader.OnEndElement = [this](THtmlReader *ASender) { DoEndElement(ASender); };
    reader.OnEntityReference = [this](THtmlReader *ASender) { DoEntityReference(ASender); };
    reader.htmlStr(FDocText);
    while (reader.read()) {
    }
}

void TyaUrlParser::ParseStylesheet(const QString &ACss, bool AImports)
{
    BeginParse();
    // A stylesheet is no HTML: its text is as written, character references included.
    const TCssLinks links = CssLinks(ACss);
    for (const QString &url : links.Urls)
        AddResultUrl(AsWritten(url), QStringView(), u"stylesheet url");
    if (AImports) {
        for (const QString &url : links.Imports)
            AddResultUrl(AsWritten(url), QStringView(), StylesheetImportReason);
    }
    EndParse();
}

bool TyaUrlParser::NamesStylesheet(QStringView AReason)
{
    return AReason == StylesheetLinkReason || AReason == StyleImportReason || AReason == StylesheetImportReason;
}

void TyaUrlParser::BeginParse()
{
    FResultList.clear();
    FResultSet.Clear();
    FFoundLinks.clear();
    FBaseHref.clear();
    FHasBase = false;
    FOpenAnchor = -1;
}

void TyaUrlParser::EndParse()
{
    if (FWideLinkSearch)
        AddFoundLinks();
    FResultList = FPageOrder ? FResultSet.PageOrderTexts() : FResultSet.SortedTexts();
    FResultSet.Clear();
}

QString TyaUrlParser::DocText() const
{
    return FDocText;
}

void TyaUrlParser::SetDocText(const QString &AValue)
{
    FDocText = AValue;
}

bool TyaUrlParser::UrlOnly() const
{
    return FUrlOnly;
}

void TyaUrlParser::SetUrlOnly(bool AValue)
{
    FUrlOnly = AValue;
}

bool TyaUrlParser::Uniqued() const
{
    return FUniqued;
}

void TyaUrlParser::SetUniqued(bool AValue)
{
    FUniqued = AValue;
}

bool TyaUrlParser::WideLinkSearch() const
{
    return FWideLinkSearch;
}

void TyaUrlParser::SetWideLinkSearch(bool AValue)
{
    FWideLinkSearch = AValue;
}

bool TyaUrlParser::FullSize() const
{
    return FFullSize;
}

void TyaUrlParser::SetFullSize(bool AValue)
{
    FFullSize = AValue;
}

bool TyaUrlParser::DeclaredSizes() const
{
    return FDeclaredSizes;
}

void TyaUrlParser::SetDeclaredSizes(bool AValue)
{
    FDeclaredSizes = AValue;
}

bool TyaUrlParser::PageOrder() const
{
    return FPageOrder;
}

void TyaUrlParser::SetPageOrder(bool AValue)
{
    FPageOrder = AValue;
}

QString TyaUrlParser::PageUrl() const
{
    return FPageUrl;
}

void TyaUrlParser::SetPageUrl(const QString &AValue)
{
    FPageUrl = AValue;
}

const QStringList &TyaUrlParser::ResultList() const
{
    return FResultList;
}

QString TyaUrlParser::EntryUrl(const QString &AEntry)
{
    const qsizetype separator = AEntry.indexOf(NameValueSeparator);
    return separator < 0 ? AEntry : AEntry.first(separator);
}

QString TyaUrlParser::EntryTitle(const QString &AEntry)
{
    const qsizetype separator = AEntry.indexOf(NameValueSeparator);
    if (separator < 0)
        return {};
    const qsizetype second = AEntry.indexOf(NameValueSeparator, separator + 1);
    return second < 0 ? AEntry.sliced(separator + 1) : AEntry.sliced(separator + 1, second - separator - 1);
}

QString TyaUrlParser::EntryReason(const QString &AEntry)
{
    return EntryField(AEntry, 2);
}

QString TyaUrlParser::EntryThumbnail(const QString &AEntry)
{
    return EntryField(AEntry, 3);
}

QString TyaUrlParser::EntryThumbnailReason(const QString &AEntry)
{
    return EntryField(AEntry, 4);
}

bool TyaUrlParser::IsImageReason(QStringView AReason)
{
    // The reasons AddTagLinks and DoTextNode give: element, attribute and any descriptor.
    for (const QStringView reason : {u"img src", u"img real_src", u"video poster", u"style url", u"style element url",
                                     u"stylesheet url", u"meta og:image", u"meta twitter:image", u"link icon",
                                     u"link image_src"}) {
        if (AReason == reason)
            return true;
    }
    const qsizetype space = AReason.indexOf(u' ');
    if (space < 0)
        return false;
    const QStringView element = AReason.first(space);
    const qsizetype end = AReason.indexOf(u' ', space + 1);
    const QStringView attribute = AReason.sliced(space + 1, (end < 0 ? AReason.size() : end) - space - 1);
    if (attribute == u"srcset")
        return element == u"img" || element == u"source";
    // An img's src with its declared size ("img src 1200x800", DeclaredSizes).
    if (attribute == u"src")
        return element == u"img";
    return attribute == u"data-src" || attribute == u"data-srcset" || attribute == u"data-original"
           || attribute == u"data-lazy-src" || attribute == u"data-bg" || attribute == u"data-background"
           || attribute == u"data-bg-src";
}

bool TyaUrlParser::IsUrlAttribute() const
{
    return SameText(FAttrName, QLatin1StringView("href")) || SameText(FAttrName, QLatin1StringView("src"))
           || SameText(FAttrName, QLatin1StringView("real_src"));
}

bool TyaUrlParser::CheckScriptUrl(QStringView AText)
{
    QString doubleStorage;
    QString singleStorage;
    QStringView text = Dequoted(AText, u'"', doubleStorage);
    if (TrimBlanks(text).isEmpty())
        return false;
    text = Dequoted(text, u'\'', singleStorage);
    if (TrimBlanks(text).isEmpty())
        return false;
    if (!StartsWithText(text, QLatin1StringView("http://")) && !StartsWithText(text, QLatin1StringView("www.")))
        return false;
    AddResultUrl(text, QStringView(), u"script text");
    return true;
}

// A quote of either kind opens a string and the next quote of either kind closes it; the
// string keeps both quotes.
void TyaUrlParser::ParseScriptStatement(QStringView AStatement)
{
    const auto isQuote = [](QChar AChar) { return AChar == u'"' || AChar == u'\''; };
    const auto end = AStatement.end();
    auto open = std::find_if(AStatement.begin(), end, isQuote);
    while (open != end) {
        const auto close = std::find_if(open + 1, end, isQuote);
        if (close == end)
            return;
        const QStringView quoted = TrimBlanks(QStringView(open, close + 1));
        if (IsUrlAttribute())
            AddResultUrl(quoted, QStringView(), QString(FElementName + u' ' + FAttrName));
        else
            CheckScriptUrl(quoted);
        open = std::find_if(close + 1, end, isQuote);
    }
}

// Statements end at ';' and line breaks outside quotes; a quote is closed only by the same
// quote character.
void TyaUrlParser::ParseScript(QStringView AText)
{
    const auto flush = [this](QStringView AStatement) {
        const QStringView statement = TrimBlanks(AStatement);
        if (!statement.isEmpty())
            ParseScriptStatement(statement);
    };
    char16_t quote = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const char16_t c = AText[i].unicode();
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == u'"' || c == u'\'') {
            quote = c;
        } else if (c == u';' || c == u'\r' || c == u'\n') {
            flush(AText.sliced(start, i - start));
            start = i + 1;
        }
    }
    flush(AText.sliced(start));
}

void TyaUrlParser::DoTextNode(THtmlReader *ASender)
{
    const QStringView text = ASender->nodeValue();
    if (SameText(FElementName, QLatin1StringView("script"))) {
        // Covers the script's own attributes too, so the file of its src is not a link.
        ParseScript(text);
    } else if (SameText(FAttrName, QLatin1StringView("title"))) {
        AssignText(FTitle, text);
    } else if (FWideLinkSearch) {
        if (FInTagAttribute) {
            FTagAttributes.back().Value += text;
        } else if (FAttrName.isEmpty() && SameText(FElementName, QLatin1StringView("style"))) {
            // Written as in a stylesheet, where a character reference is just text.
            const TCssLinks links = CssLinks(text);
            for (const QString &url : links.Urls)
                AddResultUrl(AsWritten(url), QStringView(), u"style element url");
            for (const QString &url : links.Imports)
                AddResultUrl(AsWritten(url), QStringView(), StyleImportReason);
        }
    } else if (IsUrlAttribute()) {
        FUrl = TrimBlanks(text).toString();
        if (!FUrl.isEmpty())
            FGetUrlList.append(FUrl);
    }
}

void TyaUrlParser::AddResultUrl(QStringView AUrl, QStringView ATitle, QStringView AReason)
{
    if (FWideLinkSearch)
        FFoundLinks.push_back({AUrl.toString(), ATitle.toString(), AReason.toString()});
    else
        StoreUrl(AUrl, ATitle, QStringView());
}

void TyaUrlParser::StoreUrl(QStringView AUrl, QStringView ATitle, QStringView AReason)
{
    const QStringView url = TrimBlanks(AUrl);
    if (url.isEmpty() || IsNonLink(url))
        return;
    if (OnUrlNotify) {
        bool handled = false;
        OnUrlNotify(url.toString(), QString(), ATitle.toString(), handled);
        if (handled)
            return;
    }
    FResultSet.Add(url, ATitle, AReason, FUniqued, FUrlOnly);
}

// What each attribute of the tag gives; the reason names the element and the attribute.
void TyaUrlParser::AddTagLinks()
{
    if (FTagAttributes.empty())
        return;
    if (FElementName == u"base") {
        const QString href = TagAttribute(QLatin1StringView("href"));
        if (!FHasBase && !TrimBlanks(href).isEmpty()) {
            FBaseHref = href;
            FHasBase = true;
        }
        return;
    }
    const bool isImage = FElementName == u"img" || FElementName == u"source";
    // With FullSize an img's src gives way to a larger candidate of its srcset, whose entry
    // keeps the src as the thumbnail it stands for.
    const QString src = TagAttribute(QLatin1StringView("src"));
    QString srcsetReason;
    if (FFullSize && FOpenAnchor < 0 && FElementName == u"img" && !TrimBlanks(src).isEmpty()) {
        for (const char *name : {"srcset", "data-srcset"}) {
            const TSrcsetCandidate largest =
                LargestSrcsetCandidate(DecodeCharacterReferences(TagAttribute(QLatin1StringView(name))));
            if (largest.Url.isEmpty())
                continue;
            if (TrimBlanks(DecodeCharacterReferences(src)) != TrimBlanks(largest.Url))
                srcsetReason = FElementName + u' ' + QLatin1StringView(name) + u' ' + largest.Descriptor;
            break;
        }
    }
    const bool srcGivesWay = !srcsetReason.isEmpty();
    for (const TTagAttribute &attribute : FTagAttributes) {
        const QString &name = attribute.Name;
        const QString reason = FElementName + u' ' + name;
        if (isImage && (name == u"src" || name == u"real_src")) {
            if (!srcGivesWay || name != u"src")
                AddImageLink(attribute.Value, name == u"src" ? ImageSourceReason(reason) : reason);
        } else if (name == u"href" || name == u"src" || name == u"real_src") {
            // Values stay as written, as the plain search hands them on.
            QString linkReason = reason;
            if (FElementName == u"link" && name == u"href") {
                const QString rel = TagAttribute(QLatin1StringView("rel"));
                if (HasKeyword(rel, QLatin1StringView("icon")))
                    linkReason = QStringLiteral("link icon");
                else if (HasKeyword(rel, QLatin1StringView("image_src")))
                    linkReason = QStringLiteral("link image_src");
                else if (HasKeyword(rel, QLatin1StringView("stylesheet")))
                    linkReason = StylesheetLinkReason.toString();
            }
            if (FFullSize && FElementName == u"a" && name == u"href")
                FOpenAnchor = qsizetype(FFoundLinks.size());
            AddResultUrl(attribute.Value, FTitle, linkReason);
        } else if ((name == u"srcset" && isImage) || name == u"data-srcset") {
            const TSrcsetCandidate candidate = LargestSrcsetCandidate(DecodeCharacterReferences(attribute.Value));
            if (candidate.Url.isEmpty())
                continue;
            const QString candidateReason = reason + u' ' + candidate.Descriptor;
            if (srcGivesWay && candidateReason == srcsetReason)
                FFoundLinks.push_back({AsWritten(candidate.Url), FTitle, candidateReason, src, QStringLiteral("img src")});
            else
                AddImageLink(AsWritten(candidate.Url), candidateReason);
        } else if (name == u"data-src" || name == u"data-original" || name == u"data-lazy-src"
                   || (name == u"poster" && FElementName == u"video")) {
            AddImageLink(attribute.Value, reason);
        } else if (name == u"data-bg" || name == u"data-background" || name == u"data-bg-src") {
            // Lazy loaders write a background as an address or as the CSS value it becomes.
            const QList<QString> urls = CssLinks(DecodeCharacterReferences(attribute.Value)).Urls;
            if (urls.isEmpty())
                AddResultUrl(attribute.Value, FTitle, reason);
            for (const QString &url : urls)
                AddResultUrl(AsWritten(url), FTitle, reason);
        } else if (name == u"style") {
            for (const QString &url : CssLinks(DecodeCharacterReferences(attribute.Value)).Urls)
                AddResultUrl(AsWritten(url), FTitle, u"style url");
        } else if (name == u"content" && FElementName == u"meta") {
            QString property = TagAttribute(QLatin1StringView("property"));
            if (property.isEmpty())
                property = TagAttribute(QLatin1StringView("name"));
            const QStringView kind = TrimBlanks(QStringView(property));
            if (SameText(kind, QLatin1StringView("og:image")))
                AddResultUrl(attribute.Value, FTitle, u"meta og:image");
            else if (SameText(kind, QLatin1StringView("twitter:image"))
                     || SameText(kind, QLatin1StringView("twitter:image:src")))
                AddResultUrl(attribute.Value, FTitle, u"meta twitter:image");
        }
    }
}

void TyaUrlParser::AddImageLink(QStringView AUrl, const QString &AReason)
{
    if (FFullSize && FOpenAnchor >= 0 && IsImageReason(AReason)) {
        // The first image inside the link is its thumbnail; any further one shows the same.
        TFoundLink &anchor = FFoundLinks[size_t(FOpenAnchor)];
        if (anchor.Thumbnail.isEmpty()) {
            anchor.Thumbnail = AUrl.toString();
            anchor.ThumbnailReason = AReason;
        }
        return;
    }
    AddResultUrl(AUrl, FTitle, AReason);
}

QString TyaUrlParser::ImageSourceReason(const QString &AReason) const
{
    if (!FDeclaredSizes || FElementName != u"img")
        return AReason;
    bool widthOk = false;
    bool heightOk = false;
    const int width = TrimBlanks(TagAttribute(QLatin1StringView("width"))).toInt(&widthOk);
    const int height = TrimBlanks(TagAttribute(QLatin1StringView("height"))).toInt(&heightOk);
    if (!widthOk || !heightOk || width <= 0 || height <= 0)
        return AReason;
    return AReason + u' ' + QString::number(width) + u'x' + QString::number(height);
}

QString TyaUrlParser::TagAttribute(QLatin1StringView AName) const
{
    for (const TTagAttribute &attribute : FTagAttributes) {
        if (attribute.Name == AName)
            return attribute.Value;
    }
    return {};
}

// The page is read: the base element is known, so relative links resolve against it.
// Fragments name a place in a file, not a file: without them the extension shows.
void TyaUrlParser::AddFoundLinks()
{
    QString base;
    if (FHasBase) {
        base = TrimBlanks(DecodeCharacterReferences(FBaseHref));
        if (HasUrlScheme(FPageUrl))
            base = ResolveUrlReference(FPageUrl, base);
        if (!HasUrlScheme(base))
            base.clear();
    }
    FResultSet.Reserve(qsizetype(FFoundLinks.size()));
    for (TFoundLink &found : FFoundLinks) {
        // Each link's texts go as it is stored, so that a page of many links holds them once.
        TFoundLink link = std::exchange(found, TFoundLink());
        // A link that leads nowhere (a script's "#") shows its thumbnail: it is taken itself.
        if (!link.Thumbnail.isEmpty() && LeadsNowhere(TrimBlanks(link.Url))) {
            link.Url = std::exchange(link.Thumbnail, QString());
            link.Reason = link.ThumbnailReason;
        }
        const QString written = TrimBlanks(link.Url);
        if (StartsWithText(written, QLatin1StringView("data:")))
            continue;
        if (StartsWithText(written, QLatin1StringView("javascript:"))) {
            StoreUrl(written, link.Title, link.Reason);
            continue;
        }
        const QString url = ResolvedLink(written, base);
        const QString thumbnail = TrimBlanks(link.Thumbnail);
        if (thumbnail.isEmpty() || StartsWithText(thumbnail, QLatin1StringView("data:")))
            StoreUrl(url, link.Title, link.Reason);
        else
            StoreUrl(url, link.Title,
                     QString(link.Reason + NameValueSeparator + ResolvedLink(thumbnail, base) + NameValueSeparator
                             + link.ThumbnailReason));
    }
    // Its room too: the result list is made next, and a page of many links needs it there.
    std::vector<TFoundLink>().swap(FFoundLinks);
}

QString TyaUrlParser::ResolvedLink(const QString &AWritten, const QString &ABase) const
{
    // Decoded before the fragment is cut: the '#' of "&#38;" is no fragment.
    QString url = WithBrowserSlashes(TrimBlanks(DecodeCharacterReferences(AWritten)), ABase.isEmpty() ? FPageUrl : ABase);
    if (!ABase.isEmpty() && !HasUrlScheme(url) && !StartsWithText(url, QLatin1StringView("www")))
        url = ResolveUrlReference(ABase, url);
    const qsizetype hash = url.indexOf(u'#');
    if (hash >= 0)
        url.truncate(hash);
    return AsWritten(url);
}

void TyaUrlParser::DoEntityReference(THtmlReader *ASender)
{
    // Kept as written: the values of links are handed on raw.
    if (!FInTagAttribute)
        return;
    QString &value = FTagAttributes.back().Value;
    value += u'&';
    value += ASender->nodeName();
    value += u';';
}

void TyaUrlParser::DoAttributeStart(THtmlReader *ASender)
{
    AssignText(FAttrName, ASender->nodeName());
    FInTagAttribute = FWideLinkSearch && !SameText(FElementName, QLatin1StringView("script"))
                      && IsTagAttribute(FAttrName);
    if (FInTagAttribute)
        FTagAttributes.push_back({FAttrName, QString()});
}

void TyaUrlParser::DoAttributeEnd(THtmlReader *)
{
    EmptyInPlace(FAttrName);
    FInTagAttribute = false;
}

void TyaUrlParser::DoElementStart(THtmlReader *ASender)
{
    ResetTagState();
    AssignText(FElementName, ASender->nodeName());
    // Links do not nest: a new one ends the one before.
    if (FElementName == u"a")
        FOpenAnchor = -1;
}

// The start tag closed: a title counts wherever it stands in the tag and serves every link
// attribute of it.
void TyaUrlParser::DoElementEnd(THtmlReader *)
{
    if (FWideLinkSearch)
        AddTagLinks();
    for (qsizetype i = 0; i < FGetUrlList.size(); ++i)
        AddResultUrl(FGetUrlList.at(i), FTitle, QStringView());
    ResetTagState();
}

void TyaUrlParser::DoEndElement(THtmlReader *ASender)
{
    if (SameText(ASender->nodeName(), QLatin1StringView("a")))
        FOpenAnchor = -1;
    ResetTagState();
    EmptyInPlace(FElementName);
}

void TyaUrlParser::ResetTagState()
{
    EmptyInPlace(FAttrName);
    EmptyInPlace(FTitle);
    FUrl.clear();
    FGetUrlList.clear();
    FTagAttributes.clear();
    FInTagAttribute = false;
}
