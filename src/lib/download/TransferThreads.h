#pragma once

#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "download/DownloadRecords.h"
#include "foundation/NetworkThread.h"

class TyaDownloadClient;
class PartFileWriter;

// The header probe of one download: learns the size and headers, reports a redirect.
class TyaGetHeadThread : public TyaThread
{
    Q_OBJECT

public:
    // Copies the client's header record into AHeaderInfo, which it owns from then on.
    TyaGetHeadThread(TyaDownloadClient *AClient, std::unique_ptr<TyaResponseHeaderInfo> AHeaderInfo);
    ~TyaGetHeadThread() override;

    TyaDownloadClient *Client() const;
    // Cuts the thread off from a client that is being freed; main thread only.
    void DetachClient();
    TyaResponseHeaderInfo *ResponseHeaderInfo() const;
    // Main thread, once the run ended: the headers (or the failure) to the client, unless the
    // thread was told to stop or lost its client.
    void DeliverResult();

protected:
    void Execute() override;
    // The protocol probe on the created network client.
    virtual void GetHead(NetClient *AClient) = 0;
    virtual TyaObjectErrorType GetErrorType() const;
    TyaDownloadClient *FClient;
    std::unique_ptr<TyaResponseHeaderInfo> FResponseHeaderInfo;
    bool FAnswered = false;
    bool FFailed = false;
};

// The worker of one segment: fetches its byte range and writes it at its offset into the
// client's temporary file through its own file handle. The first transfer of a download
// without a probe starts knowing nothing of the file; its answer decides the segments.
class TyaDownloadThread : public TyaThread
{
    Q_OBJECT

public:
    // Copies segment AIndex of the client and the client's header record (into AHeaderInfo,
    // owned from then on), and takes the temporary file's name.
    TyaDownloadThread(TyaDownloadClient *AClient, int AIndex, std::unique_ptr<TyaResponseHeaderInfo> AHeaderInfo);
    ~TyaDownloadThread() override;

    TyaDownloadClient *Client() const;
    // Cuts the thread off from a client that is being freed; main thread only.
    void DetachClient();
    const TyaThreadItem *ThreadItem() const;
    TyaResponseHeaderInfo *ResponseHeaderInfo() const;
    // Main thread, once the run ended: the segment's end (its bytes delivered, a refused range
    // or the failure) to the client, unless the thread was told to stop or lost its client.
    void DeliverResult();

protected:
    void Execute() override;
    virtual void DoExecute();
    // A failure of the local file, not of the server, is final (GetErrorType).
    void CatchFailure(const std::exception &AError) override;
    // Main thread: reports a state (and, for ycsWork, the bytes so far) to the client.
    void DoStateChange(TyaClientState AState, qint64 AWorkCount);
    // Main thread: tells the client the segment is complete.
    virtual void DoReceiveData();
    virtual TyaObjectErrorType GetErrorType() const;
    // The protocol transfer of the segment; every body byte goes through WriteData.
    virtual void Download(NetClient *AClient) = 0;

    // Writes body bytes at the segment's next offset. False when they reach past the
    // segment's end; nothing is written then. The first transfer writes what fits and stops
    // there instead: the other segments fetch the rest.
    bool WriteData(const char *AData, qsizetype ASize);
    // This is the first transfer, and its answer has not been taken yet.
    bool AwaitsAnswer() const;
    // The first transfer's answer, before any body byte: makes this worker segment 0 of the
    // segments that answer calls for and reports it to the client.
    void TakeAnswer(std::shared_ptr<const TyaResponseHeaderInfo> AAnswer, bool AAcceptRanges);
    // Posted, not waited for: the transfer goes on meanwhile. Reports reach the main thread in
    // the order sent and before the end notification, which delivers those still waiting first;
    // none reaches a client that stopped this worker or let it go. Reports sent before the main
    // thread took the earlier ones travel together, so a small file costs one hand-over, not three.
    void Post(std::function<void(TyaDownloadClient *)> AReport);
    // The range text's bounds are only sent when the download has several segments.
    bool Ranged() const;
    // A range request was not answered with exactly that range.
    void RangeRefused();

    qint64 FWorkCount = 0;
    qint64 FWorkCountMax = 0;
    TyaThreadItem FThreadItem;
    TyaDownloadClient *FClient;
    std::unique_ptr<TyaResponseHeaderInfo> FResponseHeaderInfo;

private:
    void ReportState(TyaClientState AState);
    void ReportWork();
    // Main thread: the reports posted so far, in order.
    void DeliverReports();
    void CheckReceivedSize() const;

    QString FFileName;
    bool FRanged = false;
    // Segments the first transfer may split the file into; 0 for every other worker, and once
    // the answer was taken.
    int FSplitInto = 0;
    // Asks the host's cap for the segments beyond this one (TyaDownloadClient::SetSegmentGrant).
    std::function<int(int AWanted)> FSegmentGrant;
    bool FCutAtEnd = false;
    bool FRangeRefused = false;
    // Body bytes offered when they reached past the segment's end; 0 while they did not.
    qint64 FOverrun = 0;
    bool FFileFailed = false;
    std::unique_ptr<PartFileWriter> FFile;
    qint64 FLastReport = 0;
    std::mutex FReportLock;
    std::vector<std::function<void(TyaDownloadClient *)>> FReports;
    enum Outcome { OutcomeNone, OutcomeData, OutcomeRangeRefused, OutcomeFailed } FOutcome = OutcomeNone;
};

// What a segment worker of one scheme has only to name: its header record (THeaderInfo), the
// client it makes (ANewClient) and its factory for the scheme's class table. TSelf, the
// scheme's worker, derives from it and adds the transfer itself (Download).
template <class TSelf, class THeaderInfo, TyaTCPClientClass ANewClient>
class TyaSchemeDownloadThread : public TyaDownloadThread
{
public:
    TyaSchemeDownloadThread(TyaDownloadClient *AClient, int AIndex)
        : TyaDownloadThread(AClient, AIndex, THeaderInfo::Create())
    {
    }

    static TyaDownloadThread *Create(TyaDownloadClient *AClient, int AIndex)
    {
        return new TSelf(AClient, AIndex);
    }

    THeaderInfo *ResponseHeaderInfo() const
    {
        return static_cast<THeaderInfo *>(FResponseHeaderInfo.get());
    }

protected:
    TyaTCPClientClass GetTCPClientClass() const override
    {
        return ANewClient;
    }
};
