/*
 * Runs trovex-cli against a local nginx serving one page that links a jpg, webp, gif, zip and svg,
 * plus an mkv that is never added. The first test runs the command once per row of a table, each
 * row in its own folder run0, run1 and so on, with its own home folder inside. A row gives the
 * arguments, files placed beforehand, where files should land, the exit code and texts expected on
 * both outputs. The loop checks those and a few rules every row shares. The second test runs
 * --overwrite three times and checks that two same-named files from different paths keep the same
 * two names.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestNginx.h"

namespace {

// Every file below AFolder, relative to it, sorted.
QStringList FilesBelow(const QString &AFolder)
{
    QStringList files;
    // Hidden files are listed too, so a dot-named leftover fails the comparison; files in
    // subfolders keep their relative path, slash included.
    QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(AFolder).relativeFilePath(it.next()));
    files.sort();
    return files;
}

struct SaveCase {
    QStringList Arguments;          // "PAGE" stands for the page's URL
    QStringList Existing;           // files in the run's folder before the run, each holding "old"
    QString Folder;                 // where the files land, relative to the run's folder
    QStringList Files;              // what that folder then holds
    // 0 when nothing failed, 1 when a file or the start page could not be fetched, 2 when the
    // arguments or the save folder are refused, in which case nginx must see no request.
    int ExitCode;
    QList<QByteArray> OutHas;       // only per-file lines: standard output is a pipe
    QList<QByteArray> ErrHas;       // the report too; "RUN" stands for the run's folder
    QString Unchanged = QString();  // an existing file that keeps its old bytes
};

}

TEST(SaveTable, WhereFilesGoWhatIsWantedAndHowRunsEnd)
{
    TempHome home;
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    // The bytes AddFile returns for a.jpg are kept to check that --overwrite rows end with the
    // server's file rather than "old".
    const QByteArray jpg = nginx.AddFile(QStringLiteral("/s/a.jpg"), QByteArray(3000, 'j'));
    nginx.AddFile(QStringLiteral("/s/b.webp"), "webp");
    nginx.AddFile(QStringLiteral("/s/c.gif"), "gif");
    nginx.AddFile(QStringLiteral("/s/d.zip"), "zip");
    nginx.AddFile(QStringLiteral("/s/e.svg"), "<svg/>");
    nginx.AddFile(QStringLiteral("/s/page.html"), "<a href='a.jpg'>a</a><img src='b.webp'><img src='c.gif'>"
                                                  "<a href='d.zip'>d</a><img src='e.svg'><a href='f.mkv'>f</a>");
    // f.mkv is linked but never added, so any row that wants it gets a 404.
    const QString page = nginx.Url(QStringLiteral("/s/page.html"));
    // The default wanted set: the four images, not the zip, the page itself or the mkv link.
    const QStringList images{QStringLiteral("a.jpg"), QStringLiteral("b.webp"), QStringLiteral("c.gif"),
                             QStringLiteral("e.svg")};
    // plain is a file, so a save folder below it, plain/sub, cannot be made.
    home.WriteFile(QStringLiteral("plain"), "x");

    // Rows run in order into run0, run1 and so on, so a row's place matters: run17 is the -o gone
    // row, whose start page on port 1 cannot be fetched. The ~/t row lands in home/t because the
    // run's home is its own home folder. -t all also saves page.html and fails on the missing
    // f.mkv, hence exit 1. An existing a.jpg without flags makes the new one a(1).jpg.
    const SaveCase cases[] = {
        {{QStringLiteral("PAGE")}, {}, QString(), images, 0, {"finished\t"}, {"Saving to: RUN\n", "All done.\n", "4 finished, 0 failed, 0 skipped"}},
        {{QStringLiteral("-o"), QStringLiteral("pics/new"), QStringLiteral("PAGE")}, {}, QStringLiteral("pics/new"), images, 0,
         {}, {"Saving to: RUN/pics/new\n", "Saved to: RUN/pics/new\n"}},
        {{QStringLiteral("-o"), QStringLiteral("~/t"), QStringLiteral("PAGE"), QStringLiteral("-q")}, {}, QStringLiteral("home/t"), images, 0, {}, {}},
        {{QStringLiteral("-t"), QStringLiteral("zip"), QStringLiteral("PAGE")}, {}, QString(), {QStringLiteral("d.zip")}, 0, {}, {}},
        {{QStringLiteral("-t"), QStringLiteral("*.gif, .SVG"), QStringLiteral("PAGE")}, {}, QString(), {QStringLiteral("c.gif"), QStringLiteral("e.svg")}, 0, {}, {}},
        {{QStringLiteral("-t"), QStringLiteral("archive;jpg"), QStringLiteral("PAGE")}, {}, QString(), {QStringLiteral("a.jpg"), QStringLiteral("d.zip")}, 0, {}, {}},
        {{QStringLiteral("-t"), QStringLiteral("all"), QStringLiteral("PAGE")}, {}, QString(), images + QStringList{QStringLiteral("d.zip"), QStringLiteral("page.html")}, 1, {"failed\t"}, {"6 finished, 1 failed"}},
        {{QStringLiteral("-t"), QStringLiteral(".mkv"), QStringLiteral("PAGE")}, {}, QString(), {}, 1, {}, {"0 finished, 1 failed", "/s/f.mkv: HTTP/1.1 404 Not Found\n"}},
        {{QStringLiteral("-t"), QStringLiteral("images"), QStringLiteral("PAGE")}, {}, QString(), {}, 2, {}, {"'images' is neither"}},
        {{QStringLiteral("-t"), QStringLiteral(";"), QStringLiteral("PAGE")}, {}, QString(), {}, 2, {}, {"no file type given"}},
        {{QStringLiteral("PAGE")}, {QStringLiteral("a.jpg")}, QString(),
         {QStringLiteral("a(1).jpg"), QStringLiteral("a.jpg"), QStringLiteral("b.webp"), QStringLiteral("c.gif"), QStringLiteral("e.svg")}, 0, {}, {},
         QStringLiteral("a.jpg")},
        {{QStringLiteral("--no-clobber"), QStringLiteral("PAGE")}, {QStringLiteral("a.jpg")}, QString(), images, 0,
         {"exists\t"}, {"3 finished, 0 failed, 1 skipped"}, QStringLiteral("a.jpg")},
        {{QStringLiteral("--overwrite"), QStringLiteral("-t"), QStringLiteral("jpg"), QStringLiteral("PAGE")}, {QStringLiteral("a.jpg")}, QString(), {QStringLiteral("a.jpg")}, 0, {}, {"1 finished"}},
        {{QStringLiteral("--overwrite"), QStringLiteral("--no-clobber"), QStringLiteral("PAGE")}, {}, QString(), {}, 2, {}, {"exclude each other"}},
        {{QStringLiteral("--timeout"), QStringLiteral("999"), QStringLiteral("PAGE")}, {}, QString(), {}, 2, {}, {"--timeout must be between 1000 and 600000"}},
        {{QStringLiteral("--threads"), QStringLiteral("21"), QStringLiteral("PAGE")}, {}, QString(), {}, 2, {}, {"--threads must be between 1 and 20"}},
        {{QStringLiteral("-o"), home.Path() + QStringLiteral("plain/sub"), QStringLiteral("PAGE")}, {}, QString(), {}, 2, {},
         {"trovex-cli: cannot make the save folder "}},
        {{QStringLiteral("-o"), QStringLiteral("gone"), QStringLiteral("http://127.0.0.1:1/x.html")}, {}, QString(), {}, 1,
         {}, {"0 finished, 0 failed, 0 skipped", "trovex-cli: cannot fetch the start page: "}},
        {{QStringLiteral("--ca-certificate"), home.Path() + QStringLiteral("none.pem"), QStringLiteral("PAGE")}, {}, QString(), {}, 2, {},
         {"cannot read the certificate file"}},
        {{QStringLiteral("--no-check-certificate"), QStringLiteral("-q"), QStringLiteral("-t"), QStringLiteral("zip"), QStringLiteral("PAGE")}, {}, QString(),
         {QStringLiteral("d.zip")}, 0, {}, {"warning: certificates are not checked"}},
        // A file that cannot be fetched leaves the one it would have replaced as it was.
        {{QStringLiteral("--overwrite"), QStringLiteral("-t"), QStringLiteral(".mkv"), QStringLiteral("PAGE")}, {QStringLiteral("f.mkv")}, QString(),
         {QStringLiteral("f.mkv")}, 1, {}, {"0 finished, 1 failed"}, QStringLiteral("f.mkv")},
        // A folder nobody may write into, root neither, fails before anything is fetched.
        {{QStringLiteral("-o"), QStringLiteral("/proc/self"), QStringLiteral("PAGE")}, {}, QString(), {}, 2, {},
         {"cannot write into the save folder /proc/self: "}},
    };
    int index = 0;
    for (const SaveCase &test : cases) {
        const QString run = home.Path() + QStringLiteral("run%1").arg(index++);
        // The home folder is made before the run and passed to RunCli, where the ~/t row expects ~
        // to resolve.
        QDir().mkpath(run + QStringLiteral("/home"));
        for (const QString &existing : test.Existing)
            home.WriteFile(QDir(home.Path()).relativeFilePath(run + u'/' + existing), "old");
        QStringList arguments = test.Arguments;
        arguments.replaceInStrings(QStringLiteral("PAGE"), page);
        // The request count before the run, so an exit-2 row can be checked to have sent nothing.
        const int requests = int(nginx.Requests().size());
        const TCliRun result = RunCli(arguments, {}, run, run + QStringLiteral("/home"));
        const std::string label = arguments.join(u' ').toStdString() + "\nout: " + result.Out.toStdString()
                                  + "\nerr: " + result.Err.toStdString();
        EXPECT_EQ(result.ExitCode, test.ExitCode) << label;
        const QString folder = test.Folder.isEmpty() ? run : run + u'/' + test.Folder;
        QStringList files = FilesBelow(folder);
        // With no Folder the files land in the run folder itself, so paths with a slash, such as
        // those under home, are not the row's files and are dropped.
        if (test.Folder.isEmpty())
            files.removeIf([](const QString &AFile) { return AFile.contains(u'/'); });
        QStringList expected = test.Files;
        expected.sort();
        EXPECT_EQ(files, expected) << label;
        for (const QByteArray &text : test.OutHas)
            EXPECT_TRUE(result.Out.contains(text)) << text.toStdString() << '\n' << label;
        // Standard output is a pipe, so only per-file lines may appear there; a progress line or
        // any other text fails.
        for (const QByteArray &line : result.Out.split('\n')) {
            EXPECT_TRUE(line.isEmpty() || line.startsWith("finished\t") || line.startsWith("failed\t")
                        || line.startsWith("exists\t"))
                << line.toStdString() << '\n' << label;
        }
        for (const QByteArray &text : test.ErrHas)
            EXPECT_TRUE(result.Err.contains(QByteArray(text).replace("RUN", run.toUtf8()))) << text.toStdString() << '\n' << label;
        // A refused command or an unfetchable start page must not end with the All done. line.
        if (test.ExitCode == 2 || result.Err.contains("start page")) {
            EXPECT_FALSE(result.Err.contains("All done.")) << label;
        }
        if (test.ExitCode == 2) {
            EXPECT_EQ(nginx.Requests().size(), requests) << label;
        }
        if (!test.Unchanged.isEmpty()) {
            EXPECT_EQ(ReadFileBytes(run + u'/' + test.Unchanged), "old") << label;
        }
        // Every --overwrite row that succeeds must leave the server's a.jpg, in the jpg row over
        // an existing "old" file.
        if (test.Arguments.contains(QStringLiteral("--overwrite")) && test.ExitCode == 0) {
            EXPECT_EQ(ReadFileBytes(run + QStringLiteral("/a.jpg")), jpg) << label;
        }
    }
    // run17 gets nothing because its start page cannot be fetched, and no empty gone folder may be
    // left.
    EXPECT_FALSE(QFileInfo::exists(home.Path() + QStringLiteral("run17/gone"))) << "an empty save folder stayed";
}

TEST(SaveTable, OverwriteGivesTheSameFilesRunAfterRun)
{
    TempHome home;
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    nginx.AddFile(QStringLiteral("/x/a.png"), "first");
    nginx.AddFile(QStringLiteral("/y/a.png"), "second");
    nginx.AddFile(QStringLiteral("/page.html"), "<img src='x/a.png'><img src='y/a.png'>");
    // Two files of one name in one run are both kept; the next run replaces the same two.
    for (int run = 0; run < 3; ++run) {
        const TCliRun result =
            RunCli({QStringLiteral("--overwrite"), QStringLiteral("-q"), nginx.Url(QStringLiteral("/page.html"))}, {},
                   home.Path(), home.Path());
        EXPECT_EQ(result.ExitCode, 0) << result.Err.toStdString();
        EXPECT_EQ(FilesBelow(home.Path()).filter(QStringLiteral(".png")),
                  (QStringList{QStringLiteral("a(1).png"), QStringLiteral("a.png")}))
            << run;
    }
    // Which name holds which body is not checked, only that both bodies are kept.
    QStringList contents{QString::fromUtf8(ReadFileBytes(home.Path() + QStringLiteral("a.png"))),
                         QString::fromUtf8(ReadFileBytes(home.Path() + QStringLiteral("a(1).png")))};
    contents.sort();
    EXPECT_EQ(contents, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
}
