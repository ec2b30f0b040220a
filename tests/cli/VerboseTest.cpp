/*
 * Runs trovex-cli three times against one local test site and checks which "verbose:" lines reach
 * standard error. The first run downloads with -v, the second lists with --verbose, and the third
 * downloads without either. Page lines and skip lines, with their reasons, must appear in both
 * verbose runs. File lines appear only in the download, where gone.png answers 404 and the run
 * must exit 1. Standard output never carries a verbose line.
 */
#include <gtest/gtest.h>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

TEST(Verbose, TellsEachRequestWithItsStatusAndEachSkippedLinkWithWhy)
{
    TempHome home;
    TestSite site;
    site.Add("/a.png", Png());
    site.AddPage("/sub.html", "<img src='a.png'>");
    // The same server named as localhost counts as another host than site.Url's, so the crawl
    // skips this page by the site rule.
    const QString elsewhere = QStringLiteral("http://localhost:%1/elsewhere.html").arg(site.Server().Port());
    site.AddPage("/", "<img src='a.png'><img src='gone.png'><a href='sub.html'>s</a><a href='doc.pdf'>d</a><a href='"
                          + elsewhere.toStdString() + "'>e</a>");
    const QByteArray verbose = "trovex-cli: verbose: ";
    const QList<QByteArray> told{
        verbose + "page " + site.Url("/").toUtf8() + ": HTTP 200\n",
        verbose + "page " + site.Url("/sub.html").toUtf8() + ": HTTP 200\n",
        verbose + "skipped " + site.Url("/doc.pdf").toUtf8() + ": types: not a wanted file type\n",
        verbose + "skipped " + elsewhere.toUtf8() + ": site rule: a page on another host\n",
    };
    // The saved line has no line end, so contains() still matches whatever the program prints
    // after "saved".
    const QList<QByteArray> files{
        verbose + "file " + site.Url("/a.png").toUtf8() + ": saved",
        verbose + "file " + site.Url("/gone.png").toUtf8() + ": HTTP/1.1 404 Not Found\n",
    };

    // Kept without -v so the last run can repeat the download quietly for comparison.
    const QStringList arguments{site.Url("/"), QStringLiteral("-d"), QStringLiteral("2"), QStringLiteral("-r"),
                                QStringLiteral("0"), QStringLiteral("-o"), home.Path() + QStringLiteral("out")};
    TCliRun run = RunCli(arguments + QStringList{QStringLiteral("-v")});
    EXPECT_EQ(run.ExitCode, 1);
    for (const QByteArray &line : told + files)
        EXPECT_TRUE(run.Err.contains(line)) << line.toStdString() << run.Err.toStdString();
    EXPECT_FALSE(run.Out.contains("verbose")) << run.Out.toStdString();

    run = RunCli({QStringLiteral("--list"), QStringLiteral("--verbose"), QStringLiteral("-d"), QStringLiteral("2"),
                  site.Url("/")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // A listing fetches no files, so only the page and skip lines are expected here.
    for (const QByteArray &line : told)
        EXPECT_TRUE(run.Err.contains(line)) << line.toStdString() << run.Err.toStdString();

    // With no verbose flag, not a single verbose line may appear.
    run = RunCli(arguments);
    EXPECT_FALSE(run.Err.contains("verbose")) << run.Err.toStdString();
}
