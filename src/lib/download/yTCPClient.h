#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/NetClient.h"
#include "platform/WorkerThread.h"
#include "foundation/StatesAndPools.h"

class QIODevice;
class TyaDownloadClient;
class TyaDownloadThread;
class TyaGetHeadThread;
class TyaResponseHeaderInfo;
class TyaDownloadInfo;
class TyaClientHelper;
class PartFileWriter;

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

// The classes a download client chooses by URL. A null value means "none".
using TyaResponseHeaderInfoClass = std::unique_ptr<TyaResponseHeaderInfo> (*)();
using TyaDownloadInfoClass = std::unique_ptr<TyaDownloadInfo> (*)();
using TyaClientHelperClass = const TyaClientHelper *;
// The returned thread is created suspended and frees itself when it ends.
using TyaGetHeadThreadClass = TyaGetHeadThread *(*)(TyaDownloadClient *AClient);
using TyaDownloadThreadClass = TyaDownloadThread *(*)(TyaDownloadClient *AClient, int AIndex);

// What the server announced for a request, plus the request target and credentials.
// Records are copied (Assign), never shared between threads.
class TyaResponseHeaderInfo
{
public:
    TyaResponseHeaderInfo();
    TyaResponseHeaderInfo(const TyaResponseHeaderInfo &) = delete;
    TyaResponseHeaderInfo &operator=(const TyaResponseHeaderInfo &) = delete;
    virtual ~TyaResponseHeaderInfo();

    static std::unique_ptr<TyaResponseHeaderInfo> Create();

    // Entity headers. The content length is -1 when none was announced.
    qint64 ContentLength() const;
    void SetContentLength(qint64 AValue);
    // As the server sent it, parameters included.
    QString ContentType() const;
    void SetContentType(const QString &AValue);
    // Each line "Name: value".
    QStringList RawHeaders() const;
    void SetRawHeaders(const QStringList &AValue);

    // The full URL for HTTP, the path and parameters for FTP; a redirect replaces it.
    QString RemoteFile() const;
    void SetRemoteFile(const QString &AValue);
    int Port() const;
    void SetPort(int AValue);
    QString PassWord() const;
    void SetPassWord(const QString &AValue);
    QString Host() const;
    void SetHost(const QString &AValue);
    QString UserName() const;
    void SetUserName(const QString &AValue);
    QString Referer() const;
    void SetReferer(const QString &AValue);
    // The probe got no usable answer; the size is then unknown.
    bool HeadFailed() const;
    void SetHeadFailed(bool AValue);

    // Copies the entity headers and the own fields; a derived record also copies its fields
    // when the source is of its class.
    virtual void Assign(const TyaResponseHeaderInfo &ASource);
    // Resets the entity headers only.
    virtual void Clear();

private:
    qint64 FContentLength = -1;
    QString FContentType;
    QStringList FRawHeaders;
    QString FRemoteFile;
    int FPort = 0;
    QString FPassWord;
    QString FHost;
    QString FUserName;
    QString FReferer;
    bool FHeadFailed = false;
};

// One segment of a download: the bytes StartPos..EndPos (inclusive).
class TyaThreadItem
{
public:
    TyaThreadItem();
    TyaThreadItem(const TyaThreadItem &) = delete;
    TyaThreadItem &operator=(const TyaThreadItem &) = delete;

    qint64 StartPos() const;
    void SetStartPos(qint64 AValue);
    qint64 ByteCount() const;
    void SetByteCount(qint64 AValue);
    qint64 EndPos() const;
    void SetEndPos(qint64 AValue);
    QString Url() const;
    void SetUrl(const QString &AValue);
    bool Finished() const;
    void SetFinished(bool AValue);
    // The segment's number, the key by which workers address it; -1 for a new record.
    int ItemIndex() const;
    void SetItemIndex(int AValue);
    // Ask an FTP server to resume at StartPos.
    bool Resume() const;
    void SetResume(bool AValue);
    // Bytes of this segment received so far, as last reported.
    qint64 WorkCount() const;
    void SetWorkCount(qint64 AValue);

    // Copies every field but Thread.
    void Assign(const TyaThreadItem &ASource);

    // The running worker of the segment, not owned; cleared when it ends.
    TyaDownloadThread *Thread = nullptr;

private:
    qint64 FStartPos = 0;
    qint64 FByteCount = 0;
    qint64 FEndPos = 0;
    QString FUrl;
    bool FFinished = false;
    int FItemIndex = -1;
    bool FResume = false;
    qint64 FWorkCount = 0;
};

// The segment records of one client; owns them.
class TyaThreadList
{
public:
    TyaThreadList();
    TyaThreadList(const TyaThreadList &) = delete;
    TyaThreadList &operator=(const TyaThreadList &) = delete;
    ~TyaThreadList();

    static std::unique_ptr<TyaThreadList> GetInstance();

    int Count() const;
    TyaThreadItem *Items(int AIndex) const;
    TyaThreadItem *AddItem();
    void Clear();
    // True when every record is finished (also for an empty list).
    bool Finished() const;
    // The first record numbered AItemIndex, or null.
    TyaThreadItem *GetByItemIndex(int AItemIndex) const;
    // True when no record has a running worker.
    bool IsEmpty() const;
    // Replaces the records with ACount consecutive segments of a file of AFileSize bytes, the
    // last one taking the remainder. A size of 0 or less (unknown) gives one segment 0..-1 of
    // 0 bytes; ACount below 1 counts as 1.
    void MakeSegments(qint64 AFileSize, int ACount, const QString &AUrl);

private:
    std::vector<std::unique_ptr<TyaThreadItem>> FItems;
};

// What one download fetches, where it is saved, and how it went.
class TyaDownloadInfo
{
public:
    TyaDownloadInfo();
    TyaDownloadInfo(const TyaDownloadInfo &) = delete;
    TyaDownloadInfo &operator=(const TyaDownloadInfo &) = delete;
    virtual ~TyaDownloadInfo();

    static std::unique_ptr<TyaDownloadInfo> Create();

    // The caller's own save name; only used to skip existing files (IgnoreExists).
    QString LocalFileName() const;
    void SetLocalFileName(const QString &AValue);
    QString Url() const;
    void SetUrl(const QString &AValue);
    // Position of the queue entry the download belongs to.
    int Index() const;
    void SetIndex(int AValue);
    // Stable identity of the queue entry the download belongs to.
    quint64 Id() const;
    void SetId(quint64 AValue);
    TyaPersistentState State() const;
    // Raises OnStateChanged when the value changes.
    void SetState(TyaPersistentState AValue);
    bool Redirected() const;
    void SetRedirected(bool AValue);
    // The probe's size: 0 when none was announced, -1 from an FTP server that does not tell.
    qint64 FileSize() const;
    // Raises OnFileSizeChanged when the value changes.
    void SetFileSize(qint64 AValue);
    bool IgnoreExists() const;
    void SetIgnoreExists(bool AValue);
    QString ErrorMsg() const;
    void SetErrorMsg(const QString &AValue);
    QString OutputPath() const;
    void SetOutputPath(const QString &AValue);
    // Milliseconds.
    int ReadTimeOut() const;
    void SetReadTimeOut(int AValue);
    bool AutoSetDir() const;
    void SetAutoSetDir(bool AValue);
    // Size limit in KiB; 0 is no limit.
    qint64 FilterFileSize() const;
    void SetFilterFileSize(qint64 AValue);
    // The limit's operator as the display text the user picked.
    QString FileSizeOper() const;
    void SetFileSizeOper(const QString &AValue);
    QString Referer() const;
    void SetReferer(const QString &AValue);
    // Save-name scheme 0, 1 or 2.
    int SaveType() const;
    void SetSaveType(int AValue);
    TyaObjectErrorType ErrorType() const;
    void SetErrorType(TyaObjectErrorType AValue);
    // Link text naming the folder for save scheme 2.
    QString TagText() const;
    void SetTagText(const QString &AValue);

    std::function<void(TyaDownloadInfo *)> OnStateChanged;
    std::function<void(TyaDownloadInfo *)> OnFileSizeChanged;

    // Copies every field except the events; State and FileSize through their setters.
    virtual void Assign(const TyaDownloadInfo &ASource);
    // True when the file is wanted under the size filter.
    bool CheckFilterFileSize() const;
    // The trimmed LocalFileName, or the URL's file name under OutputPath; made unique.
    QString GetSaveFileName() const;

private:
    QString FLocalFileName;
    QString FUrl;
    int FIndex = 0;
    TyaPersistentState FState = ypsNone;
    bool FRedirected = false;
    qint64 FFileSize = 0;
    bool FIgnoreExists = false;
    QString FErrorMsg;
    QString FOutputPath;
    int FReadTimeOut = 6000;
    bool FAutoSetDir = false;
    qint64 FFilterFileSize = 0;
    QString FFileSizeOper;
    QString FReferer;
    int FSaveType = 0;
    TyaObjectErrorType FErrorType = yetNone;
    QString FTagText;
    quint64 FId = 0;
};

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

protected:
    TyaClientHelper();
};

// State of a client and of each of its workers.
enum TyaClientState : std::uint8_t {
    ycsNone,
    ycsCreate,
    ycsConnected,
    ycsDisConnected,
    ycsWork,
    ycsWorkBegin,
    ycsWorkEnd,
    ycsFinished,
    ycsError,
    ycsFailed,
    ycsTerminated,
};

// Client events; the sender is always the client.
using TyaDownloadClientEvent = std::function<void(TyaDownloadClient *)>;
// Offered the received data (read-only) before it is saved; a handler that stored it itself
// sets ASaved and the client writes nothing.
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
    // LastError := AErrorMsg; raises OnError.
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

    std::unique_ptr<TyaResponseHeaderInfo> FResponseHeaderInfo;
};

// Fetches one file: a header probe, then up to GetMaxThreadCount segment workers that write
// their byte ranges straight into one temporary file in the save folder, which is renamed to
// a unique save name when every segment has arrived. Runs on the main thread; workers reach
// it only through synchronous hand-overs. The owner frees it in OnFree, which comes exactly
// once, after the download ended and every worker of it ended.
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
    // Segments wanted for a large file, 1..GetMaxThreadCount; 5 on creation.
    int ThreadCount() const;
    void SetThreadCount(int AValue);
    // Number of segment records.
    int ThreadItemCount() const;
    TyaThreadItem *ThreadItems(int AIndex) const;
    TyaDownloadInfo *DownloadInfo() const;
    // The temporary file the segments are written into; empty while there is none.
    QString TempFileName() const;
    // Segments a file of AFileSize bytes gets: ThreadCount when it is larger than 102400
    // bytes and the server serves ranges, else 1.
    int GetSegmentCount(qint64 AFileSize, bool AAcceptRanges) const;

    virtual int GetMaxThreadCount() const;
    virtual void Start();
    // Asks every worker to stop; a download that was running then ends as an error
    // ("Aborted", yetNormal) once its workers have ended.
    virtual void Stop();
    // Clears the stop request.
    void Reset();

    TyaResponseHeaderInfo *GetResponseHeaderInfo() override;
    TyaResponseHeaderInfoClass GetResponseHeaderInfoClass(const QString &AUrl) const override;
    void DoError(const QString &AErrorMsg, TyaObjectErrorType AErrorType) override;
    void DoFailed() override;
    void ReceiveHeader() override;
    void Redirect(const QString &ARedirectUrl) override;

    // Worker hand-overs, on the main thread.
    // Progress of a segment: its running byte count.
    virtual void DoWork(int AItemIndex, qint64 AWorkCount);
    // Segment AItemIndex has written all its ACount bytes into the temporary file.
    virtual void ReceiveData(int AItemIndex, qint64 ACount);
    // A segment's range request was not answered with the range: fetch the file again as one
    // segment without a range.
    virtual void FallBackToOneSegment();

    TyaDownloadClientEvent OnStart;
    TyaDownloadClientEvent OnWork;
    TyaDownloadClientEvent OnProgressChange;
    TyaDownloadClientEvent OnClientStateChange;
    TyaDownloadClientEvent OnBeforeSave;
    TyaDownloadClientEvent OnAfterSave;
    TyaDownloadClientEvent OnEnd;
    TyaDownloadClientEvent OnFree;
    TyaSaveEvent OnSave;

protected:
    // Starts the header probe, or fails when there is no probe class for the URL.
    virtual void DoGetHead();
    virtual void DoStart();
    virtual void PrepareSegments();
    virtual void StartThreads();
    // Offers the data to OnSave, then moves the temporary file to AFileName.
    virtual void SaveToFile(const QString &AFileName);
    virtual void DoFinished();
    virtual void CheckHeader();
    virtual TyaDownloadInfoClass GetDownloadInfoClass() const;
    virtual TyaClientHelperClass GetClientHelperClass(const QString &AUrl) const;
    virtual TyaGetHeadThreadClass GetHeadThreadClass(const QString &AUrl) const;
    virtual TyaDownloadThreadClass GetDownloadThreadClass(const QString &AUrl) const;

private:
    void DoSave();
    void SaveError(const QString &AFileName, const QString &AText);
    QString GetLocalFileName() const;
    bool CreateTempFile();
    void RemoveTempFile();
    void CalcSpeed();
    void DoProgressChange();
    void HeadThreadEnded();
    void DownloadThreadEnded(TyaDownloadThread *AThread);
    void TerminateThreads();
    void DetachThreads();
    void CheckFree();
    void DoFree();

    int FThreadCount = 5;
    std::unique_ptr<TyaThreadList> FThreadList;
    QDateTime FStartTime;
    float FDownloadTime = 0;
    float FRemainTime = 0;
    qint64 FDownloadedBytes = 0;
    qint64 FTotalBytes = 0;
    // Made on first use, so a subclass's GetDownloadInfoClass decides its class.
    mutable std::unique_ptr<TyaDownloadInfo> FDownloadInfo;
    qint64 FAverageSpeed = 0;
    int FThreadTotalCount = 0;
    QString FTempFileName;
    bool FTerminated = false;
    // Start was called; the run has ended (with success, error or failure) since.
    bool FStarted = false;
    bool FEnded = false;
    TyaClientState FClientState = ycsNone;
    bool FDestroying = false;
    bool FFreeQueued = false;
    TyaGetHeadThread *FHeadThread = nullptr;
    // Every segment worker still running, also those of a run that was given up.
    QList<TyaDownloadThread *> FThreads;
};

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
    // Runs AMethod on the main thread unless the thread was told to stop or lost its client.
    void SynchronizeWithClient(const std::function<void(TyaDownloadClient *)> &AMethod);

    QString FErrMsg;
    // The HTTP status of a failed request, 0 for other failures.
    int FErrorStatus = 0;
    TyaDownloadClient *FClient;
    std::unique_ptr<TyaResponseHeaderInfo> FResponseHeaderInfo;
    bool FAnswered = false;
    bool FFailed = false;
};

// The worker of one segment: fetches its byte range and writes it at its offset into the
// client's temporary file through its own file handle.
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
    // Main thread: reports FState (and the progress) to the client.
    virtual void DoStateChange();
    // Main thread: tells the client the segment is complete.
    virtual void DoReceiveData();
    virtual TyaObjectErrorType GetErrorType() const;
    // The protocol transfer of the segment; every body byte goes through WriteData.
    virtual void Download(NetClient *AClient) = 0;

    // Writes body bytes at the segment's next offset. False when they reach past the
    // segment's end; nothing is written then.
    bool WriteData(const char *AData, qsizetype ASize);
    // The range text's bounds are only sent when the download has several segments.
    bool Ranged() const;
    // A range request was not answered with exactly that range.
    void RangeRefused();
    void SynchronizeWithClient(const std::function<void(TyaDownloadClient *)> &AMethod);

    qint64 FWorkCount = 0;
    qint64 FWorkCountMax = 0;
    TyaClientState FState = ycsCreate;
    QString FErrMsg;
    // The HTTP status of a failed request, 0 for other failures.
    int FErrorStatus = 0;
    TyaThreadItem FThreadItem;
    TyaDownloadClient *FClient;
    std::unique_ptr<TyaResponseHeaderInfo> FResponseHeaderInfo;

private:
    void ReportState(TyaClientState AState);
    void ReportWork();
    void CheckReceivedSize() const;

    QString FFileName;
    bool FRanged = false;
    bool FRangeRefused = false;
    // Body bytes offered when they reached past the segment's end; 0 while they did not.
    qint64 FOverrun = 0;
    bool FFileFailed = false;
    std::unique_ptr<PartFileWriter> FFile;
    qint64 FLastReport = 0;
    enum Outcome { OutcomeNone, OutcomeData, OutcomeRangeRefused, OutcomeFailed } FOutcome = OutcomeNone;
};
