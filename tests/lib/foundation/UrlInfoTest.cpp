/*
 * Tests the shared TyaUrlInfo from GetUrlInfo and the TyaFileTypes sets it holds: extension
 * lookups, parsing a types text, classing URLs as first, final or http pages, turning a link into
 * a full URL with CheckUrl, decoding character references, and creating the folders above a file
 * path.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

#include "foundation/UrlReference.h"
#include "foundation/yUrlInfo.h"
#include "support/TempHome.h"

TEST(FileTypes, BuiltInSetsAndLookups)
{
    TyaUrlInfo *info = GetUrlInfo();
    // Eight built-in sets at indexes 0 to 7, so 7 is the last one, Graphic, and 8 gives nullptr.
    ASSERT_EQ(info->Count(), 8);
    EXPECT_EQ(info->GetDefaultFileTypes(), QStringLiteral(".jpg;.jpeg;.jpe;.png;.bmp;.gif;.webp;.avif;.svg"));
    EXPECT_EQ(info->GetFileTypes(7)->Name(), QStringLiteral("Graphic"));
    EXPECT_EQ(info->GetFileTypesByName(QStringLiteral("docs"))->DisplayName(), QStringLiteral("Doc Files"));
    EXPECT_EQ(info->GetFileTypes(8), nullptr);
    const TyaFileTypes *images = info->GetFileTypesByName(QStringLiteral("Image"));
    // The extension may come without its dot, in any case and with blanks around it; an empty text
    // does not match.
    EXPECT_TRUE(images->CheckExists(QStringLiteral("JPG")));
    EXPECT_TRUE(images->CheckExists(QStringLiteral("  .Jpg ")));
    EXPECT_FALSE(images->CheckExists(QString()));
    EXPECT_FALSE(images->CheckExists(QStringLiteral(".gif"))); // a graphic, not an image
    // A query after the file name stops the URL from matching, while a.JPEG matches whatever its
    // case.
    EXPECT_FALSE(images->CheckExistsByUrl(QStringLiteral("http://h/a.jpg?x=1")));
    EXPECT_TRUE(images->CheckExistsByUrl(QStringLiteral("http://h/a.JPEG")));
}

TEST(FileTypes, TextSplitsTrimsAndAddsDots)
{
    TyaFileTypes types;
    EXPECT_TRUE(types.IsEmpty());
    // Items are split on ';' and trimmed, the empty item between ;; is dropped, and a dot is added
    // only where missing, keeping the item's case.
    types.SetText(QStringLiteral("jpg; .PNG ;;gif"));
    EXPECT_EQ(types.Text(), QStringLiteral(".jpg;.PNG;.gif"));
    // With quotes, a line break and a blank-only item the text reads back as shown; the two-blank
    // item comes back as a lone dot, unlike the empty item above.
    types.SetText(QStringLiteral("'a;b'\r\n\"c\" ;  ;x"));
    EXPECT_EQ(types.Text(), QStringLiteral(".a;b;.c;.;.x"));
    types.SetText(QString());
    EXPECT_EQ(types.Count(), 0);
}

TEST(UrlInfo, ClassifiesUrls)
{
    TyaUrlInfo *info = GetUrlInfo();
    // A bare host counts as a first page with or without a scheme; a lone trailing slash already
    // makes it a path.
    for (const char16_t *url : {u"http://h", u"h"})
        EXPECT_TRUE(TyaUrlInfo::IsFirstPage(QString::fromUtf16(url)));
    for (const char16_t *url : {u"http://h/", u"http://h/a"})
        EXPECT_FALSE(TyaUrlInfo::IsFirstPage(QString::fromUtf16(url)));
    // Script and HTML pages, folders and a bare host are not final; files such as archives, images
    // and audio are, with the extension's case ignored.
    for (const char16_t *url : {u"http://h/a.htm", u"http://h/a.php", u"http://h/a.cgi", u"http://h/dir/", u"http://h"})
        EXPECT_FALSE(info->IsFinalPage(QString::fromUtf16(url))) << QString::fromUtf16(url).toStdString();
    for (const char16_t *url : {u"http://h/a.zip", u"http://h/b.GIF", u"http://h/c.mp3"})
        EXPECT_TRUE(info->IsFinalPage(QString::fromUtf16(url))) << QString::fromUtf16(url).toStdString();
    EXPECT_TRUE(TyaUrlInfo::IsHttpUrl(QStringLiteral("HTTPS://h")));
    EXPECT_FALSE(TyaUrlInfo::IsHttpUrl(QStringLiteral("ftp://h")));
    EXPECT_FALSE(TyaUrlInfo::IsHttpUrl(QStringLiteral("  ")));
}

// CheckUrl rewrites the link in place, so each case holds the base page or host, the link as
// written and the link expected afterwards.
struct CheckUrlCase {
    const char16_t *Base;
    const char16_t *Link;
    const char16_t *Expected;
};

TEST(UrlInfo, CheckUrlJoinsLinksToAHost)
{
    const CheckUrlCase cases[] = {
        {u"http://h", u"a b.htm", u"http://h/a%20b.htm"},
        {u"http://h", u"www.h/p", u"http://www.h/p"},
        {u"http://h", u"ftp://f/x.zip", u"ftp://f/x.zip"},
        {u"http://h", u"./a/b.htm", u"http://h/a/b.htm"},
        {u"http://h", u"//cdn/x.js", u"http://h/cdn/x.js"},
        {u"http://h", u"mailto:someone", u"mailto:someone"},
        {u"http://h", u"../img/a.gif", u"http://h/img/a.gif"},
        {u"", u"a/b.htm", u"http://a/b.htm"},
        {u"http://h", u"   ", u"   "},
    };
    for (const CheckUrlCase &c : cases) {
        QString url = QString::fromUtf16(c.Link);
        GetUrlInfo()->CheckUrl(url, QString::fromUtf16(c.Base));
        EXPECT_EQ(url, QString::fromUtf16(c.Expected)) << QString::fromUtf16(c.Link).toStdString();
    }
}

// Against a page the link resolves relative to the page's folder, ../ stops at the root, // takes
// the page's scheme, ? replaces the query and # keeps it; references other than &nbsp; are
// decoded, outer blanks are trimmed and inner ones become %20.
TEST(UrlInfo, CheckUrlResolvesAgainstThePage)
{
    const CheckUrlCase cases[] = {
        {u"http://h/g/p.html", u"img/a.gif", u"http://h/g/img/a.gif"},
        {u"http://h/g/p.html", u"../a.gif", u"http://h/a.gif"},
        {u"http://h/g/p.html", u"../../../a.gif", u"http://h/a.gif"},
        {u"http://h/g/p.html", u"/a.gif", u"http://h/a.gif"},
        {u"http://h/g/p.html", u"//cdn/x.js", u"http://cdn/x.js"},
        {u"https://h/g/p.html", u"//cdn/x.js", u"https://cdn/x.js"},
        {u"https://h:8443/g/p.html", u"img/a.gif", u"https://h:8443/g/img/a.gif"},
        {u"http://h/g/p.html?x=1", u"?p=2", u"http://h/g/p.html?p=2"},
        {u"http://h/g/p.html?x=1", u"#top", u"http://h/g/p.html?x=1#top"},
        {u"http://h/g/", u"./a/./b/../c.gif", u"http://h/g/a/c.gif"},
        {u"http://h/g/p.html", u"a.php?x=1&amp;y=2", u"http://h/g/a.php?x=1&y=2"},
        {u"http://h/g/p.html", u"a.php?x=1&#38;y=2&#x26;z", u"http://h/g/a.php?x=1&y=2&z"},
        {u"http://h/g/p.html", u"q?a=&quot;&lt;&gt;&apos;&nbsp;", u"http://h/g/q?a=\"<>'&nbsp;"},
        {u"http://h/g/p.html", u" my pic.jpg ", u"http://h/g/my%20pic.jpg"},
        {u"http://h/g/p.html", u"HTTPS://o/x", u"HTTPS://o/x"},
        {u"http://h/g/p.html", u"www.o.com/x", u"http://www.o.com/x"},
        {u"http://h/g/p.html", u"javascript:go()", u"javascript:go()"},
        {u"http://h/", u"..", u"http://h/"},
        {u"http://h/a/b", u".", u"http://h/a/"},
        // A backslash is a slash to browsers in http(s) and ftp links, before the query.
        {u"http://h/g/p.html", u"img\\a.gif", u"http://h/g/img/a.gif"},
        {u"http://h/g/p.html", u"..\\x\\a.gif?q=\\y#f\\g", u"http://h/x/a.gif?q=\\y#f\\g"},
        {u"https://h/g/p.html", u"\\\\cdn\\x.js", u"https://cdn/x.js"},
        {u"http://h/g/p.html", u"HTTPS:\\\\o\\x", u"HTTPS://o/x"},
    };
    for (const CheckUrlCase &c : cases) {
        QString url = QString::fromUtf16(c.Link);
        GetUrlInfo()->CheckUrl(url, QString::fromUtf16(c.Base));
        EXPECT_EQ(url, QString::fromUtf16(c.Expected)) << QString::fromUtf16(c.Link).toStdString();
    }
}

// Only complete references decode: &amp; and &#65; do, while &amp without ';', the empty &#; and
// &#x;, &#0; and &copy; stay as written.
TEST(UrlReference, DecodesOnlyCharacterReferences)
{
    EXPECT_EQ(DecodeCharacterReferences(QStringLiteral("a&b&amp&amp;&#;&#x;&#0;&#65;&copy;")),
              QStringLiteral("a&b&amp&&#;&#x;&#0;A&copy;"));
}

// The folders above the file are made but not the file itself; the bare name file.jpg and a path
// running through a plain file both fail.
TEST(UrlInfo, CheckForceFileDirCreatesParentFolders)
{
    TempHome home;
    TyaUrlInfo *info = GetUrlInfo();
    EXPECT_FALSE(info->CheckForceFileDir(QStringLiteral("file.jpg")));
    EXPECT_TRUE(info->CheckForceFileDir(home.Path() + QStringLiteral("a/b/c.jpg")));
    EXPECT_TRUE(QFileInfo(home.Path() + QStringLiteral("a/b")).isDir());
    EXPECT_FALSE(QFileInfo::exists(home.Path() + QStringLiteral("a/b/c.jpg")));
    home.WriteFile(QStringLiteral("plain"), "x");
    EXPECT_FALSE(info->CheckForceFileDir(home.Path() + QStringLiteral("plain/x/y.jpg")));
}
