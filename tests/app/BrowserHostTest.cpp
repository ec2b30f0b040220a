/*
 * Runs the built program as the browser's native messaging host and checks both ends of the
 * exchange. Messages go in framed as the host reads them: a four-byte length in the machine's byte
 * order, then the JSON. StatusOf takes the answer apart again. One test feeds hostile messages and
 * requires a framed refusal, exit code 0 and the log as the only file written. One hands a message
 * to a window listening in this test process and waits for its downloads. The last lets the host
 * start a window of its own and finds that window through /proc.
 */
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <signal.h>
#include <unistd.h>

#include "WindowFixture.h"
#include "app/BrowserExtension.h"
#include "app/SingleInstance.h"
#include "app/uClientMaster.h"
#include "app/uMain.h"
#include "download/yDownload.h"
#include "support/TempHome.h"
#include "support/TestHttpServer.h"

namespace {

// Prefixes AMessage with its four-byte length in the machine's byte order; on a little-endian
// machine Framed("{}") is the bytes 02 00 00 00 followed by "{}".
QByteArray Framed(const QByteArray &AMessage)
{
    const std::uint32_t length = std::uint32_t(AMessage.size());
    QByteArray prefix(4, '\0');
    std::memcpy(prefix.data(), &length, sizeof length);
    return prefix + AMessage;
}

// Only the four-byte length, so a test can claim a length that the bytes after it do not match, as
// Prefix(100) + "{}" does with two bytes.
QByteArray Prefix(std::uint32_t ALength)
{
    QByteArray prefix(4, '\0');
    std::memcpy(prefix.data(), &ALength, sizeof ALength);
    return prefix;
}

// A message with ACount files named by AUrl and their number.
QByteArray ManyFiles(int ACount, const QByteArray &AUrl = "http://127.0.0.1:1/")
{
    QByteArray files;
    for (int i = 0; i < ACount; ++i)
        files += (i ? ",{\"url\":\"" : "{\"url\":\"") + AUrl + QByteArray::number(i) + "\"}";
    return "{\"files\":[" + files + "]}";
}

// What RunHost saw of one run. The defaults stand for a run that never started or was killed as
// hung: not ended, a crash exit, code -1 and no answer.
struct HostRun
{
    bool Ended = false;
    QProcess::ExitStatus ExitStatus = QProcess::CrashExit;
    int ExitCode = -1;
    QByteArray Answer;
};

// The program as the browser starts it, given AInput on standard input, in the program folder
// the test set (TROVEX_HOME).
HostRun RunHost(const QByteArray &AInput, const QStringList &AArguments = {BrowserExtensionOrigin})
{
    // By default the origin is the only argument, as Chromium passes it; the Firefox row passes a
    // manifest path and an extension id instead.
    QProcess host;
    host.start(QStringLiteral(TROVEX_APP_PATH), AArguments);
    HostRun run;
    // If the program does not start within 10 seconds, the default HostRun comes back and the
    // caller's check on Ended fails.
    if (!host.waitForStarted(10000))
        return run;
    host.write(AInput);
    // Closing standard input gives the host the end of its input, which the short and empty rows
    // need in order to be refused rather than wait.
    host.closeWriteChannel();
    // A hang guard only: a refusal is at once.
    run.Ended = host.waitForFinished(60000);
    // A hung host is killed and reaped so that no process outlives the test; its status, code and
    // output stay at the defaults.
    if (!run.Ended) {
        host.kill();
        host.waitForFinished();
        return run;
    }
    run.ExitStatus = host.exitStatus();
    run.ExitCode = host.exitCode();
    run.Answer = host.readAllStandardOutput();
    return run;
}

// Gives the "status" string of a single framed answer. It returns an empty string if the answer is
// under four bytes, if its prefix does not equal the number of bytes after it, or if the JSON has
// no such string. A framed {"status":"refused"} yields "refused".
QString StatusOf(const QByteArray &AAnswer)
{
    if (AAnswer.size() < 4)
        return {};
    std::uint32_t length = 0;
    std::memcpy(&length, AAnswer.constData(), sizeof length);
    if (qsizetype(length) != AAnswer.size() - 4)
        return {};
    return QJsonDocument::fromJson(AAnswer.mid(4)).object().value(u"status").toString();
}

// Lists every file below AFolder, hidden ones included, as paths relative to it; folders
// themselves are not listed, so an empty folder leaves no trace.
QStringList FilesUnder(const QString &AFolder)
{
    QStringList files;
    for (QDirIterator it(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        files.append(QDir(AFolder).relativeFilePath(it.next()));
    return files;
}

// One hostile case: the bytes for standard input, the host's arguments (empty means RunHost's
// default origin) and a word the log must contain.
struct HostileRow
{
    const char *Name;
    QByteArray Input;
    QStringList Arguments;
    // A word of the reason the error log must give.
    QString Reason;
};

}

TEST(BrowserHostTest, HostileMessagesAreRefusedAndNothingIsWritten)
{
    const HostileRow rows[] = {
        {"file URL", Framed(R"({"files":[{"url":"file:///etc/passwd"}]})"), {}, QStringLiteral("scheme")},
        {"javascript URL", Framed(R"j({"files":[{"url":"javascript:alert(1)"}]})j"), {}, QStringLiteral("scheme")},
        {"50 MB message", Framed(QByteArray(50 * 1024 * 1024, ' ')), {}, QStringLiteral("claims")},
        {"length prefix claiming 4 GB", Prefix(0xffffffffu) + "{}", {}, QStringLiteral("claims")},
        {"broken JSON", Framed(R"({"files":[{"url":"http://127.0.0.1:1/a.png"})"), {}, QStringLiteral("JSON")},
        {"100,000 URLs", Framed(ManyFiles(100000)), {}, QStringLiteral("claims")},
        {"10,001 URLs within the size", Framed(ManyFiles(10001, "http://a/")), {}, QStringLiteral("10001 files")},
        {"message shorter than its prefix", Prefix(100) + "{}", {}, QStringLiteral("early")},
        {"no message", QByteArray(), {}, QStringLiteral("no message")},
        {"unknown field", Framed(R"({"files":[{"url":"http://a/"}],"run":"rm -rf ~"})"), {}, QStringLiteral("unknown")},
        {"path as page URL", Framed(R"({"files":[{"url":"http://a/"}],"pageUrl":"/etc/passwd"})"), {},
         QStringLiteral("absolute")},
        {"cookie of another host", Framed(R"({"files":[{"url":"http://a.example/"}],"cookies":[)"
                                          R"({"domain":"bank.example","path":"/","name":"s","value":"1"}]})"),
         {}, QStringLiteral("no file")},
        {"cookie with a line break", Framed(R"({"files":[{"url":"http://a.example/"}],"cookies":[)"
                                            R"({"domain":"a.example","path":"/","name":"s","value":"1\nALL"}]})"),
         {}, QStringLiteral("value")},
        {"size out of range", Framed(R"({"files":[{"url":"http://a/","width":-5}]})"), {}, QStringLiteral("size")},
        {"another extension", Framed(R"({"files":[{"url":"http://a/"}]})"),
         {QStringLiteral("chrome-extension://abcdefghijklmnopabcdefghijklmnop/")}, QStringLiteral("not Trovex")},
        {"another Firefox extension", Framed(R"({"files":[{"url":"http://a/"}]})"),
         {QStringLiteral("/tmp/manifest.json"), QStringLiteral("evil@example.org")}, QStringLiteral("not Trovex")},
    };
    for (const HostileRow &row : rows) {
        SCOPED_TRACE(row.Name);
        // Each row gets a fresh TempHome, so the log and the file list checked belong to that row
        // alone.
        TempHome home;
        const HostRun run = row.Arguments.isEmpty() ? RunHost(row.Input) : RunHost(row.Input, row.Arguments);
        ASSERT_TRUE(run.Ended);
        EXPECT_EQ(run.ExitStatus, QProcess::NormalExit);
        // A refusal is still a normal end with code 0; only the framed status tells it apart from
        // success.
        EXPECT_EQ(run.ExitCode, 0);
        EXPECT_EQ(StatusOf(run.Answer), u"refused");
        // The error log is the only file, and it says why.
        EXPECT_EQ(FilesUnder(home.Path()), QStringList{QStringLiteral("Logs.txt")});
        const QString log = QString::fromUtf8(ReadFileBytes(home.Path() + QStringLiteral("Logs.txt")));
        EXPECT_TRUE(log.contains(u"A message from the browser was refused")) << log.toStdString();
        EXPECT_TRUE(log.contains(row.Reason)) << log.toStdString();
        // No window was started for it.
        EXPECT_FALSE(SingleInstance().HandOverToRunning(QString()));
    }
}

// The host hands the files and their cookie to the window listening in this process. The window
// then fetches them from a local server that serves them only with that cookie and sends the page
// as Referer.
TEST_F(WindowTest, TheBrowsersFilesReachTheRunningWindowAndAreDownloaded)
{
    TestHttpServer server;
    std::mutex lock;
    QStringList referers;
    // Behind a log-in: only with the session cookie the browser passed on.
    for (const char *name : {"/a.png", "/b.jpg"}) {
        // name is captured by value because the loop variable moves on. The server answers on its
        // own threads, so referers is guarded by lock. Each body is 1500 copies of the letter
        // after the slash, 'a' for /a.png.
        server.Server().Get(name, [&, name](const httplib::Request &ARequest, httplib::Response &AResponse) {
            const std::lock_guard guard(lock);
            referers.append(QString::fromStdString(ARequest.get_header_value("Referer")));
            if (ARequest.get_header_value("Cookie") != "session=opened")
                AResponse.status = 403;
            else
                AResponse.set_content(std::string(1500, name[1]), "image/png");
        });
    }
    SingleInstance running;
    // Only the second callback matters here: the name it is given goes to the window's
    // TakeFromBrowser.
    ASSERT_TRUE(running.Listen([](const QString &, bool) {},
                               [this](const QString &AName) { FWindow->TakeFromBrowser(AName); }));
    const QString page = server.Url(QStringLiteral("/gallery.html"));
    const QJsonObject message{
        {QStringLiteral("pageUrl"), page},
        {QStringLiteral("title"), QStringLiteral("Gallery")},
        {QStringLiteral("files"),
         QJsonArray{QJsonObject{{QStringLiteral("url"), server.Url(QStringLiteral("/a.png"))},
                                {QStringLiteral("width"), 640},
                                {QStringLiteral("height"), 480}},
                    QJsonObject{{QStringLiteral("url"), server.Url(QStringLiteral("/b.jpg"))}}}},
        {QStringLiteral("cookies"), QJsonArray{QJsonObject{{QStringLiteral("domain"), QStringLiteral("127.0.0.1")},
                                                           {QStringLiteral("hostOnly"), true},
                                                           {QStringLiteral("path"), QStringLiteral("/")},
                                                           {QStringLiteral("name"), QStringLiteral("session")},
                                                           {QStringLiteral("value"), QStringLiteral("opened")}}}},
    };
    // The host blocks until the window took the message; the window is served meanwhile.
    QProcess host;
    // Started by hand rather than through RunHost, whose waitForFinished would block this thread
    // while the window living in it must answer; WaitFor polls the state instead.
    host.start(QStringLiteral(TROVEX_APP_PATH), {BrowserExtensionOrigin});
    ASSERT_TRUE(host.waitForStarted(10000));
    host.write(Framed(QJsonDocument(message).toJson()));
    host.closeWriteChannel();
    ASSERT_TRUE(WaitFor([&] { return host.state() == QProcess::NotRunning; }));
    EXPECT_EQ(StatusOf(host.readAllStandardOutput()), u"ok");
    ASSERT_TRUE(WaitFor([&] { return RowCount() == 2 && StateOfRow(0) == ypsFinished && StateOfRow(1) == ypsFinished; }));
    const QString folder = FHome.Path() + QStringLiteral("Downloads/");
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("a.png")), QByteArray(1500, 'a'));
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("b.jpg")), QByteArray(1500, 'b'));
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    EXPECT_EQ(download->GetDownloadItem(0)->FoundReason(), u"from the browser");
    // The lock is taken again because the server threads write referers.
    const std::lock_guard guard(lock);
    // Both requests carried the page given as pageUrl in their Referer header.
    EXPECT_EQ(referers, QStringList({page, page}));
    // The hand-over file was taken.
    EXPECT_FALSE(QDir(FHome.Path() + QStringLiteral("Browser")).exists()
                 && !QDir(FHome.Path() + QStringLiteral("Browser")).isEmpty());
}

namespace {

// The process running the program in the program folder AHome: the one a test did not start
// itself, found by its executable and its TROVEX_HOME.
pid_t WindowIn(const QString &AHome)
{
    // Both sides go through cleanPath, so a trailing slash on the home path does not stop the
    // match: "TROVEX_HOME=/tmp/x/" becomes "TROVEX_HOME=/tmp/x".
    const QByteArray wanted = "TROVEX_HOME=" + QDir::cleanPath(AHome).toUtf8();
    const QString program = QFileInfo(QStringLiteral(TROVEX_APP_PATH)).canonicalFilePath();
    // Only numeric /proc entries are processes. A process's executable link must resolve to the
    // same binary before its environment is read.
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        if (!number || QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() != program)
            continue;
        // The environment file holds NAME=value strings separated by NUL bytes.
        for (const QByteArray &variable : ReadFileBytes(QStringLiteral("/proc/%1/environ").arg(pid)).split('\0')) {
            if (QDir::cleanPath(QString::fromUtf8(variable)).toUtf8() == wanted)
                return pid;
        }
    }
    // 0 means no such process was found; the caller asserts against it.
    return 0;
}

}

TEST(BrowserHostTest, WithoutAWindowTheHostStartsOneDetachedThatDownloads)
{
    TempHome home;
    // The window the host starts shows nowhere and opens no file manager.
    home.WriteFile(QStringLiteral("Settings.ini"), "[Default]\r\nOpenFolderAfterDownload=0\r\n");
    TestHttpServer server;
    server.Server().Get("/c.png", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content(std::string(2500, 'c'), "image/png");
    });
    const QByteArray message = R"({"files":[{"url":")" + server.Url(QStringLiteral("/c.png")).toUtf8() + R"("}]})";
    // RunHost returns once the host has ended, while the window the host started goes on
    // downloading.
    const HostRun run = RunHost(Framed(message));
    ASSERT_TRUE(run.Ended);
    EXPECT_EQ(StatusOf(run.Answer), u"ok");
    const pid_t window = WindowIn(home.Path());
    ASSERT_NE(window, 0);
    const QString saved = home.Path() + QStringLiteral("Downloads/c.png");
    // Waits up to 60 seconds for the whole file. The bytes are checked only after the kill, so a
    // failed check still stops the window.
    QDeadlineTimer deadline(60000);
    while (ReadFileBytes(saved).size() != 2500 && !deadline.hasExpired())
        QThread::msleep(50);
    // A session of its own, and none of the host's pipes.
    const pid_t session = getsid(window);
    const QString input = QFileInfo(QStringLiteral("/proc/%1/fd/0").arg(window)).symLinkTarget();
    const QString output = QFileInfo(QStringLiteral("/proc/%1/fd/1").arg(window)).symLinkTarget();
    ::kill(window, SIGTERM);
    EXPECT_EQ(ReadFileBytes(saved), QByteArray(2500, 'c'));
    EXPECT_GT(session, 0);
    // getsid(0) is the test's own session; a different, positive one shows the window left it.
    EXPECT_NE(session, getsid(0));
    EXPECT_EQ(input, u"/dev/null");
    EXPECT_EQ(output, u"/dev/null");
    deadline.setRemainingTime(20000);
    // Signal 0 only asks whether the process still exists; the window gets 20 seconds to end after
    // SIGTERM.
    while (::kill(window, 0) == 0 && !deadline.hasExpired())
        QThread::msleep(50);
    EXPECT_NE(::kill(window, 0), 0);
}
