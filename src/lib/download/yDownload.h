#pragma once

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

#include "download/DownloadOptions.h"
#include "download/DownloadRecords.h"
#include "download/FileFilter.h"
#include "download/HostConnections.h"
#include "foundation/OrderedSet.h"
#include "foundation/StatesAndPools.h"

class QTimer;
class SaveNameBook;
class PartShelf;
struct TyaDownloadResult;
class SaveRecord;
class TyaDownloadClient;
class TyaDownloadInfo;
class TyaDownloadItems;
class TyaDownloadController;

enum TyaDownloadMode : std::uint8_t {
    ydmNormal,  // every entry that is not finished
    ydmSingle,  // only what is already pending
    ydmRestart, // every entry again
};

// One file of the download queue.
class TyaDownloadItem
{
public:
    explicit TyaDownloadItem(TyaDownloadItems *AItems, quint64 AId);

    TyaDownloadItems *Items() const;
    // A stable identity: clients report to it, whatever positions deleting entries shifts.
    quint64 Id() const;

    QString LocalFileName() const;
    void SetLocalFileName(const QString &AValue);
    QString Url() const;
    // Also the original URL while the entry was not redirected.
    void SetUrl(const QString &AValue);
    QString OriUrl() const;
    TyaPersistentState State() const;
    // A new state tells the queue (TyaDownloadItems::OnItemStateChanged).
    void SetState(TyaPersistentState AValue);
    // Writes the state without any event (run preparation).
    void StoreState(TyaPersistentState AValue);
    qint64 FileSize() const;
    void SetFileSize(qint64 AValue);
    bool Redirected() const;
    void SetRedirected(bool AValue);
    bool Resume() const;
    void SetResume(bool AValue);
    QString Referer() const;
    void SetReferer(const QString &AValue);
    QString ErrorMsg() const;
    void SetErrorMsg(const QString &AValue);
    int RetryCount() const;
    void SetRetryCount(int AValue);
    TyaObjectErrorType ErrorType() const;
    void SetErrorType(TyaObjectErrorType AValue);
    QString TagText() const;
    void SetTagText(const QString &AValue);
    // Why the analysis took the link ("img srcset 1600w", "a href"); empty for entries added by
    // hand or read from a list file, which does not keep it.
    QString FoundReason() const;
    void SetFoundReason(const QString &AValue);
    // Which filter kept the file of the last attempt out, which then ended finished with
    // nothing saved; yfoNone when none did.
    TyaFilteredOut FilteredOut() const;
    void SetFilteredOut(TyaFilteredOut AValue);
    // For a finished entry: its bytes were on disk already, in LocalFileName.
    TyaKeptFile Kept() const;
    void SetKept(TyaKeptFile AValue);

    void AssignTo(TyaDownloadItem *ATarget) const;
    // Hands the entry to a client's download record.
    void AssignTo(TyaDownloadInfo *ATarget) const;

private:
    TyaDownloadItems *FItems;
    quint64 FId;
    QString FLocalFileName;
    QString FUrl;
    QString FOriUrl;
    TyaPersistentState FState = ypsNone;
    qint64 FFileSize = 0;
    bool FRedirected = false;
    bool FResume = false;
    QString FReferer;
    QString FErrorMsg;
    int FRetryCount = 0;
    TyaObjectErrorType FErrorType = yetNone;
    QString FTagText;
    QString FFoundReason;
    TyaFilteredOut FFilteredOut = yfoNone;
    TyaKeptFile FKept = ykfNone;
};

// The download queue; owns its entries.
class TyaDownloadItems
{
public:
    TyaDownloadItems();
    TyaDownloadItems(const TyaDownloadItems &) = delete;
    TyaDownloadItems &operator=(const TyaDownloadItems &) = delete;
    ~TyaDownloadItems();

    int Count() const;
    TyaDownloadItem *Item(int AIndex) const;
    TyaDownloadItem *FindById(quint64 AId) const;
    // Found by identity in the list, which is in the order of the identities: a list view finds
    // the row of a report in a few steps, and no index per entry is kept.
    int IndexOf(const TyaDownloadItem *AItem) const;
    int IndexOfId(quint64 AId) const;
    TyaDownloadItem *AddItem();
    void Delete(int AIndex);
    // Deletes the entries at these positions (any order) and renumbers the rest once, so that
    // deleting thousands costs one pass over the list, not one each.
    void Delete(const QList<int> &AIndexes);
    void Clear();
    bool CheckIndex(int AIndex) const;
    // The first entry whose URL is the same as AUrl (UrlIdentityKey), or -1; looked up by hash,
    // so adding many entries that are checked for repeats stays linear.
    int IndexOfUrl(const QString &AUrl) const;
    int GetStateCount(TyaPersistentState AState) const;
    int DownloadedCount() const;
    int GetEndCount() const;
    // False only for entries in the engine's hands (pending or starting).
    static bool IsEnd(TyaPersistentState AState);
    // Raises OnItemStateChanged, then counts the entry if it ended.
    void NotifyItemStateChanged(TyaDownloadItem *AItem);
    // Keeps the URL index in step when an entry's URL changes (a redirect, say).
    void NotifyItemUrlChanged(TyaDownloadItem *AItem, const QString &AOldUrl);
    void CheckAllEnd();
    void Reset();
    TyaObjectState State() const;
    void SetState(TyaObjectState AValue);

    // An entry's state changed. One handler for the whole list: it may hold many entries.
    std::function<void(TyaDownloadItem *)> OnItemStateChanged;

private:
    std::vector<std::unique_ptr<TyaDownloadItem>> FList;
    // Entry identities by UrlIdentityKey of their URL; several when repeats were allowed.
    QMultiHash<QString, quint64> FIdsByUrl;
    quint64 FNextId = 1;
    int FEndCount = 0;
    TyaObjectState FState = yosNone;
};

// The bounded pool of download clients: counts the clients whose download has not ended, and
// keeps each client once it is done for a later start, so that a run of small files makes and
// frees no client per file.
class TyaDownloadClientManager : public TyaObjectManager
{
public:
    TyaDownloadClientManager();
    ~TyaDownloadClientManager() override;

    TyaDownloadClient *GetAvailableClient(int AMaxCount);
    // Runs after a client's download ended and it left the count: a place is free.
    std::function<void()> OnClientEnded;

protected:
    QObject *CreateObject(void *AOwner) override;
    void TerminateObjects() override;

private:
    void ClientEnded(TyaDownloadClient *AClient);
    void ClientFree(TyaDownloadClient *AClient);

    // Clients whose download and workers ended, ready for another start.
    std::vector<std::unique_ptr<TyaDownloadClient>> FSpare;
};

// The download engine: hands pending entries to clients as far as the limit allows, applies
// the retry policy and notices the end of a run. Main thread only.
class TyaDownloadHelper
{
public:
    explicit TyaDownloadHelper(TyaDownloadController *AController);
    TyaDownloadHelper(const TyaDownloadHelper &) = delete;
    TyaDownloadHelper &operator=(const TyaDownloadHelper &) = delete;
    ~TyaDownloadHelper();

    int EndCount() const;
    int PendingCount() const;
    int DownloadingCount() const;
    int ItemCount() const;
    TyaDownloadItems *Items() const;

    TyaDownloadItem *AddTask(const QString &AUrl, const QString &ALocalFileName, TyaPersistentState AState,
                             const QString &AReferer, const QString &ATagText, bool ACheckExists);
    bool DeleteTask(int AItemIndex);
    // The positions of AItemIndexes that were deleted, ascending: all but those downloading.
    QList<int> DeleteTasks(const QList<int> &AItemIndexes);
    void ClearTasks();
    void Start();
    void Terminate();
    void SetAllPending();
    void PreparePendingList();
    int GetRealDownloadCount(TyaDownloadMode AMode) const;
    void BeginUpdate();
    void EndUpdate();
    // Forgets every running client: their later reports reach no entry.
    void DetachClients();

private:
    // The options of the running run, or of the last one.
    const TyaDownloadControllerInfo &Options() const;
    int DownloadThreadCount() const;
    // Takes the client out of the running ones and frees the connections it held; its entry.
    quint64 ForgetClient(TyaDownloadClient *AClient);
    // Stops and forgets the clients still downloading the entry AId.
    void DropClientsOf(quint64 AId);
    // Stops and forgets the clients a stopped run left; entries still waiting for their report
    // fail as aborted.
    void DropStoppedClients();
    void StartPending();
    // What one scan for entries to start knows of each host. Kept from scan to scan and marked
    // with the scan's number, so that a scan allocates nothing: one runs at every file's end.
    struct TyaHostScan {
        quint64 Scan = 0;
        // Connections the host gives the batch, and its entries the scan has passed.
        int Planned = 0;
        qsizetype Seen = 0;
        // The host takes no more in this batch.
        bool Closed = false;
        // A host whose pause is over has an entry running or started in this batch: it takes no
        // other until one is answered.
        bool Probed = false;
    };
    // What the running scan knows of AHost, fresh at its first look.
    TyaHostScan &ScanOf(const QString &AHost);
    // Fails at once the pending entries of hosts whose names did not resolve in this run.
    void FailUnresolvedHosts();
    // Every change of the pending list goes through these, which keep its count per host.
    void AddPending(TyaDownloadItem *AItem);
    void RemovePending(TyaDownloadItem *AItem);
    // Whether AHost's wait between requests is over at ANow; when not, pending entries are
    // looked at again once it is.
    bool RequestWaitOver(const QString &AHost, qint64 ANow);
    // The hosts of the entries whose downloads run.
    QSet<QString> RunningHosts() const;
    // What an attempt's end tells of its host: a name that does not resolve, a pause it asked
    // for, or, when it answered without one, that its pause is over.
    void NoteHostOutcome(const TyaDownloadResult &AResult);
    TyaClock &Clock() const;
    // A host that answered 429 gets half its connections (at least one), for this run and the
    // next ones.
    void StepDown(const QString &AHost);
    // Pending entries are looked at again in AMs, when a wait may have ended.
    void StartPendingAfter(qint64 AMs);
    bool StartItem(TyaDownloadItem *AItem);
    void InitClient(TyaDownloadClient *AClient);
    // The entry, downloading AUrl or waiting for its retry, holds the name that address gives
    // it against the later entries of the list, so that names go out in list order.
    void HoldName(const TyaDownloadItem *AItem, const QString &AUrl);
    void SetItemState(TyaDownloadItem *AItem, TyaPersistentState AState);
    void DoItemStateChanged(TyaDownloadItem *AItem);
    // A client's attempt ended with AResult: the entry takes it, and a failure is reported.
    void ClientEnded(TyaDownloadClient *AClient, const TyaDownloadResult &AResult);
    void DoClientFileSizeChanged(TyaDownloadClient *AClient);
    // ARetryAfter: seconds the server asked to wait before the next attempt, -1 for none.
    void DoItemEnd(TyaDownloadItem *AItem, int ARetryAfter);
    bool CheckRetry(TyaDownloadItem *AItem, int ARetryAfter);
    void DoTimer();
    void ScheduleFinishCheck();
    // The run's record of saved files written whole, its journal folded in.
    void CompactSaveRecord();

    TyaDownloadController *FController;
    // Taken from the controller when a run starts; the defaults before the first.
    std::shared_ptr<const TyaDownloadControllerInfo> FOptions = std::make_shared<const TyaDownloadControllerInfo>();
    bool FTerminated = false;
    bool FRunning = false;
    bool FFinishCheckQueued = false;
    std::unique_ptr<QTimer> FTimer;
    TyaOrderedSet<TyaDownloadItem *> FPendingList;
    // Each pending entry's host as it was when the entry joined, and how many entries each host
    // has pending: a scan for entries to start ends once only hosts that take none are left.
    QHash<quint64, QString> FPendingHosts;
    QHash<QString, qsizetype> FPendingPerHost;
    QHash<QString, TyaHostScan> FHostScans;
    quint64 FScanCount = 0;
    // When entries waiting for a retry may start again (Clock), by entry identity.
    QHash<quint64, qint64> FRetryTimes;
    // Hosts that answered a 429 or 503 with Retry-After: none of their entries starts before the
    // time given; after it, one at a time until one is answered without a new pause.
    QHash<QString, qint64> FHostPauses;
    // When each host's last request was sent or ended (Clock), and when pending entries are
    // looked at again for the wait between requests; both for RequestWaitMs.
    QHash<QString, qint64> FHostLastRequest;
    qint64 FWaitWakeAt = 0;
    // The connection limits hosts were stepped down to, in this run or an earlier one.
    QHash<QString, int> FHostLimits;
    // Hosts whose names did not resolve in this run, with the resolver's words.
    QHash<QString, QString> FUnresolvedHosts;
    std::unique_ptr<TyaDownloadItems> FItems;
    // The run's save names: those held for entries, and those saved under when it replaces files.
    std::shared_ptr<SaveNameBook> FSaveNames;
    // The part files this run may go on with.
    std::shared_ptr<PartShelf> FPartShelf;
    // What was saved into the run's folder; none when the run keeps no record.
    std::shared_ptr<SaveRecord> FSaveRecord;
    int FEndCount = 0;
    int FLockUpdateCount = 0;
    // The entry each running client downloads; a client not in here reports to nobody. Their
    // number is the number of downloads running.
    QHash<TyaDownloadClient *, quint64> FClients;
    // The connections each running client holds, and to which host; its workers add the
    // segments they are given. Below 0 once given back: a late worker takes none.
    struct TyaHeldConnections {
        QString Host;
        std::shared_ptr<std::atomic<int>> Count;
    };
    QHash<TyaDownloadClient *, TyaHeldConnections> FHeldConnections;
    std::shared_ptr<TyaHostConnections> FConnections = std::make_shared<TyaHostConnections>(1);
    std::unique_ptr<TyaDownloadClientManager> FClientManager;
};

// The component the front ends drive downloading through.
class TyaDownloadController : public TyaComponent
{
    Q_OBJECT

public:
    explicit TyaDownloadController(QObject *AOwner = nullptr);
    ~TyaDownloadController() override;

    TyaDownloadControllerInfo &DownloadInfo();
    TyaDownloadHelper *Helper() const;
    int DownloadItemCount() const;
    // Entries of the queue in AState.
    int GetStateCount(TyaPersistentState AState) const;
    TyaDownloadItem *GetDownloadItem(int AIndex) const;
    // The position of the entry with that identity, or -1.
    int IndexOfItemId(quint64 AId) const;
    // Entries that reached an end state in this run.
    int EndCount() const;
    // Entries this run has ended, is downloading or still has to start: a progress total.
    int RunItemCount() const;
    TyaObjectState State() const;
    void SetState(TyaObjectState AValue);

    TyaDownloadItem *AddTask(const QString &AUrl, const QString &ALocalFileName, TyaPersistentState AState,
                             const QString &AReferer, const QString &ARefererTitle, bool ACheckExists);
    bool DeleteTask(int AItemIndex);
    // Deletes the entries at these positions except those downloading, with one OnTasksDeleted.
    void DeleteTasks(const QList<int> &AItemIndexes);
    void Start(TyaDownloadMode AMode);
    void Stop();
    void Reset();
    int GetRealDownloadCount(TyaDownloadMode AMode) const;
    void BeginUpdate();
    void EndUpdate();
    // The Windows TCP registry tuning has no counterpart here.
    void CheckTCPParams();

    std::function<void(TyaDownloadController *)> OnAllFinished;
    TyaOnUrlNotifyEvent OnBeforeDownload;
    TyaOnUrlNotifyEvent OnAfterDownload;
    std::function<void(TyaDownloadController *)> OnError;
    std::function<void(TyaDownloadClient *)> OnProgressChange;
    std::function<void(TyaDownloadItem *)> OnTaskStateChanged;
    std::function<void(TyaDownloadController *)> OnStateChanged;
    std::function<void(TyaDownloadItem *)> OnTaskFileSizeChanged;
    // The list changed shape: an entry was appended, the entry at AIndex was deleted, or every
    // entry was freed. A list view keeps its rows in step with these.
    std::function<void(TyaDownloadItem *)> OnTaskAdded;
    std::function<void(int AIndex)> OnTaskDeleted;
    // Entries deleted together: their positions before the deletion, ascending.
    std::function<void(const QList<int> &AIndexes)> OnTasksDeleted;
    std::function<void(TyaDownloadController *)> OnReset;

    virtual void DoError(const TyaUrlError &AError);
    void DoAllFinished();
    void DoBeforeDownload(const QString &AUrl, bool &AHandled);
    void DoAfterDownload(const QString &AUrl);

private:
    TyaDownloadControllerInfo FDownloadInfo;
    std::unique_ptr<TyaDownloadHelper> FHelper;
    TyaObjectState FState = yosNone;
};
