#pragma once

#include <memory>

#include "platform/NetClient.h"
#include "platform/WorkerThread.h"

// Makes the network client a worker thread owns for one run.
using TyaTCPClientClass = std::unique_ptr<NetClient> (*)();

// Base of every network worker thread: owns one network client for the time it runs.
// A run is CreateTCPClient, the protocol work, then FreeTCPClient also when the work failed.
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
    // Creates the client when there is none; subclasses then configure it.
    virtual void CreateTCPClient();
    virtual void FreeTCPClient();

    int FReadTimeOut = 6000;
    std::unique_ptr<NetClient> FTCPClient;
};
