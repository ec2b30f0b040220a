/*
 * Each test serves images from a TestSite, runs trovex-cli into a folder under a TempHome, then
 * changes the server or the folder and runs the same command again. It checks names, bytes,
 * per-file lines on standard output and the summary on standard error. Image gives every reply an
 * ETag made from a version string and one fixed Last-Modified, so a later run can ask with
 * conditions. BodyBytes read before and after a run measures how much body the server sent in it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <string>

#include "CliRun.h"
#include "support/RandomBytes.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

// Running the same command again into the same folder: what is there is not fetched or copied
// again, what changed is replaced in place, and a file Trovex did not save keeps its bytes.

namespace {

// Last-Modified is the same for every version, so only the ETag tells v1 from v2; AVersion gets
// the double quotes an ETag is written with.
TestSite::Reply Image(const QByteArray &ABytes, const std::string &AVersion)
{
    TestSite::Reply reply;
    reply.ContentType = "image/jpeg";
    reply.Body = ABytes.toStdString();
    reply.ETag = '"' + AVersion + '"';
    reply.LastModified = "Tue, 01 Dec 2026 10:00:00 GMT";
    return reply;
}

QStringList FilesIn(const QString &AFolder)
{
    return QDir(AFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A page of ACount images p0.jpg, p1.jpg, ... at APath.
void AddGallery(TestSite &ASite, const std::string &APath, int ACount)
{
    std::string html;
    for (int i = 0; i < ACount; ++i) {
        const std::string name = "p" + std::to_string(i) + ".jpg";
        html += "<img src='" + name + "'>";
        // Sizes 4000 + i and seeds i make every image different, p0.jpg 4000 bytes up to p29.jpg
        // 4029, so none is saved as the same as another.
        ASite.Add("/g/" + name, Image(RandomBytes(4000 + i, quint32(i)), "v1"));
    }
    ASite.AddPage(APath, html);
}

}

TEST(SaveRecord, ASecondRunFetchesOnlyWhatChangedAndCopiesNothing)
{
    TempHome home;
    TestSite site;
    AddGallery(site, "/g/", 30);
    const QString out = home.Path() + QStringLiteral("gallery");
    const QStringList command{site.Url("/g/"), QStringLiteral("-o"), out};

    TCliRun run = RunCli(command);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const qint64 first = site.BodyBytes();
    const QStringList saved = FilesIn(out);
    ASSERT_EQ(saved.size(), 30);

    run = RunCli(command);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The second run may take at most a twentieth of the first run's body bytes: the 30 images
    // must be answered without being sent again.
    EXPECT_LE(site.BodyBytes() - first, first / 20);
    EXPECT_EQ(FilesIn(out), saved);
    EXPECT_EQ(run.Out.count("already there\t"), 30) << run.Out.toStdString();
    EXPECT_TRUE(run.Err.contains("0 finished, 0 failed, 0 skipped, 30 already there, 0 same as another"))
        << run.Err.toStdString();

    // One image changed on the server: only it is fetched, and it replaces the old one in place.
    const QByteArray changed = RandomBytes(5000, 99);
    site.Add("/g/p7.jpg", Image(changed, "v2"));
    // p3.jpg stands for the 29 unchanged images; its GET count is taken before the run to see
    // exactly one more request.
    const int fetches = site.Count("GET", "/g/p3.jpg");
    const qint64 before = site.BodyBytes();
    run = RunCli(command);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(FilesIn(out), saved);
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/p7.jpg")), changed);
    EXPECT_EQ(site.Count("GET", "/g/p3.jpg"), fetches + 1); // asked, answered 304
    // The changed image comes in whole, and the other 29 together may add no more than a twentieth
    // of the first run.
    EXPECT_LE(site.BodyBytes() - before, changed.size() + first / 20);
    EXPECT_GE(site.BodyBytes() - before, changed.size());
    EXPECT_TRUE(run.Err.contains("1 finished, 0 failed, 0 skipped, 29 already there")) << run.Err.toStdString();
}

TEST(SaveRecord, AServerThatIgnoresTheConditionsStillNamesTheVersionItSends)
{
    TempHome home;
    TestSite site;
    TestSite::Reply reply = Image(RandomBytes(300000, 3), "v1");
    // IgnoreConditions makes the server send the whole body even to a conditional request; the
    // second run must still count the file as already there by the version the full reply names.
    reply.IgnoreConditions = true;
    site.Add("/i/big.jpg", reply);
    site.AddPage("/i/", "<img src='big.jpg'>");
    const QString out = home.Path() + QStringLiteral("big");
    const QStringList command{site.Url("/i/"), QStringLiteral("-o"), out};

    ASSERT_EQ(RunCli(command).ExitCode, 0);
    const TCliRun run = RunCli(command);
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(FilesIn(out), QStringList{QStringLiteral("big.jpg")});
    EXPECT_TRUE(run.Out.contains("already there\t")) << run.Out.toStdString();
}

TEST(SaveRecord, TheSameBytesUnderThreeUrlsAreSavedOnce)
{
    TempHome home;
    TestSite site;
    const QByteArray bytes = RandomBytes(3000, 7);
    for (const char *path : {"/d/a.jpg", "/d/b.jpg", "/cdn/c.jpg"})
        site.Add(path, Image(bytes, path));
    site.AddPage("/d/", "<img src='a.jpg'><img src='b.jpg'><img src='/cdn/c.jpg'>");

    struct {
        QStringList Arguments;
        int Files;
        QByteArray OutHas;
    } const cases[] = {
        {{}, 1, "same as "},
        {{QStringLiteral("--keep-duplicates")}, 3, "finished\t"},
    };
    int index = 0;
    for (const auto &test : cases) {
        const QString out = home.Path() + QString::number(index++);
        const TCliRun run = RunCli(test.Arguments + QStringList{site.Url("/d/"), QStringLiteral("-o"), out});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        const QStringList files = FilesIn(out);
        EXPECT_EQ(files.size(), test.Files) << files.join(u' ').toStdString();
        for (const QString &file : files)
            EXPECT_EQ(ReadFileBytes(out + u'/' + file), bytes) << file.toStdString();
        EXPECT_TRUE(run.Out.contains(test.OutHas)) << run.Out.toStdString();
    }
}

TEST(SaveRecord, AUsersOwnFileOfTheSameNameKeepsItsBytes)
{
    TempHome home;
    TestSite site;
    site.Add("/u/p.jpg", Image(RandomBytes(3000, 1), "v1"));
    site.AddPage("/u/", "<img src='p.jpg'>");
    const QString out = home.Path() + QStringLiteral("mine");
    // The user's file holds the name before the first run, so Trovex saves under p(1).jpg and
    // p.jpg keeps "mine".
    const QString own = home.WriteFile(QStringLiteral("mine/p.jpg"), "mine");
    const QStringList command{site.Url("/u/"), QStringLiteral("-o"), out, QStringLiteral("-q")};

    ASSERT_EQ(RunCli(command).ExitCode, 0);
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("p(1).jpg"), QStringLiteral("p.jpg")}));
    EXPECT_EQ(ReadFileBytes(own), "mine");

    // The user writes over the file Trovex saved; a new version on the server does not replace it.
    home.WriteFile(QStringLiteral("mine/p(1).jpg"), "changed by hand");
    const QByteArray newer = RandomBytes(3000, 2);
    site.Add("/u/p.jpg", Image(newer, "v2"));
    ASSERT_EQ(RunCli(command).ExitCode, 0);
    // p(1).jpg no longer holds what Trovex saved there, so the new version goes to a third name,
    // p(2).jpg.
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("p(1).jpg"), QStringLiteral("p(2).jpg"), QStringLiteral("p.jpg")}));
    EXPECT_EQ(ReadFileBytes(own), "mine");
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/p(1).jpg")), "changed by hand");
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/p(2).jpg")), newer);
}

// The user writes other bytes of the same size over a file Trovex saved: the file's old bytes,
// found at another address, are saved, not taken for a copy of what it held.
TEST(SaveRecord, AFileTheUserOverwroteNoLongerStandsForItsOldBytes)
{
    TempHome home;
    TestSite site;
    const QByteArray bytes = RandomBytes(3000, 5);
    site.Add("/s/a.jpg", Image(bytes, "a"));
    site.AddPage("/s/", "<img src='a.jpg'>");
    site.Add("/t/b.jpg", Image(bytes, "b"));
    site.AddPage("/t/", "<img src='b.jpg'>");
    const QString out = home.Path() + QStringLiteral("over");

    // a.jpg and b.jpg hold the same 3000 bytes; the user's 3000 bytes keep a.jpg's size, so only
    // its content shows that it changed.
    ASSERT_EQ(RunCli({site.Url("/s/"), QStringLiteral("-o"), out, QStringLiteral("-q")}).ExitCode, 0);
    const QByteArray mine = RandomBytes(3000, 6);
    home.WriteFile(QStringLiteral("over/a.jpg"), mine);
    const TCliRun run = RunCli({site.Url("/t/"), QStringLiteral("-o"), out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // b.jpg is saved as its own file, not told as the same as a.jpg.
    EXPECT_EQ(FilesIn(out), (QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")}));
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/a.jpg")), mine);
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/b.jpg")), bytes);
}
