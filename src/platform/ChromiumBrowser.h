#pragma once

#include <QJsonObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

#include <sys/types.h>

#include "platform/ChromiumProgram.h"

class QTemporaryDir;

// A failure of the browser or of one of its commands; what() is the message in UTF-8.
class BrowserError : public std::runtime_error
{
public:
    explicit BrowserError(const QString &AMessage);
};

// One headless Chromium driven through the DevTools protocol over its debugging pipe, for the
// pages of one run. Chromium starts with the first command, with a fresh profile in a
// temporary folder that also serves as its home, so nothing of it lands in the user's; it ends
// with Close or the object, and then neither its processes nor that folder remain. Commands
// may come from any thread, several at once; each waits for its own answer. The events of a
// page's session are kept from Listen to Forget; others are dropped.
class ChromiumBrowser
{
public:
    explicit ChromiumBrowser(ChromiumProgram AProgram);
    ~ChromiumBrowser();
    ChromiumBrowser(const ChromiumBrowser &) = delete;
    ChromiumBrowser &operator=(const ChromiumBrowser &) = delete;

    // Sends a command, to a page's session or to the browser when ASession is empty, and
    // waits up to ATimeOutMs for its result. Throws BrowserError when Chromium cannot start,
    // has ended or answers with an error, when the time is up or when AAbort (may be null) is
    // set.
    QJsonObject Call(const QString &AMethod, const QJsonObject &AParams, const QString &ASession, int ATimeOutMs,
                     const std::atomic<bool> *AAbort);
    // Sends a command whose answer nobody waits for.
    void Post(const QString &AMethod, const QJsonObject &AParams, const QString &ASession);
    void Listen(const QString &ASession);
    void Forget(const QString &ASession);
    // The next event of a listened session ("method" and "params"), waiting up to AWaitMs for
    // one; an empty object when none came. Throws as Call does when Chromium has ended or
    // AAbort is set.
    QJsonObject NextEvent(const QString &ASession, int AWaitMs, const std::atomic<bool> *AAbort);

    // At most four pages are open at once; a page holds a place for its life. Each is a
    // renderer process of its own, and more at once only share the same cores.
    class TabPlace
    {
    public:
        // Waits for a free place; throws as Call does when AAbort is set or Chromium was closed.
        TabPlace(ChromiumBrowser &ABrowser, const std::atomic<bool> *AAbort);
        ~TabPlace();
        TabPlace(const TabPlace &) = delete;
        TabPlace &operator=(const TabPlace &) = delete;

    private:
        ChromiumBrowser &FBrowser;
    };

    // Ends Chromium and its helpers at once, without letting them finish anything (the
    // profile is thrown away, so nothing is lost), and removes the temporary folder; waiting
    // commands fail. Any thread.
    void Close();

private:
    // With FLock held: Chromium started once, or the reason it could not start in FEndReason.
    void Start();
    void Spawn();
    void Send(int AId, const QString &AMethod, const QJsonObject &AParams, const QString &ASession);
    void ReadLoop();
    void Dispatch(const QByteArray &AMessage);
    // With FLock held: throws when Chromium has ended or AAbort is set.
    void CheckAlive(const std::atomic<bool> *AAbort) const;
    // The temporary folder gone, once nothing writes into it any more.
    void RemoveFolder();
    // The last thing Chromium wrote to its log, for the message of an unexpected end.
    QString LastLogLine() const;

    const ChromiumProgram FProgram;
    mutable std::mutex FLock;
    std::condition_variable FChanged;
    bool FStarted = false;
    bool FClosed = false;
    // Why no more commands can be answered; empty while Chromium runs or has not started.
    QString FEndReason;
    int FNextId = 0;
    std::set<int> FAwaited;
    std::map<int, QJsonObject> FAnswers;
    std::map<QString, std::deque<QJsonObject>> FEvents;
    int FTabs = 0;

    std::unique_ptr<QTemporaryDir> FFolder;
    pid_t FPid = -1;
    // Our end of the socket pair Chromium reads as fd 3 and writes as fd 4; a socket rather
    // than two pipes, so that writing after Chromium has gone raises no SIGPIPE.
    int FSocket = -1;
    // Guards the writes to FSocket and its closing.
    std::mutex FWriteLock;
    std::thread FReader;
};
