/*
 * Tests trovex-cli's size and URL-pattern filters against four PNG files from a TestSite, two sent
 * with their sizes told and two sent chunked in 16 KB pieces. A parameterized suite runs one
 * verbose download per row of kCases. It compares the saved names with the row's set and looks for
 * the row's line in standard error. Separate tests check that bad filter values make both a
 * download and --list exit with code 2 and a reason. They also check that --list applies only the
 * URL patterns and fetches no file to judge the rest.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <numeric>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

// One mebibyte, so stopping c.png early can be measured: the MaxSize case expects less than half
// of it sent.
constexpr size_t kChunkedBig = 1024 * 1024;

// Four images linked from "/": a of 50 KB and b of 150 KB with their sizes told, c of 1 MB and
// d of 30 KB sent chunked, in pieces, their sizes told by nobody.
void ServeImages(TestSite &ASite)
{
    const struct {
        const char *Path;
        size_t Bytes;
        bool Chunked;
    } images[] = {{"/a.png", 50 * 1024, false}, {"/b.png", 150 * 1024, false}, {"/c.png", kChunkedBig, true},
                  {"/d.png", 30 * 1024, true}};
    std::string page;
    for (const auto &image : images) {
        TestSite::Reply reply;
        reply.ContentType = "image/png";
        // The body repeats the path's letter, e.g. 'c' for /c.png, so each file's bytes differ.
        reply.Body = std::string(image.Bytes, image.Path[1]);
        reply.Chunked = image.Chunked;
        // A millisecond between pieces spreads c.png over 64 pieces of 16 KB, which gives the
        // client time to stop it partway.
        reply.PieceMs = image.Chunked ? 1 : 0;
        reply.PieceBytes = 16 * 1024;
        ASite.Add(image.Path, reply);
        page += std::string("<img src='") + image.Path + "'>";
    }
    ASite.AddPage("/", page);
}

std::set<std::string> Saved(const QString &AFolder)
{
    std::set<std::string> names;
    for (const QString &name : QDir(AFolder).entryList(QDir::Files | QDir::Hidden))
        names.insert(name.toStdString());
    return names;
}

struct TFilterCase {
    const char *Name;
    std::vector<const char *> Options;
    std::set<std::string> Saved;
    std::string Told; // part of standard error (with -v)
    bool ChunkedStopped = false; // c.png was stopped before its end
};

// "k" counts 1024 bytes, as the 40960 in the messages shows; in MinAndMaxSize, 0.1M is about
// 104858, so only a (51200) lies within bounds: b and c are too large and d (30720) too small.
const TFilterCase kCases[] = {
    {"MinSize", {"--min-size", "100k"}, {"b.png", "c.png"}, "2 finished, 0 failed, 0 skipped, 2 outside the size limits"},
    {"MinSizeOfAChunkedFile", {"--min-size", "40k"}, {"a.png", "b.png", "c.png"},
     "/d.png: not kept: 30720 bytes, less than the least size of 40960"},
    {"MaxSizeStopsAChunkedFile", {"--max-size", "200k"}, {"a.png", "b.png", "d.png"},
     "/c.png: not kept: more than the most size of 204800 bytes", true},
    {"MinAndMaxSize", {"--min-size", "40k", "--max-size", "0.1M"}, {"a.png"}, "3 outside the size limits"},
    {"AcceptRegex", {"--accept-regex", "[bd]\\.png$"}, {"b.png", "d.png"},
     "/a.png: filter: the URL does not match the accept pattern"},
    {"RejectRegex", {"--reject-regex", "/[ab]\\."}, {"c.png", "d.png"}, "/b.png: filter: the URL matches the reject pattern"},
    {"PatternAndSize", {"--accept-regex", "c", "--max-size", "2M"}, {"c.png"},
     "/d.png: filter: the URL does not match the accept pattern"},
};

class FileFilter : public ::testing::TestWithParam<TFilterCase>
{
};

}

TEST_P(FileFilter, KeepsOnlyTheFilesWithinItsBounds)
{
    const TFilterCase &row = GetParam();
    TempHome home;
    TestSite site;
    ServeImages(site);
    const QString out = home.Path() + QStringLiteral("out");
    QStringList arguments{site.Url("/"), QStringLiteral("-v"), QStringLiteral("-o"), out};
    for (const char *option : row.Options)
        arguments.append(QString::fromUtf8(option));
    const TCliRun run = RunCli(arguments);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(Saved(out), row.Saved);
    // Told is a substring, either one file's line or a part of the summary, which -v prints on
    // standard error.
    EXPECT_TRUE(run.Err.contains(row.Told.c_str())) << run.Err.toStdString();
    if (row.ChunkedStopped) {
        // The byte counts TestSite reports as sent for c.png's GET are added up; less than half a
        // mebibyte shows the transfer stopped, not downloaded whole and then dropped.
        const std::vector<size_t> sent = site.Sent("GET", "/c.png");
        EXPECT_LT(std::accumulate(sent.begin(), sent.end(), size_t(0)), kChunkedBig / 2);
    }
}

// The generator names each instance after its row, e.g.
// Bounds/FileFilter.KeepsOnlyTheFilesWithinItsBounds/MinSize.
INSTANTIATE_TEST_SUITE_P(Bounds, FileFilter, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<TFilterCase> &AInfo) { return std::string(AInfo.param.Name); });

TEST(FileFilterOptions, BadValuesAreRefusedWithTheirReason)
{
    const struct {
        std::vector<const char *> Options;
        const char *Told;
    } cases[] = {{{"--min-size", "0"}, "--min-size takes bytes"},
                 {{"--max-size", "big"}, "--max-size takes bytes"},
                 {{"--min-size", "2M", "--max-size", "1M"}, "--min-size is larger than --max-size"},
                 {{"--min-width", "0"}, "--min-width must be between 1 and 100000"},
                 {{"--min-height", "tall"}, "--min-height takes a whole number"},
                 {{"--accept-regex", "("}, "--accept-regex is no valid regular expression"},
                 {{"--reject-regex", "[a"}, "--reject-regex is no valid regular expression"}};
    for (const auto &c : cases) {
        QStringList arguments;
        for (const char *option : c.Options)
            arguments.append(QString::fromUtf8(option));
        // A URL is added so that only the filter option can be at fault.
        arguments.append(QStringLiteral("http://h/"));
        // Each set runs twice, as a download and with --list in front, and both must refuse it
        // with the same reason.
        for (const QStringList &command : {arguments, QStringList{QStringLiteral("--list")} + arguments}) {
            const TCliRun run = RunCli(command);
            EXPECT_EQ(run.ExitCode, 2) << command.join(u' ').toStdString();
            EXPECT_TRUE(run.Err.contains(c.Told)) << run.Err.toStdString();
        }
    }
}

// --list names what a download of the same command would fetch: the URL patterns apply; the
// bounds in bytes and pixels are judged only as a file downloads, and --list says it leaves them
// out.
TEST(FileFilterOptions, ListAppliesThePatternsAndSaysWhatItCannotJudge)
{
    TempHome home;
    TestSite site;
    ServeImages(site);
    const TCliRun run = RunCli({QStringLiteral("--list"), QStringLiteral("--reject-regex"), QStringLiteral("[ac]\\.png"),
                                QStringLiteral("--min-width"), QStringLiteral("10"), QStringLiteral("--max-size"),
                                QStringLiteral("1k"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QStringList listed;
    // Only the first tab-separated field, the URL, is kept from each line.
    for (const QString &line : QString::fromUtf8(run.Out).split(u'\n', Qt::SkipEmptyParts))
        listed.append(line.section(u'\t', 0, 0));
    // a and c are rejected by the pattern; b and d are still listed in that order, even though
    // --max-size 1k would leave out every one of them in a download.
    EXPECT_EQ(listed, QStringList({site.Url("/b.png"), site.Url("/d.png")}));
    EXPECT_TRUE(run.Err.contains("--min-width, --max-size: judged as a file downloads; --list lists the files without it"))
        << run.Err.toStdString();
    // No request reaches b.png: --list fetches no file to judge it.
    EXPECT_EQ(site.Count("GET", "/b.png") + site.Count("HEAD", "/b.png"), 0);
}
