#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

#include "html/UrlResultSet.h"
#include "foundation/StatesAndPools.h"

class THtmlReader;

// Turns one HTML page into the links it holds, each with the title the page gives it: the
// values of the link attributes of every start tag and the quoted absolute URLs of script
// text, without non-links and duplicates, sorted. Relative links stay as they are.
// With WideLinkSearch it also finds the images today's pages show in other ways (srcset and
// lazy-loading attributes, CSS url() and image-set(), og:image and twitter:image, icons,
// stylesheets, video posters), tells for each link
// why it was taken, resolves relative links against the page's base element and drops
// fragments; without it the link set is the plain one above.
// A parser serves one page: the state of the tag being read is not reset between parses.
class TyaUrlParser
{
public:
    // Between the URL and the title of a result entry ("name" is the URL, "value" the title),
    // and between the title and the reason when the entry has one.
    static constexpr QChar NameValueSeparator = TUrlResultSet::NameValueSeparator;

    TyaUrlParser();
    TyaUrlParser(const TyaUrlParser &) = delete;
    TyaUrlParser &operator=(const TyaUrlParser &) = delete;
    virtual ~TyaUrlParser();

    // Parses AText, or the current DocText when AText is empty. The result is in ResultList
    // afterwards; read or copy it before the next parse.
    void ParseString(const QString &AText);
    // Parses AText as ParseString does, taking it over and letting it go as soon as it is read,
    // before the result list is made; DocText is empty afterwards.
    void ParseTakenString(QString &&AText);
    // Parses a stylesheet's text instead of a page, as the wider search reads CSS: its url()s
    // and image-sets ("stylesheet url"), and with AImports its @import rules ("stylesheet
    // import"). Links stay relative to the stylesheet. The result is in ResultList afterwards.
    void ParseStylesheet(const QString &ACss, bool AImports);
    // The reason of an entry says the link names a stylesheet of the page ("link stylesheet",
    // an @import), whose own links count as the page's.
    static bool NamesStylesheet(QStringView AReason);

    QString DocText() const;
    void SetDocText(const QString &AValue);
    // Entries hold the URL alone. Default false.
    bool UrlOnly() const;
    void SetUrlOnly(bool AValue);
    // One entry per URL; URLs differing only in the case of scheme or host are one (as in
    // TUrlResultSet). Default true.
    bool Uniqued() const;
    void SetUniqued(bool AValue);
    // The wider discovery described above. Default true.
    bool WideLinkSearch() const;
    void SetWideLinkSearch(bool AValue);
    // ResultList comes in the order the links stand in the page (each where it is first
    // found) instead of sorted. Default false.
    bool PageOrder() const;
    void SetPageOrder(bool AValue);
    // Thumbnails give way to their full size: an image inside a link (a href) is not taken,
    // and the link's entry names it as the thumbnail it stands for; an img's src is not taken
    // when its srcset has a larger candidate, whose entry names the src as its thumbnail.
    // Needs WideLinkSearch. Default false.
    bool FullSize() const;
    void SetFullSize(bool AValue);
    // An img's src whose width and height the tag declares gives the reason "img src
    // 1200x800", so that the largest image of a page can be told. Needs WideLinkSearch.
    // Default false.
    bool DeclaredSizes() const;
    void SetDeclaredSizes(bool AValue);
    // The address of the page, against which a relative base element resolves. Default empty:
    // links then stay relative when the base element is relative too.
    QString PageUrl() const;
    void SetPageUrl(const QString &AValue);
    // URL, NameValueSeparator, title (possibly empty), and with WideLinkSearch
    // NameValueSeparator and the reason ("img srcset 1600w"), and with FullSize, when the link
    // stands for a thumbnail, NameValueSeparator, the thumbnail's URL, NameValueSeparator and
    // the thumbnail's reason; the URL alone with UrlOnly. Sorted
    // ascending by a case-insensitive, locale-aware comparison (in page order with PageOrder),
    // one entry per key of TUrlResultSet.
    const QStringList &ResultList() const;

    // The parts of a result entry, split at its NameValueSeparators (an entry without one is
    // all URL; one without a second has no reason).
    static QString EntryUrl(const QString &AEntry);
    static QString EntryTitle(const QString &AEntry);
    static QString EntryReason(const QString &AEntry);
    // The thumbnail the entry's link stands for (FullSize), and why it would have been taken;
    // empty when it stands for none.
    static QString EntryThumbnail(const QString &AEntry);
    static QString EntryThumbnailReason(const QString &AEntry);
    // Whether a reason names image markup (an img's src or srcset, a picture source, a lazy
    // image's data-src, a CSS url(), og:image, an icon, a video poster): the page says the
    // link is an image, whatever its address looks like.
    static bool IsImageReason(QStringView AReason);

    // Asked for every link that passed the filters; setting AHandled drops the link.
    TyaOnGetUrlNotifyEvent OnUrlNotify;

protected:
    // The current attribute names a link: "href", "src" or "real_src".
    bool IsUrlAttribute() const;
    // Takes a quoted string from script text as a link when it is an absolute URL.
    bool CheckScriptUrl(QStringView AText);
    // Finds the quoted strings of one script statement.
    void ParseScriptStatement(QStringView AStatement);
    // Splits a script text into statements.
    void ParseScript(QStringView AText);
    void DoTextNode(THtmlReader *ASender);
    // Filters one link and stores it; with WideLinkSearch it is kept until the page is read,
    // when the base element is known.
    void AddResultUrl(QStringView AUrl, QStringView ATitle, QStringView AReason);

    QString FAttrName;
    bool FUniqued = true;
    QStringList FResultList;
    QString FUrl;
    QStringList FGetUrlList;
    QString FTitle;
    bool FUrlOnly = false;
    QString FDocText;
    QString FElementName;

private:
    // An attribute of the current tag that the wider discovery reads; Value is as written.
    struct TTagAttribute {
        QString Name;
        QString Value;
    };
    // A link found with WideLinkSearch, waiting for the end of the page.
    struct TFoundLink {
        QString Url;
        QString Title;
        QString Reason;
        // With FullSize: the thumbnail the link stands for, as written, and its reason.
        QString Thumbnail{};
        QString ThumbnailReason{};
    };

    void BeginParse();
    // Reads DocText, collecting its links.
    void ReadDocText();
    // With WideLinkSearch the found links are stored now; the result list is made.
    void EndParse();
    void StoreUrl(QStringView AUrl, QStringView ATitle, QStringView AReason);
    void AddTagLinks();
    // An image link of an img or source tag; with FullSize one inside a link (a href) is not
    // taken but noted as that link's thumbnail.
    void AddImageLink(QStringView AUrl, const QString &AReason);
    // The reason of an img's src, with its declared size when DeclaredSizes asks for it.
    QString ImageSourceReason(const QString &AReason) const;
    // A found link's value as it is stored: decoded, resolved against ABase (when set) and
    // without its fragment.
    QString ResolvedLink(const QString &AWritten, const QString &ABase) const;
    QString TagAttribute(QLatin1StringView AName) const;
    void AddFoundLinks();
    void DoEntityReference(THtmlReader *ASender);
    void DoAttributeStart(THtmlReader *ASender);
    void DoAttributeEnd(THtmlReader *ASender);
    void DoElementStart(THtmlReader *ASender);
    void DoElementEnd(THtmlReader *ASender);
    void DoEndElement(THtmlReader *ASender);
    void ResetTagState();

    bool FWideLinkSearch = true;
    bool FPageOrder = false;
    bool FFullSize = false;
    bool FDeclaredSizes = false;
    QString FPageUrl;
    // With FullSize: the found link of the a href the reader is inside, or -1.
    qsizetype FOpenAnchor = -1;

    std::vector<TTagAttribute> FTagAttributes;
    // The attribute being read is one of FTagAttributes (its last).
    bool FInTagAttribute = false;
    std::vector<TFoundLink> FFoundLinks;
    QString FBaseHref;
    bool FHasBase = false;

    // The links collected while a page is read; ParseString makes the sorted result list
    // from them once, at its end.
    TUrlResultSet FResultSet;
};
