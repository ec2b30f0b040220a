/*
 * Tests the free helpers for URLs and file paths against tables of inputs and expected results:
 * cutting a URL into extension, file name, path, host and origin, masking a password, judging
 * delimiters, content types, status lines and file names, joining and resolving paths with ~ for
 * the home folder, and picking a free file name. ExpectAll runs one helper over a table and names
 * the helper and the input in each failure.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <functional>

#include "foundation/UrlReference.h"
#include "foundation/yUrlUtils.h"
#include "support/TempHome.h"

namespace {

struct TextCase {
    const char16_t *Input;
    const char16_t *Expected;
};

// Predicates are wrapped to return "yes" or an empty text so they fit the same QString table.
void ExpectAll(const char *AName, const std::function<QString(const QString &)> &AFunction,
               std::initializer_list<TextCase> ACases)
{
    for (const TextCase &c : ACases) {
        EXPECT_EQ(AFunction(QString::fromUtf16(c.Input)), QString::fromUtf16(c.Expected))
            << AName << "(" << QString::fromUtf16(c.Input).toStdString() << ")";
    }
}

}

TEST(UrlUtils, CutsUrls)
{
    ExpectAll("GetUrlFileExt", GetUrlFileExt,
              {{u"http://h/a/pic.JPG", u".JPG"}, {u"http://h/a/pic.jpg?w=1", u""}, {u"http://h/dir/", u""},
               {u"http://h/a.b/c", u""}, {u"http://h", u""}, {u"file.", u"."}, {u"a.x=y", u""},
               {u"http://h.com", u".com"}, {u"http://h/a.php?id=1", u""},
               // A dot in the query or fragment names no extension.
               {u"http://h/a.png?v=1.2", u""}, {u"http://h/a?src=a.b", u""}, {u"http://h/a#p.1", u""}});
    // http, https and ftp are fetchable after leading blanks and in any case; the other schemes
    // here, a bare http and httpx are not.
    ExpectAll("HasFetchableScheme", [](const QString &u) { return HasFetchableScheme(u) ? QStringLiteral("yes") : QString(); },
              {{u" HTTPS://h/a.png", u"yes"}, {u"ftp://h/f", u"yes"}, {u"mailto:x@y.png", u""}, {u"tel:+1", u""},
               {u"data:image/png;base64,AA", u""}, {u"javascript:go()", u""}, {u"http", u""}, {u"httpx://h/", u""}});
    // Everything from the first ':' after the user to the '@' becomes ***, so u:p:q@h gives
    // u:***@h; a ':' or '@' after the host is left alone.
    ExpectAll("UrlWithoutPassword", UrlWithoutPassword,
              {{u"http://u:secret@h:81/a?b=c:d@e", u"http://u:***@h:81/a?b=c:d@e"}, {u"http://u@h/", u"http://u@h/"},
               {u"http://h:81/a@b:c", u"http://h:81/a@b:c"}, {u"ftp://u:p:q@h", u"ftp://u:***@h"}, {u"plain", u"plain"}});
    ExpectAll("GetUrlFileName", GetUrlFileName,
              {{u"http://h/a/b.gif", u"b.gif"}, {u"mailto:x", u"x"}, {u"plain", u"plain"}, {u"http://h/a/", u""}});
    // Only a leading run of dots and slashes goes: ../../a.htm gives a.htm and ... gives ., while
    // a/../b is kept and a lone / stays.
    ExpectAll("RemoveUrlDotPrefix", RemoveUrlDotPrefix,
              {{u"../../a.htm", u"a.htm"}, {u".hidden", u"hidden"}, {u"a/../b", u"a/../b"}, {u"", u""},
               {u"/", u"/"}, {u"...", u"."}, {u"./img/a.gif", u"img/a.gif"}, {u"/img/a.gif", u"img/a.gif"}});
    // Scheme, host and the slash after them are dropped and the query kept; text without a scheme
    // comes back whole.
    ExpectAll("GetUrlPath", GetUrlPath,
              {{u"h/a/b", u"h/a/b"}, {u"http://h", u""}, {u"http://h/a/b?x=1", u"a/b?x=1"}, {u"http://h/", u""}});
    // With the flag the result keeps a scheme prefix and the port, and outer blanks are trimmed;
    // without it the whole authority, user and port included, is returned.
    ExpectAll("GetUrlHost(flag)", [](const QString &u) { return GetUrlHost(u, true); },
              {{u"  https://h:81/x/y ", u"http://h:81"}, {u"http://h", u"http://h"}});
    ExpectAll("GetUrlHost", [](const QString &u) { return GetUrlHost(u, false); },
              {{u"host/x", u"host"}, {u"ftp://u@f:21/a", u"u@f:21"}});
    // Include adds a '/' even to an empty text; Exclude removes just one, so a// gives a/.
    ExpectAll("IncludeTrailingUrlDelimiter", IncludeTrailingUrlDelimiter, {{u"", u"/"}, {u"a/", u"a/"}, {u"a", u"a/"}});
    ExpectAll("ExcludeTrailingUrlDelimiter", ExcludeTrailingUrlDelimiter, {{u"a//", u"a/"}, {u"a", u"a"}});
    // Control characters at the ends are trimmed along with blanks; inner blanks stay.
    ExpectAll("TrimBlanks", [](const QString &t) { return TrimBlanks(t); }, {{u"\x01 a b\t\n", u"a b"}, {u"   ", u""}});
    // Format characters go; control characters, line breaks and half surrogate pairs show.
    ExpectAll("ReplaceHiddenChars", [](const QString &t) { return ReplaceHiddenChars(t, u'#'); },
              {{u"evil\u202egnp.exe", u"evilgnp.exe"}, {u"\ufeffa\u200b\u200d\u2066b\u2069\u00ad\u061c", u"ab"},
               {u"x\U000E0041y", u"xy"}, {u"a\tb\u0085c\u2028d\u2029\x7f", u"a#b#c#d##"},
               {u"a\xD800" "b\xDC00", u"a#b#"}, {u"\U0001F600 caf\u00e9 \u4e2d", u"\U0001F600 caf\u00e9 \u4e2d"},
               {u"plain.jpg", u"plain.jpg"}});
    // In this order: answers kept for one site must not leak into the next URL.
    ExpectAll("UrlOrigin", UrlOrigin,
              {{u"http://H.example:8080/a.jpg", u"http://h.example:8080"},
               {u"http://H.example:8080/b/c.jpg?x", u"http://h.example:8080"},
               {u"http://H.example:8081/a.jpg", u"http://h.example:8081"},
               {u"HTTPS://u:p@H.example/a", u"https://h.example"},
               {u"http://[::1]:99#f", u"http://::1:99"},
               {u"http:///nohost", u""},
               {u"host/x", u""},
               {u" http://h.example ", u"http://h.example"}});
}

TEST(UrlUtils, JudgesTexts)
{
    // The index is 1-based: position 2 of a/b is the '/', and 0 or a place past the end gives
    // false.
    EXPECT_TRUE(IsUrlDelimiter(QStringLiteral("a/b"), 2));
    EXPECT_FALSE(IsUrlDelimiter(QStringLiteral("a/b"), 0));
    EXPECT_FALSE(IsUrlDelimiter(QStringLiteral("a/b"), 4));
    EXPECT_TRUE(IsIndexPageUrl(QStringLiteral("http://h/Index.HTM"), QStringLiteral("http://h")));
    EXPECT_TRUE(IsIndexPageUrl(QStringLiteral("http://h/Index.HTM"), QStringLiteral("http://h/")));
    EXPECT_FALSE(IsIndexPageUrl(QStringLiteral("http://h/indexes"), QStringLiteral("http://h")));
    // A blank content type counts as text, and text/ types do in any case and with parameters;
    // application/xhtml+xml does not.
    EXPECT_TRUE(IsTextContentType(QStringLiteral("  ")));
    EXPECT_TRUE(IsTextContentType(QStringLiteral("TEXT/plain")));
    EXPECT_TRUE(IsTextContentType(QStringLiteral("text/html; charset=utf-8")));
    EXPECT_FALSE(IsTextContentType(QStringLiteral("application/xhtml+xml")));
    EXPECT_TRUE(IsResponseOK(QStringLiteral("HTTP/1.0 200 ok")));
    EXPECT_FALSE(IsResponseOK(QStringLiteral("HTTP/1.1 404 Not Found")));
    // A 2xx status line passes; the 301 line fails even when 301 is the code passed.
    EXPECT_TRUE(IsHttpSuccess(QStringLiteral("HTTP/2 204"), 204));
    EXPECT_TRUE(IsHttpSuccess(QStringLiteral("HTTP/1.1 200 OK"), 0));
    EXPECT_FALSE(IsHttpSuccess(QStringLiteral("HTTP/2 301"), 301));
    // An empty name is valid; '=' makes a name invalid, while non-Latin letters and blanks are
    // accepted.
    EXPECT_TRUE(IsValidFileName(QString()));
    EXPECT_FALSE(IsValidFileName(QStringLiteral("a=b")));
    EXPECT_TRUE(IsValidFileName(QStringLiteral("\u4e2d\u6587 \u00e9")));
    // The file-name form replaces '/' as well; the path form keeps it as the folder separator.
    EXPECT_EQ(ReplaceInvalidFileNameChars(QStringLiteral("a/b\\c:d?e"), u'#'), QStringLiteral("a#b#c#d#e"));
    EXPECT_EQ(ReplaceInvalidPathChars(QStringLiteral("a/b\\c:d?e"), u'#'), QStringLiteral("a/b#c#d#e"));
}

TEST(UrlUtils, JoinsFilePaths)
{
    EXPECT_EQ(CombineFilePath(QStringLiteral("/out"), QStringLiteral("/a/b.jpg")), QStringLiteral("/out/a/b.jpg"));
    EXPECT_EQ(CombineFilePath(QStringLiteral("/out/"), QStringLiteral("b.jpg")), QStringLiteral("/out/b.jpg"));
    EXPECT_EQ(CombineFilePath(QString(), QString()), QStringLiteral("/"));
    EXPECT_TRUE(IsAbsoluteFilePath(QStringLiteral(" /x")));
    EXPECT_FALSE(IsAbsoluteFilePath(QStringLiteral("x/y")));
    // The path is trimmed first; a blank one gives the base, an absolute one is kept, a relative
    // one goes under the base, and ~ or ~/ means the home folder while ~x is a plain name.
    EXPECT_EQ(GetAbsoluteFilePath(QStringLiteral("  "), QStringLiteral("/base")), QStringLiteral("/base"));
    EXPECT_EQ(GetAbsoluteFilePath(QStringLiteral(" /abs "), QStringLiteral("/base")), QStringLiteral("/abs"));
    EXPECT_EQ(GetAbsoluteFilePath(QStringLiteral("rel/x"), QStringLiteral("/base")), QStringLiteral("/base/rel/x"));
    EXPECT_EQ(GetAbsoluteFilePath(QStringLiteral(" ~/Pictures "), QStringLiteral("/base")), QDir::homePath() + QStringLiteral("/Pictures"));
    EXPECT_EQ(GetAbsoluteFilePath(QStringLiteral("~"), QStringLiteral("/base")), QDir::homePath());
    EXPECT_EQ(GetAbsoluteFilePath(QStringLiteral("~x"), QStringLiteral("/base")), QStringLiteral("/base/~x"));
    // The default save folder is a setting the user types as well.
    EXPECT_EQ(GetAbsoluteFilePath(QString(), QStringLiteral(" ~/Pictures/x")), QDir::homePath() + QStringLiteral("/Pictures/x"));
    // The base is expanded the same way; with ~x as the base the result stays relative.
    EXPECT_EQ(GetAbsoluteFilePath(QStringLiteral("gallery"), QStringLiteral("~")), QDir::homePath() + QStringLiteral("/gallery"));
    EXPECT_EQ(GetAbsoluteFilePath(QStringLiteral("gallery"), QStringLiteral("~x")), QStringLiteral("~x/gallery"));
    EXPECT_EQ(ExcludeLeadingPathDelimiter(QStringLiteral("//x")), QStringLiteral("/x"));
}

TEST(UrlUtils, UniqueFileNamesSkipWhatExists)
{
    TempHome home;
    const QString photo = home.Path() + QStringLiteral("photo.jpg");
    EXPECT_EQ(GetUniqueFileName(photo, QStringLiteral("(%d)")), photo);
    home.WriteFile(QStringLiteral("photo.jpg"), "x");
    home.WriteFile(QStringLiteral("photo(1).jpg"), "x");
    // Counting starts at 1 and skips taken names: photo.jpg and photo(1).jpg exist, so
    // photo(2).jpg is picked.
    EXPECT_EQ(GetUniqueFileName(photo, QStringLiteral("(%d)")), home.Path() + QStringLiteral("photo(2).jpg"));

    home.WriteFile(QStringLiteral("a.tar.gz"), "x");
    // Only the last extension is split off, so the number goes between a.tar and .gz.
    EXPECT_EQ(GetUniqueFileName(home.Path() + QStringLiteral("a.tar.gz"), QStringLiteral("(%d)")),
              home.Path() + QStringLiteral("a.tar(1).gz"));
    home.WriteFile(QStringLiteral("d.x/New Task"), "x");
    // The dot in the folder d.x is not an extension, so the number goes at the end of New Task.
    EXPECT_EQ(GetUniqueFileName(home.Path() + QStringLiteral("d.x/New Task"), QStringLiteral("%d")),
              home.Path() + QStringLiteral("d.x/New Task1"));
    // A folder of the name blocks a file just as well.
    EXPECT_EQ(GetUniqueFileName(home.Path() + QStringLiteral("d.x"), QStringLiteral("(%d)")),
              home.Path() + QStringLiteral("d(1).x"));
}
