#include "platform/ChromiumBrowser.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/RequestOptions.h"

extern char **environ;

namespace {

constexpr int kTabsAtOnce = 4;
// Waits are cut into slices this long, so that a stop request is seen within one.
constexpr std::chrono::milliseconds kAbortSlice{100};

using Clock = std::chrono::steady_clock;

QString Stopped()
{
    return QStringLiteral("stopped");
}

// What the browser needs to run without a display and without reaching out on its own:
// no first-run pages, updates, sync, metrics, crash reports or extensions.
QStringList BrowserFlags(const QString &AFolder)
{
    QStringList flags = {
        QStringLiteral("--headless=new"),
        QStringLiteral("--remote-debugging-pipe"),
        QStringLiteral("--user-data-dir=") + AFolder + QStringLiteral("/profile"),
        QStringLiteral("--no-first-run"),
        QStringLiteral("--no-default-browser-check"),
        QStringLiteral("--disable-background-networking"),
        QStringLiteral("--disable-component-update"),
        QStringLiteral("--disable-sync"),
        QStringLiteral("--disable-default-apps"),
        QStringLiteral("--disable-extensions"),
        QStringLiteral("--disable-breakpad"),
        QStringLiteral("--disable-domain-reliability"),
        QStringLiteral("--disable-client-side-phishing-detection"),
        QStringLiteral("--metrics-recording-only"),
        QStringLiteral("--mute-audio"),
        QStringLiteral("--disable-gpu"),
        QStringLiteral("--window-size=1280,1024"),
    };
    // What the run does not check for its own requests, the browser does not check either.
    if (!GetRequestOptions().VerifyPeer)
        flags << QStringLiteral("--ignore-certificate-errors");
    return flags;
}

// The process's environment with the home, the XDG folders and the temporary folder in
// AFolder: whatever its profile folder, Chromium writes crash-report settings and caches in
// the home and shared-memory files in the temporary folder.
std::vector<std::string> BrowserEnvironment(const QString &AFolder)
{
    const std::string folder = QFile::encodeName(AFolder).toStdString();
    std::vector<std::string> result = {"HOME=" + folder, "XDG_CONFIG_HOME=" + folder + "/config",
                                       "XDG_CACHE_HOME=" + folder + "/cache", "TMPDIR=" + folder};
    for (char **entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        const std::string name = text.substr(0, text.find('='));
        if (name != "HOME" && name != "XDG_CONFIG_HOME" && name != "XDG_CACHE_HOME" && name != "TMPDIR")
            result.push_back(text);
    }
    return result;
}

std::vector<char *> Pointers(std::vector<std::string> &ATexts)
{
    std::vector<char *> result;
    for (std::string &text : ATexts)
        result.push_back(text.data());
    result.push_back(nullptr);
    return result;
}

}

BrowserError::BrowserError(const QString &AMessage)
    : std::runtime_error(AMessage.toStdString())
{
}

ChromiumBrowser::ChromiumBrowser(ChromiumProgram AProgram)
    : FProgram(std::move(AProgram))
{
}

ChromiumBrowser::~ChromiumBrowser()
{
    Close();
}

QJsonObject ChromiumBrowser::Call(const QString &AMethod, const QJsonObject &AParams, const QString &ASession,
                                  int ATimeOutMs, const std::atomic<bool> *AAbort)
{
    std::unique_lock lock(FLock);
    Start();
    CheckAlive(AAbort);
    const int id = ++FNextId;
    FAwaited.insert(id);
    lock.unlock();
    Send(id, AMethod, AParams, ASession);
    lock.lock();
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(ATimeOutMs);
    while (!FAnswers.count(id)) {
        if (!FEndReason.isEmpty() || (AAbort && AAbort->load()) || Clock::now() >= deadline) {
            FAwaited.erase(id);
            CheckAlive(AAbort);
            throw BrowserError(QStringLiteral("Chromium did not answer %1 in time").arg(AMethod));
        }
        FChanged.wait_for(lock, kAbortSlice);
    }
    FAwaited.erase(id);
    const QJsonObject answer = FAnswers.extract(id).mapped();
    if (answer.contains(QStringLiteral("error")))
        throw BrowserError(QStringLiteral("%1: %2").arg(
            AMethod, answer.value(QStringLiteral("error")).toObject().value(QStringLiteral("message")).toString()));
    return answer.value(QStringLiteral("result")).toObject();
}

void ChromiumBrowser::Post(const QString &AMethod, const QJsonObject &AParams, const QString &ASession)
{
    std::unique_lock lock(FLock);
    if (!FStarted || !FEndReason.isEmpty())
        return;
    const int id = ++FNextId;
    lock.unlock();
    Send(id, AMethod, AParams, ASession);
}

void ChromiumBrowser::Listen(const QString &ASession)
{
    const std::lock_guard lock(FLock);
    FEvents[ASession];
}

void ChromiumBrowser::Forget(const QString &ASession)
{
    const std::lock_guard lock(FLock);
    FEvents.erase(ASession);
}

QJsonObject ChromiumBrowser::NextEvent(const QString &ASession, int AWaitMs, const std::atomic<bool> *AAbort)
{
    std::unique_lock lock(FLock);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(AWaitMs);
    for (;;) {
        CheckAlive(AAbort);
        const auto events = FEvents.find(ASession);
        if (events != FEvents.end() && !events->second.empty()) {
            QJsonObject event = std::move(events->second.front());
            events->second.pop_front();
            return event;
        }
        const Clock::time_point now = Clock::now();
        if (now >= deadline)
            return {};
        FChanged.wait_for(lock, std::min<Clock::duration>(deadline - now, kAbortSlice));
    }
}

ChromiumBrowser::TabPlace::TabPlace(ChromiumBrowser &ABrowser, const std::atomic<bool> *AAbort)
    : FBrowser(ABrowser)
{
    std::unique_lock lock(FBrowser.FLock);
    for (;;) {
        if (FBrowser.FClosed)
            throw BrowserError(FBrowser.FEndReason);
        if (AAbort && AAbort->load())
            throw BrowserError(Stopped());
        if (FBrowser.FTabs < kTabsAtOnce)
            break;
        FBrowser.FChanged.wait_for(lock, kAbortSlice);
    }
    ++FBrowser.FTabs;
}

ChromiumBrowser::TabPlace::~TabPlace()
{
    const std::lock_guard lock(FBrowser.FLock);
    --FBrowser.FTabs;
    FBrowser.FChanged.notify_all();
}

void ChromiumBrowser::Close()
{
    std::unique_lock lock(FLock);
    if (FClosed)
        return;
    FClosed = true;
    if (FEndReason.isEmpty())
        FEndReason = Stopped();
    FChanged.notify_all();
    lock.unlock();
    // Start can no longer run: what it made is ours to end.
    if (FPid > 0) {
        // The whole process group: the browser, its zygotes, renderers and crash handler.
        kill(-FPid, SIGKILL);
        waitpid(FPid, nullptr, 0);
    }
    if (FSocket >= 0)
        shutdown(FSocket, SHUT_RDWR);
    if (FReader.joinable())
        FReader.join();
    {
        // A command being sent now must not write into a descriptor reused for something else.
        const std::lock_guard write(FWriteLock);
        if (FSocket >= 0)
            close(FSocket);
        FSocket = -1;
    }
    RemoveFolder();
}

void ChromiumBrowser::Start()
{
    // Under the lock: the commands of other threads wait for the browser they need.
    if (FStarted || FClosed)
        return;
    FStarted = true;
    if (FProgram.Check() != ChromiumProgram::Ready) {
        FEndReason = QStringLiteral("rendering pages ") + FProgram.ProblemText();
        return;
    }
    try {
        Spawn();
        FReader = std::thread([this] { ReadLoop(); });
    } catch (const BrowserError &AError) {
        FEndReason = QString::fromStdString(AError.what());
        RemoveFolder();
    }
}

void ChromiumBrowser::Spawn()
{
    FFolder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/trovex-chromium-XXXXXX"));
    if (!FFolder->isValid())
        throw BrowserError(QStringLiteral("cannot make a temporary folder for Chromium: %1").arg(FFolder->errorString()));
    int ends[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
        throw BrowserError(QStringLiteral("cannot make the pipe to Chromium: %1").arg(qt_error_string(errno)));
    FSocket = ends[0];
    // Above the descriptors the child is given, so that placing it as 3 and 4 always moves it.
    const int child = fcntl(ends[1], F_DUPFD_CLOEXEC, 10);
    close(ends[1]);

    std::vector<std::string> arguments = {QFile::encodeName(FProgram.Path).toStdString()};
    for (const QString &flag : BrowserFlags(FFolder->path()) + FProgram.UserFlags)
        arguments.push_back(flag.toStdString());
    arguments.emplace_back("about:blank");
    std::vector<std::string> environment = BrowserEnvironment(FFolder->path());
    const std::string log = QFile::encodeName(FFolder->filePath(QStringLiteral("chromium.log"))).toStdString();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    posix_spawn_file_actions_adddup2(&actions, child, 3);
    posix_spawn_file_actions_adddup2(&actions, child, 4);
    posix_spawn_file_actions_addclosefrom_np(&actions, 5);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own: Close ends every process of it at once, and the terminal's Ctrl-C
    // reaches only us, who then end it in order.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    // Signals we ignore (SIGPIPE) are the browser's to handle.
    sigfillset(&mask);
    posix_spawnattr_setsigdefault(&attributes, &mask);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char *> argv = Pointers(arguments);
    std::vector<char *> envp = Pointers(environment);
    const int failed = posix_spawn(&FPid, argv[0], &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    close(child);
    if (failed != 0) {
        close(FSocket);
        FSocket = -1;
        FPid = -1;
        throw BrowserError(QStringLiteral("cannot start %1: %2").arg(FProgram.Path, qt_error_string(failed)));
    }
}

void ChromiumBrowser::Send(int AId, const QString &AMethod, const QJsonObject &AParams, const QString &ASession)
{
    QJsonObject message = {{QStringLiteral("id"), AId}, {QStringLiteral("method"), AMethod},
                           {QStringLiteral("params"), AParams}};
    if (!ASession.isEmpty())
        message.insert(QStringLiteral("sessionId"), ASession);
    QByteArray bytes = QJsonDocument(message).toJson(QJsonDocument::Compact);
    bytes.append('\0');
    const std::lock_guard lock(FWriteLock);
    qsizetype sent = 0;
    while (FSocket >= 0 && sent < bytes.size()) {
        const ssize_t count = send(FSocket, bytes.constData() + sent, size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (count < 0 && errno == EINTR)
            continue;
        // A browser that is gone is noticed by the reader; the caller's wait then ends.
        if (count <= 0)
            return;
        sent += count;
    }
}

void ChromiumBrowser::ReadLoop()
{
    QByteArray pending;
    char buffer[65536];
    for (;;) {
        const ssize_t count = recv(FSocket, buffer, sizeof buffer, 0);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            break;
        // What is pending holds no message end: only the new bytes are searched, or a rendered
        // document of megabytes would be searched again for every piece of it.
        qsizetype end = pending.size();
        pending.append(buffer, count);
        qsizetype start = 0;
        for (end = pending.indexOf('\0', end); end >= 0; end = pending.indexOf('\0', start)) {
            Dispatch(pending.mid(start, end - start));
            start = end + 1;
        }
        pending.remove(0, start);
    }
    const std::lock_guard lock(FLock);
    if (FEndReason.isEmpty()) {
        const QString last = LastLogLine();
        FEndReason = last.isEmpty() ? QStringLiteral("Chromium ended unexpectedly")
                                    : QStringLiteral("Chromium ended unexpectedly: %1").arg(last);
    }
    FChanged.notify_all();
}

void ChromiumBrowser::Dispatch(const QByteArray &AMessage)
{
    QJsonObject message = QJsonDocument::fromJson(AMessage).object();
    const std::lock_guard lock(FLock);
    if (message.contains(QStringLiteral("id"))) {
        const int id = message.value(QStringLiteral("id")).toInt();
        if (FAwaited.count(id))
            FAnswers.emplace(id, std::move(message));
    } else {
        const auto events = FEvents.find(message.value(QStringLiteral("sessionId")).toString());
        if (events == FEvents.end())
            return;
        events->second.push_back(std::move(message));
    }
    FChanged.notify_all();
}

void ChromiumBrowser::CheckAlive(const std::atomic<bool> *AAbort) const
{
    if (AAbort && AAbort->load())
        throw BrowserError(Stopped());
    if (!FEndReason.isEmpty())
        throw BrowserError(FEndReason);
}

void ChromiumBrowser::RemoveFolder()
{
    if (!FFolder)
        return;
    // A helper that was killed in the middle of writing its files may finish that one call.
    for (int attempt = 0; attempt < 40 && !FFolder->remove(); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    FFolder.reset();
}

QString ChromiumBrowser::LastLogLine() const
{
    QFile log(FFolder ? FFolder->filePath(QStringLiteral("chromium.log")) : QString());
    if (!log.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = log.readAll().trimmed().split('\n');
    // "[pid:tid:date:ERROR:file.cc(line)] text": the text.
    const QByteArray &last = lines.constLast();
    const qsizetype text = last.startsWith('[') ? last.indexOf("] ") : -1;
    return QString::fromUtf8(text >= 0 ? last.mid(text + 2) : last).trimmed();
}
