#include <gtest/gtest.h>

#include <QDir>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

// A PNG of AWidth x AHeight pixels by its header, padded well past the 64 KB its size is read from.
std::string Png(quint32 AWidth, quint32 AHeight)
{
    std::string png("\x89PNG\r\n\x1A\n\0\0\0\x0DIHDR", 16);
    for (const quint32 side : {AWidth, AHeight}) {
        for (int shift = 24; shift >= 0; shift -= 8)
            png += char(side >> shift);
    }
    png += std::string("\x08\x02\0\0\0\0\0\0\0", 9);
    return png + std::string(200 * 1024, 'p');
}

// Images a detail page shows without declaring their sizes: the most pixels, not the widest.
const std::map<std::string, std::string> kUnsizedImages = {
    {"/i/small.png", Png(200, 150)}, {"/i/large.png", Png(1600, 1200)}, {"/i/wide.png", Png(2000, 100)}};

// The three ways a gallery puts a thumbnail in front of its full image, and what a run saves
// with and without --full-size. Every image's body is its own path, so a saved file tells which
// image it holds.
struct TFullSizeCase {
    const char *Name;
    std::string Gallery;
    std::map<std::string, std::string> Pages; // detail pages
    std::map<std::string, std::string> SavedWithout; // file name, body
    std::map<std::string, std::string> SavedWith;
    std::set<std::string> ListedWith;                // path, TAB, reason of --list --full-size
    int DetailGets = 0;                               // GETs of a detail page with --full-size
    std::string Warning{};                            // part of standard error with --full-size
    std::string Types{};                              // -t of every run, when set
    std::vector<std::string> Probed{};                // images only read for their size
};

const TFullSizeCase kCases[] = {
    {"DirectLink",
     "<a href='/full/a.jpg'><img src='/thumbs/a.jpg'></a>",
     {},
     {{"a.jpg", "/full/a.jpg"}, {"a(1).jpg", "/thumbs/a.jpg"}},
     {{"a.jpg", "/full/a.jpg"}},
     {"/full/a.jpg\tfull size of thumbnail"}},
    {"DetailPageBySrcsetWidth",
     "<a href='/photo/b.html'><img src='/thumbs/b.jpg'></a>",
     {{"/photo/b.html", "<img src='/logo.png'><img src='/mid/b.jpg' srcset='/mid/b.jpg 800w, /big/b.jpg 1600w'>"
                        "<a href='/more.html'>more</a>"}},
     {{"b.jpg", "/thumbs/b.jpg"}},
     {{"b.jpg", "/big/b.jpg"}},
     {"/big/b.jpg\tfull size of thumbnail"},
     1},
    {"DetailPageByDeclaredSize",
     "<a href='/photo/c'><img src='/thumbs/c.jpg'></a>",
     {{"/photo/c", "<img src='/logo.png' width='120' height='40'><img src='/big/c.jpg' width='1600' "
                   "height='1200'><img src='/side.png' width='300' height='300'>"}},
     {{"c.jpg", "/thumbs/c.jpg"}},
     {{"c.jpg", "/big/c.jpg"}},
     {"/big/c.jpg\tfull size of thumbnail"},
     1},
    {"DetailPageByOgImage",
     "<a href='/photo/d.html'><img src='/thumbs/d.jpg'></a>",
     {{"/photo/d.html", "<head><link rel='icon' href='/favicon.png'><meta property='og:image' content='/big/d.jpg'>"
                        "</head><img src='/logo.png'>"}},
     {{"d.jpg", "/thumbs/d.jpg"}},
     {{"d.jpg", "/big/d.jpg"}},
     {"/big/d.jpg\tfull size of thumbnail"},
     1},
    {"Srcset",
     "<img src='/thumbs/e.jpg' srcset='/thumbs/e.jpg 300w, /full/e.jpg 1200w'>",
     {},
     {{"e.jpg", "/thumbs/e.jpg"}, {"e(1).jpg", "/full/e.jpg"}},
     {{"e.jpg", "/full/e.jpg"}},
     {"/full/e.jpg\tfull size of thumbnail"}},
    {"DetailPageByImageHeader",
     "<a href='/photo/i.html'><img src='/thumbs/i.png'></a>",
     {{"/photo/i.html", "<img src='/i/small.png'><img src='/i/large.png'><img src='/i/wide.png'>"}},
     {{"i.png", "/thumbs/i.png"}},
     {{"large.png", kUnsizedImages.at("/i/large.png")}},
     {"/i/large.png\tfull size of thumbnail"},
     1,
     {},
     {},
     {"/i/small.png", "/i/wide.png"}},
    // A detail page that cannot be read loses nothing: its thumbnail is taken, with a warning.
    {"DetailPageFailing",
     "<a href='/photo/gone.html'><img src='/thumbs/f.jpg'></a>",
     {},
     {{"f.jpg", "/thumbs/f.jpg"}},
     {{"f.jpg", "/thumbs/f.jpg"}},
     {"/thumbs/f.jpg\timg src"},
     1,
     "/photo/gone.html: HTTP/1.1 404 Not Found; its thumbnail is taken instead"},
    // A link a script handles leads nowhere: its thumbnail is all there is.
    {"LinkToNowhere",
     "<a href='#' onclick='zoom()'><img src='/thumbs/g.jpg'></a>",
     {},
     {{"g.jpg", "/thumbs/g.jpg"}},
     {{"g.jpg", "/thumbs/g.jpg"}},
     {"/thumbs/g.jpg\timg src"}},
    // Where pages are wanted too (the start page among them), the detail page is still read for
    // its image, not saved.
    {"DetailPageWhenEveryTypeIsWanted",
     "<a href='/photo/h.html'><img src='/thumbs/h.jpg'></a>",
     {{"/photo/h.html", "<img src='/big/h.jpg' width='1600' height='1200'>"}},
     {{"index.html", "<a href='/photo/h.html'><img src='/thumbs/h.jpg'></a>"},
      {"h.html", "<img src='/big/h.jpg' width='1600' height='1200'>"},
      {"h.jpg", "/thumbs/h.jpg"}},
     {{"index.html", "<a href='/photo/h.html'><img src='/thumbs/h.jpg'></a>"}, {"h.jpg", "/big/h.jpg"}},
     {"/\t", "/big/h.jpg\tfull size of thumbnail"},
     1,
     {},
     "all"},
};

void PrintTo(const TFullSizeCase &ACase, std::ostream *AOut)
{
    *AOut << ACase.Name;
}

class FullSize : public ::testing::TestWithParam<TFullSizeCase>
{
};

// Every image the pages name, each with its path as its body.
void AddImages(TestSite &ASite)
{
    for (const char *path : {"/full/a.jpg", "/thumbs/a.jpg", "/thumbs/b.jpg", "/mid/b.jpg", "/big/b.jpg", "/logo.png",
                             "/thumbs/c.jpg", "/big/c.jpg", "/side.png", "/thumbs/d.jpg", "/big/d.jpg", "/favicon.png",
                             "/thumbs/e.jpg", "/full/e.jpg", "/thumbs/f.jpg", "/thumbs/g.jpg", "/thumbs/h.jpg",
                             "/big/h.jpg", "/thumbs/i.png"}) {
        TestSite::Reply reply;
        reply.ContentType = QString::fromLatin1(path).endsWith(u".png") ? "image/png" : "image/jpeg";
        reply.Body = path;
        ASite.Add(path, reply);
    }
    for (const auto &[path, body] : kUnsizedImages) {
        TestSite::Reply reply;
        reply.ContentType = "image/png";
        reply.Body = body;
        // One answers a range with the whole file: it is read only until its size shows.
        reply.IgnoreRanges = path == "/i/wide.png";
        ASite.Add(path, reply);
    }
}

std::map<std::string, std::string> SavedFiles(const QString &AFolder)
{
    std::map<std::string, std::string> files;
    for (const QString &name : QDir(AFolder).entryList(QDir::Files | QDir::Hidden))
        files[name.toStdString()] = ReadFileBytes(AFolder + u'/' + name).toStdString();
    return files;
}

// The --list lines as path, TAB, reason.
std::set<std::string> Listed(const QByteArray &AOut, const TestSite &ASite)
{
    std::set<std::string> lines;
    for (const QString &line : QString::fromUtf8(AOut).split(u'\n', Qt::SkipEmptyParts)) {
        const QStringList fields = line.split(u'\t');
        lines.insert((QString(fields.value(0)).remove(ASite.Url("")) + u'\t' + fields.value(3)).toStdString());
    }
    return lines;
}

}

TEST_P(FullSize, TakesTheFullImageInsteadOfItsThumbnailOnlyWhenAsked)
{
    const TFullSizeCase &row = GetParam();
    TempHome home;
    TestSite site;
    AddImages(site);
    site.AddPage("/", row.Gallery);
    for (const auto &[path, html] : row.Pages)
        site.AddPage(path, html);

    QStringList types;
    if (!row.Types.empty())
        types = {QStringLiteral("-t"), QString::fromStdString(row.Types)};
    const QString plain = home.Path() + QStringLiteral("plain");
    const TCliRun without = RunCli(QStringList{site.Url("/"), QStringLiteral("-q"), QStringLiteral("-o"), plain} + types);
    EXPECT_EQ(without.ExitCode, 0) << without.Err.toStdString();
    EXPECT_EQ(SavedFiles(plain), row.SavedWithout);
    for (const auto &[path, html] : row.Pages)
        EXPECT_EQ(site.Count("GET", path), row.Types.empty() ? 0 : 1) << path;

    const QString full = home.Path() + QStringLiteral("full");
    const TCliRun with = RunCli(
        QStringList{site.Url("/"), QStringLiteral("--full-size"), QStringLiteral("-q"), QStringLiteral("-o"), full} + types);
    EXPECT_EQ(with.ExitCode, 0) << with.Err.toStdString();
    EXPECT_EQ(SavedFiles(full), row.SavedWith);
    if (row.Warning.empty()) {
        EXPECT_EQ(with.Err, QByteArray());
    } else {
        EXPECT_TRUE(with.Err.contains(row.Warning.c_str())) << with.Err.toStdString();
    }

    // --list names what the download fetches, each file with why it was taken; a detail page
    // is read once per run and not followed further.
    const TCliRun list = RunCli(QStringList{QStringLiteral("--list"), QStringLiteral("--full-size"), site.Url("/")} + types);
    EXPECT_EQ(list.ExitCode, 0) << list.Err.toStdString();
    EXPECT_EQ(Listed(list.Out, site), row.ListedWith) << list.Out.toStdString();
    for (const auto &[path, html] : row.Pages)
        EXPECT_EQ(site.Count("GET", path), (row.Types.empty() ? 0 : 1) + 2 * row.DetailGets) << path;
    EXPECT_EQ(site.Count("GET", "/more.html") + site.Count("HEAD", "/more.html"), 0);
    // An image that loses is only asked for its first 64 KB, in both runs.
    for (const std::string &path : row.Probed) {
        EXPECT_EQ(site.Ranges("GET", path), std::vector<std::string>(2, "bytes=0-65535")) << path;
        EXPECT_EQ(site.Count("HEAD", path), 0) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(Forms, FullSize, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TFullSizeCase> &AInfo) { return std::string(AInfo.param.Name); });
