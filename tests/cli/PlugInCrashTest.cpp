#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <csignal>

#include <sys/resource.h>

#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

struct TChildRun {
    bool Crashed = false;
    int ExitCode = -1;
    QByteArray Err;

    // Crashed, or reported a crash and exited, as a sanitizer build does.
    bool Failed() const { return Crashed || ExitCode != 0; }
};

// A crash in the folder of the test's own program home, leaving no core dump behind.
void StartCli(QProcess &AProcess, const QStringList &AArguments, const QString &AFolder)
{
    AProcess.setWorkingDirectory(AFolder);
    AProcess.setChildProcessModifier([] {
        const rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
    });
    AProcess.start(QStringLiteral(TROVEX_CLI_PATH), AArguments);
    AProcess.closeWriteChannel();
}

TChildRun Finish(QProcess &AProcess)
{
    EXPECT_TRUE(AProcess.waitForFinished(60000));
    return {AProcess.exitStatus() == QProcess::CrashExit, AProcess.exitCode(), AProcess.readAllStandardError()};
}

// The crashing plug-in as "crash.so" in the program folder's Plugins, serving a site whose
// start page links one image.
class PlugInCrashTest : public ::testing::Test
{
protected:
    PlugInCrashTest()
    {
        EXPECT_TRUE(QDir().mkpath(Home.Path() + QStringLiteral("Plugins")));
        EXPECT_TRUE(QFile::copy(QStringLiteral(TROVEX_CRASHING_PLUGIN), PlugIn));
        qputenv("TROVEX_TEST_PLUGIN_SITES", Site.Url("").toUtf8());
        Site.AddPage("/", "<img src='a.png'>");
        TestSite::Reply image;
        image.ContentType = "image/png";
        image.Body = "png";
        Site.Add("/a.png", image);
        image.StallMs = 2000;
        Site.Add("/slow.png", image);
    }
    ~PlugInCrashTest() override
    {
        qunsetenv("TROVEX_TEST_PLUGIN_SITES");
        qunsetenv("TROVEX_TEST_PLUGIN_CRASH");
    }

    TChildRun Run(const QStringList &AArguments)
    {
        QProcess process;
        StartCli(process, AArguments, Home.Path());
        return Finish(process);
    }
    TChildRun Download(const QString &AFolder, const QStringList &AMore = {})
    {
        return Run(QStringList{Site.Url("/"), QStringLiteral("-q"), QStringLiteral("-o"), Home.Path() + AFolder}
                   + AMore);
    }
    QByteArray Record() const { return ReadFileBytes(Home.Path() + QStringLiteral("CrashedPlugins.txt")); }

    TempHome Home;
    TestSite Site;
    const QString PlugIn = Home.Path() + QStringLiteral("Plugins/crash.so");
};

}

// A plug-in that crashes the program is named and left out from the next start on, until it is
// turned on again or changes; the runs without it succeed.
TEST_F(PlugInCrashTest, APlugInThatCrashedIsDisabledAndNamedUntilItIsTurnedOnOrChanges)
{
    const QByteArray named = "trovex-cli: plug-in crash.so was disabled: it was running when Trovex crashed "
                             "(--enable-plugin crash.so turns it on again)\n";
    qputenv("TROVEX_TEST_PLUGIN_CRASH", "1");
    TChildRun run = Download(QStringLiteral("first"));
    EXPECT_TRUE(run.Failed());
    EXPECT_TRUE(Record().startsWith(QFile::encodeName(PlugIn) + '\t')) << Record().toStdString();

    // The built-in link extraction takes the plug-in's place.
    run = Download(QStringLiteral("second"));
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Err, named);
    EXPECT_EQ(ReadFileBytes(Home.Path() + QStringLiteral("second/a.png")), "png");

    run = Run({QStringLiteral("--enable-plugin"), QStringLiteral("crash.so")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_TRUE(Record().isEmpty());
    EXPECT_EQ(Run({QStringLiteral("--enable-plugin"), QStringLiteral("crash.so")}).ExitCode, 2);

    // Without plug-ins the crashing one is not even loaded.
    run = Download(QStringLiteral("plain"), {QStringLiteral("--no-plugins")});
    EXPECT_FALSE(run.Crashed);
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    EXPECT_EQ(ReadFileBytes(Home.Path() + QStringLiteral("plain/a.png")), "png");

    EXPECT_TRUE(Download(QStringLiteral("again")).Failed());
    ASSERT_FALSE(Record().isEmpty());
    EXPECT_EQ(Download(QStringLiteral("named")).Err, named);
    // A new version of the plug-in is tried again.
    QFile file(PlugIn);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
    file.close();
    run = Download(QStringLiteral("changed"));
    EXPECT_TRUE(run.Failed());
    EXPECT_FALSE(run.Err.contains("disabled")) << run.Err.toStdString();
}

// A crash while no plug-in runs is not put on the plug-in that ran before.
TEST_F(PlugInCrashTest, ACrashOutsideThePlugInIsNotPutOnIt)
{
    QProcess process;
    StartCli(process, {Site.Url("/"), QStringLiteral("-q"), QStringLiteral("-o"), Home.Path() + QStringLiteral("out")},
             Home.Path());
    // The plug-in found the link and returned; the file is downloading.
    for (int i = 0; i < 1000 && Site.Count("GET", "/slow.png") == 0; ++i)
        QThread::msleep(20);
    ASSERT_GT(Site.Count("GET", "/slow.png"), 0);
    ::kill(pid_t(process.processId()), SIGSEGV);
    EXPECT_TRUE(Finish(process).Failed());
    EXPECT_FALSE(QFileInfo::exists(Home.Path() + QStringLiteral("CrashedPlugins.txt")));
}
