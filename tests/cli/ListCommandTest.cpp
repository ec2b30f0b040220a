/*
 * Runs --list, which prints each file found on a crawl as URL, referer page, title and reason
 * separated by TABs, against local test sites. The tests cover depth and type filters, page
 * errors, the order files appear in, the reasons given, a typed non-ASCII start URL, a
 * deflate-compressed page and argument errors. The parameterized suite builds the same fixture
 * twice, lists one and downloads from the other, and checks that the list names exactly the files
 * the download asks for, in the same order and with a password hidden.
 */
#include <gtest/gtest.h>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

TEST(ListCommand, PrintsFoundFilesAndReportsPageErrors)
{
    TempHome home;
    TestSite site;
    // The first run, with defaults, prints only a.jpg and exits 0.
    site.AddPage("/", "<a href='a.jpg'>a</a><a href='sub.html' title='Sub'>s</a><a href='gone.html'>g</a>");
    site.AddPage("/sub.html", "<img src='b.png'><a href='x.zip'>zip</a>");
    TestSite::Reply gone;
    // gone.html answers 404 to HEAD; the deeper run below reports it as a page error.
    gone.HeadStatus = 404;
    site.Add("/gone.html", gone);

    TCliRun run = RunCli({QStringLiteral("--list"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, (site.Url("/a.jpg") + u'\t' + site.Url("/") + QStringLiteral("\t\ta href\n")).toUtf8());

    run = RunCli({QStringLiteral("--list"), QStringLiteral("-d"), QStringLiteral("2"), QStringLiteral("-t"),
                  QStringLiteral("jpg;png;zip"), QStringLiteral("--threads"), QStringLiteral("1"), site.Url("/")});
    // Exit code 1 for that page error, which alone goes to standard error as URL and status line,
    // while b.png and x.zip from sub.html now appear.
    EXPECT_EQ(run.ExitCode, 1);
    QList<QByteArray> lines = run.Out.split('\n');
    lines.removeAll(QByteArray());
    // Sorted before comparing, so the order files arrive in does not matter here.
    std::sort(lines.begin(), lines.end());
    const QByteArray sub = site.Url("/sub.html").toUtf8();
    EXPECT_EQ(lines, (QList<QByteArray>{site.Url("/a.jpg").toUtf8() + '\t' + site.Url("/").toUtf8() + "\t\ta href",
                                        site.Url("/b.png").toUtf8() + '\t' + sub + "\tSub\timg src",
                                        site.Url("/x.zip").toUtf8() + '\t' + sub + "\tSub\ta href"}));
    EXPECT_EQ(run.Err, site.Url("/gone.html").toUtf8() + ": HTTP/1.1 404 Not Found\n");
}

TEST(ListCommand, FilesComeInTheOrderTheirLinksStandInThePage)
{
    TempHome home;
    TestSite site;
    // Not the order of their names: photo_10 stands after photo_9. A repeat keeps the first place.
    std::string page = "<a href='z.jpg'>z</a>";
    // z.jpg leads because its link comes first; its img repeat at the end of the page adds no
    // second line.
    QByteArray expected = site.Url("/z.jpg").toUtf8() + '\t' + site.Url("/").toUtf8() + "\t\ta href\n";
    for (int i = 1; i <= 12; ++i) {
        const std::string name = "/photo_" + std::to_string(i) + ".jpg";
        page += "<img src='" + name + "'>";
        expected += site.Url(name).toUtf8() + '\t' + site.Url("/").toUtf8() + "\t\timg src\n";
    }
    site.AddPage("/", page + "<img src='/z.jpg'>");

    const TCliRun run = RunCli({QStringLiteral("--list"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, expected);
}

TEST(ListCommand, TellsWhyEachFileWasTakenUnlessLinksArePlain)
{
    TempHome home;
    TestSite site;
    // The base href moves relative links under /img/; the srcset 1x entry repeats the src and is
    // listed once, the fragment of bg.jpg is dropped, and og:image comes from a meta tag.
    site.AddPage("/p/", "<base href='/img/'><img src='a.png' srcset='a.png 1x, a2.png 2x'>"
                        "<div style='background:url(bg.jpg#x)'></div><meta property=og:image content=og.jpg>");
    const QByteArray page = site.Url("/p/").toUtf8();
    const auto sorted = [](const QByteArray &AOut) {
        QList<QByteArray> lines = AOut.split('\n');
        lines.removeAll(QByteArray());
        std::sort(lines.begin(), lines.end());
        return lines;
    };

    TCliRun run = RunCli({QStringLiteral("--list"), site.Url("/p/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(sorted(run.Out), (QList<QByteArray>{site.Url("/img/a.png").toUtf8() + '\t' + page + "\t\timg src",
                                                  site.Url("/img/a2.png").toUtf8() + '\t' + page + "\t\timg srcset 2x",
                                                  site.Url("/img/bg.jpg").toUtf8() + '\t' + page + "\t\tstyle url",
                                                  site.Url("/img/og.jpg").toUtf8() + '\t' + page
                                                      + "\t\tmeta og:image"}));

    // With --plain-links only a.png is found, resolved against the page itself rather than the
    // base, and its reason field is empty.
    run = RunCli({QStringLiteral("--list"), QStringLiteral("--plain-links"), site.Url("/p/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, site.Url("/p/a.png").toUtf8() + '\t' + page + "\t\t\n");
}

// As pasted from a file manager or typed: spaces, letters beyond ASCII, a host beyond ASCII
// (*.localhost is this machine). The page's stylesheet is read for its images.
TEST(ListCommand, AStartUrlAsTypedIsEncodedAsBrowsersSendIt)
{
    TempHome home;
    TestSite site;
    site.AddPage("/dir with space/\u00dcn\u00efcode page.html", "<img src='a b.png'><link rel=stylesheet href=s.css>");
    TestSite::Reply css;
    css.ContentType = "text/css";
    css.Body = "body{background:url(bg.png)}";
    site.Add("/dir with space/s.css", css);
    const QString port = QString::number(site.Server().Port());
    const QString typed =
        QStringLiteral("http://b\u00fccher.localhost:%1/dir with space/\u00dcn\u00efcode page.html").arg(port);
    // The expected host is the ASCII form of the typed one, and spaces in the path are
    // percent-encoded.
    const QByteArray folder = "http://xn--bcher-kva.localhost:" + port.toUtf8() + "/dir%20with%20space/";

    const TCliRun run = RunCli({QStringLiteral("--list"), typed});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QList<QByteArray> lines = run.Out.split('\n');
    lines.removeAll(QByteArray());
    std::sort(lines.begin(), lines.end());
    // bg.png is listed with the stylesheet as its referer and reason stylesheet url; the page's
    // non-ASCII letters appear percent-encoded as UTF-8.
    EXPECT_EQ(QString::fromUtf8(lines.join('\n')),
              QString::fromUtf8(folder + "a%20b.png\t" + folder + "%C3%9Cn%C3%AFcode%20page.html\t\timg src\n" + folder
                                + "bg.png\t" + folder + "s.css\t\tstylesheet url"));
}

TEST(ListCommand, ACompressedPageIsReadDecoded)
{
    TempHome home;
    TestSite site;
    TestSite::Reply page;
    // qCompress puts a four-byte length before its zlib stream; dropping it leaves the stream a
    // deflate Content-Encoding carries.
    page.Body = qCompress(QByteArray("<a href='a.jpg'>a</a>")).mid(4).toStdString();
    page.ContentEncoding = "deflate";
    site.Add("/", page);
    const TCliRun run = RunCli({QStringLiteral("--list"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, (site.Url("/a.jpg") + u'\t' + site.Url("/") + QStringLiteral("\t\ta href\n")).toUtf8());
}

TEST(ListCommand, BadArgumentsAndUrlsExitWithTwo)
{
    TempHome home;
    // A missing URL, an ftp scheme, a URL with no host, a non-numeric depth, a site rule of 3,
    // zero threads and two start URLs: each must print nothing on standard output and exit 2 with
    // a message.
    const QStringList cases[] = {
        {QStringLiteral("--list")},
        {QStringLiteral("--list"), QStringLiteral("ftp://h/x")},
        {QStringLiteral("--list"), QStringLiteral("http://")},
        {QStringLiteral("--list"), QStringLiteral("-d"), QStringLiteral("two"), QStringLiteral("http://h/")},
        {QStringLiteral("--list"), QStringLiteral("--site-rule"), QStringLiteral("3"), QStringLiteral("http://h/")},
        {QStringLiteral("--list"), QStringLiteral("--threads"), QStringLiteral("0"), QStringLiteral("http://h/")},
        {QStringLiteral("--list"), QStringLiteral("http://h/"), QStringLiteral("http://g/")},
    };
    for (const QStringList &arguments : cases) {
        const TCliRun run = RunCli(arguments);
        EXPECT_EQ(run.ExitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_FALSE(run.Err.isEmpty());
    }
}

namespace {

// One case of the list-against-download comparison, with the arguments both runs share.
struct AgreeRow
{
    const char *Name;
    std::vector<std::string> Arguments;
    bool Password; // the start URL carries a user and a password
    // The pages of two hosts are read side by side, so which host's files come first differs
    // from run to run: then only what is listed is compared, not its order.
    bool SameOrder = true;
};

const AgreeRow AgreeRows[] = {
    {"Defaults", {}, false},
    {"TwoLevels", {"-d", "2"}, false},
    // A page linked as "sub.html#" is markup gone wrong: the download does not follow it.
    {"PlainLinksKeepTheFragment", {"-d", "2", "--plain-links"}, false},
    {"AnySite", {"-d", "2", "--site-rule", "0", "--no-robots"}, false, false},
    {"OtherTypes", {"-d", "2", "-t", "zip,pdf"}, false},
    {"Password", {"-d", "2"}, true},
};

class ListAgreesWithDownload : public testing::TestWithParam<AgreeRow>
{
};

// Every file of the fixture, each served with its own path as body.
const char *const AgreeFiles[] = {"/a.jpg", "/b.png", "/x.jpg", "/c.gif", "/doc.pdf", "/x.zip", "/y.jpg"};

// One fixture site; another host is this machine named localhost.
void MakeAgreeSite(TestSite &ASite)
{
    const std::string far = "http://localhost:" + std::to_string(ASite.Server().Port()) + "/far.html";
    ASite.AddPage("/", "<a href='a.jpg'>a</a><img src='b.png'><a href='sub.html#'>s</a><a href='sub2.html'>t</a>"
                       "<a href='x.zip'>z</a><a href='" + far + "'>f</a>");
    ASite.AddPage("/sub.html", "<img src='x.jpg'>");
    ASite.AddPage("/sub2.html", "<img src='c.gif'><a href='doc.pdf'>d</a><a href='a.jpg'>again</a>");
    ASite.AddPage("/far.html", "<img src='http://127.0.0.1:" + std::to_string(ASite.Server().Port()) + "/y.jpg'>");
    for (const char *file : AgreeFiles) {
        TestSite::Reply reply;
        reply.ContentType = "application/octet-stream";
        reply.Body = file;
        ASite.Add(file, reply);
    }
}

// Puts a user and a password into the start URL when the row asks for it; the test then checks the
// listing never shows the password.
QString StartUrl(const TestSite &ASite, bool APassword)
{
    QString url = ASite.Url("/");
    if (APassword)
        url.replace(QStringLiteral("http://"), QStringLiteral("http://user:secret@"));
    return url;
}

// One page at a time: the order the crawl reads pages in is then the same in both runs.
QStringList Arguments(const AgreeRow &ARow)
{
    QStringList arguments{QStringLiteral("--threads"), QStringLiteral("1")};
    for (const std::string &argument : ARow.Arguments)
        arguments.append(QString::fromStdString(argument));
    return arguments;
}

// The files of the fixture a run asked the server for, by path.
QStringList FilesRequested(const TestSite &ASite)
{
    QStringList paths;
    // Only GETs count, and the paths are sorted, so they compare as a set with the listed paths.
    for (const char *file : AgreeFiles) {
        if (ASite.Count("GET", file) > 0)
            paths.append(QString::fromUtf8(file));
    }
    paths.sort();
    return paths;
}

QString PathOf(const QString &AUrl)
{
    return AUrl.mid(AUrl.indexOf(u'/', AUrl.indexOf(QStringLiteral("://")) + 3));
}

}

TEST_P(ListAgreesWithDownload, ListsWhatTheDownloadFetchesInItsOrder)
{
    const AgreeRow &row = GetParam();
    TempHome home;
    // Each run gets its own site, so the download's request counts are not mixed with the
    // listing's.
    TestSite listed;
    MakeAgreeSite(listed);
    const TCliRun list =
        RunCli(QStringList{QStringLiteral("--list")} + Arguments(row) + QStringList{StartUrl(listed, row.Password)});
    EXPECT_EQ(list.ExitCode, 0) << list.Err.toStdString();
    QStringList listedUrls;
    QStringList listedPaths;
    for (const QString &line : QString::fromUtf8(list.Out).split(u'\n', Qt::SkipEmptyParts)) {
        listedUrls.append(line.section(u'\t', 0, 0));
        listedPaths.append(PathOf(listedUrls.last()));
    }
    listedPaths.sort();

    TestSite downloaded;
    MakeAgreeSite(downloaded);
    const TCliRun download = RunCli(Arguments(row) + QStringList{StartUrl(downloaded, row.Password),
                                                                  QStringLiteral("-o"), home.Path() + QStringLiteral("out"),
                                                                  QStringLiteral("-j"), QStringLiteral("1")});
    EXPECT_EQ(download.ExitCode, 0) << download.Err.toStdString();
    QStringList downloadedUrls;
    // A download reports each saved file on a line starting with finished and a TAB, followed by
    // its URL.
    for (const QString &line : QString::fromUtf8(download.Out).split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(QStringLiteral("finished\t")))
            downloadedUrls.append(line.section(u'\t', 1));
    }
    // The listed paths must equal the fixture files the download requested.
    EXPECT_EQ(listedPaths, FilesRequested(downloaded));
    // The same files in the same order, a password hidden alike (the sites' ports differ).
    const auto onPort = [](QStringList AUrls, TestSite &ASite) {
        // Each site has its own port, so it is replaced by PORT before the URLs are compared.
        return AUrls.replaceInStrings(QStringLiteral(":%1/").arg(ASite.Server().Port()), QStringLiteral(":PORT/"));
    };
    QStringList listedInOrder = onPort(listedUrls, listed);
    QStringList downloadedInOrder = onPort(downloadedUrls, downloaded);
    // Rows whose hosts are read side by side compare sorted lists only.
    if (!row.SameOrder) {
        listedInOrder.sort();
        downloadedInOrder.sort();
    }
    EXPECT_EQ(listedInOrder, downloadedInOrder);
    EXPECT_FALSE(list.Out.contains("secret")) << list.Out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Commands, ListAgreesWithDownload, testing::ValuesIn(AgreeRows),
                         [](const testing::TestParamInfo<AgreeRow> &AInfo) { return std::string(AInfo.param.Name); });
