#include <gtest/gtest.h>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

TEST(ListCommand, PrintsFoundFilesAndReportsPageErrors)
{
    TempHome home;
    TestSite site;
    site.AddPage("/", "<a href='a.jpg'>a</a><a href='sub.html' title='Sub'>s</a><a href='gone.html'>g</a>");
    site.AddPage("/sub.html", "<img src='b.png'><a href='x.zip'>zip</a>");
    TestSite::Reply gone;
    gone.HeadStatus = 404;
    site.Add("/gone.html", gone);

    TCliRun run = RunCli({QStringLiteral("--list"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, (site.Url("/a.jpg") + u'\t' + site.Url("/") + QStringLiteral("\t\n")).toUtf8());

    run = RunCli({QStringLiteral("--list"), QStringLiteral("-d"), QStringLiteral("2"), QStringLiteral("-t"),
                  QStringLiteral("jpg;png;zip"), QStringLiteral("--threads"), QStringLiteral("1"), site.Url("/")});
    EXPECT_EQ(run.ExitCode, 1);
    QList<QByteArray> lines = run.Out.split('\n');
    lines.removeAll(QByteArray());
    std::sort(lines.begin(), lines.end());
    const QByteArray sub = site.Url("/sub.html").toUtf8();
    EXPECT_EQ(lines, (QList<QByteArray>{site.Url("/a.jpg").toUtf8() + '\t' + site.Url("/").toUtf8() + '\t',
                                        site.Url("/b.png").toUtf8() + '\t' + sub + "\tSub",
                                        site.Url("/x.zip").toUtf8() + '\t' + sub + "\tSub"}));
    EXPECT_EQ(run.Err, site.Url("/gone.html").toUtf8() + ": HTTP/1.1 404 Not Found\n");
}

TEST(ListCommand, BadArgumentsAndUrlsExitWithTwo)
{
    TempHome home;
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
