/*
 * Runs the --links command, which reads one HTML file or standard input and prints each link as
 * link, TAB, title, one per line. It also checks that a page is read in the charset it declares,
 * that an unreadable file, bad argument lists and conflicting commands exit 2, and that --help and
 * --version exit 0.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "CliRun.h"
#include "support/TempHome.h"

namespace {

const QByteArray Page = "<a href='b.htm' title='Caf\xc3\xa9'>b</a>\n<img src=A.gif>\n"
                        "<a href='c.htm' title='two\nlines'>\n<a href='d.htm' title='\xff'>"
                        "<a href='e.htm?a=1&amp;b=2'>e</a>";
// The title's line break becomes a space, &amp; in the href is decoded, an untitled link ends in a
// bare TAB, and the title's invalid byte comes out as the three bytes shown.
const QByteArray PageLinks =
    "A.gif\t\nb.htm\tCaf\xc3\xa9\nc.htm\ttwo lines\nd.htm\t\xef\xbf\xbd\ne.htm?a=1&b=2\t\n";

}

TEST(LinksCommand, PrintsTheLinksOfAFile)
{
    TempHome home;
    const TCliRun run = RunCli({QStringLiteral("--links"), home.WriteFile(QStringLiteral("page.html"), Page)});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, PageLinks);
    EXPECT_TRUE(run.Err.isEmpty());
}

TEST(LinksCommand, ReadsStandardInput)
{
    TempHome home;
    // The dash names standard input, which is fed Page.
    const TCliRun run = RunCli({QStringLiteral("--links"), QStringLiteral("-")}, Page);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, PageLinks);
}

TEST(LinksCommand, AFileIsReadInTheCharsetItDeclares)
{
    TempHome home;
    // The src bytes are in the declared charset; the output must hold them re-encoded as UTF-8.
    const TCliRun run = RunCli({QStringLiteral("--links"), QStringLiteral("-")},
                               "<meta charset=\"windows-1251\"><img src=\"/img/\xf4\xee\xf2\xee.png\">");
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, "/img/\xd1\x84\xd0\xbe\xd1\x82\xd0\xbe.png\t\n");
}

TEST(LinksCommand, FailsOnAnUnreadableFile)
{
    TempHome home;
    // A missing file and a directory both fail to read.
    for (const QString &path : {home.Path() + QStringLiteral("missing.html"), home.Path()}) {
        const TCliRun run = RunCli({QStringLiteral("--links"), path});
        EXPECT_EQ(run.ExitCode, 2) << path.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
        // One line only, starting with the program's name and the path.
        EXPECT_TRUE(run.Err.startsWith("trovex-cli: cannot read " + QFile::encodeName(path) + ": "));
        EXPECT_EQ(run.Err.count('\n'), 1);
    }
}

TEST(LinksCommand, AnswersHelpAndVersion)
{
    TCliRun run = RunCli({QStringLiteral("--version")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, QByteArray("trovex-cli " TROVEX_VERSION "\n"));
    run = RunCli({QStringLiteral("--help")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Out.contains("--links <FILE>"));
    EXPECT_TRUE(run.Out.contains("--version"));
}

TEST(LinksCommand, RejectsBadArguments)
{
    // No arguments, an unknown option, --links without a file, two commands at once and a surplus
    // argument: each exits 2 and points to --help.
    for (const QStringList &arguments : {QStringList(), QStringList({QStringLiteral("--bogus")}),
                                         QStringList({QStringLiteral("--links")}),
                                         QStringList({QStringLiteral("--version"), QStringLiteral("--help")}),
                                         QStringList({QStringLiteral("--links"), QStringLiteral("-"),
                                                      QStringLiteral("extra")})}) {
        const TCliRun run = RunCli(arguments);
        EXPECT_EQ(run.ExitCode, 2) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
        EXPECT_TRUE(run.Err.contains("--help"));
    }
}
