/*
 * Tests for TyaUrlParser, which takes links from HTML and sorts them into a list. Each test sets
 * the parser's flags (uniqued, URL only, wide search), parses markup and compares ResultList. Each
 * entry is a URL and a title, plus a reason under the wider search, joined by NameValueSeparator.
 * A randomized check builds markup soup from fixed pieces and records every link handed to
 * OnUrlNotify. It then rebuilds the expected list with PlainResult and compares it under the
 * default and a German locale. Other tests cover the veto callback, the DocText fallback, image
 * reasons and stylesheet parsing.
 */
#include <gtest/gtest.h>

#include <QCollator>
#include <QRegularExpression>
#include <QStringList>

#include <random>

#include "html/LinkExtractor.h"

namespace {

// The result list with each separator shown as '|'; the plain link search unless AWide.
QString Links(const QString &AHtml, bool AUniqued = true, bool AUrlOnly = false, bool AWide = false)
{
    // A fresh parser per call, so no result list or DocText carries over from one case to the
    // next.
    TyaUrlParser parser;
    parser.SetUniqued(AUniqued);
    parser.SetUrlOnly(AUrlOnly);
    parser.SetWideLinkSearch(AWide);
    // The wide search resolves relative links against this page URL and any base tags. The plain
    // search keeps links as written, which is why its expectations still show "a.jpg" or "../s/".
    parser.SetPageUrl(QStringLiteral("http://h/dir/page.html"));
    parser.ParseString(AHtml);
    // Replacing the separator lets expectations be written as plain text. An untitled entry reads
    // "x.htm|", and a wide one without a title reads "b.gif||img src". An empty list joins to "".
    QStringList entries = parser.ResultList();
    for (QString &entry : entries)
        entry.replace(TyaUrlParser::NameValueSeparator, u'|');
    return entries.join(u' ');
}

// One plain-search case: the markup and the joined result Links should produce for it.
struct LinkCase {
    const char16_t *Html;
    const char16_t *Links;
};

// Runs each case through Links with the plain search and given flags; on failure the markup is
// printed to identify the case.
void ExpectLinks(std::initializer_list<LinkCase> ACases, bool AUniqued = true, bool AUrlOnly = false)
{
    for (const LinkCase &c : ACases) {
        const QString html = QString::fromUtf16(c.Html);
        EXPECT_EQ(Links(html, AUniqued, AUrlOnly), QString::fromUtf16(c.Links)) << html.toStdString();
    }
}

}

// Titles attach whatever the attribute order, and real_src adds a second entry with the img's
// title. Values are trimmed but keep their entities. A tag without '>' gives nothing, nor does
// bare text or anything inside comments or CDATA. The order ignores case, so "A.htm" comes before
// "b.htm".
TEST(UrlParser, TakesLinkAttributesWithTheTagsTitle)
{
    ExpectLinks({
        {u"<a title='Home' href='/index.htm'>", u"/index.htm|Home"},
        {u"<a href='/index.htm' title='Home'>", u"/index.htm|Home"},
        {u"<img src='a.gif' real_src='b.gif' TITLE=p>", u"a.gif|p b.gif|p"},
        {u"<A HREF=' x.htm\t'>", u"x.htm|"},
        {u"<a href='a.php?x=1&amp;y=2'>", u"a.php?x=1&amp;y=2|"},
        {u"<a href=dir/x.htm>", u"dir/x.htm|"},
        {u"<a href=x.htm title=T></a><img src=b.gif>", u"b.gif| x.htm|T"},
        {u"<a title=T href=x.htm", u""},
        {u"<a href=''><a href='  '>", u""},
        {u"<p>http://h/x.htm</p><a>http://h/y.htm</a>", u""},
        {u"<!-- <a href='x.htm'> --><![CDATA[<a href='y.htm'>]]>", u""},
        {u"<a href='b.htm'><a href='A.htm'><a href='c.htm'>", u"A.htm| b.htm| c.htm|"},
    });
}

TEST(UrlParser, DropsNonLinks)
{
    // Placeholders such as '#', the javascript void forms, a bare scheme, '/' and '\\' are
    // dropped. Other javascript calls, fragments like "#top" and a scheme with a host are kept.
    ExpectLinks({
        {u"<a href='#'><a href='javascript:;'><a href='http://'><a href='/'><a href='\\'>", u""},
        {u"<a href='JavaScript:Void(0)'><a href='javascript:void(0);'><a href='javascript:'>", u""},
        {u"<a href='http:/x'><a href='HTTP:'>", u""},
        {u"<a href='javascript:go()'><a href='#top'><a href='http://x'>", u"#top| http://x| javascript:go()|"},
        {u"<a href='mailto:a@b'><a href='../up.htm'>", u"../up.htm| mailto:a@b|"},
    });
}

// With uniquing, scheme and host ignore case but the path does not. A titled link replaces an
// untitled one with the same key, and among titled ones the first title stays.
TEST(UrlParser, KeepsOneEntryPerUrlPreferringTitles)
{
    ExpectLinks({
        {u"<a href='http://h/x'><a href='HTTP://H/x' title='T'>", u"HTTP://H/x|T"},
        {u"<a href='HTTP://H/x' title='T'><a href='http://h/x'>", u"HTTP://H/x|T"},
        {u"<a href='x.htm' title='A'><a href='x.htm' title='B'>", u"x.htm|A"},
        {u"<a href='//h/x'><a href='//H/x'>", u"//h/x|"},
        // Beyond scheme and host the case counts: two files on most servers.
        {u"<a href='a.jpg'><a href='A.jpg'><a href='http://h/a.jpg'><a href='HTTP://h/A.jpg'>",
         u"A.jpg| a.jpg| HTTP://h/A.jpg| http://h/a.jpg|"},
    });
    ExpectLinks(
        {
            {u"<a href='http://h/x' title=A><a href='http://h/x' title=B><a href='HTTP://H/x' title=a>"
             u"<a href='http://h/x'>",
             u"http://h/x| http://h/x|A http://h/x|B"},
            {u"<a href=x title=A><a href=X title=a>", u"X|a x|A"},
        },
        false);
    ExpectLinks(
        {
            {u"<a href='http://h/x'><a href='HTTP://H/x' title=T><a href='http://h/x' title=U>", u"http://h/x"},
            {u"<a href='http://h/x' title=T><a href='HTTP://H/x'>", u"http://h/x"},
            {u"<a href='http://h/x'><a href='HTTP://H/x' title=T>", u"HTTP://H/x"},
            {u"<a href=b><a href=a><a href=B>", u"a B b"},
        },
        true, true);
}

TEST(UrlParser, FindsAbsoluteUrlsInScripts)
{
    // Only quoted absolute-looking strings in script text count, so 'p2.htm' and the quoted text
    // in a later <p> are not taken. A script's src attribute is taken as written, quotes included.
    ExpectLinks({
        {u"<script src='lib.js'></script>", u""},
        {u"<script>var u = 'http://h/p.htm'; var v = 'p2.htm';</script>", u"http://h/p.htm|"},
        {u"<script>go(\"www.h.com/a\", 'https://h/b', 'HTTP://h/c')</script>", u"HTTP://h/c| www.h.com/a|"},
        {u"<script>a = \"x;y\"; b = 'http://h/q;r'\r\nc = \"it's\" + 'http://h/s'</script>",
         u"http://h/q;r|"},
        {u"<script>x('http://h/1')</script><p>'http://h/2'</p>", u"http://h/1|"},
        {u"<script src=\"'s.js'\">", u"'s.js'|"},
        {u"<script>u = ' http://h/t '; w = ''; v = 'www.h/x '</script>", u"www.h/x|"},
    });
}

// The callback sees each link after trimming, with its title, an empty referer and AHandled false.
// Setting AHandled drops the link; '#' is filtered before the callback is asked.
TEST(UrlParser, AsksTheVetoCallback)
{
    TyaUrlParser parser;
    parser.SetWideLinkSearch(false);
    QStringList asked;
    parser.OnUrlNotify = [&](const QString &AUrl, const QString &AReferer, const QString &ATitle, bool &AHandled) {
        EXPECT_FALSE(AHandled);
        EXPECT_TRUE(AReferer.isEmpty());
        asked.append(AUrl + u'|' + ATitle);
        AHandled = AUrl.contains(u"ad");
    };
    parser.ParseString(QStringLiteral("<a href=' ad.htm ' title=A><a href=b.htm title=B><a href=#>"));
    EXPECT_EQ(asked, QStringList({QStringLiteral("ad.htm|A"), QStringLiteral("b.htm|B")}));
    // "ad.htm" was vetoed and '#' never reached the callback, so only b.htm remains.
    EXPECT_EQ(parser.ResultList(), QStringList(QStringLiteral("b.htm") + TyaUrlParser::NameValueSeparator + u'B'));
}

// An empty argument makes ParseString read the text stored by SetDocText. A non-empty argument
// replaces DocText and the previous results.
TEST(UrlParser, ParsesTheDocTextWhenGivenNothing)
{
    TyaUrlParser parser;
    parser.SetWideLinkSearch(false);
    parser.SetDocText(QStringLiteral("<a href=a.htm>"));
    parser.ParseString(QString());
    ASSERT_EQ(parser.ResultList().size(), 1);
    EXPECT_EQ(TyaUrlParser::EntryUrl(parser.ResultList().constFirst()), u"a.htm");
    EXPECT_TRUE(TyaUrlParser::EntryTitle(parser.ResultList().constFirst()).isEmpty());
    parser.ParseString(QStringLiteral("<a href=b.htm title=T>"));
    EXPECT_EQ(parser.DocText(), u"<a href=b.htm title=T>");
    ASSERT_EQ(parser.ResultList().size(), 1);
    EXPECT_EQ(TyaUrlParser::EntryUrl(parser.ResultList().constFirst()), u"b.htm");
    EXPECT_EQ(TyaUrlParser::EntryTitle(parser.ResultList().constFirst()), u"T");
    // An entry without a separator is all URL with an empty title.
    EXPECT_EQ(TyaUrlParser::EntryUrl(QStringLiteral("u")), u"u");
    EXPECT_TRUE(TyaUrlParser::EntryTitle(QStringLiteral("u")).isEmpty());
}

namespace {

// The result list built the plain way: each link that passed the filters looked up and
// inserted into a sorted list as it comes.
QStringList PlainResult(const QList<std::pair<QString, QString>> &ALinks, bool AUniqued, bool AUrlOnly)
{
    // The primary order compares without case, in the current default locale's collation.
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // A link's scheme and host ignore case (a relative link has neither), the rest does not;
    // titles ignore case.
    const auto linkKey = [](const QString &ALink) {
        static const QRegularExpression host(QStringLiteral("^([A-Za-z0-9+.-]+://|//)([^/?#]*@)?([^/?#]*)"));
        const QRegularExpressionMatch match = host.match(ALink);
        if (!match.hasMatch())
            return ALink;
        QString key = ALink;
        key.replace(0, match.capturedLength(1), match.captured(1).toLower());
        key.replace(match.capturedStart(3), match.capturedLength(3), match.captured(3).toLower());
        return key;
    };
    const auto entryKey = [&](const QString &AEntry) {
        const QString url = TyaUrlParser::EntryUrl(AEntry);
        // The URL's key followed by the separator and title case-folded, so "x|A" and "x|a" share
        // a key.
        return linkKey(url) + AEntry.mid(url.size()).toCaseFolded();
    };
    const auto less = [&](const QString &ALeft, const QString &ARight) {
        // Ties are broken first by case-folded code units, then by raw entry keys. So "B|" and
        // "b|" tie twice and end with 'B' before 'b', giving a total, locale-independent tie
        // order.
        int compared = collator.compare(ALeft, ARight);
        if (compared == 0)
            compared = ALeft.toCaseFolded().compare(ARight.toCaseFolded());
        return compared != 0 ? compared < 0 : entryKey(ALeft) < entryKey(ARight);
    };
    const auto same = [&](const QString &ALeft, const QString &ARight) { return entryKey(ALeft) == entryKey(ARight); };
    QStringList list;
    for (const auto &link : ALinks) {
        // Named copies: a lambda below reads the URL, and structured bindings cannot be captured.
        const QString url = link.first;
        const QString title = link.second;
        // Uniquing looks for an earlier entry whose URL has the same key, titles aside.
        if (AUniqued) {
            const auto old = std::find_if(list.begin(), list.end(), [&](const QString &AEntry) {
                return linkKey(TyaUrlParser::EntryUrl(AEntry)) == linkKey(url);
            });
            if (old != list.end()) {
                // The earlier entry stays if it has a title (outside URL-only mode) or the
                // newcomer has none. Otherwise it is removed and the newcomer inserted in its
                // sorted place.
                if ((!AUrlOnly && !TyaUrlParser::EntryTitle(*old).isEmpty()) || title.isEmpty())
                    continue;
                list.erase(old);
            }
        }
        const QString entry = AUrlOnly ? url : url + TyaUrlParser::NameValueSeparator + title;
        // Even without uniquing an entry equal by entryKey to one already listed is skipped.
        if (std::none_of(list.begin(), list.end(), [&](const QString &AOld) { return same(AOld, entry); }))
            list.insert(std::lower_bound(list.begin(), list.end(), entry, less), entry);
    }
    return list;
}

void ExpectPlainResultsOnSoup(unsigned ASeed)
{
    // Whole links from a small set, so that URLs and titles repeat, between pieces of markup.
    static const char16_t *const Pieces[] = {
        u"<a href=x.htm>",      u"<a href=X.HTM title=T>", u"<a title=t href='x.htm'>", u"<a href=x.htm title=U>",
        u"<img src=\u00e9.gif>", u"<img src=\u00c9.GIF title=\u00c9>", u"<a href=y title=''>", u"<a href=Y>",
        u"<a href=",            u"<img src='",             u" title=",                  u"real_src=",
        u"<script>",            u"</script>",              u"'http://h/'",              u"\"www.h\"",
        u"'",                   u"\"",                     u">",                        u"#",
        u";",                   u"\r\n",                   u" ",                        u"&amp;",
        u"&#65;",               u"<!--",                   u"-->",                      u"/",
        u"=",                   u"<",                      u"x",                        u"Y",
        u"<![CDATA[",           u"]]>",                    u"<!DOCTYPE html>",          u"</",
        u"<a href='http://H/x.htm'>", u"<a href=HTTP://h/X.htm title=T>",
    };
    // A fixed seed makes each failing soup reproducible. Each of the 600 soups is at least 200
    // characters, and i%2 and i%3 cycle through all four flag combinations every six rounds.
    std::mt19937 random(ASeed);
    std::uniform_int_distribution<std::size_t> pick(0, std::size(Pieces) - 1);
    for (int i = 0; i < 600; ++i) {
        QString soup;
        while (soup.size() < 200)
            soup += QString::fromUtf16(Pieces[pick(random)]);
        const bool uniqued = i % 2 == 0;
        const bool urlOnly = i % 3 == 0;
        TyaUrlParser parser;
        parser.SetUniqued(uniqued);
        parser.SetUrlOnly(urlOnly);
        parser.SetWideLinkSearch(false);
        QList<std::pair<QString, QString>> links;
        // Every link reaching the callback is recorded and AHandled is left unset, so all are
        // accepted and PlainResult sees the same input as the parser.
        parser.OnUrlNotify = [&](const QString &AUrl, const QString &, const QString &ATitle, bool &) {
            links.append({AUrl, ATitle});
        };
        parser.ParseString(soup);
        // ASSERT returns from this helper at the first mismatch, printing the soup that caused it.
        ASSERT_EQ(parser.ResultList(), PlainResult(links, uniqued, urlOnly)) << soup.toStdString();
    }
}

}

TEST(UrlParser, KeepsTheResultRulesOnAnySoup)
{
    ExpectPlainResultsOnSoup(77);
}

TEST(UrlParser, KeepsTheResultRulesInALocalesOrder)
{
    // A default-constructed QLocale is the current default. ASSERT in the helper only leaves the
    // helper, so the restore below still runs after a failure.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ExpectPlainResultsOnSoup(78);
    QLocale::setDefault(saved);
}

// Wide search resolves against base tags and the page and takes the largest srcset candidate. It
// also takes lazy-load attributes, CSS url() and image-set(), meta images, link rels and video
// posters, and drops fragments; plain search keeps only its own attributes.
TEST(UrlParser, FindsTheImagesOfTodaysPagesWithTheReason)
{
    // Entries are URL|title|reason with the wider search, and the plain set without it; the
    // page is http://h/dir/page.html.
    struct WideCase {
        const char16_t *Html;
        const char16_t *Wide;
        const char16_t *Plain;
    };
    const WideCase cases[] = {
        {u"<a href=x.htm title=T><img src=b.gif>", u"b.gif||img src x.htm|T|a href", u"b.gif| x.htm|T"},
        {u"<base href='http://cdn/x/'><img src='a.jpg'><img src='//o/b.jpg'>",
         u"http://cdn/x/a.jpg||img src http://o/b.jpg||img src", u"//o/b.jpg| a.jpg| http://cdn/x/|"},
        {u"<a href='p/q.htm'><base href='../s/'><base href='/t/'><a href='http://e/f.htm'>",
         u"http://e/f.htm||a href http://h/s/p/q.htm||a href", u"../s/| /t/| http://e/f.htm| p/q.htm|"},
        {u"<img src=s.jpg srcset='m.jpg 800w, l.jpg 1600w,xs.jpg 100w' title=Big>",
         u"l.jpg|Big|img srcset 1600w s.jpg|Big|img src", u"s.jpg|Big"},
        {u"<picture><source srcset='a,1.webp, b.webp 2x, c.webp 1.5x'><img src=d.jpg></picture>",
         u"b.webp||source srcset 2x d.jpg||img src", u"d.jpg|"},
        {u"<img src='data:image/gif;base64,R0' data-src=d.jpg data-srcset='e.jpg, f.jpg 3x' data-original=g.jpg "
         u"data-lazy-src=h.jpg>",
         u"d.jpg||img data-src f.jpg||img data-srcset 3x g.jpg||img data-original h.jpg||img data-lazy-src",
         u"data:image/gif;base64,R0|"},
        {u"<div style=\"background: url(&quot;bg.png&quot;), url( 'x.png' )\" title=D>",
         u"bg.png|D|style url x.png|D|style url", u""},
        {u"<style>.a{background:url(s1.png)} .b{background:URL(\"s2.png\")}</style>",
         u"s1.png||style element url s2.png||style element url", u""},
        {u"<meta property='og:image' content='https://h/og.jpg'><meta name=description content=x.jpg>",
         u"https://h/og.jpg||meta og:image", u""},
        {u"<link rel='shortcut icon' href='/favicon.ico'><link rel=image_src href=i.jpg><link rel=stylesheet "
         u"href=s.css>",
         u"/favicon.ico||link icon i.jpg||link image_src s.css||link stylesheet", u"/favicon.ico| i.jpg| s.css|"},
        {u"<video poster=p.jpg src=v.mp4></video><div poster=n.jpg>", u"p.jpg||video poster v.mp4||video src",
         u"v.mp4|"},
        {u"<a href='photo.jpg#top'><a href='#top'>", u"photo.jpg||a href", u"#top| photo.jpg#top|"},
        {u"<script>u = 'http://h/s.jpg'</script>", u"http://h/s.jpg||script text", u"http://h/s.jpg|"},
        // Values are handed on as written, whatever kind of attribute holds them: the URL check
        // decodes them once.
        {u"<a href='a.php?x=1&amp;amp;y'><img data-src='d.php?x=1&amp;amp;y' srcset='s.php?x=1&amp;amp;y 2x'>",
         u"a.php?x=1&amp;amp;y||a href d.php?x=1&amp;amp;y||img data-src s.php?x=1&amp;amp;y||img srcset 2x",
         u"a.php?x=1&amp;amp;y|"},
        // References are decoded before the fragment is cut: "&#38;" is an '&', not a fragment.
        {u"<img src='x.jpg?a=1&#38;b=2'><a href='p.jpg&#35;top'>", u"p.jpg||a href x.jpg?a=1&amp;b=2||img src",
         u"p.jpg&#35;top| x.jpg?a=1&#38;b=2|"},
        {u"<base href='/b/'><img src='img\\a.jpg'><img src='..\\c.jpg?x\\y'>",
         u"http://h/b/img/a.jpg||img src http://h/c.jpg?x\\y||img src", u"..\\c.jpg?x\\y| /b/| img\\a.jpg|"},
        // Unquoted values run to white space or '>', as browsers read them.
        {u"<link rel=stylesheet href=css/site.css><img src=img/a.png><img src=b.png/><br/>",
         u"b.png/||img src css/site.css||link stylesheet img/a.png||img src", u"b.png/| css/site.css| img/a.png|"},
        {u"<div data-bg='bg.jpg'></div><div data-background=\"url('b2.jpg')\"></div><section data-bg-src=b3.jpg>",
         u"b2.jpg||div data-background b3.jpg||section data-bg-src bg.jpg||div data-bg", u""},
        {u"<meta name='twitter:image' content='/tw.jpg'><meta name=twitter:image:src content=tw2.jpg>",
         u"/tw.jpg||meta twitter:image tw2.jpg||meta twitter:image", u""},
        {u"<div style='background-image: image-set(\"a.png\" 1x, \"a-2x.png\" 2x); "
         u"mask: -webkit-image-set(url(m1.png) 1x, url(m3.png) 3dppx)'>",
         u"a-2x.png||style url m3.png||style url", u""},
        {u"<style>@import url(base.css); @import 'print.css' print; /* url(old.png) */ .a{background:url(s.png)}"
         u"</style>",
         u"base.css||style element import print.css||style element import s.png||style element url", u""},
    };
    // Each case is checked in both modes, uniqued and with titles.
    for (const WideCase &c : cases) {
        const QString html = QString::fromUtf16(c.Html);
        EXPECT_EQ(Links(html, true, false, true), QString::fromUtf16(c.Wide)) << html.toStdString();
        EXPECT_EQ(Links(html), QString::fromUtf16(c.Plain)) << html.toStdString();
    }
    // A hand-built entry with three fields; EntryReason reads the third, and a two-field entry has
    // an empty reason.
    const QString entry = QStringLiteral("u\x10t\x10why");
    EXPECT_EQ(TyaUrlParser::EntryUrl(entry), u"u");
    EXPECT_EQ(TyaUrlParser::EntryTitle(entry), u"t");
    EXPECT_EQ(TyaUrlParser::EntryReason(entry), u"why");
    EXPECT_TRUE(TyaUrlParser::EntryReason(QStringLiteral("u\x10t")).isEmpty());
}

// Whatever image markup names is an image by what the page says; a plain link, a stylesheet
// and a script's text are not.
TEST(UrlParser, TellsTheReasonsOfImageMarkup)
{
    // Reasons from image markup, CSS url() values, image meta tags, icons and posters count as
    // images.
    for (const char16_t *reason :
         {u"img src", u"img srcset 1600w", u"source srcset 2x", u"img data-src", u"img data-srcset 3x",
          u"div data-bg", u"div data-background", u"section data-bg-src", u"style url", u"style element url",
          u"stylesheet url", u"meta og:image", u"meta twitter:image", u"link icon", u"link image_src",
          u"video poster"})
        EXPECT_TRUE(TyaUrlParser::IsImageReason(reason)) << QString::fromUtf16(reason).toStdString();
    // Plain links, video sources, stylesheet links and imports, script text, srcset on an anchor
    // and an empty reason do not.
    for (const char16_t *reason : {u"a href", u"video src", u"link stylesheet", u"style element import",
                                   u"stylesheet import", u"script text", u"a srcset 2x", u""})
        EXPECT_FALSE(TyaUrlParser::IsImageReason(reason)) << QString::fromUtf16(reason).toStdString();
}

// The stylesheet's own URL stands as the page URL, and results stay relative to it, e.g.
// "../img/a.png".
TEST(UrlParser, TakesTheLinksOfAStylesheet)
{
    // As written in a stylesheet: no character references, comments and other strings name
    // nothing, data URLs and fragments go, and the links stay relative to the stylesheet.
    const QString css = QStringLiteral(
        "@import \"more.css\"; @IMPORT url(print.css) print;\n"
        ".a{background:url(../img/a.png#x)} .b{background:url(\"data:image/png;base64,AA\")}\n"
        ".c{background-image:image-set('c.png' 1x, 'c2.png' 192dpi)} .d{content:\"url(no.png)\"}\n"
        "/* .old{background:url(old.png)} */ .e{background:url( 'e.png?a=1&amp;b' )} .f{fill:url(#grad)}");
    // AImports decides whether @import targets are added to the url() results.
    const auto links = [&](bool AImports) {
        TyaUrlParser parser;
        parser.SetPageUrl(QStringLiteral("http://h/css/site.css"));
        parser.ParseStylesheet(css, AImports);
        QStringList entries = parser.ResultList();
        for (QString &entry : entries)
            entry.replace(TyaUrlParser::NameValueSeparator, u'|');
        return entries.join(u' ');
    };
    // Entries hold '&' written as "&amp;", so the stylesheet's literal "&amp;" comes out as
    // "&amp;amp;". The "#x" fragment and the data URL are gone, and "#grad", the commented url and
    // the quoted "url(no.png)" name nothing.
    const QString urls = QStringLiteral("../img/a.png||stylesheet url c2.png||stylesheet url "
                                        "e.png?a=1&amp;amp;b||stylesheet url");
    EXPECT_EQ(links(false), urls);
    EXPECT_EQ(links(true), urls + QStringLiteral(" more.css||stylesheet import print.css||stylesheet import"));
    // NamesStylesheet is true for reasons that point at a stylesheet file and false for a url()
    // found inside one.
    for (const char16_t *reason : {u"link stylesheet", u"style element import", u"stylesheet import"})
        EXPECT_TRUE(TyaUrlParser::NamesStylesheet(reason)) << QString::fromUtf16(reason).toStdString();
    EXPECT_FALSE(TyaUrlParser::NamesStylesheet(u"stylesheet url"));
}
