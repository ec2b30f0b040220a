#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <csignal>
#include <functional>
#include <optional>

#include <unistd.h>

#include "CliRun.h"
#include "platform/ChromiumProgram.h"
#include "support/ScopedEnvironment.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

// --render against local sites, with the Chromium of the machine (scripts/install-deps.sh
// installs it). Chromium starts slowly on a loaded machine: the waits are generous and nothing
// is timed.

namespace {

// A 1x1 PNG.
const std::string kPng("\x89\x50\x4e\x47\x0d\x0a\x1a\x0a\x00\x00\x00\x0d\x49\x48\x44\x52\x00\x00\x00\x01\x00\x00\x00"
                       "\x01\x08\x02\x00\x00\x00\x90\x77\x53\xde\x00\x00\x00\x0c\x49\x44\x41\x54\x78\x9c\x63\xf8\xcf"
                       "\xc0\x00\x00\x03\x01\x01\x00\xc9\xfe\x92\xef\x00\x00\x00\x00\x49\x45\x4e\x44\xae\x42\x60\x82",
                       69);

// A gallery that adds ABatches batches of 10 images, each when the reader has scrolled to the
// end of the page (not before: the page starts taller than a window), after a short wait as if
// fetched. Image n is /img/(n % 40).png. One image is in the page as served.
std::string Gallery(int ABatches)
{
    return "<!doctype html><html><body style='margin:0'><img src='static.png'>"
           "<div style='height:1500px'>top</div><div id='gallery'></div><script>"
           "let batch = 0, loading = false;"
           "function more() {"
           " const gallery = document.getElementById('gallery');"
           " for (let i = 0; i < 10; ++i) {"
           "  const box = document.createElement('div'); box.style.height = '300px';"
           "  const image = document.createElement('img'); image.src = '/img/' + ((batch * 10 + i) % 40) + '.png';"
           "  box.appendChild(image); gallery.appendChild(box);"
           " }"
           " ++batch; loading = false;"
           "}"
           "window.addEventListener('scroll', () => {"
           " if (loading || batch >= " + std::to_string(ABatches) + ") return;"
           " if (window.innerHeight + window.scrollY >= document.documentElement.scrollHeight - 100) {"
           "  loading = true; setTimeout(more, 200);"
           " }"
           "});"
           "</script></body></html>";
}

void AddImages(TestSite &ASite)
{
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = kPng;
    ASite.Add("/static.png", image);
    for (int i = 0; i < 40; ++i)
        ASite.Add("/img/" + std::to_string(i) + ".png", image);
}

QStringList SortedLines(const QByteArray &AOut)
{
    QStringList lines = QString::fromUtf8(AOut).split(u'\n', Qt::SkipEmptyParts);
    lines.sort();
    return lines;
}

// A page whose script adds the images /1.png, /2.png and /3.png. The script and the images
// answer 403 to a request AAllowed refuses, and so does the page when AGuardPage.
void AddScriptedGallery(TestHttpServer &AServer, const std::function<bool(const httplib::Request &)> &AAllowed,
                        bool AGuardPage)
{
    const auto guarded = [AAllowed](const std::string &ABody, const char *AType) {
        return [AAllowed, ABody, AType](const httplib::Request &ARequest, httplib::Response &AResponse) {
            if (!AAllowed(ARequest))
                AResponse.status = 403;
            else
                AResponse.set_content(ABody, AType);
        };
    };
    const std::string page = "<body><script src='gallery.js'></script></body>";
    if (AGuardPage)
        AServer.Server().Get("/", guarded(page, "text/html"));
    else
        AServer.Server().Get("/", [page](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_content(page, "text/html");
        });
    AServer.Server().Get("/gallery.js", guarded("for (const n of [1, 2, 3]) {"
                                                " const image = document.createElement('img'); image.src = n + '.png';"
                                                " document.body.appendChild(image); }",
                                                "text/javascript"));
    AServer.Server().Get(R"(/\d\.png)", guarded(kPng, "image/png"));
}

// The lines --list prints for the images of AddScriptedGallery.
QStringList ScriptedGalleryImages(const TestHttpServer &AServer)
{
    QStringList lines;
    for (const char *image : {"/1.png", "/2.png", "/3.png"})
        lines.append(AServer.Url(QLatin1StringView(image)) + u'\t' + AServer.Url(QStringLiteral("/"))
                     + QStringLiteral("\t\trendered"));
    return lines;
}

class Render : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (FindChromium().Path.isEmpty())
            GTEST_SKIP() << "Chromium is not installed (scripts/install-deps.sh installs it)";
        // Chromium's sandbox refuses root; there the user turns it off, as the README says.
        if (geteuid() == 0)
            FFlags.emplace("TROVEX_CHROMIUM_FLAGS", "--no-sandbox");
    }

    void TearDown() override
    {
        // Whatever the run did, no profile folder and no browser process stay behind. A process
        // killed may take a moment to be gone from the process table: a generous hang guard.
        EXPECT_EQ(QDir(FTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
        for (int i = 0; i < 200 && BrowsersLeft() > 0; ++i)
            QThread::msleep(50);
        EXPECT_EQ(BrowsersLeft(), 0);
    }

    // Processes whose command line names the test's temporary folder: Chromium's, with their
    // profile there.
    int BrowsersLeft() const
    {
        int count = 0;
        for (QDirIterator processes(QStringLiteral("/proc"), QDir::Dirs | QDir::NoDotAndDotDot); processes.hasNext();) {
            QFile commandLine(processes.next() + QStringLiteral("/cmdline"));
            if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().contains(QFile::encodeName(FTemp.path())))
                ++count;
        }
        return count;
    }

    TempHome FHome;
    QTemporaryDir FTemp;
    // The programs run make their temporary folders in FTemp.
    ScopedEnvironment FTempDir{"TMPDIR", QFile::encodeName(FTemp.path())};
    std::optional<ScopedEnvironment> FFlags;
};

}

TEST_F(Render, ImagesAScriptAddsOnScrollAreFoundOnlyWhenRendered)
{
    TestSite site;
    site.AddPage("/", Gallery(4));
    AddImages(site);
    const QString page = site.Url("/");

    const TCliRun plain = RunCli({QStringLiteral("--list"), site.Url("/")});
    EXPECT_EQ(plain.ExitCode, 0) << plain.Err.toStdString();
    EXPECT_EQ(SortedLines(plain.Out), QStringList{site.Url("/static.png") + u'\t' + page + QStringLiteral("\t\timg src")});

    const TCliRun rendered = RunCli({QStringLiteral("--list"), QStringLiteral("--render"), site.Url("/")});
    EXPECT_EQ(rendered.ExitCode, 0) << rendered.Err.toStdString();
    EXPECT_EQ(rendered.Err, QByteArray());
    QStringList expected = {site.Url("/static.png") + u'\t' + page + QStringLiteral("\t\timg src")};
    for (int i = 0; i < 40; ++i)
        expected.append(site.Url("/img/" + std::to_string(i) + ".png") + u'\t' + page + QStringLiteral("\t\trendered"));
    expected.sort();
    EXPECT_EQ(SortedLines(rendered.Out), expected);

    // The run that downloads renders the same way.
    const TCliRun download = RunCli({QStringLiteral("--render"), QStringLiteral("--keep-duplicates"), QStringLiteral("-o"), FHome.Path() + QStringLiteral("out"),
                                     site.Url("/")});
    EXPECT_EQ(download.ExitCode, 0) << download.Err.toStdString();
    EXPECT_EQ(QDir(FHome.Path() + QStringLiteral("out")).entryList(QDir::Files).size(), 41);
}

// With --full-size a thumbnail stays left when rendered too: neither the link the script adds
// nor the image the browser loaded brings it back.
TEST_F(Render, FullSizeLeavesTheThumbnailsOfTheRenderedPage)
{
    TestSite site;
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = kPng;
    for (const char *path : {"/full/a.png", "/thumbs/a.png", "/full/b.png", "/thumbs/b.png"})
        site.Add(path, image);
    site.AddPage("/", "<body><a href='/full/a.png'><img src='/thumbs/a.png'></a><script>"
                      "document.body.insertAdjacentHTML('beforeend', \"<a href='/full/b.png'><img "
                      "src='/thumbs/b.png'></a>\")</script></body>");
    const QString page = site.Url("/");

    const TCliRun run =
        RunCli({QStringLiteral("--list"), QStringLiteral("--render"), QStringLiteral("--full-size"), page});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(SortedLines(run.Out),
              (QStringList{site.Url("/full/a.png") + u'\t' + page + QStringLiteral("\t\tfull size of thumbnail"),
                           site.Url("/full/b.png") + u'\t' + page + QStringLiteral("\t\tfull size of thumbnail")}));
}

TEST_F(Render, TheBrowserGetsTheCookiesOfTheCookieFile)
{
    // The script that fills the page, and its images, are only for a logged-in reader.
    TestHttpServer server;
    AddScriptedGallery(
        server,
        [](const httplib::Request &ARequest) {
            return ARequest.get_header_value("Cookie").find("login=secret") != std::string::npos;
        },
        false);
    const QString cookies = FHome.WriteFile(QStringLiteral("cookies.txt"), "127.0.0.1\tFALSE\t/\tFALSE\t0\tlogin\tsecret\n");

    TCliRun run = RunCli({QStringLiteral("--list"), QStringLiteral("--render"), QStringLiteral("--cookies"), cookies,
                          server.Url(QStringLiteral("/"))});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(SortedLines(run.Out), ScriptedGalleryImages(server));

    run = RunCli({QStringLiteral("--list"), QStringLiteral("--render"), server.Url(QStringLiteral("/"))});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, QByteArray());
}

// The header lines go with every request the browser makes, the referer with the page's own;
// the page's script and images have the page as their referer, as in any browser.
TEST_F(Render, TheBrowserSendsTheHeaderLinesAndTheReferer)
{
    TestHttpServer server;
    // The routes come before the server starts (Url starts it): the page's address is read from
    // each request.
    AddScriptedGallery(
        server,
        [](const httplib::Request &ARequest) {
            const std::string page = "http://" + ARequest.get_header_value("Host") + "/";
            const std::string referer = ARequest.path == "/" ? "https://ref.example/gallery" : page;
            return ARequest.get_header_value("X-Token") == "abc 1" && ARequest.get_header_value("Referer") == referer;
        },
        true);

    const TCliRun run = RunCli({QStringLiteral("--list"), QStringLiteral("--render"), QStringLiteral("--header"),
                                QStringLiteral("X-Token: abc 1"), QStringLiteral("--referer"),
                                QStringLiteral("https://ref.example/gallery"), server.Url(QStringLiteral("/"))});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Err, QByteArray());
    EXPECT_EQ(SortedLines(run.Out), ScriptedGalleryImages(server));
}

TEST_F(Render, StoppedWhileRenderingLeavesNoBrowserBehind)
{
    TestSite site;
    // A page that never ends: every scroll to its end brings another batch.
    site.AddPage("/", Gallery(1000));
    AddImages(site);
    for (const QStringList &command : {QStringList{QStringLiteral("--list")},
                                       QStringList{QStringLiteral("-o"), FHome.Path() + QStringLiteral("out")}}) {
        SCOPED_TRACE(command.join(u' ').toStdString());
        const int seen = site.Count("GET", "/img/0.png");
        QProcess process;
        process.start(QStringLiteral(TROVEX_CLI_PATH), command + QStringList{QStringLiteral("--render"), site.Url("/")});
        ASSERT_TRUE(process.waitForStarted());
        while (site.Count("GET", "/img/0.png") == seen && process.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_EQ(process.state(), QProcess::Running) << process.readAllStandardError().toStdString();
        ::kill(pid_t(process.processId()), SIGINT);
        ASSERT_TRUE(process.waitForFinished(60000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 130) << process.readAllStandardError().toStdString();
    }
}

TEST_F(Render, ABrowserThatFailsCostsOnlyWhatItWouldHaveFound)
{
    TestSite site;
    site.AddPage("/", Gallery(4));
    AddImages(site);
    const QString fake = FHome.WriteFile(QStringLiteral("chromium"),
                                         "#!/bin/sh\necho '[1:1:0101/000000.000:ERROR:main.cc(1)] no display here' >&2\nexit 1\n");
    QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const ScopedEnvironment chromium("TROVEX_CHROMIUM", QFile::encodeName(fake));

    const TCliRun run = RunCli({QStringLiteral("--list"), QStringLiteral("--render"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, site.Url("/static.png").toUtf8() + '\t' + site.Url("/").toUtf8() + "\t\timg src\n");
    EXPECT_EQ(run.Err, "trovex-cli: warning: " + site.Url("/").toUtf8()
                           + ": cannot render the page: Chromium ended unexpectedly: no display here\n");
}

TEST_F(Render, WithoutAChromiumThatCanRunTheOptionSaysWhatIsMissing)
{
    struct TCase {
        const char *Chromium; // TROVEX_CHROMIUM; null: the one found
        const char *Flags;
        bool OnlyAsRoot;
        const char *Message;
    };
    const TCase cases[] = {
        {"/nonexistent/chromium", "--no-sandbox", false, "trovex-cli: --render needs Chromium (the chromium package)\n"},
        {"", "--no-sandbox", false, "trovex-cli: --render needs Chromium (the chromium package)\n"},
        {nullptr, "", true, "trovex-cli: --render needs TROVEX_CHROMIUM_FLAGS=--no-sandbox to run Chromium as root\n"},
    };
    for (const TCase &row : cases) {
        SCOPED_TRACE(row.Message);
        if (row.OnlyAsRoot && geteuid() != 0)
            continue;
        std::optional<ScopedEnvironment> chromium;
        if (row.Chromium)
            chromium.emplace("TROVEX_CHROMIUM", row.Chromium);
        const ScopedEnvironment flags("TROVEX_CHROMIUM_FLAGS", row.Flags);
        for (const QStringList &command : {QStringList{QStringLiteral("--list")}, QStringList{}}) {
            const TCliRun run = RunCli(command + QStringList{QStringLiteral("--render"), QStringLiteral("http://127.0.0.1:9/")});
            EXPECT_EQ(run.ExitCode, 2);
            EXPECT_EQ(run.Err, QByteArray(row.Message));
        }
    }
}
