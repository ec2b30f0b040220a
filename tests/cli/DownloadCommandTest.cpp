/*
 * End-to-end tests of trovex-cli's download command. Each test starts a local server, TestNginx or
 * TestSite, and serves a page with linked or embedded files. It then runs the built binary through
 * RunCli into a folder under a TempHome and checks the exit code, the saved files, the
 * tab-separated per-file lines on standard output and the messages on standard error. The tests
 * cover byte-exact saving, URL lists read from standard input, start-page and save-folder
 * failures, bad arguments, and retries. They also cover type checks for links whose extension says
 * nothing, naming of extensionless files, and web pages served in place of files. TestSite's
 * request counts show how often each URL was asked for and with which method.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestNginx.h"
#include "support/TestSite.h"

namespace {

// Lines of an output whose order is not fixed, sorted.
QStringList SortedLines(const QByteArray &AText)
{
    // Splitting keeps an empty string after a final newline; since both sides of each comparison
    // end with one, it sorts to the front of both and cancels out.
    QStringList lines = QString::fromUtf8(AText).split(u'\n');
    lines.sort();
    return lines;
}

}

TEST(DownloadCommand, DownloadsTheImagesOfAPageByteForByte)
{
    TempHome home;
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    // 150000 bytes plus a tail, so a saved file cut short differs from it; the returned bytes are
    // what the saved file must equal.
    const QByteArray a = nginx.AddFile(QStringLiteral("/g/img/a.jpg"), QByteArray(150000, 'a') + "tail");
    const QByteArray b = nginx.AddFile(QStringLiteral("/g/b.png"), QByteArray("\x89PNG small", 10));
    // The page mixes a linked image (a.jpg), an embedded one (b.png), a link to a page
    // (other.html), which is not downloaded, and a link to a file nginx does not have (gone.jpg),
    // which fails with 404.
    nginx.AddFile(QStringLiteral("/g/page.html"),
                  "<a href='img/a.jpg' title='A'>a</a><img src='b.png'><a href='other.html'>o</a>"
                  "<a href='gone.jpg'>g</a>");

    // A relative save folder lies below the current folder, not below the setting SavePath,
    // which the program never writes.
    home.WriteFile(QStringLiteral("Settings.ini"), "[Default]\r\nSavePath=" + home.Path().toUtf8() + "saved\r\n");
    // "gallery" is relative and resolves against the working folder passed as home.Path(); with -r
    // 0 the 404 of gone.jpg fails it at once, as the retries test below shows -r 2 costing three
    // requests.
    const TCliRun run = RunCli({nginx.Url(QStringLiteral("/g/page.html")), QStringLiteral("-o"), QStringLiteral("gallery"),
                                QStringLiteral("-s"), QStringLiteral("3"), QStringLiteral("-r"), QStringLiteral("0")},
                               {}, home.Path());
    EXPECT_EQ(run.ExitCode, 1) << run.Err.toStdString(); // gone.jpg is missing
    EXPECT_FALSE(QFileInfo::exists(home.Path() + QStringLiteral("saved")));
    const QString out = home.Path() + QStringLiteral("gallery/");
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("a.jpg")), a);
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("b.png")), b);
    // Hidden files are counted too, so a leftover partial or temporary file would break the count
    // of two.
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 2);
    // Piped, standard output carries only the per-file lines; the report goes to standard error.
    EXPECT_EQ(SortedLines(run.Out),
              SortedLines("finished\t" + nginx.Url(QStringLiteral("/g/img/a.jpg")).toUtf8() + "\nfinished\t"
                          + nginx.Url(QStringLiteral("/g/b.png")).toUtf8() + "\nfailed\t"
                          + nginx.Url(QStringLiteral("/g/gone.jpg")).toUtf8() + '\n'));
    // out was built with a trailing slash; chopped(1) drops it, because the report names the
    // folder without one.
    EXPECT_TRUE(run.Err.startsWith("Saving to: " + out.chopped(1).toUtf8() + '\n')) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("All done.\n")) << run.Err.toStdString();
    EXPECT_TRUE(run.Err.contains("2 finished, 1 failed")) << run.Err.toStdString();
    // WithoutReport strips the "Saving to", "All done." and count lines, so the 404 of gone.jpg is
    // the only thing left.
    EXPECT_EQ(WithoutReport(run.Err), nginx.Url(QStringLiteral("/g/gone.jpg")).toUtf8() + ": HTTP/1.1 404 Not Found\n");
    // The settings file is byte for byte what was written, so the run neither rewrote it nor
    // stored the save folder in it.
    EXPECT_EQ(ReadFileBytes(home.Path() + QStringLiteral("Settings.ini")),
              "[Default]\r\nSavePath=" + home.Path().toUtf8() + "saved\r\n");
}

TEST(DownloadCommand, ListOfUrlsAndFailures)
{
    TempHome home;
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    const QByteArray data = nginx.AddFile(QStringLiteral("/x/data.bin"), QByteArray(2000, 'd'));
    const QString out = home.Path() + QStringLiteral("list");
    // "-i -" reads the URLs from standard input; the trailing blank line must not count as a URL,
    // or the run would fail, and with -q standard output stays empty.
    TCliRun run = RunCli({QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("-o"), out, QStringLiteral("-q")},
                         nginx.Url(QStringLiteral("/x/data.bin")).toUtf8() + "\n\n");
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(run.Out.isEmpty());
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/data.bin")), data);

    // A start page that cannot be read is a failure, even though nothing was left to download;
    // with OutputLog on, the message ends the log under a date-time line.
    home.WriteFile(QStringLiteral("Settings.ini"), "[Default]\r\nOutputLog=1\r\n");
    home.WriteFile(QStringLiteral("Logs.txt"), "old date\r\nold message\r\n");
    // Port 1 on the loopback address, where nothing is expected to listen, gives a start page that
    // cannot be fetched.
    run = RunCli({QStringLiteral("http://127.0.0.1:1/page.html"), QStringLiteral("-o"), out, QStringLiteral("-q")});
    EXPECT_EQ(run.ExitCode, 1);
    const QByteArray lead = "trovex-cli: cannot fetch the start page: ";
    EXPECT_TRUE(run.Err.startsWith(lead)) << run.Err.toStdString();
    const QList<QByteArray> log = ReadFileBytes(home.Path() + QStringLiteral("Logs.txt")).split('\n');
    // Five pieces: the two old lines, the new date-time line, the message, and the empty string
    // after the last newline.
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0], "old date\r");
    // trimmed drops the log's carriage return and standard error's newline, so the logged message
    // equals the printed one once the "trovex-cli: cannot fetch the start page: " lead is cut off.
    EXPECT_EQ(log[3].trimmed(), run.Err.mid(lead.size()).trimmed());

    home.WriteFile(QStringLiteral("file"), "x");
    // A save folder below a regular file cannot be made; that is exit code 2, the code of the
    // argument errors below, not the 1 of failed downloads.
    run = RunCli({nginx.Url(QStringLiteral("/x/data.bin")), QStringLiteral("-o"), home.Path() + QStringLiteral("file/sub")});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_TRUE(run.Err.contains("cannot make the save folder")) << run.Err.toStdString();

    // Each of these is refused with exit code 2: no arguments at all, values that -s, -j and
    // --save-scheme do not take, an input file that does not exist, and -i given along with a URL.
    const QStringList bad[] = {
        {},
        {QStringLiteral("-s"), QStringLiteral("11"), QStringLiteral("http://h/")},
        {QStringLiteral("-j"), QStringLiteral("x"), QStringLiteral("http://h/")},
        {QStringLiteral("--save-scheme"), QStringLiteral("3"), QStringLiteral("http://h/")},
        {QStringLiteral("-i"), home.Path() + QStringLiteral("missing.txt")},
        {QStringLiteral("-i"), QStringLiteral("-"), QStringLiteral("http://h/")},
    };
    for (const QStringList &arguments : bad) {
        run = RunCli(arguments);
        EXPECT_EQ(run.ExitCode, 2) << arguments.join(u' ').toStdString();
    }
}

TEST(DownloadCommand, AFileFailingEveryTryIsToldOnceAfterItsRetries)
{
    TempHome home;
    TestSite site;
    TestSite::Reply broken;
    broken.ContentType = "image/png";
    broken.Body = "png";
    // The reply fails far more times than any run here tries, so every try of broken.png gets the
    // failure status.
    broken.FailFirst = 1000;
    site.Add("/broken.png", broken);
    site.AddPage("/", "<img src='broken.png'>");

    const TCliRun run = RunCli({site.Url("/"), QStringLiteral("-r"), QStringLiteral("2"), QStringLiteral("-o"),
                                home.Path() + QStringLiteral("out")});
    EXPECT_EQ(run.ExitCode, 1);
    // -r 2 gives one first try and two retries, three requests in all; HEAD and GET are added
    // together, so the check does not care which method a try uses.
    EXPECT_EQ(site.Count("HEAD", "/broken.png") + site.Count("GET", "/broken.png"), 3);
    EXPECT_EQ(WithoutReport(run.Err), site.Url("/broken.png").toUtf8() + ": HTTP/1.1 500 Internal Server Error\n");
    // After the failed tries, one "failed" line is printed, not one per try.
    EXPECT_EQ(run.Out.count("failed\t"), 1) << run.Out.toStdString();
    // With nothing saved, the save folder is never made.
    EXPECT_FALSE(QFileInfo::exists(home.Path() + QStringLiteral("out")));
}

TEST(DownloadCommand, ADeadLinkCheckedOnlyForItsTypeIsAWarningAndALinkElsewhereIsOnlyAskedForItsType)
{
    TempHome home;
    TestSite site;
    site.Add("/photo", Png());
    site.Add("/a.png", Png());
    const std::string elsewhere = QStringLiteral("http://localhost:%1/profile").arg(site.Server().Port()).toStdString();
    site.AddPage("/", "<img src='a.png'><a href='photo'>p</a><a href='logout'>out</a><a href='" + elsewhere + "'>me</a>");
    // The profile elsewhere may be a page: its failed type check is a warning too.
    const auto warningOf = [](const QString &AUrl) {
        return "trovex-cli: warning: " + AUrl.toUtf8() + ": HTTP/1.1 404 Not Found";
    };
    const QStringList warning = SortedLines(warningOf(site.Url("/logout")) + '\n'
                                            + warningOf(QString::fromStdString(elsewhere)) + '\n');

    const QString out = home.Path() + QStringLiteral("out");
    // The files hold the same bytes: each is written all the same.
    TCliRun run = RunCli({site.Url("/"), QStringLiteral("-q"), QStringLiteral("--keep-duplicates"), QStringLiteral("-o"), out});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(SortedLines(run.Err), warning);
    EXPECT_EQ(QDir(out).entryList(QDir::Files).size(), 2); // the image without extension was still found

    run = RunCli({QStringLiteral("--list"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(SortedLines(run.Err), warning);
    // Two lines are listed, a.png and photo; logout and the profile elsewhere show up only as
    // warnings on standard error.
    EXPECT_EQ(run.Out.count('\n'), 2) << run.Out.toStdString();

    // Asked for its type only, once a run: a page elsewhere is not read for links.
    EXPECT_EQ(site.Count("HEAD", "/profile"), 2);
    // Two HEADs are asked for the profile and no GET: one check per run, with no read for links.
    EXPECT_EQ(site.Count("GET", "/profile"), 0);
}

TEST(DownloadCommand, ImagesElsewhereAreSavedWhateverTheirAddressAndPagesElsewhereAreNot)
{
    TempHome home;
    TestSite site;
    for (const char *path : {"/photo.jpg", "/i/xyz789", "/pic", "/inner.png"})
        site.Add(path, Png());
    site.AddPage("/page", "<img src='/inner.png'>");
    // The same server under another host name is another site.
    const std::string elsewhere = QStringLiteral("http://localhost:%1").arg(site.Server().Port()).toStdString();
    // The &amp; in the attribute stands for &, and the query is left out of the saved name: the
    // file is expected as photo.jpg.
    site.AddPage("/", "<img src='" + elsewhere + "/photo.jpg?w=800&amp;q=75'><img src='" + elsewhere
                          + "/i/xyz789'><a href='" + elsewhere + "/page'>p</a><a href='" + elsewhere + "/pic'>i</a>");

    const QString out = home.Path() + QStringLiteral("out");
    const TCliRun run = RunCli({site.Url("/"), QStringLiteral("-q"), QStringLiteral("--keep-duplicates"), QStringLiteral("-o"), out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QByteArray());
    // The extensionless image takes the extension of the type it is served as.
    QStringList saved = QDir(out).entryList(QDir::Files | QDir::Hidden);
    saved.sort();
    // xyz789 and pic have no extension and take .png from their image/png type; inner.png is
    // missing because the page elsewhere is never read.
    EXPECT_EQ(saved,
              (QStringList{QStringLiteral("photo.jpg"), QStringLiteral("pic.png"), QStringLiteral("xyz789.png")}));
    // Image markup needs no type check; a link elsewhere is checked and its page is not read.
    EXPECT_EQ(site.Count("HEAD", "/i/xyz789") + site.Count("GET", "/i/xyz789"), 1);
    // The /pic link elsewhere is checked for its type just like /page, and only /page's answer
    // keeps it from being downloaded.
    EXPECT_EQ(site.Count("HEAD", "/page"), 1);
    EXPECT_EQ(site.Count("GET", "/page") + site.Count("GET", "/inner.png"), 0);
}

// Extensionless files of one name take their type's extension and one number each, never a
// number on top of another ("img(1)(1).png").
TEST(DownloadCommand, SameNamedExtensionlessFilesAreNumberedOnce)
{
    TempHome home;
    TestSite site;
    std::string page;
    QStringList expected;
    for (int i = 0; i < 6; ++i) {
        TestSite::Reply reply;
        reply.ContentType = "image/png";
        reply.Body = "image " + std::to_string(i);
        site.Add("/d" + std::to_string(i) + "/img", reply);
        page += "<img src='/d" + std::to_string(i) + "/img'>";
        // The expected names are img.png and img(1).png to img(5).png; which image gets which
        // number is not checked, only the set of names.
        expected.append(i == 0 ? QStringLiteral("img.png") : QStringLiteral("img(%1).png").arg(i));
    }
    site.AddPage("/", page);
    const QString out = home.Path() + QStringLiteral("out");
    const TCliRun run = RunCli({site.Url("/"), QStringLiteral("-q"), QStringLiteral("-o"), out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QStringList saved = QDir(out).entryList(QDir::Files);
    saved.sort();
    // The order in which downloads finish can vary, so both lists are sorted before comparing.
    expected.sort();
    EXPECT_EQ(saved, expected);
}

TEST(DownloadCommand, ATypeNoTableKnowsTakesTheSystemsExtension)
{
    TempHome home;
    TestSite site;
    const struct {
        const char *Path;
        const char *ContentType;
        const char *Saved;
    } files[] = {
        {"/link-heic", "image/heic", "link-heic.heic"},
        {"/link-jxl", "image/jxl", "link-jxl.jxl"},
        {"/link-bmp", "image/x-ms-bmp", "link-bmp.bmp"},
        {"/img-heic", "image/heic", "img-heic.heic"},
        {"/link-tiff", "image/tiff", nullptr},
    };
    std::string page;
    for (const auto &file : files) {
        TestSite::Reply reply;
        reply.ContentType = file.ContentType;
        reply.Body = "image";
        site.Add(file.Path, reply);
        // Paths starting with "/img" become embedded images and the rest become links, so
        // /img-heic shows that embedded images get the same extension as links.
        const bool markup = std::string(file.Path).starts_with("/img");
        page += markup ? "<img src='" + std::string(file.Path) + "'>" : "<a href='" + std::string(file.Path) + "'>f</a>";
    }
    site.AddPage("/", page);

    const QString out = home.Path() + QStringLiteral("out");
    // The -t list mixes entries with and without a leading dot (".heic" against "bmp"), and both
    // forms must match.
    const TCliRun run = RunCli({site.Url("/"), QStringLiteral("-q"), QStringLiteral("-t"),
                                QStringLiteral(".heic,.jxl,bmp"), QStringLiteral("--keep-duplicates"), QStringLiteral("-o"), out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    QStringList expected;
    for (const auto &file : files) {
        if (file.Saved)
            expected.append(QString::fromLatin1(file.Saved));
    }
    expected.sort();
    QStringList saved = QDir(out).entryList(QDir::Files | QDir::Hidden);
    saved.sort();
    EXPECT_EQ(saved, expected);
}

TEST(DownloadCommand, AQueryLinkWhoseTypeCheckFailsIsStillAWantedFile)
{
    TempHome home;
    TestSite site;
    // The query hides the extension, so each link is asked for its type first (a HEAD, then a
    // GET): "healed" fails that check and the first try of its download, and is served at the
    // retry.
    const auto addBusy = [&site](const std::string &APath, int AFailFirst, int AStatus) {
        TestSite::Reply reply;
        reply.ContentType = "image/png";
        reply.Body = "png";
        reply.FailFirst = AFailFirst;
        reply.FailStatus = AStatus;
        reply.RetryAfter = "1";
        site.Add(APath, reply);
    };
    const auto addReplies = [&addBusy] {
        // healed.png fails three times: the HEAD and the GET of the type check, then the first
        // download try; with -r 1 the one retry gets the file.
        addBusy("/healed.png", 3, 429);
        // busy.png fails every request with 503, so it fails the check and every try.
        addBusy("/busy.png", 1000, 503);
    };
    addReplies();
    site.AddPage("/", "<a href='healed.png?w=800'>h</a><a href='busy.png?w=800'>b</a><a href='gone.png?w=800'>g</a>"
                      "<a href='logout'>out</a>");
    const QByteArray busy = site.Url("/busy.png?w=800").toUtf8() + ": HTTP/1.1 503 Service Unavailable";
    const QByteArray gone = site.Url("/gone.png?w=800").toUtf8() + ": HTTP/1.1 404 Not Found";
    const QByteArray logout = site.Url("/logout").toUtf8() + ": HTTP/1.1 404 Not Found";

    const QString out = home.Path() + QStringLiteral("out");
    TCliRun run = RunCli({site.Url("/"), QStringLiteral("-r"), QStringLiteral("1"), QStringLiteral("-o"), out});
    // Exit code 1 comes from busy and gone failing; logout fails only its type check and stays a
    // warning.
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/healed.png")), "png");
    EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // Two failed, busy and gone; the logout link has no extension and is not counted among the
    // wanted files.
    EXPECT_TRUE(run.Err.contains("1 finished, 2 failed")) << run.Err.toStdString();
    // A link without extension still costs no wanted file.
    EXPECT_EQ(SortedLines(WithoutReport(run.Err)), SortedLines(busy + '\n' + gone + "\ntrovex-cli: warning: " + logout + '\n'));

    // Listed as what would be downloaded, each with a warning giving why its check failed.
    addReplies();
    run = RunCli({QStringLiteral("--list"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0);
    // Three lines: the .png before each query makes the three links wanted even though every type
    // check fails; logout is not listed.
    EXPECT_EQ(run.Out.count('\n'), 3) << run.Out.toStdString();
    for (const char *path : {"/healed.png?w=800", "/busy.png?w=800", "/gone.png?w=800"})
        EXPECT_TRUE(run.Out.contains(site.Url(path).toUtf8() + '\t')) << path;
    const QByteArray healed = site.Url("/healed.png?w=800").toUtf8() + ": HTTP/1.1 429 Too Many Requests";
    QByteArray warnings;
    for (const QByteArray &line : {healed, busy, gone, logout})
        warnings += "trovex-cli: warning: " + line + '\n';
    EXPECT_EQ(SortedLines(run.Err), SortedLines(warnings));
}

// A link to a file answered with a web page (a wiki's page about the image, a log-in page) is
// no such file: it fails with the reason, unless the wanted types take pages.
TEST(DownloadCommand, AWebPageAnsweredForAFileFailsItUnlessPagesAreWanted)
{
    TempHome home;
    TestSite site;
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = "png";
    site.Add("/real.png", image);
    site.AddPage("/wiki/File:Stop_hand.png", "<html>Stop hand</html>");
    TestSite::Reply logIn;
    logIn.ContentType = "text/html; charset=utf-8";
    logIn.Body = "<html>Log in</html>";
    site.Add("/manual.pdf", logIn);
    site.AddPage("/", "<img src='real.png'><a href='/wiki/File:Stop_hand.png'>s</a><a href='manual.pdf'>m</a>");
    const QByteArray page = site.Url("/wiki/File:Stop_hand.png").toUtf8();
    const QByteArray pdf = site.Url("/manual.pdf").toUtf8();
    const struct {
        QStringList Arguments;
        int ExitCode;
        QStringList Saved;
        QByteArray Err;
    } cases[] = {
        {{}, 1, {QStringLiteral("real.png")}, page + ": the server sent a web page, not an image\n"},
        {{QStringLiteral("-t"), QStringLiteral("pdf")}, 1, {},
         pdf + ": the server sent a web page (text/html), not a wanted file\n"},
        // The start page is wanted too then.
        {{QStringLiteral("-t"), QStringLiteral("png,htm")}, 0,
         {QStringLiteral("index.html"), QStringLiteral("real.png"), QStringLiteral("Stop_hand.png")}, ""},
    };
    for (const auto &c : cases) {
        const QString out = home.Path() + QStringLiteral("out");
        const TCliRun run =
            RunCli(QStringList{site.Url("/"), QStringLiteral("-q"), QStringLiteral("-o"), out} + c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Arguments.join(u' ').toStdString();
        EXPECT_EQ(run.Err, c.Err);
        // Sorting by name with case ignored puts Stop_hand.png after real.png, which matches the
        // expected order; a plain sort would put the capital S first.
        EXPECT_EQ(QDir(out).entryList(QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase), c.Saved)
            << c.Arguments.join(u' ').toStdString();
        // Every case writes to the same folder, so it is emptied before the next case.
        QDir(out).removeRecursively();
    }
}
