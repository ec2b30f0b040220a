/*
 * Tests of the tables that map file extensions to content types and back. TyaHttpFileInfo is the
 * full built-in table of "extension=type" rows, TyaCommonHttpFileInfo a short table,
 * TyaCustomHttpFileInfo a table filled at run time, and TyaHttpInfoController asks these tables in
 * a fixed order, direction by direction. Rows are kept sorted, and when several rows match a
 * lookup, the first row in sort order answers. Expected empty text means no match.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "download/ContentTypes.h"

namespace {

// An empty Expected means the lookup must find nothing.
struct LookupCase {
    const char16_t *Key;
    const char16_t *Expected;
};

// Converts the tests' UTF-16 literals to QString.
QString Text(const char16_t *AText)
{
    return QString::fromUtf16(AText);
}

QStringList Texts(std::initializer_list<const char16_t *> ATexts)
{
    QStringList texts;
    for (const char16_t *text : ATexts)
        texts.append(Text(text));
    return texts;
}

}

// 349 rows but 332 distinct extensions, ignoring case, so some extensions have several rows. '_'
// sorts before letters, which makes .xwd the second-to-last row.
TEST(HttpFileInfo, FullTableHoldsEveryRowOnce)
{
    const TyaHttpFileInfo table;
    ASSERT_EQ(table.Count(), 349);
    QSet<QString> fileExts;
    for (const QString &row : table.Items())
        fileExts.insert(row.section(u'=', 0, 0).toLower());
    EXPECT_EQ(fileExts.size(), 332);
    EXPECT_EQ(table.Items().first(), QStringLiteral(".*=application/octet-stream"));
    EXPECT_EQ(table.Items().last(), QStringLiteral(".zip=application/zip"));
    EXPECT_EQ(table.Items()[table.Count() - 2], QStringLiteral(".xwd=application/x-xwd")); // ".x_b" sorts before ".xdp"
    EXPECT_EQ(TyaCommonHttpFileInfo().Count(), 25);
}

// Punctuation sorts before digits, and digits before letters, ignoring case. ".a=X" equals ".A=x"
// without regard to case and is dropped, while ".B=y" has another type and is kept after ".b=x".
TEST(HttpFileInfo, SortsPunctuationThenDigitsThenLettersIgnoringCase)
{
    TyaCustomHttpFileInfo table;
    for (const char16_t *row : {u".b=x", u".a1=x", u".A=x", u".1=x", u"._=x", u".a=X", u".B=y"})
        table.AddItem(Text(row));
    EXPECT_EQ(table.Items(), Texts({u"._=x", u".1=x", u".A=x", u".a1=x", u".b=x", u".B=y"}));
}

TEST(HttpFileInfo, DuplicateExtensionsGiveTheirFirstSortedRow)
{
    // .jpg answers application/x-jpg rather than image/jpeg because that row sorts first.
    // Extension case does not matter. Unknown or empty keys, and a whole row passed as a key, give
    // nothing.
    const LookupCase cases[] = {
        {u".dwf", u"application/x-dwf"},
        {u".eps", u"application/postscript"},
        {u".ico", u"application/x-ico"},
        {u".jpe", u"application/x-jpe"},
        {u".jpg", u"application/x-jpg"},
        {u".mdb", u"application/msaccess"},
        {u".png", u"application/x-png"},
        {u".ppt", u"application/vnd.ms-powerpoint"},
        {u".ps", u"application/postscript"},
        {u".rtf", u"application/msword"},
        {u".tif", u"application/x-tif"},
        {u".vsd", u"application/vnd.visio"},
        {u".vst", u"application/vnd.visio"},
        {u".xls", u"application/vnd.ms-excel"},
        {u".JPG", u"application/x-jpg"},
        {u".ivf", u"video/x-ivf"},
        {u".mp3", u"audio/mp3"},
        {u".mp4", u"video/mp4"},
        {u".svg", u"image/svg+xml"},
        {u".xyz", u""},
        {u"", u""},
        {u".ws=application/x-ws", u""},
    };
    const TyaHttpFileInfo table;
    for (const LookupCase &c : cases)
        EXPECT_EQ(table.GetContentTypeByFileExt(Text(c.Key)), Text(c.Expected)) << Text(c.Key).toStdString();
}

TEST(HttpFileInfo, SharedContentTypesGiveTheirFirstSortedExtension)
{
    // A type shared by several extensions answers with the first in sort order, for example
    // text/html gives .htm. Types match without regard to ASCII case, but a type with parameters
    // matches nothing.
    const LookupCase cases[] = {
        {u"application/msword", u".doc"},
        {u"application/pkcs7-mime", u".p7c"},
        {u"application/postscript", u".ai"},
        {u"application/smil", u".smi"},
        {u"application/vnd.ms-powerpoint", u".pot"},
        {u"application/vnd.ms-project", u".mpd"},
        {u"application/vnd.visio", u".vdx"},
        {u"application/x-g4", u".cg4"},
        {u"application/x-internet-signup", u".ins"},
        {u"application/x-javascript", u".js"},
        {u"application/x-msdownload", u".dll"},
        {u"application/x-pkcs12", u".p12"},
        {u"application/x-pkcs7-certificates", u".p7b"},
        {u"application/x-ps", u".eps"},
        {u"application/x-shockwave-flash", u".mfp"},
        {u"application/x-ws", u".ws"},
        {u"application/x-x509-ca-cert", u".cer"},
        {u"audio/aiff", u".aif"},
        {u"audio/basic", u".au"},
        {u"audio/mid", u".mid"},
        {u"audio/scpls", u".pls"},
        {u"audio/x-pn-realaudio", u".ram"},
        {u"image/jpeg", u".jfif"},
        {u"image/tiff", u".tif"},
        {u"java/*", u".class"},
        {u"message/rfc822", u".eml"},
        {u"text/html", u".htm"},
        {u"text/plain", u".sol"},
        {u"text/xml", u".biz"},
        {u"video/mpeg", u".mp2v"},
        {u"video/mpeg4", u".m4e"},
        {u"video/mpg", u".mpeg"},
        {u"video/x-mpeg", u".m1v"},
        {u"video/x-ms-asf", u".asf"},
        {u"model/VND.DWF", u".dwf"},
        {u"application/vnda.rn-realmedia-secure", u".rms"},
        {u"text/html; charset=utf-8", u""},
        {u"", u""},
    };
    const TyaHttpFileInfo table;
    for (const LookupCase &c : cases)
        EXPECT_EQ(table.GetFileExtByContentType(Text(c.Key)), Text(c.Expected)) << Text(c.Key).toStdString();
}

TEST(HttpFileInfo, PlainTableStartsEmptyAndKeepsOneOfEqualRows)
{
    // A row without '=' can be added but is never found as an extension. A second identical row is
    // not added, and an extension matches only whole, so .ab does not find .abc.
    TyaCustomHttpFileInfo table;
    EXPECT_EQ(table.Count(), 0);
    table.AddItem(QStringLiteral("no separator"));
    table.Clear();
    table.AddItem(QStringLiteral(".abc=text/abc"));
    table.AddItem(QStringLiteral(".abc=text/abc"));
    EXPECT_EQ(table.Count(), 1);
    EXPECT_EQ(table.IndexOfFileExt(QStringLiteral(".ABC")), 0);
    EXPECT_EQ(table.IndexOfFileExt(QStringLiteral(".ab")), -1);

    table.AddItem(QStringLiteral("no separator"));
    EXPECT_EQ(table.IndexOfFileExt(QStringLiteral("no separator")), -1);
    EXPECT_EQ(table.GetFileExtByContentType(QString()), QString());

    // A row added after a lookup that sorts first answers the next lookups.
    EXPECT_EQ(table.GetContentTypeByFileExt(QStringLiteral(".abc")), QStringLiteral("text/abc"));
    // text/a sorts before text/abc, so once added it answers the next lookup. An earlier answer is
    // not kept.
    table.AddItem(QStringLiteral(".abc=text/a"));
    EXPECT_EQ(table.GetContentTypeByFileExt(QStringLiteral(".abc")), QStringLiteral("text/a"));
    EXPECT_EQ(table.GetFileExtByContentType(QStringLiteral("TEXT/ABC")), QStringLiteral(".abc"));
    table.AddItem(QStringLiteral(".\u00E4bc=text/\u00E4bc"));
    // The non-ASCII extension matches across case, while the type lookup with a changed non-ASCII
    // letter finds nothing.
    EXPECT_EQ(table.GetContentTypeByFileExt(QStringLiteral(".\u00C4BC")), QStringLiteral("text/\u00E4bc"));
    EXPECT_EQ(table.GetFileExtByContentType(QStringLiteral("text/\u00C4bc")), QString());
}

TEST(HttpInfoController, ContentTypeAsksShortThenCustomThenFullTable)
{
    TyaHttpInfoController controller;
    // Types ask the short table first (image/jpeg gives .jpg, where the full table gives .jfif),
    // then the custom table, then the full table (text/plain gives .sol). Types no table holds
    // fall to the system MIME database, aliases included.
    const LookupCase cases[] = {
        {u"image/jpeg", u".jpg"},
        {u"text/html", u".html"},
        {u"text/xml", u".xml"},
        {u"audio/mid", u".midi"},
        {u"video/mpg", u".mpeg"},
        {u"application/x-msdownload", u".exe"},
        {u"application/msword", u".doc"},
        {u"application/octet-stream", u".*"},
        {u"IMAGE/GIF", u".gif"},
        {u"text/plain", u".sol"},
        {u"text/html; charset=utf-8", u""},
        {u"image/webp", u".webp"},
        {u"image/avif", u".avif"},
        {u"image/svg+xml", u".svg"},
        {u"video/mp4", u".mp4"},
        {u"video/webm", u".webm"},
        {u"audio/mpeg", u".mp3"},
        {u"audio/ogg", u".ogg"},
        {u"application/zip", u".zip"},
        {u"application/pdf", u".pdf"},
        {u"font/woff", u".woff"},
        {u"font/woff2", u".woff2"},
        {u"font/ttf", u".ttf"},
        {u"font/otf", u".otf"},
        // No table knows these: the system's MIME database answers, aliases included.
        {u"image/heic", u".heic"},
        {u"image/jxl", u".jxl"},
        {u"image/x-ms-bmp", u".bmp"},
        {u"Image/HEIF", u".heic"},
        {u"image/x-no-such-type", u""},
    };
    for (const LookupCase &c : cases)
        EXPECT_EQ(controller.GetFileExtByContentType(Text(c.Key)), Text(c.Expected)) << Text(c.Key).toStdString();

    // After .txt is added, text/plain answers from the custom table. An added .jpe does not change
    // image/jpeg, because the short table is asked first.
    controller.AddCustomFileExt(QStringLiteral(".txt"));
    controller.AddCustomFileExt(QStringLiteral(".jpe"));
    EXPECT_EQ(controller.GetFileExtByContentType(QStringLiteral("text/plain")), QStringLiteral(".txt"));
    EXPECT_EQ(controller.GetFileExtByContentType(QStringLiteral("image/jpeg")), QStringLiteral(".jpg"));
}

TEST(HttpInfoController, FileExtAsksCustomThenShortThenFullTable)
{
    TyaHttpInfoController controller;
    // Extensions ask the short table for .JPG and fall through to the full table for .jpe. Once
    // .jpg is added, the custom table's first sorted row, application/x-jpg, answers.
    EXPECT_EQ(controller.GetContentTypeByFileExt(QStringLiteral(".JPG")), QStringLiteral("image/jpeg"));
    EXPECT_EQ(controller.GetContentTypeByFileExt(QStringLiteral(".jpe")), QStringLiteral("application/x-jpe"));
    EXPECT_EQ(controller.HttpFileInfo()->GetContentTypeByFileExt(QStringLiteral(".JPG")),
              QStringLiteral("application/x-jpg"));

    controller.AddCustomFileExt(QStringLiteral(".jpg"));
    EXPECT_EQ(controller.GetContentTypeByFileExt(QStringLiteral(".jpg")), QStringLiteral("application/x-jpg"));
}

TEST(HttpInfoController, AddCustomFileExtCopiesEveryFullRowOnce)
{
    TyaHttpInfoController controller;
    TyaCustomHttpFileInfo *custom = controller.CustomHttpFileInfo();
    // Adding an extension copies every full-table row for it, here two rows. Repeating it in
    // another case, or adding an unknown extension, adds nothing, so the count stays 2.
    controller.AddCustomFileExt(QStringLiteral(".jpg"));
    EXPECT_EQ(custom->Items(), Texts({u".jpg=application/x-jpg", u".jpg=image/jpeg"}));

    controller.AddCustomFileExt(QStringLiteral(".JPG"));
    controller.AddCustomFileExt(QStringLiteral(".xyz"));
    EXPECT_EQ(custom->Count(), 2);

    controller.AddCustomFileExt(QStringLiteral(".ivf"));
    EXPECT_EQ(custom->GetContentTypeByFileExt(QStringLiteral(".ivf")), QStringLiteral("video/x-ivf"));
    // The reverse lookup returns the extension as written in the copied row, here in upper case.
    EXPECT_EQ(custom->GetFileExtByContentType(QStringLiteral("video/x-ivf")), QStringLiteral(".IVF"));
}

TEST(HttpInfoController, OneControllerServesTheProgram)
{
    // Every call returns the same controller, and it keeps one full table.
    TyaHttpInfoController *controller = GetHttpInfoController();
    EXPECT_EQ(controller, GetHttpInfoController());
    EXPECT_EQ(controller->HttpFileInfo(), controller->HttpFileInfo());
}
