#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMap>

#include "analysis/yAnalysis.h"
#include "support/CrawlRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

class AnalysisTest : public ::testing::Test
{
protected:
    AnalysisTest()
        : Run(Controller)
    {
        Info()->SetFileTypes(QStringLiteral(".jpg;.jpeg;.bmp;.png;.jpe"));
        Info()->SetMaxDepth(1);
        Info()->SetThreadCount(10);
        Info()->SetReadTimeOut(3000);
    }
    ~AnalysisTest() override { CrawlRun::WaitForWorkers(); }

    TyaAnalysisInfo *Info() { return Controller.AnalysisInfo(); }
    QString Url(const std::string &APath) const { return Site.Url(APath); }

    TempHome Home; // no plug-ins, no settings of the machine
    TestSite Site;
    TyaAnalysisController Controller;
    CrawlRun Run;
};

TestSite::Reply Image(const char *AType = "image/png")
{
    TestSite::Reply reply;
    reply.ContentType = AType;
    reply.Body = "\x89PNG....";
    return reply;
}

}

TEST_F(AnalysisTest, DepthOneReportsWantedFilesAndProbesExtensionlessLinks)
{
    Site.AddPage("/g/p.html", "<a href='img/a.jpg' title='A'>x</a> <a href='b.htm'>b</a> <a href='c'>c</a>"
                              "<a href='d/'>d</a> <img src='/e.gif'> <a href='n'>not an image</a>"
                              "<a href='../up.png'>u</a><a href='q.php?a=1&amp;b=2'>q</a><a href='r'>r</a>"
                              // Addresses that name no file, whatever their text ends in.
                              "<a href='mailto:x@y.png'>m</a><a href='tel:+1.jpg'>t</a>"
                              // A dot in the query names no type: the link is probed.
                              "<img src='v.png?v=1.2'>");
    Site.Add("/g/c", Image());
    Site.Add("/g/v.png", Image());
    TestSite::Reply refusesHead = Image();
    refusesHead.HeadStatus = 405;
    Site.Add("/g/r", refusesHead);
    Site.AddPage("/g/n", "<html>a page</html>");
    Site.AddPage("/g/q.php", "<html>a query page</html>");
    ASSERT_TRUE(Run.Run(Url("/g/p.html")));

    EXPECT_EQ(Run.FoundUrls(),
              (QStringList{Url("/g/c"), Url("/g/img/a.jpg"), Url("/g/r"), Url("/g/v.png?v=1.2"), Url("/up.png")}));
    EXPECT_EQ(Run.FindUrl(Url("/g/img/a.jpg"))->Referer, Url("/g/p.html"));
    EXPECT_EQ(Run.Errors, QStringList());
    // Files with an extension and folders are never fetched; the extensionless link once.
    EXPECT_EQ(Site.Count("GET", "/g/img/a.jpg") + Site.Count("HEAD", "/g/img/a.jpg"), 0);
    EXPECT_EQ(Site.Count("GET", "/g/b.htm") + Site.Count("GET", "/g/d/"), 0);
    // A last-level link is probed once for its type; a HEAD that answers is enough.
    EXPECT_EQ(Site.Count("HEAD", "/g/c") + Site.Count("GET", "/g/c"), 1);
    EXPECT_EQ(Site.Count("GET", "/g/r"), 1); // its server refuses HEAD
    EXPECT_EQ(Site.Count("GET", "/g/p.html"), 1);
    EXPECT_EQ(Site.Count("HEAD", "/g/q.php") + Site.Count("GET", "/g/q.php"), 1); // a query hides the extension
}

TEST_F(AnalysisTest, HeadRefusalsAndMissingPages)
{
    TestSite::Reply refused;
    refused.Body = "<a href='a.jpg'>a</a>";
    refused.HeadStatus = 405;
    Site.Add("/405.html", refused);
    refused.Body = "<a href='b.jpg'>b</a>";
    refused.HeadStatus = 501;
    Site.Add("/501.html", refused);
    TestSite::Reply missing;
    missing.HeadStatus = 404;
    Site.Add("/gone.html", missing);
    Site.AddPage("/", "<a href='405.html'>1</a><a href='501.html'>2</a><a href='gone.html'>3</a>");
    Info()->SetMaxDepth(2);
    ASSERT_TRUE(Run.Run(Url("/")));

    EXPECT_EQ(Run.FoundUrls(), (QStringList{Url("/a.jpg"), Url("/b.jpg")}));
    ASSERT_EQ(Run.Errors.size(), 1);
    EXPECT_TRUE(Run.Errors[0].startsWith(Url("/gone.html") + u'#')) << Run.Errors[0].toStdString();
    EXPECT_EQ(Controller.LastErrorUrl(), Url("/gone.html"));
    EXPECT_EQ(Site.Count("GET", "/gone.html"), 0);
}

TEST_F(AnalysisTest, AQueryLinkWhoseTypeCheckFailsIsAWantedFileByItsName)
{
    TestSite::Reply busy;
    busy.FailFirst = 1000;
    busy.FailStatus = 503;
    Site.Add("/busy.png", busy);
    Site.Add("/q.php", busy);
    Site.AddPage("/", "<a href='busy.png?w=800'>b</a><a href='gone.jpg?w=1'>g</a><a href='q.php?id=1'>q</a>");
    QMap<QString, QString> failures;
    const TyaOnGetUrlNotifyEvent record = Controller.OnGetUrlNotify;
    Controller.OnGetUrlNotify = [&](const QString &AUrl, const QString &AReferer, const QString &ATitle, bool &AHandled) {
        failures.insert(AUrl, Controller.CheckFailure());
        record(AUrl, AReferer, ATitle, AHandled);
    };
    // On the last level the links are only checked for their type; one level above they are
    // fetched as pages.
    for (const unsigned depth : {1U, 2U}) {
        Info()->SetMaxDepth(depth);
        Run.Reports.clear();
        Run.Errors.clear();
        ASSERT_TRUE(Run.Run(Url("/")));
        EXPECT_EQ(Run.FoundUrls(), (QStringList{Url("/busy.png?w=800"), Url("/gone.jpg?w=1")})) << depth;
        ASSERT_NE(Run.FindUrl(Url("/gone.jpg?w=1")), nullptr);
        EXPECT_EQ(Run.FindUrl(Url("/gone.jpg?w=1"))->Referer, Url("/"));
        EXPECT_EQ(failures.value(Url("/busy.png?w=800")), u"HTTP/1.1 503 Service Unavailable");
        EXPECT_EQ(failures.value(Url("/gone.jpg?w=1")), u"HTTP/1.1 404 Not Found");
        // The name of a page makes no wanted file: its failure stays what it was.
        EXPECT_EQ(Run.Errors.size(), qsizetype(depth) - 1);
    }
}

TEST_F(AnalysisTest, ImageMarkupIsAWantedFileWithoutACheckWhateverItsHost)
{
    // The same server under another host name is another site.
    const std::string other = QStringLiteral("http://localhost:%1").arg(Site.Server().Port()).toStdString();
    Site.AddPage("/", "<img src='" + other + "/photo.jpg?w=800'><img src='" + other + "/i/xyz789'>"
                      "<img srcset='" + other + "/s/small 400w, " + other + "/s/big 1600w'>"
                      "<div style='background: url(" + other + "/bg)'></div>"
                      "<meta property='og:image' content='/og?id=1'><img src='thumb.php?id=3'>"
                      // An extension of another kind still decides, whatever the markup.
                      "<img src='" + other + "/icon.gif?v=2'><img src='/local.gif'>"
                      "<a href='" + other + "/page'>p</a><a href='" + other + "/pic'>p</a>"
                      "<a href='" + other + "/gone'>g</a><a href='" + other + "/folder/'>f</a>");
    Site.AddPage("/page", "<a href='inner.jpg'>i</a>");
    Site.Add("/pic", Image());
    QStringList warnings;
    Controller.OnWarning = [&](const TyaUrlError &AWarning) { warnings.append(AWarning.Url); };
    const auto at = [&other](const char *APath) { return QString::fromStdString(other + APath); };
    for (const unsigned depth : {1U, 2U}) {
        Info()->SetMaxDepth(depth);
        Run.Reports.clear();
        warnings.clear();
        ASSERT_TRUE(Run.Run(Url("/")));
        QStringList expected{at("/bg"), at("/i/xyz789"), at("/photo.jpg?w=800"), at("/pic"), at("/s/big"),
                             Url("/og?id=1"), Url("/thumb.php?id=3")};
        expected.sort();
        EXPECT_EQ(Run.FoundUrls(), expected) << depth;
        EXPECT_EQ(Run.Errors, QStringList()) << depth;
        // A failed check of a link that may be a page costs no wanted file.
        EXPECT_EQ(warnings, QStringList{at("/gone")}) << depth;
    }
    for (const char *path : {"/photo.jpg", "/i/xyz789", "/s/big", "/bg", "/og", "/thumb.php", "/icon.gif", "/local.gif",
                             "/folder/"})
        EXPECT_EQ(Site.Count("HEAD", path) + Site.Count("GET", path), 0) << path;
    // A page elsewhere is only asked for its type, never read for its links.
    EXPECT_EQ(Site.Count("HEAD", "/page"), 2);
    EXPECT_EQ(Site.Count("GET", "/page") + Site.Count("HEAD", "/inner.jpg"), 0);
}

TEST_F(AnalysisTest, AFilesTagIsTheTitleOfItsPageLinkAsOneFolderName)
{
    Site.AddPage("/", "<a href='album.html' title='My / Album'>a</a>");
    Site.AddPage("/album.html", "<img src='p.jpg'>");
    Info()->SetMaxDepth(2);
    ASSERT_TRUE(Run.Run(Url("/")));
    ASSERT_NE(Run.FindUrl(Url("/p.jpg")), nullptr);
    EXPECT_EQ(Run.FindUrl(Url("/p.jpg"))->Title, u"My # Album");
}

TEST_F(AnalysisTest, RedirectToAFileIsReportedUnread)
{
    Site.AddPage("/", "<a href='go'>go</a><a href='page'>page</a>");
    TestSite::Reply toFile;
    toFile.Location = "/files/pic.jpg";
    Site.Add("/go", toFile);
    TestSite::Reply toPage;
    toPage.Location = "/sub/real.html";
    Site.Add("/page", toPage);
    Site.AddPage("/sub/real.html", "<img src='inner.jpg'>");
    Site.Add("/files/pic.jpg", Image("image/jpeg"));
    Info()->SetMaxDepth(2);
    ASSERT_TRUE(Run.Run(Url("/")));

    // Links on a redirected page resolve against where it was found in the end.
    EXPECT_EQ(Run.FoundUrls(), (QStringList{Url("/files/pic.jpg"), Url("/sub/inner.jpg")}));
    EXPECT_EQ(Site.Count("GET", "/files/pic.jpg") + Site.Count("HEAD", "/files/pic.jpg"), 0);
}

TEST_F(AnalysisTest, PagesAreDecodedByTheirCharset)
{
    // Link texts become URLs and folder names, so they must survive decoding.
    TestSite::Reply gbk;
    gbk.ContentType = "text/html; charset=GBK";
    gbk.Body = "<a href='\xD6\xD0\xCE\xC4.jpg'>x</a>";
    Site.Add("/gbk.html", gbk);
    Site.AddPage("/meta.html", "<meta charset=\"shift_jis\"><a href='\x93\xfa\x96\x7b.jpg'>x</a>");
    Site.AddPage("/ansi.html", "<a href='caf\xe9.jpg'>x</a>");
    Site.AddPage("/", "<a href='gbk.html' title='G'>1</a><a href='meta.html'>2</a><a href='ansi.html'>3</a>");
    Info()->SetMaxDepth(2);
    ASSERT_TRUE(Run.Run(Url("/")));

    QStringList expected{Url("/\u4e2d\u6587.jpg"), Url("/\u65e5\u672c.jpg"), Url("/caf\u00e9.jpg")};
    expected.sort();
    EXPECT_EQ(Run.FoundUrls(), expected);
    // The title of the link on the start page names the folder of what was found below it.
    EXPECT_EQ(Run.FindUrl(Url("/\u4e2d\u6587.jpg"))->Title, QStringLiteral("G"));
    EXPECT_EQ(Run.FindUrl(Url("/caf\u00e9.jpg"))->Title, QStringLiteral("ansi.html"));
}

TEST_F(AnalysisTest, AStalledPageTimesOutAndTheCrawlStillEnds)
{
    TestSite::Reply slow;
    slow.Body = "<a href='never.jpg'>x</a>";
    slow.StallMs = 2500;
    Site.Add("/slow.html", slow);
    Site.AddPage("/", "<a href='slow.html'>s</a><a href='ok.jpg'>o</a>");
    Info()->SetMaxDepth(2);
    Info()->SetReadTimeOut(500);
    ASSERT_TRUE(Run.Run(Url("/")));
    EXPECT_EQ(Run.FoundUrls(), QStringList{Url("/ok.jpg")});
    ASSERT_EQ(Run.Errors.size(), 1);
    EXPECT_TRUE(Run.Errors[0].startsWith(Url("/slow.html") + u'#'));
}

// A page whose bytes trickle in ends by the low-speed rule, one that comes steadily but never
// ends by the time limit of a page; the crawl goes on without them.
TEST_F(AnalysisTest, TricklingAndEndlessPagesAreGivenUp)
{
    TestSite::Reply trickle;
    trickle.Body = "<a href='never.jpg'>x</a>" + std::string(2000, ' ');
    trickle.PieceMs = 200;
    Site.Add("/trickle.html", trickle);
    TestSite::Reply endless = trickle;
    endless.Body = "<a href='never.jpg'>x</a>" + std::string(400000, ' ');
    endless.PieceBytes = 4000;
    Site.Add("/endless.html", endless);
    Site.AddPage("/", "<a href='trickle.html'>t</a><a href='endless.html'>e</a><a href='ok.jpg'>o</a>");
    Info()->SetMaxDepth(2);
    Info()->SetReadTimeOut(500);
    ASSERT_TRUE(Run.Run(Url("/")));
    EXPECT_EQ(Run.FoundUrls(), QStringList{Url("/ok.jpg")});
    const auto errorOf = [this](const std::string &APath) {
        const QStringList errors = Run.Errors.filter(Url(APath) + u'#');
        return errors.isEmpty() ? QString() : errors.last();
    };
    EXPECT_TRUE(errorOf("/trickle.html").contains(QStringLiteral("Too slow"))) << Run.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(errorOf("/endless.html").contains(QStringLiteral("Not complete after 5 seconds")))
        << Run.Errors.join(u'\n').toStdString();
}

TEST_F(AnalysisTest, SiteRulesAndTheStartPage)
{
    const QString other = QStringLiteral("http://localhost:%1").arg(Site.Server().Port());
    Site.AddPage("/docs/", "<a href='y.htm'>y</a><a href='/blog/x.htm'>x</a><a href='" + other.toStdString()
                               + "/docs/z.htm'>z</a><a href='/docs/'>self</a><a href='index.html'>i</a>");
    for (const char *path : {"/docs/y.htm", "/blog/x.htm", "/docs/z.htm"})
        Site.AddPage(path, std::string("<a href='") + path + ".jpg'>f</a>");
    Info()->SetMaxDepth(2);

    struct Case {
        int Limits;
        QStringList Found;
    };
    const Case cases[] = {
        {0, {Url("/blog/x.htm.jpg"), other + QStringLiteral("/docs/z.htm.jpg"), Url("/docs/y.htm.jpg")}},
        {1, {Url("/blog/x.htm.jpg"), Url("/docs/y.htm.jpg")}},
        {2, {Url("/docs/y.htm.jpg")}},
    };
    for (const Case &c : cases) {
        Info()->SetLimits(c.Limits);
        Run.Reports.clear();
        ASSERT_TRUE(Run.Run(Url("/docs/")));
        QStringList expected = c.Found;
        expected.sort();
        EXPECT_EQ(Run.FoundUrls(), expected) << "limits " << c.Limits;
    }
    // The start page is never fetched again, under its own name or as the index page.
    EXPECT_EQ(Site.Count("GET", "/docs/"), 3);
    EXPECT_EQ(Site.Count("GET", "/docs/index.html"), 0);
}

TEST_F(AnalysisTest, StopEndsQuietlyAndANewStartCrawlsAgain)
{
    std::string start;
    for (int i = 0; i < 30; ++i) {
        start += "<a href='p" + std::to_string(i) + ".html'>x</a>";
        Site.AddPage("/p" + std::to_string(i) + ".html", "<a href='f" + std::to_string(i) + ".jpg'>f</a>");
    }
    Site.AddPage("/", start);
    Info()->SetMaxDepth(2);
    Info()->SetThreadCount(2);
    int analysed = 0;
    Controller.OnAnalysis = [&](const QString &, bool &) {
        if (++analysed == 4)
            Controller.Stop();
    };
    EXPECT_FALSE(Run.Run(Url("/"), 1500));
    EXPECT_EQ(Run.Finished, 0);
    EXPECT_LT(Run.Reports.size(), 30);

    Controller.OnAnalysis = nullptr;
    Run.Reports.clear();
    ASSERT_TRUE(Run.Run(Url("/")));
    EXPECT_EQ(Run.Reports.size(), 30);
}

TEST_F(AnalysisTest, EveryPageOfALargerSiteIsFetchedOnce)
{
    // Three levels below the start page, many links shared between pages.
    constexpr int kPerLevel[] = {1, 8, 40, 240};
    auto pageName = [](int ALevel, int AIndex) {
        return "/l" + std::to_string(ALevel) + "/p" + std::to_string(AIndex) + ".html";
    };
    for (int level = 0; level < 4; ++level) {
        for (int i = 0; i < kPerLevel[level]; ++i) {
            std::string html = "<a href='/shared.jpg'>s</a><a href='" + pageName(level, i) + ".jpg'>own</a>";
            if (level < 3) {
                for (int k = 0; k < 8; ++k) {
                    const int child = (i * 6 + k) % kPerLevel[level + 1];
                    html += "<a href='" + pageName(level + 1, child) + "'>c</a>";
                }
            }
            html += "<a href='" + pageName(0, 0) + "'>home</a>";
            Site.AddPage(pageName(level, i), html);
        }
    }
    Info()->SetMaxDepth(4);
    ASSERT_TRUE(Run.Run(Url(pageName(0, 0))));
    int pages = 0;
    for (int level = 0; level < 4; ++level) {
        for (int i = 0; i < kPerLevel[level]; ++i) {
            EXPECT_EQ(Site.Count("GET", pageName(level, i)), 1) << pageName(level, i);
            ++pages;
        }
    }
    EXPECT_EQ(Site.Count("GET", "/robots.txt"), 1);
    EXPECT_EQ(Site.Total("GET"), pages + 1);
    EXPECT_EQ(Run.Reports.size(), pages + 1); // every page's own image and the shared one
    EXPECT_EQ(Controller.Helper()->RootNode()->ChildCount(), 0); // the finished tree is freed
}

TEST_F(AnalysisTest, APageOfThousandsOfLinksReportsEachFileOnceInPageOrder)
{
    // More links than the engine makes nodes of at once: repeats across the blocks, and
    // extensionless links probed at the start, the end and the edges of the blocks.
    constexpr int kLinks = 2500;
    const auto probed = [](int AIndex) { return AIndex == 0 || AIndex % 1024 == 1023 || AIndex == kLinks - 1; };
    std::string html;
    QStringList expected;
    for (int i = 0; i < kLinks; ++i) {
        const std::string name = "/f/" + std::to_string(i) + (probed(i) ? "" : ".jpg");
        html += "<a href='" + name + "'>" + std::to_string(i) + "</a>\n";
        if (probed(i))
            Site.Add(name, Image());
        expected.append(Url(name));
    }
    for (int i = 0; i < kLinks; i += 500)
        html += "<a href='/f/" + std::to_string(i) + (probed(i) ? "" : ".jpg") + "'>again</a>\n";
    // Text enough to make it a large page, whose parse hands its memory back at once.
    html += "<p>" + std::string(size_t(1) << 20, 'x') + "</p>";
    Site.AddPage("/many.html", html);
    ASSERT_TRUE(Run.Run(Url("/many.html")));

    QStringList reported;
    for (const CrawlRun::Found &found : Run.Reports)
        reported.append(found.Url);
    // The probed files come when their answers do; the rest in the order of the page.
    QStringList unprobed = expected;
    unprobed.removeIf([](const QString &AUrl) { return !AUrl.endsWith(u".jpg"); });
    QStringList reportedUnprobed = reported;
    reportedUnprobed.removeIf([](const QString &AUrl) { return !AUrl.endsWith(u".jpg"); });
    EXPECT_EQ(reportedUnprobed, unprobed);
    expected.sort();
    EXPECT_EQ(Run.FoundUrls(), expected);
    EXPECT_EQ(Site.Count("GET", "/many.html"), 1);
    for (int i = 0; i < kLinks; ++i) {
        if (probed(i)) {
            const std::string name = "/f/" + std::to_string(i);
            EXPECT_EQ(Site.Count("HEAD", name) + Site.Count("GET", name), 1) << name; // once, repeats or not
        }
    }
    EXPECT_EQ(Controller.Helper()->RootNode()->ChildCount(), 0); // the finished tree is freed
}

// Pages waiting for a fetch thread are no nodes of the tree, yet each comes back as it was
// found: its title still names its files' folder.
TEST_F(AnalysisTest, WaitingPagesHoldNoNodesAndKeepTheirTitles)
{
    constexpr int kPages = 40;
    std::string start;
    for (int i = 0; i < kPages; ++i) {
        const std::string page = "/p" + std::to_string(i);
        start += "<a href='" + page + ".html' title='Album " + std::to_string(i) + "'>x</a>";
        Site.AddPage(page + ".html", "<img src='" + page + ".jpg'>");
    }
    Site.AddPage("/", start);
    Info()->SetMaxDepth(2);
    Info()->SetThreadCount(1);
    int reads = 0;
    int mostChildren = 0;
    int mostWaiting = 0;
    Controller.OnAnalysis = [&](const QString &, bool &) {
        // The start page, then the two pages its links start at once, while every link is a child.
        if (++reads <= 3)
            return;
        mostChildren = qMax(mostChildren, Controller.Helper()->RootNode()->ChildCount());
        mostWaiting = qMax(mostWaiting, Controller.Helper()->PendingCount());
    };
    ASSERT_TRUE(Run.Run(Url("/")));
    ASSERT_EQ(Run.Reports.size(), kPages);
    for (int i = 0; i < kPages; ++i) {
        const CrawlRun::Found *found = Run.FindUrl(Url("/p" + std::to_string(i) + ".jpg"));
        ASSERT_NE(found, nullptr) << i;
        EXPECT_EQ(found->Title, QStringLiteral("Album %1").arg(i));
        EXPECT_EQ(found->Referer, Url("/p" + std::to_string(i) + ".html"));
    }
    EXPECT_GT(mostWaiting, kPages / 2);
    EXPECT_LE(mostChildren, 4);
    EXPECT_EQ(Controller.Helper()->RootNode()->ChildCount(), 0); // the finished tree is freed
}

// A page is not reported or checked again when it leaves the queue of pages waiting for a
// fetch thread: with repeats allowed, each page is reported as often as one that never waited,
// and the front end is asked once whether to read it.
TEST_F(AnalysisTest, AWaitingPageIsReportedAndCheckedNoMoreThanOthers)
{
    constexpr int kPages = 12;
    std::string start;
    for (int i = 0; i < kPages; ++i) {
        start += "<a href='/p" + std::to_string(i) + ".html'>x</a>";
        Site.AddPage("/p" + std::to_string(i) + ".html", "<p>a page</p>");
    }
    Site.AddPage("/", start);
    Info()->SetFileTypes(QString()); // every link is a wanted file
    Info()->SetIgnoreExistedUrl(false);
    Info()->SetMaxDepth(2);
    Info()->SetThreadCount(1);
    Info()->SetHonorRobots(false); // a page waiting for its robots.txt is asked again when it comes
    QMap<QString, int> asked;
    Controller.OnBeforeAnalysis = [&](const QString &AUrl, bool &) { ++asked[AUrl]; };
    ASSERT_TRUE(Run.Run(Url("/")));
    QMap<QString, int> reports;
    for (const CrawlRun::Found &found : Run.Reports)
        ++reports[found.Url];
    for (int i = 0; i < kPages; ++i) {
        const QString page = Url("/p" + std::to_string(i) + ".html");
        EXPECT_EQ(reports.value(page), 2) << i; // found, then answered
        EXPECT_EQ(asked.value(page), 1) << i;
    }
}

// Paths are case sensitive on most servers: "A.jpg" and "a.jpg" are two files, each reported and
// each probed; a URL that differs only in the case of its scheme is the same one.
TEST_F(AnalysisTest, RepeatsDifferOnlyInTheCaseOfSchemeAndHost)
{
    QString upper = Url("/x.jpg");
    upper.replace(0, 4, QStringLiteral("HTTP"));
    Site.AddPage("/s.html", "<a href='/one.html'>1</a><a href='/two.html'>2</a>");
    Site.AddPage("/one.html", "<a href='/A.jpg'>a</a><a href='/Probe'>p</a><a href='/x.jpg'>x</a>");
    Site.AddPage("/two.html", "<a href='/a.jpg'>a</a><a href='/probe'>p</a><a href='" + upper.toStdString() + "'>x</a>");
    Site.Add("/Probe", Image());
    Site.Add("/probe", Image());
    Info()->SetMaxDepth(2);
    ASSERT_TRUE(Run.Run(Url("/s.html")));

    QStringList found = Run.FoundUrls();
    EXPECT_EQ(found.removeAll(Url("/x.jpg")) + found.removeAll(upper), 1);
    EXPECT_EQ(found, (QStringList{Url("/A.jpg"), Url("/Probe"), Url("/a.jpg"), Url("/probe")}));
    EXPECT_EQ(Site.Count("HEAD", "/Probe") + Site.Count("GET", "/Probe"), 1);
    EXPECT_EQ(Site.Count("HEAD", "/probe") + Site.Count("GET", "/probe"), 1);
}

// A stylesheet is part of its page: read once a run, whatever the depth and however many pages
// link it, for the images it names (relative to itself) and the stylesheets it imports, one
// level deep. One that cannot be read is a warning, as a page only probed for its type is.
TEST_F(AnalysisTest, LinkedStylesheetsAreReadOnceForTheirImages)
{
    Site.AddPage("/p/a.html", "<link rel=stylesheet href=../css/site.css><link rel='alternate stylesheet' "
                              "href=gone.css><a href=b.html>b</a><div style='background:url(own.png)'></div>");
    Site.AddPage("/p/b.html", "<link rel=stylesheet href='/css/site.css'><style>@import '/css/extra.css';</style>");
    const auto css = [](const char *AText) {
        TestSite::Reply reply;
        reply.ContentType = "text/css";
        reply.Body = AText;
        return reply;
    };
    Site.Add("/css/site.css", css("@import 'more.css'; body{background:url(../img/bg.png)}\n"
                                  ".l{background:url(\"logo.jpg?v=1&amp;x\")} .d{background:url(data:image/png;base64,AA)}"));
    Site.Add("/css/more.css", css("@import 'deeper.css'; .m{background:url(m.png)}"));
    Site.Add("/css/deeper.css", css(".n{background:url(n.png)}"));
    Site.Add("/css/extra.css", css(".x{background:url(x.png)}"));
    Site.Add("/css/logo.jpg", Image("image/jpeg")); // its query hides the type: it is asked
    QStringList warnings;
    Controller.OnWarning = [&warnings](const TyaUrlError &AWarning) { warnings.append(AWarning.Url); };
    Info()->SetMaxDepth(2);
    ASSERT_TRUE(Run.Run(Url("/p/a.html")));

    EXPECT_EQ(Run.FoundUrls(), (QStringList{Url("/css/logo.jpg?v=1&amp;x"), Url("/css/m.png"), Url("/css/x.png"),
                                            Url("/img/bg.png"), Url("/p/own.png")}));
    ASSERT_NE(Run.FindUrl(Url("/img/bg.png")), nullptr);
    EXPECT_EQ(Run.FindUrl(Url("/img/bg.png"))->Referer, Url("/css/site.css"));
    EXPECT_EQ(Site.Count("GET", "/css/site.css"), 1);
    EXPECT_EQ(Site.Count("GET", "/css/extra.css"), 1);
    EXPECT_EQ(Site.Count("GET", "/css/deeper.css") + Site.Count("HEAD", "/css/deeper.css"), 0);
    EXPECT_EQ(Run.Errors, QStringList());
    EXPECT_EQ(warnings, QStringList(Url("/p/gone.css")));
}
