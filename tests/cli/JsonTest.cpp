/*
 * Checks --json output: each file, downloaded or only listed, is one JSON object on its own line
 * of standard output, carrying its state, path, size, status, error, referer, title and reason. A
 * download of a page with one served image and one missing file yields a saved and a failed
 * object, and --list --json is compared with the tab-separated fields of the plain --list.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

// Each line of standard output as a JSON object, keyed by its URL; a line that is none fails.
QMap<QString, QJsonObject> ObjectsByUrl(const QByteArray &AOut)
{
    QMap<QString, QJsonObject> objects;
    for (const QByteArray &line : AOut.split('\n')) {
        if (line.isEmpty())
            continue;
        const QJsonDocument document = QJsonDocument::fromJson(line);
        EXPECT_TRUE(document.isObject()) << line.toStdString();
        // Keyed by url, so a repeated URL replaces the earlier object and the size checks count
        // distinct URLs; a line that is not an object still adds an entry under an empty URL.
        objects.insert(document.object().value(QStringLiteral("url")).toString(), document.object());
    }
    return objects;
}

}

TEST(Json, OneObjectALineForEachFileListedOrDownloaded)
{
    TempHome home;
    TestSite site;
    site.Add("/a.png", Png());
    site.AddPage("/", "<img src='a.png'><a href='gone.png' title='Gone'>g</a>");
    const QString page = site.Url("/");
    const QString out = home.Path() + QStringLiteral("out");

    TCliRun run = RunCli({QStringLiteral("--json"), page, QStringLiteral("-r"), QStringLiteral("0"),
                          QStringLiteral("-o"), out});
    // Exit code 1: the page links gone.png, which the site does not serve, so one file fails.
    EXPECT_EQ(run.ExitCode, 1);
    QMap<QString, QJsonObject> objects = ObjectsByUrl(run.Out);
    ASSERT_EQ(objects.size(), 2) << run.Out.toStdString();
    const QJsonObject saved = objects.value(site.Url("/a.png"));
    EXPECT_EQ(saved.value(QStringLiteral("state")).toString(), QStringLiteral("saved"));
    EXPECT_EQ(saved.value(QStringLiteral("path")).toString(), out + QStringLiteral("/a.png"));
    EXPECT_EQ(saved.value(QStringLiteral("bytes")).toInt(), 3);
    EXPECT_TRUE(saved.value(QStringLiteral("error")).isNull());
    EXPECT_EQ(saved.value(QStringLiteral("reason")).toString(), QStringLiteral("img src"));
    const QJsonObject failed = objects.value(site.Url("/gone.png"));
    EXPECT_EQ(failed.value(QStringLiteral("state")).toString(), QStringLiteral("failed"));
    // A failed file has no path; its status and error come from the HTTP reply.
    EXPECT_TRUE(failed.value(QStringLiteral("path")).isNull());
    EXPECT_EQ(failed.value(QStringLiteral("status")).toInt(), 404);
    EXPECT_EQ(failed.value(QStringLiteral("error")).toString(), QStringLiteral("HTTP/1.1 404 Not Found"));
    EXPECT_TRUE(run.Err.contains("1 finished, 1 failed")) << run.Err.toStdString();

    run = RunCli({QStringLiteral("--list"), QStringLiteral("--json"), page});
    // Listing exits 0 although gone.png is missing, and still names it.
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    objects = ObjectsByUrl(run.Out);
    ASSERT_EQ(objects.size(), 2) << run.Out.toStdString();
    const QJsonObject listed = objects.value(site.Url("/gone.png"));
    EXPECT_EQ(listed.value(QStringLiteral("referer")).toString(), page);
    // The same fields as the plain list's.
    const TCliRun plain = RunCli({QStringLiteral("--list"), page});
    // The plain list line is URL, referer page, title and reason, separated by TABs.
    const QString fields = listed.value(QStringLiteral("url")).toString() + u'\t' + page + u'\t'
                           + listed.value(QStringLiteral("title")).toString() + QStringLiteral("\ta href\n");
    EXPECT_TRUE(plain.Out.contains(fields.toUtf8())) << plain.Out.toStdString();
    EXPECT_EQ(listed.value(QStringLiteral("reason")).toString(), QStringLiteral("a href"));
}
