#include <gtest/gtest.h>

#include <QProcess>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

// trovex-cli with its standard output on /dev/full, where every write fails with ENOSPC.
TCliRun RunCliIntoFullDevice(const QStringList &AArguments)
{
    QProcess process;
    process.setStandardOutputFile(QStringLiteral("/dev/full"));
    process.start(QStringLiteral(TROVEX_CLI_PATH), AArguments);
    EXPECT_TRUE(process.waitForStarted());
    process.closeWriteChannel();
    EXPECT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    return {process.exitCode(), {}, process.readAllStandardError()};
}

}

// What a command prints is its result: a write that fails loses it, and the command fails
// saying so, as ls and cat do. The files of a download are saved all the same.
TEST(WriteError, EveryCommandThatPrintsFailsWhenItsOutputCannotBeWritten)
{
    TempHome home;
    TestSite site;
    site.AddPage("/", "<img src='a.png'>");
    TestSite::Reply image;
    image.ContentType = "image/png";
    image.Body = "png";
    site.Add("/a.png", image);
    const QString page = home.WriteFile(QStringLiteral("page.html"), "<a href='x.jpg'>x</a>");
    const QString out = home.Path() + QStringLiteral("out");

    const QStringList commands[] = {
        {QStringLiteral("--help")},
        {QStringLiteral("--version")},
        {QStringLiteral("--links"), page},
        {QStringLiteral("--list"), site.Url("/")},
        {site.Url("/"), QStringLiteral("-o"), out},
    };
    for (const QStringList &arguments : commands) {
        const TCliRun run = RunCliIntoFullDevice(arguments);
        EXPECT_EQ(run.ExitCode, 1) << arguments.join(u' ').toStdString();
        EXPECT_TRUE(run.Err.endsWith("trovex-cli: write error: No space left on device\n"))
            << arguments.join(u' ').toStdString() << ": " << run.Err.toStdString();
    }
    EXPECT_EQ(ReadFileBytes(out + QStringLiteral("/a.png")), "png");

    // A quiet run writes nothing there.
    const TCliRun quiet = RunCliIntoFullDevice({site.Url("/"), QStringLiteral("-q"), QStringLiteral("-o"), out});
    EXPECT_EQ(quiet.ExitCode, 0) << quiet.Err.toStdString();
    EXPECT_TRUE(quiet.Err.isEmpty()) << quiet.Err.toStdString();
}
