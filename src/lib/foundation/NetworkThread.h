#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include "platform/NetClient.h"
#include "platform/NetError.h"
#include "platform/WorkerThread.h"

// Makes the network client a worker thread owns for one run.
using TyaTCPClientClass = std::unique_ptr<NetClient> (*)();

// The text the main thread is told for a failure caught on a worker: the message of our own
// network and file errors, what() of anything else.
QString ExceptionText(const std::exception &AError);

// Base of every network worker thread, the crawl's and the downloads': owns one network client
// for the time it runs. A run is CreateTCPClient, the protocol work, then FreeTCPClient also
// when the work failed.
class TyaThread : public WorkerThread
{
    Q_OBJECT

public:
    TyaThread();
    ~TyaThread() override;

    int ReadTimeOut() const;
    void SetReadTimeOut(int AMilliseconds);
    // The cookie store of the run the thread works for; set before the start.
    void SetCookies(std::shared_ptr<CookieStore> AStore);

protected:
    virtual TyaTCPClientClass GetTCPClientClass() const;
    // Creates the client with the read time-out and the run's cookies when there is none;
    // subclasses then configure it further.
    void CreateTCPClient();
    void FreeTCPClient();

    // Runs AWork, handing what escapes it to CatchFailure; false when it failed.
    bool RunCatching(const std::function<void()> &AWork);
    // Keeps a failure caught in Execute for the main thread: its text, the kind, status code
    // and Retry-After of a network error, and whether the local disk failed.
    void CatchFailure(const std::exception &AError);

    int FReadTimeOut = 6000;
    std::shared_ptr<CookieStore> FCookies;
    std::unique_ptr<NetClient> FTCPClient;
    QString FErrMsg;
    // The HTTP status of a failed request, 0 for other failures.
    int FErrorStatus = 0;
    // What kind of failure it was, and the seconds a busy server asked to wait (-1: none).
    NetError::Kind FErrorKind = NetError::Failure;
    int FRetryAfter = -1;
    // A failure of the local file, not of the server: trying again would fail the same way.
    bool FFileFailed = false;
};
