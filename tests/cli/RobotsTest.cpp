/*
 * Runs trovex-cli at depth 2 over a small TestSite once per table row. Each row varies
 * robots.txt's text, its status or the extra arguments. The test then checks the saved file names,
 * that skipped pages got no request at all, the warning lines on standard error and how often
 * robots.txt was fetched. The start page links the private page twice, so its single expected
 * warning shows that each page is told only once.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

struct RobotsRow
{
    const char *Name;
    const char *RobotsTxt; // nullptr: robots.txt is missing
    int RobotsStatus;      // the answer to a GET of robots.txt, 0 for 200
    std::vector<std::string> Arguments;
    std::vector<std::string> Saved;
    std::vector<std::string> Skipped; // the pages told as skipped for robots.txt
    // 0 under --no-robots, else 1 even when robots.txt is missing or answers 503: one fetch serves
    // every page of the host.
    int RobotsGets;
};

// Everyone is kept out of /private/ and OtherBot out of everything; with -U OtherBot/2.0 that
// group applies, so only start.jpg, found on the start page itself, is saved.
const char *const Disallowed = "User-agent: *\nDisallow: /private/\n\nUser-agent: OtherBot\nDisallow: /\n";

const RobotsRow RobotsRows[] = {
    // The start page's file under a disallowed path is a file: it is saved all the same.
    {"DisallowedPageSkippedAndTold", Disallowed, 0, {}, {"a.jpg", "start.jpg"}, {"/private/p.html"}, 1},
    {"NoRobotsFollowsIt", Disallowed, 0, {"--no-robots"}, {"a.jpg", "b.jpg", "start.jpg"}, {}, 0},
    {"OwnProductTokensGroup", Disallowed, 0, {"-U", "OtherBot/2.0"}, {"start.jpg"},
     {"/open.html", "/private/p.html"}, 1},
    {"StartPageNeverAsks", "User-agent: *\nDisallow: /\n", 0, {}, {"start.jpg"}, {"/open.html", "/private/p.html"}, 1},
    {"MissingAllowsAll", nullptr, 0, {}, {"a.jpg", "b.jpg", "start.jpg"}, {}, 1},
    {"ServerErrorAllowsAll", Disallowed, 503, {}, {"a.jpg", "b.jpg", "start.jpg"}, {}, 1},
};

class RobotsTable : public testing::TestWithParam<RobotsRow>
{
};

QStringList Texts(const std::vector<std::string> &AList)
{
    QStringList texts;
    for (const std::string &text : AList)
        texts.append(QString::fromStdString(text));
    return texts;
}

TestSite::Reply Jpeg()
{
    TestSite::Reply reply;
    reply.ContentType = "image/jpeg";
    reply.Body = "jpeg";
    return reply;
}

}

TEST_P(RobotsTable, PagesFollowedAskRobotsTxt)
{
    const RobotsRow &row = GetParam();
    TempHome home;
    TestSite site;
    site.AddPage("/", "<a href='open.html'>o</a><a href='private/p.html'>p</a><img src='private/start.jpg'>"
                      "<a href='private/p.html'>again</a>");
    site.AddPage("/open.html", "<img src='a.jpg'>");
    site.AddPage("/private/p.html", "<img src='/b.jpg'>");
    for (const char *file : {"/a.jpg", "/b.jpg", "/private/start.jpg"})
        site.Add(file, Jpeg());
    if (row.RobotsTxt) {
        TestSite::Reply robots;
        robots.ContentType = "text/plain";
        robots.Body = row.RobotsTxt;
        robots.GetStatus = row.RobotsStatus;
        site.Add("/robots.txt", robots);
    }

    const QString folder = home.Path() + QStringLiteral("out");
    // -q leaves only warnings on standard error, so every line of it is compared below;
    // --keep-duplicates keeps the three images apart, since Jpeg gives them all the same bytes.
    const TCliRun run = RunCli(QStringList{site.Url("/"), QStringLiteral("-d"), QStringLiteral("2"),
                                           QStringLiteral("-o"), folder, QStringLiteral("-q"), QStringLiteral("--keep-duplicates")}
                               + Texts(row.Arguments));
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files, QDir::Name), Texts(row.Saved));
    QList<QByteArray> told;
    for (const std::string &page : row.Skipped) {
        // robots.txt is asked before any request for a page, so a skipped page gets neither a GET
        // nor a HEAD.
        EXPECT_EQ(site.Count("GET", page) + site.Count("HEAD", page), 0);
        told.append("trovex-cli: warning: " + site.Url(page).toUtf8()
                    + ": skipped: robots.txt disallows it");
    }
    // Once each, whatever the order the host's robots.txt let the waiting pages go in.
    QList<QByteArray> lines = run.Err.split('\n');
    lines.removeAll(QByteArray());
    // Skipped is listed in the order its warnings sort: /open.html before /private/p.html.
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, told);
    EXPECT_EQ(site.Count("GET", "/robots.txt"), row.RobotsGets);
}

INSTANTIATE_TEST_SUITE_P(Rows, RobotsTable, testing::ValuesIn(RobotsRows),
                         [](const testing::TestParamInfo<RobotsRow> &AInfo) { return std::string(AInfo.param.Name); });
