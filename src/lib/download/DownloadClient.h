#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "download/DownloadRecords.h"
#include "download/FileSave.h"
#include "foundation/StatesAndPools.h"

class QIODevice;
class TyaDownloadClient;
class TyaDownloadThread;
class TyaGetHeadThread;
class TyaClientHelper;
class PartFileHold;
class PartShelf;
class SaveNameBook;
class SaveRecord;

// The classes a download client chooses by URL. A null value means "none".
using TyaResponseHeaderInfoClass = std::unique_ptr<TyaResponseHeaderInfo> (*)();
using TyaClientHelperClass = const TyaClientHelper *;
// The returned thread is created suspended and frees itself when it ends.
using TyaGetHeadThreadClass = TyaGetHeadThread *(*)(TyaDownloadClient *AClient);
using TyaDownloadThreadClass = TyaDownloadThread *(*)(TyaDownloadClient *AClient, int AIndex);
// The protocol operations a client calls on the helper it obtains for a URL. One shared,
// stateless instance per helper class.
class TyaClientHelper
{
public:
    virtual ~TyaClientHelper();

    static const TyaClientHelper *GetClass();

    // Fills the request target and credentials into the header record.
    virtual void PrepareRequest(const QString &AUrl, TyaResponseHeaderInfo *AHeaderInfo,
                                const QString &AReferer) const;
    // Whether the server serves byte ranges, by the response's raw header lines.
    virtual bool AcceptRanges(const QStringList &ARawHeaders) const;
    virtual bool CheckGetData(const TyaResponseHeaderInfo *AHeaderInfo) const;
    // Whether the size must be learned by a probe before the transfer; otherwise the first
    // transfer starts at once and its answer tells the size.
    virtual bool NeedsProbe() const;

protected:
    TyaClientHelper();
};
// Client events; the sender is always the client.
using TyaDownloadClientEvent = std::function<void(TyaDownloadClient *)>;
using TyaDownloadResultEvent = std::function<void(TyaDownloadClient *, const TyaDownloadResult &AResult)>;
// Offered the received data (read-only) before it is saved, on the thread of the worker that
// saves it; a handler that stored it itself sets ASaved and the client writes nothing.
using TyaSaveEvent =
    std::function<void(TyaDownloadClient *, const QString &AFileName, QIODevice *AData, bool &ASaved)>;

// The base network client component: the error and failure events and the header record.
class TyaTCPClient : public TyaComponent
{
    Q_OBJECT

public:
    explicit TyaTCPClient(QObject *AOwner = nullptr);
    ~TyaTCPClient() override;

    // The header record, created on first use.
    virtual TyaResponseHeaderInfo *GetResponseHeaderInfo();
    virtual TyaResponseHeaderInfoClass GetResponseHeaderInfoClass(const QString &AUrl) const;
    // The last error is AErrorMsg (a download's carries its URL too); raises OnError.
    virtual void DoError(const QString &AErrorMsg, TyaObjectErrorType AErrorType);
    virtual void DoFailed();
    // The probe's headers have been copied into the header record.
    virtual void ReceiveHeader();
    // The probe was redirected to ARedirectUrl.
    virtual void Redirect(const QString &ARedirectUrl);

    TyaDownloadClientEvent OnError;
    TyaDownloadClientEvent OnFailed;

protected:
    // The client as event sender.
    TyaDownloadClient *Sender();
    void RaiseError(const TyaUrlError &AError);

    std::unique_ptr<TyaResponseHeaderInfo> FResponseHeaderInfo;
};

// Fetches one file with up to GetMaxThreadCount segment workers that write their byte ranges
// straight into one temporary file in the save folder, which the last segment to end renames
// to a unique save name. The segments are planned from a header probe or, where the helper
// needs none, from the answer of the first transfer, which goes on as segment 0; the probe or
// that transfer makes the temporary file. Runs on the main thread; workers reach it only
// through hand-overs, and do the file work on their own threads. The owner frees it in OnFree,
// which comes exactly once, after the download ended and every worker of it ended.
class TyaDownloadClient : public TyaTCPClient
{
    Q_OBJECT

public:
    explicit TyaDownloadClient(QObject *AOwner = nullptr);
    // Cuts running workers off first; they end on their own without reaching the client.
    ~TyaDownloadClient() override;

    qint64 DownloadedBytes() const;
    qint64 TotalBytes() const;
    // Raises the progress event when the value changes.
    void SetTotalBytes(qint64 AValue);
    // Seconds since the segments started, at the last progress report.
    float DownloadTime() const;
    // Estimated seconds left.
    float RemainTime() const;
    QDateTime StartTime() const;
    // Bytes per second.
    qint64 AverageSpeed() const;
    TyaClientState ClientState() const;
    // Raises OnClientStateChange when the value changes.
    void SetClientState(TyaClientState AValue);
    // Segments wanted for a large file: the run's PerThreadCount within 1..GetMaxThreadCount.
    int ThreadCount() const;
    // The run's save names, shared by its clients (whether files on disk are replaced, the
    // names held for earlier entries); a client on its own has a book of its own that replaces
    // no file.
    void SetSaveNames(std::shared_ptr<SaveNameBook> ANames);
    // The part files the run keeps for downloads to go on with: a download of an address on
    // the shelf asks only for the ranges its part file lacks, of the version it holds (If-Range),
    // and keeps its part file there when it is stopped or fails in a way a retry may mend.
    void SetPartShelf(std::shared_ptr<PartShelf> AShelf);
    // The running download goes on with a part file an earlier attempt left: every segment asks
    // for its range, and one answered otherwise starts the file afresh.
    bool Resuming() const;
    // What was saved into the run's folder (SaveRecord), shared by its clients; none by default.
    void SetSaveRecord(std::shared_ptr<SaveRecord> ARecord);
    // Asks for up to AWanted connections for segments beyond the first, from any thread; how
    // many were given. Without it every segment is given.
    void SetSegmentGrant(std::function<int(int AWanted)> AGrant);
    const std::function<int(int AWanted)> &SegmentGrant() const;
    // ACount wanted segments, as many as AGrant gives beyond the first.
    static int GrantedSegments(int ACount, const std::function<int(int AWanted)> &AGrant);
    // Number of segment records.
    int ThreadItemCount() const;
    TyaThreadItem *ThreadItems(int AIndex) const;
    TyaDownloadInfo *DownloadInfo() const;
    // The temporary file the segments are written into; null while there is none.
    std::shared_ptr<PartFileHold> PartFile() const;
    // The probe made the temporary file.
    void SetPartFile(std::shared_ptr<PartFileHold> APartFile);
    // What the file is saved by, for the workers starting now.
    const FileSavePlan &SavePlan() const;
    // A new plan from the download record as it is now.
    FileSavePlan MakeSavePlan() const;
    // Segments of the running download still to end, shared by its workers.
    std::shared_ptr<std::atomic<int>> SegmentsLeft() const;
    // Segments a file of AFileSize bytes gets: ThreadCount when it is larger than 102400
    // bytes and the server serves ranges, else 1.
    int GetSegmentCount(qint64 AFileSize, bool AAcceptRanges) const;
    // The same rule for AThreadCount wanted segments, for a worker that decides on its own.
    static int SegmentCount(qint64 AFileSize, bool AAcceptRanges, int AThreadCount);
    // No probe was made: the running first transfer has not yet reported its answer.
    bool AwaitsAnswer() const;
    // Segments the first transfer's answer may split the file into: ThreadCount, or 1 once
    // the split was given up.
    int SplitCount() const;

    int GetMaxThreadCount() const;
    void Start();
    // Asks every worker to stop; a download that was running then ends as an error
    // ("Aborted", yetNormal) once its workers have ended.
    void Stop();
    // Clears the stop request.
    void Reset();
    // Inside OnFree, instead of freeing: the client is made as a new one is, so that its owner
    // can start it for another file. OnEnd and OnFree stay, as does the save-name book, which
    // the owner sets for each start; the other events and the run's shelf and record go.
    void Recycle();

    TyaResponseHeaderInfo *GetResponseHeaderInfo() override;
    TyaResponseHeaderInfoClass GetResponseHeaderInfoClass(const QString &AUrl) const override;
    void DoError(const QString &AErrorMsg, TyaObjectErrorType AErrorType) override;
    void DoFailed() override;
    void ReceiveHeader() override;
    void Redirect(const QString &ARedirectUrl) override;

    // Worker hand-overs, on the main thread.
    // A worker failed: what it learned of the server, then the failure (DoError).
    void WorkerFailed(const QString &AErrorMsg, TyaObjectErrorType AErrorType, int AHttpStatus, int ARetryAfter,
                      bool AHostUnresolved);
    // Progress of a segment: its running byte count.
    void DoWork(int AItemIndex, qint64 AWorkCount);
    // Segment AItemIndex has AWorkCount bytes on disk, as its end or a look at its worker tells:
    // the first bytes of the download begin its work (ycsConnected, ycsWorkBegin), then the
    // count is its progress (DoWork, ycsWork).
    void SegmentProgress(int AItemIndex, qint64 AWorkCount);
    // Main thread, a few times a second while the download runs (ProgressPoll): the answer of
    // a first transfer that waits in its worker, and each running segment's byte count when it
    // moved.
    void ReadProgress();
    // Segment AItemIndex has written all its ACount bytes into the temporary file; ASaved is
    // the outcome of the save when that segment was the last to end and saved the file.
    void ReceiveData(int AItemIndex, qint64 ACount, const FileSaveOutcome *ASaved);
    // A segment's range request was not answered with the range of the version the segments
    // were planned by: the segments are dropped and the file is fetched again whole, without a
    // range, its own answer telling its size, never split again in this run.
    void FallBackToOneSegment();
    // The first transfer's answer is in the header record and its temporary file is APartFile;
    // that transfer goes on as segment 0 of ASegmentCount, and the other segments start now,
    // unless the size filter rejects the file.
    void ReceiveAnswer(int ASegmentCount, std::shared_ptr<PartFileHold> APartFile);
    // A filter keeps the file out, for AReason: the transfers stop, nothing is saved, and the
    // attempt ends as finished.
    void KeepOut(TyaFilteredOut AWhy, const QString &AReason);

    TyaDownloadClientEvent OnStart;
    TyaDownloadClientEvent OnWork;
    TyaDownloadClientEvent OnProgressChange;
    TyaDownloadClientEvent OnClientStateChange;
    // The attempt's one result, when it ended; before OnEnd.
    TyaDownloadResultEvent OnResult;
    TyaDownloadClientEvent OnEnd;
    TyaDownloadClientEvent OnFree;
    TyaSaveEvent OnSave;

protected:
    // Starts the header probe, or fails when there is no probe class for the URL.
    void DoGetHead();
    // Starts the first transfer before anything is known of the file.
    void DoGetFirst();
    void DoStart();
    void PrepareSegments();
    void StartThreads();
    void DoFinished();
    void CheckHeader();
    virtual TyaClientHelperClass GetClientHelperClass(const QString &AUrl) const;
    virtual TyaGetHeadThreadClass GetHeadThreadClass(const QString &AUrl) const;
    virtual TyaDownloadThreadClass GetDownloadThreadClass(const QString &AUrl) const;

private:
    // Every segment has ended: the file was saved, kept or could not be saved.
    void EndSaved(const FileSaveOutcome &AOutcome);
    // No worker of this client fetches the address's scheme: a final failure.
    void FailUnfetchable();
    // The answer in the header record is a web page where the run wants none: the file fails
    // for good. True when it did.
    bool FailPageAnswer();
    // Goes on with APartFile, which the shelf kept for this address; false when it cannot.
    bool StartResumed(const QString &APartFile);
    // Keeps the file out when its announced size is outside the size filter; true when it did.
    bool KeepOutBySize(qint64 ASize);
    // Starts a worker for each segment from AFirst on.
    void StartSegments(int AFirst);
    void RemoveTempFile();
    void CalcSpeed();
    void DoProgressChange();
    void HeadThreadEnded();
    void DownloadThreadEnded(TyaDownloadThread *AThread);
    void TerminateThreads();
    void DetachThreads();
    void CheckFree();
    // Runs DoFree of every client queued since the last call: a run of small files ends a
    // client per file, and a turn of the event loop for each was a measurable share.
    static void FreeQueued();
    void DoFree();
    // Raises OnResult, then OnEnd.
    void RaiseEnd();

    std::shared_ptr<SaveNameBook> FSaveNames;
    std::shared_ptr<PartShelf> FPartShelf;
    bool FResuming = false;
    std::shared_ptr<SaveRecord> FSaveRecord;
    std::function<int(int AWanted)> FSegmentGrant;
    FileSavePlan FSavePlan;
    std::shared_ptr<std::atomic<int>> FSegmentsLeft;
    // The outcome of the save, once the saving segment reported it.
    std::optional<FileSaveOutcome> FSaved;
    std::unique_ptr<TyaThreadList> FThreadList;
    QDateTime FStartTime;
    float FDownloadTime = 0;
    float FRemainTime = 0;
    qint64 FDownloadedBytes = 0;
    qint64 FTotalBytes = 0;
    std::unique_ptr<TyaDownloadInfo> FDownloadInfo = std::make_unique<TyaDownloadInfo>();
    qint64 FAverageSpeed = 0;
    int FThreadTotalCount = 0;
    bool FAwaitsAnswer = false;
    // The split was given up: the file comes whole.
    bool FWhole = false;
    std::shared_ptr<PartFileHold> FPartFile;
    bool FTerminated = false;
    // Start was called; the run has ended (with success, error or failure) since.
    bool FStarted = false;
    bool FEnded = false;
    TyaClientState FClientState = ycsNone;
    // The segments of the running plan have begun to bring bytes.
    bool FWorkBegun = false;
    bool FDestroying = false;
    bool FFreeQueued = false;
    TyaGetHeadThread *FHeadThread = nullptr;
    // Every segment worker still running, also those of a run that was given up.
    QList<TyaDownloadThread *> FThreads;
};
