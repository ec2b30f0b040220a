/*
 * Runs trovex-cli against a TestSite under signals, through a closed pipe and on a
 * pseudo-terminal, and checks exit codes, leftover partial files and the width of the lines it
 * draws. kPtyRunner is a Python helper that forks the program on a pty, gathers everything it
 * wrote and exits with the program's exit code, so terminal output is read from the helper's
 * standard output. SlowImage replies are slowed, keeping a download running while a signal arrives
 * or lines are drawn. LiveLines picks out the lines redrawn in place and ScreenColumns measures
 * them as a terminal would.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <QUrl>

#include <cctype>
#include <csignal>

#include "CliRun.h"
#include "support/TempHome.h"
#include "support/TestSite.h"

namespace {

// Runs the program on a pseudo-terminal and passes on all it wrote there and its exit code.
const char *const kPtyRunner = R"(
import os, pty, sys
pid, fd = pty.fork()
if pid == 0:
    os.execv(sys.argv[1], sys.argv[1:])
out = b''
while True:
    try:
        data = os.read(fd, 4096)
    except OSError:
        break
    if not data:
        break
    out += data
_, status = os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
sys.exit(os.waitstatus_to_exitcode(status))
)";

// Screen columns of a line of ASCII and CJK ideographs, as a terminal draws them.
int ScreenColumns(const QByteArray &ALine)
{
    int columns = 0;
    // Only U+4E00 to U+9FFF counts as two columns and every other code point as one; the ten
    // ideographs plus ".jpg" measure 24.
    for (const char32_t code : QString::fromUtf8(ALine).toUcs4())
        columns += code >= 0x4E00 && code <= 0x9FFF ? 2 : 1;
    return columns;
}

// Runs trovex-cli on a pseudo-terminal of AColumns columns; what it drew there.
QByteArray RunOnTerminal(const QString &AFolder, const QString &AColumns, const QStringList &AArguments, int &AExitCode)
{
    QProcess process;
    process.setWorkingDirectory(AFolder);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The pty child inherits the helper's environment, so COLUMNS reaches the program.
    environment.insert(QStringLiteral("COLUMNS"), AColumns);
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/usr/bin/python3"),
                  QStringList{QStringLiteral("-c"), QString::fromUtf8(kPtyRunner), QStringLiteral(TROVEX_CLI_PATH)}
                      + AArguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    // The helper exits with waitstatus_to_exitcode of the program's status, so this is the
    // program's own exit code.
    AExitCode = process.exitCode();
    return process.readAllStandardOutput();
}

// The live lines drawn: each redraw starts the line afresh and draws it without a line break
// (which the terminal sends as "\r\n").
QList<QByteArray> LiveLines(const QByteArray &AOut)
{
    QList<QByteArray> lines;
    const QList<QByteArray> pieces = AOut.split('\r');
    for (qsizetype i = 0; i + 1 < pieces.size(); ++i) {
        // Each redraw begins with the three bytes "\x1b[K", which mid(3) drops. A piece followed
        // by one starting with '\n' ended in "\r\n" and is finished, not live. For
        // "\r\x1b[K12%\r\x1b[K40%\r\n" the pieces are "", "\x1b[K12%", "\x1b[K40%" and "\n", and
        // only "12%" is taken.
        if (pieces[i].startsWith("\x1b[K") && pieces[i].size() > 3 && !pieces[i + 1].startsWith('\n'))
            lines.append(pieces[i].mid(3));
    }
    return lines;
}

TestSite::Reply SlowImage(int AStallMs)
{
    TestSite::Reply reply;
    reply.ContentType = "image/jpeg";
    // A 100000-byte body whose reply StallMs slows, so a fetch of it is still running while the
    // test acts.
    reply.Body = std::string(100000, 'x');
    reply.StallMs = AStallMs;
    return reply;
}

}

TEST(Terminal, CtrlCTermOrHangUpStopsWithExitCode130AndLeavesNoPartialFile)
{
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal);
        TempHome home;
        TestSite site;
        site.Add("/slow.jpg", SlowImage(1500));
        site.AddPage("/", "<img src='slow.jpg'>");

        QProcess process;
        process.setWorkingDirectory(home.Path());
        process.start(QStringLiteral(TROVEX_CLI_PATH), {site.Url("/"), QStringLiteral("-o"), QStringLiteral("out")});
        ASSERT_TRUE(process.waitForStarted());
        // Waits until the site has seen the GET of slow.jpg, so the signal lands mid-download; a
        // program that ended first fails the next assert.
        while (site.Count("GET", "/slow.jpg") == 0 && process.state() == QProcess::Running)
            QThread::msleep(10);
        ASSERT_EQ(process.state(), QProcess::Running);
        ::kill(pid_t(process.processId()), signal);
        ASSERT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        // Each of the three signals must give a normal exit with 130, so the program exits itself
        // rather than dying of the signal.
        EXPECT_EQ(process.exitCode(), 130);
        // Not a terminal: the report is on standard error.
        const QByteArray out = process.readAllStandardError();
        EXPECT_TRUE(out.contains("Stopped.\n")) << out.toStdString();
        EXPECT_TRUE(out.contains("0 finished, 0 failed, 0 skipped, 1 not downloaded, ")) << out.toStdString();
        EXPECT_FALSE(out.contains("All done.")) << out.toStdString();
        const QString folder = home.Path() + QStringLiteral("out");
        // No partial file: the folder was never made or is left empty.
        EXPECT_TRUE(!QFileInfo::exists(folder) || QDir(folder).isEmpty());
    }
}

TEST(Terminal, AReaderThatGoesAwayStopsTheRunWithExitCode141AndNoPartialFile)
{
    TempHome home;
    TestSite site;
    site.Add("/slow.jpg", SlowImage(300));
    // slower.jpg is still coming when head has left after the first line, so the program's next
    // write goes into a closed pipe.
    site.Add("/slower.jpg", SlowImage(3000));
    site.AddPage("/", "<img src='slow.jpg'><img src='slower.jpg'>");

    // The reader leaves after the first line; the shell passes on the program's exit code.
    QProcess process;
    process.setWorkingDirectory(home.Path());
    // $0 is the program and "$@" its arguments; ${PIPESTATUS[0]} passes on the program's exit
    // code, expected 141, which is 128 plus SIGPIPE's 13.
    process.start(QStringLiteral("/bin/bash"),
                  {QStringLiteral("-c"), QStringLiteral("\"$0\" \"$@\" | head -1; exit ${PIPESTATUS[0]}"),
                   QStringLiteral(TROVEX_CLI_PATH), site.Url("/"), QStringLiteral("-o"), QStringLiteral("out")});
    ASSERT_TRUE(process.waitForFinished(20000));
    EXPECT_EQ(process.exitCode(), 141) << process.readAllStandardError().toStdString();
    const QStringList left = QDir(home.Path() + QStringLiteral("out")).entryList(QDir::Files | QDir::Hidden);
    EXPECT_FALSE(left.join(u' ').contains(QStringLiteral(".part"))) << left.join(u' ').toStdString();
}

TEST(Terminal, ProgressLineFitsANarrowTerminal)
{
    TempHome home;
    TestSite site;
    site.Add("/slow.jpg", SlowImage(1500));
    TestSite::Reply sized;
    sized.ContentType = "image/png";
    sized.Body = std::string(5000, 'p');
    site.Add("/sized.png", sized);
    site.AddPage("/", "<img src='slow.jpg'><img src='sized.png'>");

    QProcess process;
    process.setWorkingDirectory(home.Path());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("COLUMNS"), QStringLiteral("40"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kPtyRunner),
                                                      QStringLiteral(TROVEX_CLI_PATH), site.Url("/")});
    ASSERT_TRUE(process.waitForFinished(60000));
    const QByteArray out = process.readAllStandardOutput();
    EXPECT_EQ(process.exitCode(), 0) << out.toStdString() << process.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("All done.")) << out.toStdString();

    // Each redraw starts the line afresh; what it draws without a line break is the live line.
    int drawn = 0;
    for (const QByteArray &piece : out.split('\r')) {
        if (!piece.startsWith("\x1b[K") || piece.contains('\n'))
            continue;
        // A piece holding '\n' was a finished line and is skipped above; mid(3) drops the
        // erase-line bytes.
        const QByteArray line = piece.mid(3);
        // A 40-column terminal: the live line keeps one column free.
        EXPECT_LE(line.size(), 39) << line.toStdString();
        // Cut between parts: never a number without its unit.
        if (line.contains("files")) {
            EXPECT_FALSE(line.endsWith('.') || std::isdigit(static_cast<unsigned char>(line.back())))
                << line.toStdString();
        }
        // The small file alone arrived: not the whole yet.
        EXPECT_FALSE(line.contains("1/2 files") && line.startsWith("100%")) << line.toStdString();
        drawn += line.contains("files") ? 1 : 0;
    }
    EXPECT_GT(drawn, 0) << out.toStdString();
}

TEST(Terminal, AWideFileNameIsMeasuredInScreenColumns)
{
    TempHome home;
    TestSite site;
    // Ten ideographs: twenty columns, ten characters.
    const QString name = QStringLiteral("\u5199\u771F\u5199\u771F\u5199\u771F\u5199\u771F\u5199\u771F.jpg");
    site.Add((QStringLiteral("/") + name).toStdString(), SlowImage(1500));
    // A slow page shows the analysis line for a while.
    TestSite::Reply page;
    page.ContentType = "text/html";
    page.Body = "<img src='" + QUrl::toPercentEncoding(name).toStdString() + "'>";
    page.StallMs = 700;
    site.Add("/", page);

    // At 30 columns the name's 24 columns leave little room, so the line must be cut by screen
    // columns; counted by characters the name would pass as 14.
    for (const char *columns : {"30", "40", "50", "60"}) {
        int exitCode = -1;
        const QByteArray out = RunOnTerminal(home.Path(), QLatin1StringView(columns), {site.Url("/")}, exitCode);
        EXPECT_EQ(exitCode, 0) << out.toStdString();
        const int width = QByteArray(columns).toInt();
        int drawn = 0;
        int analysed = 0;
        for (const QByteArray &line : LiveLines(out)) {
            // Ideographs count two columns each here, against width - 1.
            EXPECT_LE(ScreenColumns(line), width - 1) << columns << ": " << line.toStdString();
            drawn += line.contains("files") ? 1 : 0;
            if (line.startsWith("analysing")) {
                ++analysed;
                // Whole parts only: never "1 link che".
                EXPECT_TRUE(line.endsWith("checked") || line.endsWith("queued") || line.endsWith("found")
                            || std::isdigit(static_cast<unsigned char>(line.back())))
                    << line.toStdString();
                EXPECT_FALSE(line.endsWith("depth")) << line.toStdString();
            }
        }
        EXPECT_GT(drawn, 0) << out.toStdString();
        EXPECT_GT(analysed, 0) << out.toStdString();
    }
}
