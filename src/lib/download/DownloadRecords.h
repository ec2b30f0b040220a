#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "download/DownloadOptions.h"
#include "download/FileFilter.h"
#include "foundation/StatesAndPools.h"

class TyaDownloadThread;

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

    // Copies the entity headers and the own fields; a derived record also copies its fields
    // when the source is of its class.
    virtual void Assign(const TyaResponseHeaderInfo &ASource);
    // Resets the entity headers only.
    void Clear();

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

// Why a finished file was not written: its bytes were on disk already, saved before from the
// same address ("already there") or from another one ("same as NAME").
enum TyaKeptFile : std::uint8_t {
    ykfNone,
    ykfAlreadyThere,
    ykfSameAs,
};

// What a finished file's row and line say of it when it was kept: "already there", or
// "same as NAME" with the name of AFileName; empty for a file that was written.
QString KeptFileText(TyaKeptFile AKept, const QString &AFileName);

// How one attempt at a file ended, as one value: what the engine hears of it, once.
struct TyaDownloadResult
{
    // ypsFinished or ypsFailed.
    TyaPersistentState State = ypsNone;
    TyaObjectErrorType ErrorType = yetNone;
    // The HTTP status of a failed request; 0 for any other end.
    int HttpStatus = 0;
    // Why it failed; for a finished attempt, what an earlier one said.
    QString Message;
    // The address fetched in the end, after redirects.
    QString FinalUrl;
    // The file on disk, for a finished attempt.
    QString SavedPath;
    qint64 Bytes = 0;
    // Why it ended as it did, as far as its host is concerned: the seconds the server asked to
    // wait (-1: none), and whether the host's name did not resolve.
    int RetryAfter = -1;
    bool HostUnresolved = false;
    // A finished attempt whose file a filter kept out: nothing was saved, Message says why.
    TyaFilteredOut FilteredOut = yfoNone;
    // For a finished attempt: the file on disk (SavedPath) already held its bytes.
    TyaKeptFile Kept = ykfNone;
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

    // The caller's own save name.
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
    // The probe's size: 0 when none was announced, -1 from an FTP server that does not tell;
    // once the file is saved, the bytes it holds.
    qint64 FileSize() const;
    // Raises OnFileSizeChanged when the value changes.
    void SetFileSize(qint64 AValue);
    QString ErrorMsg() const;
    void SetErrorMsg(const QString &AValue);
    QString Referer() const;
    void SetReferer(const QString &AValue);
    TyaObjectErrorType ErrorType() const;
    void SetErrorType(TyaObjectErrorType AValue);
    // Seconds the server asked to wait before the next attempt (Retry-After); -1 for none.
    int RetryAfter() const;
    void SetRetryAfter(int AValue);
    // The HTTP status the last attempt failed with; 0 for none or another failure.
    int ErrorStatus() const;
    void SetErrorStatus(int AValue);
    // The last attempt failed because the host's name could not be resolved.
    bool HostUnresolved() const;
    void SetHostUnresolved(bool AValue);
    // Link text naming the folder for save scheme 2.
    QString TagText() const;
    void SetTagText(const QString &AValue);
    // Which filter kept the file of the last attempt out; yfoNone when none did.
    TyaFilteredOut FilteredOut() const;
    void SetFilteredOut(TyaFilteredOut AValue);
    // The options of the run the download belongs to, shared and never changed; the defaults
    // while none were given.
    const TyaDownloadControllerInfo &Options() const;
    void SetOptions(std::shared_ptr<const TyaDownloadControllerInfo> AValue);

    std::function<void(TyaDownloadInfo *)> OnStateChanged;
    std::function<void(TyaDownloadInfo *)> OnFileSizeChanged;

    // Copies every field except the events (the options are shared); State and FileSize through
    // their setters.
    virtual void Assign(const TyaDownloadInfo &ASource);

private:
    QString FLocalFileName;
    QString FUrl;
    int FIndex = 0;
    TyaPersistentState FState = ypsNone;
    bool FRedirected = false;
    qint64 FFileSize = 0;
    QString FErrorMsg;
    QString FReferer;
    TyaObjectErrorType FErrorType = yetNone;
    int FRetryAfter = -1;
    int FErrorStatus = 0;
    bool FHostUnresolved = false;
    QString FTagText;
    quint64 FId = 0;
    TyaFilteredOut FFilteredOut = yfoNone;
    std::shared_ptr<const TyaDownloadControllerInfo> FOptions;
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
