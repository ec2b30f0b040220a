/*
 * Checks how the shared URL helper turns a URL, a tag and a scheme number into a save path below
 * an output folder. It also covers how the helper numbers names that already exist and how it
 * builds tag texts, and it checks the tag manager's table of URLs and tags. The save-name tests
 * run case tables through one small helper so that a failing row is reported by its URL.
 * GetUrlTagText reads the shared tag manager, so that test clears it before and after use.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "download/yTag.h"
#include "download/SaveNames.h"
#include "support/TempHome.h"

namespace {

struct SaveNameCase {
    const char16_t *Url;
    const char16_t *Tag;
    // Scheme 0 keeps the last path segment, 1 keeps the whole path, and 2 puts the last segment
    // under the tag; the rows show that 7, and 2 with an empty tag, both give the bare name.
    int Scheme;
    const char16_t *Expected; // below the output folder "/out"
};

// Every case is resolved against the fixed folder "/out", so Expected can be written out in full.
QString SaveName(const SaveNameCase &ACase)
{
    return GetUrlHelper()->GetSaveFileName(QString::fromUtf16(ACase.Url), QString::fromUtf16(ACase.Tag),
                                           QStringLiteral("/out"), ACase.Scheme);
}

}

TEST(UrlHelper, SaveNamesByScheme)
{
    // The query and fragment are cut at whichever of '?' or '#' comes first, so "b.jpg#top?x"
    // keeps "b.jpg". An escape becomes its character only when the bytes are valid UTF-8 and the
    // result is not '/', '\\', '?' or a control or format character; all other escapes stay as
    // written. So "%25%41%zz%4" gives "%A%zz%4": %25 and %41 turn into characters, and %zz and %4
    // stay.
    const SaveNameCase cases[] = {
        {u"http://h/img/a.jpg", u"", 0, u"/out/a.jpg"},
        {u"http://h/img/a.jpg", u"", 1, u"/out/img/a.jpg"},
        {u"http://h/img/a.jpg", u"Photos", 2, u"/out/Photos/a.jpg"},
        {u"http://h/img/a.jpg", u"", 2, u"/out/a.jpg"},
        {u"http://h/img/a.jpg", u"", 7, u"/out/a.jpg"},
        {u"http://h/view.php?id=3", u"", 0, u"/out/view.php"},
        {u"http://h/view.php?id=3", u"", 1, u"/out/view.php"},
        {u"http://h/img/b.jpg?w=800#top", u"Photos", 2, u"/out/Photos/b.jpg"},
        {u"http://h/img/b.jpg#top?x", u"", 1, u"/out/img/b.jpg"},
        {u"http://h/q/a.jpg?x=1/2", u"", 0, u"/out/a.jpg"},
        {u"http://h/a%20b.png", u"", 0, u"/out/a b.png"},
        {u"http://h/caf%C3%A9.png", u"", 0, u"/out/caf\u00e9.png"},
        {u"http://h/d%C3%A9j%C3%A0/caf%c3%a9.png", u"", 1, u"/out/d\u00e9j\u00e0/caf\u00e9.png"},
        {u"http://h/bad%E9%C3(%C3.png", u"", 0, u"/out/bad%E9%C3(%C3.png"},
        {u"http://h/over%C0%AFlong%ED%A0%80.png", u"", 0, u"/out/over%C0%AFlong%ED%A0%80.png"},
        {u"http://h/a%2Fb%2F..%5Cc%3F.png", u"", 0, u"/out/a%2Fb%2F..%5Cc%3F.png"},
        {u"http://h/a%2F..%2Fb/c%2F.png", u"", 1, u"/out/a%2F..%2Fb/c%2F.png"},
        {u"http://h/%2e%2e/%2E/x%00y%0A.png", u"", 1, u"/out/##/#/x%00y%0A.png"},
        {u"http://h/100%25%41%zz%4.png", u"", 0, u"/out/100%A%zz%4.png"},
        {u"http://h/a/b/", u"", 0, u"/out/"},
        {u"http://h/a/b/", u"", 1, u"/out/a/b/"},
        {u"http://h/a\\b.jpg", u"", 1, u"/out/a#b.jpg"},
        // No saved name takes the part files' form: the next run's sweep would remove the file.
        {u"http://h/.trovex-abcdef.part", u"", 0, u"/out/#trovex-abcdef.part"},
        {u"http://h/.TROVEX-x/.trovex-y.jpg", u"", 1, u"/out/#TROVEX-x/#trovex-y.jpg"},
        {u"http://h/a.jpg", u".trovex-t", 2, u"/out/#trovex-t/a.jpg"},
        // Nothing hidden: format characters go, control characters show as '#', and escapes of
        // either stay as they are written.
        {u"http://h/evil\u202egnp.exe", u"", 0, u"/out/evilgnp.exe"},
        {u"http://h/evil%E2%80%AEgnp.exe", u"", 0, u"/out/evil%E2%80%AEgnp.exe"},
        {u"http://h/a\u200b\u2066b\ufeff.png", u"", 0, u"/out/ab.png"},
        {u"http://h/x\U000E0041y.png", u"", 0, u"/out/xy.png"},
        {u"http://h/a\u2028b\u0085.png", u"", 0, u"/out/a#b#.png"},
        {u"http://h/img/a.jpg", u"Ph\u202eoto\u200b\n", 2, u"/out/Photo#/a.jpg"},
        {u"http://h/\u200b/\u200b../a.jpg", u"", 1, u"/out/##/a.jpg"},
    };
    // The URL is streamed on failure because many rows share the same expected text.
    for (const SaveNameCase &c : cases)
        EXPECT_EQ(SaveName(c), QString::fromUtf16(c.Expected)) << QString::fromUtf16(c.Url).toStdString();
    // With an empty URL, tag and folder, only the separator is left, giving "/".
    EXPECT_EQ(GetUrlHelper()->GetSaveFileName(QString(), QString(), QString(), 0), QStringLiteral("/"));
}

TEST(UrlHelper, SaveNamesNeverLeaveTheOutputFolder)
{
    // Empty segments are dropped ("//a///b" gives "a/b"), and a tag's leading '/' is lost, so
    // "/etc" lands in "/out/etc".
    const SaveNameCase cases[] = {
        {u"http://h/../../../home/x", u"", 1, u"/out/##/##/##/home/x"},
        {u"http://h/a/./b/..", u"", 1, u"/out/a/#/b/##"},
        {u"http://h//a///b", u"", 1, u"/out/a/b"},
        {u"http://h/a/..", u"", 0, u"/out/##"},
        {u"http://h/x.jpg", u"../../../home/x", 2, u"/out/##/##/##/home/x/x.jpg"},
        {u"http://h/x.jpg", u"/etc", 2, u"/out/etc/x.jpg"},
        {u"http://h/x.jpg", u"..", 2, u"/out/##/x.jpg"},
    };
    for (const SaveNameCase &c : cases) {
        const QString name = SaveName(c);
        EXPECT_EQ(name, QString::fromUtf16(c.Expected)) << QString::fromUtf16(c.Url).toStdString();
        // This checks that even after cleanPath folds the path, nothing climbs above "/out/". The
        // bare folder "/out/" is the one allowed exception.
        EXPECT_TRUE(QDir::cleanPath(name).startsWith(QStringLiteral("/out/")) || name == QStringLiteral("/out/"));
    }
}

TEST(UrlHelper, LongSegmentsAreCutKeepingTheExtension)
{
    // 300 two-byte characters plus ".jpg" make 604 UTF-8 bytes, far over the 255-byte limit for
    // one segment.
    const QString longName = QString(300, u'\u00e9') + QStringLiteral(".jpg"); // 2 bytes each
    const QString name = GetUrlHelper()->GetSaveFileName(QStringLiteral("http://h/") + longName + u'/' + longName,
                                                         QString(), QStringLiteral("/out"), 1);
    const QStringList parts = name.split(u'/');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_LE(parts[2].toUtf8().size(), 255);
    EXPECT_TRUE(parts[3].endsWith(QStringLiteral(".jpg")));
    // Room stays for a "(n)" uniqueness number in the file name.
    EXPECT_LE((parts[3] + QStringLiteral("(1000000)")).toUtf8().size(), 255);
    // 260 plain characters are cut to 246, which is 255 minus the nine bytes left for the number.
    EXPECT_EQ(SafeRelativePath(QString(260, u'a')).size(), 246);
    // A four-byte character is never split.
    const QString emoji = QString(70, QChar::Null).replace(QChar::Null, QStringLiteral("\U0001F600"));
    EXPECT_TRUE(SafeRelativePath(emoji).isValidUtf16());
}

TEST(UrlHelper, UniqueSaveNamesAreNumbered)
{
    TempHome home;
    const QString out = home.Path() + QStringLiteral("Out");
    const QString url = QStringLiteral("http://h/img/a.jpg");
    // With no file there the plain name is returned. Each existing file moves the number up by
    // one, inserted before the extension: a.jpg, then a(1).jpg, then a(2).jpg.
    EXPECT_EQ(GetUrlHelper()->GetUniqueSaveFileName(url, {}, out, 0), out + QStringLiteral("/a.jpg"));
    home.WriteFile(QStringLiteral("Out/a.jpg"), "x");
    EXPECT_EQ(GetUrlHelper()->GetUniqueSaveFileName(url, {}, out, 0), out + QStringLiteral("/a(1).jpg"));
    home.WriteFile(QStringLiteral("Out/a(1).jpg"), "x");
    EXPECT_EQ(GetUrlHelper()->GetUniqueSaveFileName(url, {}, out, 0), out + QStringLiteral("/a(2).jpg"));
}

TEST(UrlHelper, TagTexts)
{
    // ':' and '/' inside the text become '#', and text that is only blanks leaves just the parent
    // tag. The parent's own '/' is kept and joins it to the text, so "Site/B" and "C" give
    // "Site/B/C".
    TyaUrlHelper *helper = GetUrlHelper();
    EXPECT_EQ(helper->GetTagText(QStringLiteral("Page: 2"), QStringLiteral("Site")), QStringLiteral("Site/Page# 2"));
    EXPECT_EQ(helper->GetTagText(QStringLiteral("   "), QStringLiteral("Site")), QStringLiteral("Site"));
    EXPECT_EQ(helper->GetTagText(QStringLiteral("A/B"), QString()), QStringLiteral("A#B"));
    EXPECT_EQ(helper->GetTagText(QStringLiteral("C"), QStringLiteral("Site/B")), QStringLiteral("Site/B/C"));

    // The tag manager is shared, so entries left by other tests would change which tag wins.
    // "a.zip" gives no tag even though "T" is given. A folder URL gives its last segment, and '?'
    // and '=' become '#'. A given tag beats the derived one, and a table entry beats the given
    // tag, with the URL matched regardless of case.
    GetTagManager()->Clear();
    EXPECT_EQ(helper->GetUrlTagText(QStringLiteral("http://h/a.zip"), QStringLiteral("T")), QString());
    EXPECT_EQ(helper->GetUrlTagText(QStringLiteral("http://h/news/"), QString()), QStringLiteral("news"));
    EXPECT_EQ(helper->GetUrlTagText(QStringLiteral("http://h/list.php?p=2"), QString()), QStringLiteral("list.php#p#2"));
    EXPECT_EQ(helper->GetUrlTagText(QStringLiteral("http://h/news/"), QStringLiteral("Given")), QStringLiteral("Given"));
    GetTagManager()->AddTag(QStringLiteral("http://h/news/"), QStringLiteral("Table"));
    EXPECT_EQ(helper->GetUrlTagText(QStringLiteral("HTTP://H/NEWS/"), QStringLiteral("Given")), QStringLiteral("Table"));
    // Cleared again so later tests start with an empty shared table.
    GetTagManager()->Clear();
}

TEST(TagManager, AddFillsEmptyTagsOnly)
{
    // A local manager, so the shared one is untouched.
    TyaTagManager tags;
    // A URL that is only blanks is refused with nullptr.
    EXPECT_EQ(tags.AddTag(QStringLiteral("  "), QStringLiteral("x")), nullptr);
    TyaTagItem *item = tags.AddTag(QStringLiteral("http://h/a"), QString());
    ASSERT_NE(item, nullptr);
    // The same URL in another case finds the same item and fills its empty tag. A later AddTag
    // with another tag leaves a filled tag as it is.
    EXPECT_EQ(tags.AddTag(QStringLiteral("HTTP://H/A"), QStringLiteral("T")), item);
    EXPECT_EQ(item->Tag, QStringLiteral("T"));
    tags.AddTag(QStringLiteral("http://h/a"), QStringLiteral("Other"));
    EXPECT_EQ(item->Tag, QStringLiteral("T"));
    tags.AddTag(QStringLiteral("http://h/b"), QStringLiteral("B"));
    EXPECT_EQ(tags.TagCount(), 2);
    EXPECT_EQ(tags.IndexOfUrl(QStringLiteral("http://h/B")), 1);
    // Index 5 is out of range and changes nothing. Only DeleteTag(0) removes an item, so b moves
    // from index 1 to index 0.
    tags.DeleteTag(5);
    tags.DeleteTag(0);
    EXPECT_EQ(tags.TagCount(), 1);
    EXPECT_EQ(tags.GetTagItem(0)->Url, QStringLiteral("http://h/b"));
    EXPECT_EQ(tags.IndexOfUrl(QStringLiteral("HTTP://H/B")), 0);
    EXPECT_EQ(tags.IndexOfUrl(QStringLiteral("http://h/a")), -1);
    // Assign copies the item's fields into a standalone item.
    TyaTagItem copy;
    copy.Assign(*tags.GetTagItem(0));
    EXPECT_EQ(copy.Tag, QStringLiteral("B"));
    tags.Clear();
    EXPECT_EQ(tags.TagCount(), 0);
    EXPECT_FALSE(tags.CheckTagIndex(0));
}
