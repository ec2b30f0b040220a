#pragma once

#include <QString>

#include <exception>
#include <functional>
#include <memory>

#include "platform/NetClient.h"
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

protected:
    virtual TyaTCPClientClass GetTCPClientClass() const;
    // Creates the client with the read time-out when there is none; subclasses then
    // configure it further.
    virtual void CreateTCPClient();
    virtual void FreeTCPClient();

    // Runs AWork, handing what escapes it to CatchFailure; false when it failed.
    bool RunCatching(const std::function<void()> &AWork);
    // Keeps a failure caught in Execute for the main thread: its text, and the status code
    // of an HTTP status error.
    virtual void CatchFailure(const std::exception &AError);

    int FReadTimeOut = 6000;
    std::unique_ptr<NetClient> FTCPClient;
    QString FErrMsg;
    // The HTTP status of a failed request, 0 for other failures.
    int FErrorStatus = 0;
    // The TLS peer's certificate was refused: another try would fail the same way.
    bool FCertificateFailed = false;
};
