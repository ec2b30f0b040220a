#pragma once

#include <QString>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>

#include "platform/CurlLibrary.h"

#include "platform/NetError.h"

// A libcurl easy handle and the multi handle that runs its transfers; the multi handle keeps
// the open connections from one transfer to the next. The library's global set-up runs once,
// before the first handle.
class CurlHandle
{
public:
    CurlHandle();
    ~CurlHandle();
    CurlHandle(const CurlHandle &) = delete;
    CurlHandle &operator=(const CurlHandle &) = delete;

    CURL *Easy() const;
    CURLM *Multi() const;

private:
    CURL *FEasy;
    CURLM *FMulti;
};

// Idle handles with their open connections, shared by the whole process: a worker's run takes
// one and gives it back, so the next run reuses the connections the last one left open instead
// of connecting again.
std::unique_ptr<CurlHandle> TakeCurlHandle();
void GiveBackCurlHandle(std::unique_ptr<CurlHandle> AHandle);
// Closes the idle handles' connections, when a run that reused them has ended.
void DropIdleCurlHandles();

// A transfer that receives fewer bytes a second than this for LowSpeedSeconds fails: a trickle
// does, a slow line does not (a file split ten ways at 20 KB/s still gets twice this on each
// connection).
constexpr long kLowSpeedBytes = 1024;
// Three read time-outs in whole seconds: longer than the read time-out, so that silence is
// reported as such, and long enough for a slow start.
long LowSpeedSeconds(int AReadTimeOut);

// The bookkeeping every transfer of our libcurl clients shares, whatever the protocol: the
// caller's abort requests, the read time-out (no byte for too long), the low-speed rule (fewer
// than kLowSpeedBytes a second for LowSpeedSeconds: a trickle the read time-out never sees),
// an optional time limit for the whole transfer, and the OnWork report.
// One object per transfer; the handle points at it only while Perform runs.
class CurlTransfer
{
public:
    // AOnWork may be empty; AAbortFlag may be null. All must outlive the object.
    CurlTransfer(const std::atomic<bool> &AAbort, const std::atomic<bool> *AAbortFlag, int AReadTimeOut,
                 const std::function<bool(qint64, qint64)> &AOnWork);
    CurlTransfer(const CurlTransfer &) = delete;
    CurlTransfer &operator=(const CurlTransfer &) = delete;

    // Milliseconds the whole transfer may take, whatever it receives; 0 (the default): no limit.
    void SetTimeLimit(int AMilliseconds);
    // Bytes arrived (protocol lines count too): the read time-out starts again.
    void Touch();
    // Whether the bytes arriving now are the caller's, and so reported to OnWork (on at first).
    void SetReporting(bool AReporting);
    // The caller's sink has all it wants: the write error libcurl reports next is a quiet end.
    void StopQuietly();

    // Runs the transfer AHandle's easy handle is set up for, with the read time-out as connect
    // time-out too. A time-out (of any of the rules above) or an abort throws NetError; any other
    // failure is returned for the caller to describe; CURLE_OK otherwise, also after StopQuietly.
    CURLcode Perform(const CurlHandle &AHandle);
    // libcurl's own words for a failure Perform returned.
    QString Detail(CURLcode ACode) const;
    // The failure Perform returned, as the error a caller throws.
    NetError Error(CURLcode ACode) const;

private:
    static int ProgressCallback(void *AUser, curl_off_t ATotal, curl_off_t ANow, curl_off_t, curl_off_t);
    bool Aborted() const;
    // Waits AMs for the shared rate budget (RateLimit); false when stopped meanwhile.
    bool Hold(qint64 AMs);
    CURLcode Run(const CurlHandle &AHandle);

    const std::atomic<bool> &FAbort;
    const std::atomic<bool> *FAbortFlag;
    int FReadTimeOut;
    int FTimeLimit = 0;
    const std::function<bool(qint64, qint64)> &FOnWork;
    std::chrono::steady_clock::time_point FStartTime;
    std::chrono::steady_clock::time_point FLastActivity;
    qint64 FLastReported = -1;
    // Bytes received that were taken from the rate budget.
    qint64 FSpent = 0;
    bool FReporting = true;
    bool FTimedOut = false;
    bool FOverTime = false;    // the time limit passed
    bool FStopped = false;     // OnWork said stop: an abort
    bool FSinkStopped = false; // the sink has all it wants: a quiet end
    char FErrorBuffer[CURL_ERROR_SIZE] = {};
};
