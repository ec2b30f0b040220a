#include "download/yDownload.h"

#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>
#include <utility>

#include "platform/CurlTransfer.h"
#include "foundation/UrlIdentity.h"
#include "foundation/UrlReference.h"
#include "download/HostLimits.h"
#include "download/PartShelf.h"
#include "download/RetryDelay.h"
#include "platform/Clock.h"
#include "platform/RateLimit.h"
#include "download/SaveNameBook.h"
#include "download/SaveNames.h"
#include "download/SaveRecord.h"
#include "download/yFileDownload.h"
#include "foundation/yUrlUtils.h"

namespace {

// More clients kept for reuse than a run may download at once would only hold memory.
constexpr size_t kMostSpareClients = 32;

// What a client's held connections are set to once given back: far below 0, however many a
// late worker adds.
constexpr int kGivenBack = std::numeric_limits<int>::min() / 2;

// The origin of a URL, its scheme kept: the referer sent when the caller gave none.
QString DefaultReferer(const QString &AUrl)
{
    const QString origin = UrlOrigin(TrimBlanks(AUrl));
    return origin.contains(QStringLiteral("://")) ? origin : GetUrlHost(AUrl, true);
}

// The host name of a URL in lower case, without user name and port: what a pause the server
// asked for and a name that did not resolve hold for. Cut from the text, as it is asked for
// every pending entry.
QString HostKey(const QString &AUrl)
{
    const QStringView url = TrimBlanks(QStringView(AUrl));
    const UrlCaseBlindParts parts = GetUrlCaseBlindParts(url);
    QStringView host = url.sliced(parts.HostBegin, parts.HostEnd - parts.HostBegin);
    // The port follows the last colon, unless that is inside an IPv6 address ("[::1]").
    const qsizetype colon = host.lastIndexOf(u':');
    if (colon > host.lastIndexOf(u']'))
        host.truncate(colon);
    return host.toString().toLower();
}

}

// ---- TyaDownloadItem

TyaDownloadItem::TyaDownloadItem(TyaDownloadItems *AItems, quint64 AId)
    : FItems(AItems)
    , FId(AId)
{
}

TyaDownloadItems *TyaDownloadItem::Items() const
{
    return FItems;
}

quint64 TyaDownloadItem::Id() const
{
    return FId;
}

QString TyaDownloadItem::LocalFileName() const
{
    return FLocalFileName;
}

void TyaDownloadItem::SetLocalFileName(const QString &AValue)
{
    FLocalFileName = AValue;
}

QString TyaDownloadItem::Url() const
{
    return FUrl;
}

void TyaDownloadItem::SetUrl(const QString &AValue)
{
    if (AValue == FUrl)
        return;
    const QString old = FUrl;
    FUrl = AValue;
    if (!FRedirected)
        FOriUrl = AValue;
    if (FItems)
        FItems->NotifyItemUrlChanged(this, old);
}

QString TyaDownloadItem::OriUrl() const
{
    return FRedirected ? FOriUrl : FUrl;
}

TyaPersistentState TyaDownloadItem::State() const
{
    return FState;
}

void TyaDownloadItem::SetState(TyaPersistentState AValue)
{
    if (AValue == FState)
        return;
    FState = AValue;
    if (FItems)
        FItems->NotifyItemStateChanged(this);
}

void TyaDownloadItem::StoreState(TyaPersistentState AValue)
{
    FState = AValue;
}

qint64 TyaDownloadItem::FileSize() const
{
    return FFileSize;
}

void TyaDownloadItem::SetFileSize(qint64 AValue)
{
    FFileSize = AValue;
}

bool TyaDownloadItem::Redirected() const
{
    return FRedirected;
}

void TyaDownloadItem::SetRedirected(bool AValue)
{
    FRedirected = AValue;
}

bool TyaDownloadItem::Resume() const
{
    return FResume;
}

void TyaDownloadItem::SetResume(bool AValue)
{
    FResume = AValue;
}

QString TyaDownloadItem::Referer() const
{
    return FReferer;
}

void TyaDownloadItem::SetReferer(const QString &AValue)
{
    FReferer = AValue;
}

QString TyaDownloadItem::ErrorMsg() const
{
    return FErrorMsg;
}

void TyaDownloadItem::SetErrorMsg(const QString &AValue)
{
    FErrorMsg = AValue;
}

int TyaDownloadItem::RetryCount() const
{
    return FRetryCount;
}

void TyaDownloadItem::SetRetryCount(int AValue)
{
    FRetryCount = AValue;
}

TyaObjectErrorType TyaDownloadItem::ErrorType() const
{
    return FErrorType;
}

void TyaDownloadItem::SetErrorType(TyaObjectErrorType AValue)
{
    FErrorType = AValue;
}

QString TyaDownloadItem::TagText() const
{
    return FTagText;
}

void TyaDownloadItem::SetTagText(const QString &AValue)
{
    FTagText = AValue;
}

QString TyaDownloadItem::FoundReason() const
{
    return FFoundReason;
}

void TyaDownloadItem::SetFoundReason(const QString &AValue)
{
    FFoundReason = AValue;
}

TyaFilteredOut TyaDownloadItem::FilteredOut() const
{
    return FFilteredOut;
}

void TyaDownloadItem::SetFilteredOut(TyaFilteredOut AValue)
{
    FFilteredOut = AValue;
}

TyaKeptFile TyaDownloadItem::Kept() const
{
    return FKept;
}

void TyaDownloadItem::SetKept(TyaKeptFile AValue)
{
    FKept = AValue;
}

void TyaDownloadItem::AssignTo(TyaDownloadItem *ATarget) const
{
    ATarget->SetUrl(FUrl);
    ATarget->SetState(FState);
    ATarget->FLocalFileName = FLocalFileName;
    ATarget->FFileSize = FFileSize;
    ATarget->FRedirected = FRedirected;
    ATarget->FResume = FResume;
    ATarget->FReferer = FReferer;
    ATarget->FTagText = FTagText;
    ATarget->FFoundReason = FFoundReason;
    ATarget->FKept = FKept;
    ATarget->FErrorMsg = FErrorMsg;
    ATarget->FRetryCount = FRetryCount;
    ATarget->FErrorType = FErrorType;
}

void TyaDownloadItem::AssignTo(TyaDownloadInfo *ATarget) const
{
    ATarget->SetUrl(FUrl);
    ATarget->SetLocalFileName(FLocalFileName);
    ATarget->SetIndex(FItems ? FItems->IndexOf(this) : -1);
    ATarget->SetId(FId);
    ATarget->SetFileSize(FFileSize);
    ATarget->SetState(FState);
    ATarget->SetRedirected(FRedirected);
    ATarget->SetReferer(FReferer);
    ATarget->SetTagText(FTagText);
    ATarget->SetErrorMsg(FErrorMsg);
}

// ---- TyaDownloadItems

TyaDownloadItems::TyaDownloadItems() = default;

TyaDownloadItems::~TyaDownloadItems() = default;

int TyaDownloadItems::Count() const
{
    return int(FList.size());
}

TyaDownloadItem *TyaDownloadItems::Item(int AIndex) const
{
    return CheckIndex(AIndex) ? FList[AIndex].get() : nullptr;
}

TyaDownloadItem *TyaDownloadItems::FindById(quint64 AId) const
{
    return Item(IndexOfId(AId));
}

int TyaDownloadItems::IndexOf(const TyaDownloadItem *AItem) const
{
    return AItem ? IndexOfId(AItem->Id()) : -1;
}

int TyaDownloadItems::IndexOfId(quint64 AId) const
{
    // Entries are added with rising identities and never reordered: the list is sorted by them.
    const auto found = std::lower_bound(FList.begin(), FList.end(), AId,
                                        [](const auto &AItem, quint64 AValue) { return AItem->Id() < AValue; });
    return found != FList.end() && (*found)->Id() == AId ? int(found - FList.begin()) : -1;
}

TyaDownloadItem *TyaDownloadItems::AddItem()
{
    // Indexed by URL once it has one (NotifyItemUrlChanged).
    FList.push_back(std::make_unique<TyaDownloadItem>(this, FNextId++));
    return FList.back().get();
}

void TyaDownloadItems::Delete(int AIndex)
{
    if (!CheckIndex(AIndex))
        return;
    FIdsByUrl.remove(UrlIdentityKey(FList[AIndex]->Url()), FList[AIndex]->Id());
    FList.erase(FList.begin() + AIndex);
}

void TyaDownloadItems::Delete(const QList<int> &AIndexes)
{
    QSet<int> doomed;
    for (int index : AIndexes) {
        if (CheckIndex(index))
            doomed.insert(index);
    }
    if (doomed.isEmpty())
        return;
    std::vector<std::unique_ptr<TyaDownloadItem>> kept;
    kept.reserve(FList.size() - size_t(doomed.size()));
    for (int i = 0; i < Count(); ++i) {
        if (doomed.contains(i))
            FIdsByUrl.remove(UrlIdentityKey(FList[i]->Url()), FList[i]->Id());
        else
            kept.push_back(std::move(FList[i]));
    }
    FList = std::move(kept);
}

void TyaDownloadItems::Clear()
{
    FIdsByUrl.clear();
    FList.clear();
}

bool TyaDownloadItems::CheckIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < Count();
}

int TyaDownloadItems::IndexOfUrl(const QString &AUrl) const
{
    int first = -1;
    const QString key = UrlIdentityKey(AUrl);
    for (auto it = FIdsByUrl.constFind(key); it != FIdsByUrl.cend() && it.key() == key; ++it) {
        const int index = IndexOfId(it.value());
        if (first < 0 || index < first)
            first = index;
    }
    return first;
}

int TyaDownloadItems::GetStateCount(TyaPersistentState AState) const
{
    return int(std::count_if(FList.begin(), FList.end(), [&](const auto &AItem) { return AItem->State() == AState; }));
}

int TyaDownloadItems::DownloadedCount() const
{
    return GetStateCount(ypsFinished);
}

int TyaDownloadItems::GetEndCount() const
{
    return FEndCount;
}

bool TyaDownloadItems::IsEnd(TyaPersistentState AState)
{
    return AState != ypsPending && AState != ypsStarting;
}

void TyaDownloadItems::NotifyItemStateChanged(TyaDownloadItem *AItem)
{
    if (OnItemStateChanged)
        OnItemStateChanged(AItem);
    if (IsPersistentStateEnded(AItem->State()))
        ++FEndCount;
}

void TyaDownloadItems::NotifyItemUrlChanged(TyaDownloadItem *AItem, const QString &AOldUrl)
{
    if (!AOldUrl.isEmpty())
        FIdsByUrl.remove(UrlIdentityKey(AOldUrl), AItem->Id());
    if (!AItem->Url().isEmpty())
        FIdsByUrl.insert(UrlIdentityKey(AItem->Url()), AItem->Id());
}

void TyaDownloadItems::CheckAllEnd()
{
    if (std::all_of(FList.begin(), FList.end(), [](const auto &AItem) { return IsEnd(AItem->State()); }))
        FState = yosEnd;
}

void TyaDownloadItems::Reset()
{
    FState = yosNone;
    FEndCount = 0;
}

TyaObjectState TyaDownloadItems::State() const
{
    return FState;
}

void TyaDownloadItems::SetState(TyaObjectState AValue)
{
    FState = AValue;
}

// ---- TyaDownloadClientManager

TyaDownloadClientManager::TyaDownloadClientManager() = default;

TyaDownloadClientManager::~TyaDownloadClientManager() = default;

TyaDownloadClient *TyaDownloadClientManager::GetAvailableClient(int AMaxCount)
{
    return static_cast<TyaDownloadClient *>(GetAvailable(AMaxCount, nullptr));
}

QObject *TyaDownloadClientManager::CreateObject(void *)
{
    if (!FSpare.empty()) {
        TyaDownloadClient *client = FSpare.back().release();
        FSpare.pop_back();
        return client;
    }
    TyaDownloadClient *client = new TyaFileDownload;
    client->OnEnd = [this](TyaDownloadClient *AClient) { ClientEnded(AClient); };
    client->OnFree = [this](TyaDownloadClient *AClient) { ClientFree(AClient); };
    return client;
}

void TyaDownloadClientManager::ClientEnded(TyaDownloadClient *AClient)
{
    if (FOnTerminate || !FList.contains(AClient))
        return;
    // Ended but maybe still winding down its workers: it no longer counts against the limit.
    Delete(AClient);
    if (OnClientEnded)
        OnClientEnded();
}

void TyaDownloadClientManager::ClientFree(TyaDownloadClient *AClient)
{
    if (FOnTerminate)
        return;
    Delete(AClient);
    // The client is still inside its own OnFree, which touches nothing of it afterwards.
    if (FSpare.size() < kMostSpareClients) {
        AClient->Recycle();
        FSpare.emplace_back(AClient);
    } else {
        AClient->deleteLater();
    }
}

void TyaDownloadClientManager::TerminateObjects()
{
    while (!FList.isEmpty())
        static_cast<TyaDownloadClient *>(FList.takeLast())->Stop();
}

// ---- TyaDownloadHelper

TyaDownloadHelper::TyaDownloadHelper(TyaDownloadController *AController)
    : FController(AController)
    , FTimer(std::make_unique<QTimer>())
    , FItems(std::make_unique<TyaDownloadItems>())
    , FSaveNames(std::make_shared<SaveNameBook>(false))
    , FClientManager(std::make_unique<TyaDownloadClientManager>())
{
    Q_ASSERT_X(FController, "Lib/Download/yDownload", "an engine needs its controller");
    FItems->OnItemStateChanged = [this](TyaDownloadItem *AItem) { DoItemStateChanged(AItem); };
    FTimer->setInterval(1000);
    QObject::connect(FTimer.get(), &QTimer::timeout, [this] { DoTimer(); });
    // A client that ends frees a place: pending entries start now, not at the next tick.
    FClientManager->OnClientEnded = [this] {
        if (FRunning && !FTerminated)
            StartPending();
        ScheduleFinishCheck();
    };
}

TyaDownloadHelper::~TyaDownloadHelper()
{
    Terminate();
    DetachClients();
    FClientManager->OnClientEnded = nullptr;
}

int TyaDownloadHelper::EndCount() const
{
    return FEndCount;
}

int TyaDownloadHelper::PendingCount() const
{
    return int(FPendingList.Count());
}

int TyaDownloadHelper::DownloadingCount() const
{
    return int(FClients.size());
}

int TyaDownloadHelper::ItemCount() const
{
    return FItems->Count();
}

TyaDownloadItems *TyaDownloadHelper::Items() const
{
    return FItems.get();
}

const TyaDownloadControllerInfo &TyaDownloadHelper::Options() const
{
    return *FOptions;
}

int TyaDownloadHelper::DownloadThreadCount() const
{
    // At least one, or a run could never end.
    return int(qMax(1u, Options().DownloadThreadCount));
}

TyaDownloadItem *TyaDownloadHelper::AddTask(const QString &AUrl, const QString &ALocalFileName,
                                            TyaPersistentState AState, const QString &AReferer,
                                            const QString &ATagText, bool ACheckExists)
{
    if (TrimBlanks(AUrl).isEmpty())
        return nullptr;
    if (ACheckExists) {
        if (TyaDownloadItem *existing = FItems->Item(FItems->IndexOfUrl(AUrl)))
            return existing;
    }
    TyaDownloadItem *item = FItems->AddItem();
    item->SetUrl(AUrl);
    item->SetLocalFileName(ALocalFileName);
    item->SetState(AState);
    item->SetReferer(TrimBlanks(AReferer).isEmpty() ? DefaultReferer(AUrl) : AReferer);
    item->SetTagText(ATagText);
    return item;
}

bool TyaDownloadHelper::DeleteTask(int AItemIndex)
{
    TyaDownloadItem *item = FItems->Item(AItemIndex);
    if (!item)
        return true;
    if (item->State() == ypsStarting)
        return false;
    // An entry Stop Selected took out of the run may still have its download running.
    DropClientsOf(item->Id());
    FSaveNames->Release(item->Id());
    RemovePending(item);
    FItems->Delete(AItemIndex);
    return true;
}

QList<int> TyaDownloadHelper::DeleteTasks(const QList<int> &AItemIndexes)
{
    QList<int> indexes = AItemIndexes;
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    QList<int> deleted;
    for (int index : std::as_const(indexes)) {
        TyaDownloadItem *item = FItems->Item(index);
        if (!item || item->State() == ypsStarting)
            continue;
        DropClientsOf(item->Id());
        RemovePending(item);
        deleted.append(index);
    }
    FItems->Delete(deleted);
    return deleted;
}

void TyaDownloadHelper::ClearTasks()
{
    // Clients still running would report to entries that are gone: stop and forget them.
    FClientManager->Terminate();
    DetachClients();
    FPendingList.Clear();
    FPendingHosts.clear();
    FPendingPerHost.clear();
    FItems->Clear();
}

void TyaDownloadHelper::DetachClients()
{
    // A detached client may still end, stopped, as "Aborted": that reaches nobody either.
    for (auto it = FClients.cbegin(); it != FClients.cend(); ++it)
        it.key()->OnResult = nullptr;
    FClients.clear();
    FHeldConnections.clear();
    FConnections = std::make_shared<TyaHostConnections>(int(Options().HostConnectionCount));
}

quint64 TyaDownloadHelper::ForgetClient(TyaDownloadClient *AClient)
{
    const TyaHeldConnections held = FHeldConnections.take(AClient);
    if (held.Count) {
        FConnections->Give(held.Host, held.Count->exchange(kGivenBack));
        if (Options().RequestWaitMs > 0)
            FHostLastRequest.insert(held.Host, Clock().NowMs());
    }
    return FClients.take(AClient);
}

void TyaDownloadHelper::DropClientsOf(quint64 AId)
{
    QList<TyaDownloadClient *> dropped;
    for (auto it = FClients.cbegin(); it != FClients.cend(); ++it) {
        if (it.value() == AId)
            dropped.append(it.key());
    }
    for (TyaDownloadClient *client : std::as_const(dropped)) {
        ForgetClient(client);
        client->OnResult = nullptr;
        client->Stop();
    }
    if (!dropped.isEmpty()) {
        FSaveNames->Release(AId);
        ScheduleFinishCheck();
    }
}

void TyaDownloadHelper::DropStoppedClients()
{
    const QHash<TyaDownloadClient *, quint64> stopped = std::exchange(FClients, {});
    FHeldConnections.clear();
    for (auto it = stopped.cbegin(); it != stopped.cend(); ++it) {
        it.key()->OnResult = nullptr;
        it.key()->Stop();
        // Its report would have failed the entry; a start that does not take the entry up again
        // finds it so.
        TyaDownloadItem *item = FItems->FindById(it.value());
        if (item && item->State() == ypsStarting) {
            item->SetErrorMsg(QStringLiteral("Aborted"));
            item->SetErrorType(yetNormal);
            SetItemState(item, ypsFailed);
        }
    }
}

void TyaDownloadHelper::SetAllPending()
{
    for (int i = 0; i < FItems->Count(); ++i) {
        TyaDownloadItem *item = FItems->Item(i);
        item->SetRetryCount(0);
        item->StoreState(ypsPending);
        AddPending(item);
    }
}

void TyaDownloadHelper::PreparePendingList()
{
    for (int i = 0; i < FItems->Count(); ++i) {
        TyaDownloadItem *item = FItems->Item(i);
        item->SetRetryCount(0);
        if (item->State() != ypsFinished) {
            item->StoreState(ypsPending);
            AddPending(item);
        }
    }
}

void TyaDownloadHelper::Start()
{
    FTerminated = false;
    FRunning = true;
    // Clients of a stopped run that have not yet reported belong to no run any more: their
    // reports would reach entries this run downloads anew.
    DropStoppedClients();
    FEndCount = 0;
    // The run's options, read from here on; changes to the controller's wait for the next run.
    FOptions = std::make_shared<const TyaDownloadControllerInfo>(FController->DownloadInfo());
    FConnections = std::make_shared<TyaHostConnections>(int(Options().HostConnectionCount));
    FHostLimits = ReadHostLimits(Options().HostLimitsFile);
    for (auto it = FHostLimits.cbegin(); it != FHostLimits.cend(); ++it)
        FConnections->SetLimit(it.key(), it.value());
    SetTransferRateLimit(Options().LimitRate);
    FHostLastRequest.clear();
    FWaitWakeAt = 0;
    FRetryTimes.clear();
    FHostPauses.clear();
    FUnresolvedHosts.clear();
    FHostScans.clear();
    FSaveNames = std::make_shared<SaveNameBook>(Options().ReplaceFiles);
    const QString folder = Options().OutputPath;
    FPartShelf = TrimBlanks(folder).isEmpty() ? std::make_shared<PartShelf>() : std::make_shared<PartShelf>(folder);
    const QString records = Options().RecordsFolder;
    FSaveRecord = records.isEmpty() || TrimBlanks(folder).isEmpty()
                      ? nullptr
                      : std::make_shared<SaveRecord>(records, folder, Options().KeepDuplicates);
    FItems->Reset();
    FTimer->start();
    FItems->SetState(yosStart);
    StartPending();
    ScheduleFinishCheck();
}

void TyaDownloadHelper::Terminate()
{
    FTerminated = true;
    FRunning = false;
    FTimer->stop();
    FClientManager->Terminate();
    CompactSaveRecord();
    DropIdleCurlHandles();
}

void TyaDownloadHelper::StartPending()
{
    FailUnresolvedHosts();
    const int free = DownloadThreadCount() - FClientManager->Count();
    if (free <= 0)
        return;
    // Entries waiting for their retry time or for their host stay in the queue; the others pass
    // them. A host whose pause is over takes one entry at a time until one is answered: were
    // all its entries sent at once, a host still busy would get as many requests as entries.
    ++FScanCount;
    if (!FHostPauses.isEmpty()) {
        for (const QString &host : RunningHosts())
            ScanOf(host).Probed = true;
    }
    const qint64 now = Clock().NowMs();
    QVarLengthArray<TyaDownloadItem *, 16> batch;
    // When only entries of hosts that take no more in this batch are left, the scan ends, or a
    // long list on one host would be walked whole at every file's end.
    qsizetype ahead = FPendingList.Count();
    qsizetype closedAhead = 0;
    const auto close = [&](const QString &AHost, TyaHostScan &AScan) {
        if (!AScan.Closed) {
            AScan.Closed = true;
            closedAhead += FPendingPerHost.value(AHost) - AScan.Seen;
        }
    };
    for (TyaDownloadItem *item : std::as_const(FPendingList)) {
        if (batch.size() >= free || ahead == closedAhead)
            break;
        --ahead;
        const QString &host = *FPendingHosts.constFind(item->Id());
        TyaHostScan &scan = ScanOf(host);
        ++scan.Seen;
        if (scan.Closed) {
            --closedAhead;
            continue;
        }
        if (FRetryTimes.value(item->Id(), now) > now)
            continue;
        // A host at its cap lets the others' entries pass.
        if (FConnections->Free(host) - scan.Planned <= 0) {
            close(host, scan);
            continue;
        }
        // With a wait between requests, a host has one request at a time, the next one the wait
        // after the last ended: no request can reach it inside the wait, however late a worker
        // sent the one before.
        if (Options().RequestWaitMs > 0
            && (scan.Planned > 0 || FConnections->Free(host) < FConnections->Limit(host)
                || !RequestWaitOver(host, now))) {
            close(host, scan);
            continue;
        }
        if (!FHostPauses.isEmpty()) {
            const auto pause = FHostPauses.constFind(host);
            if (pause != FHostPauses.cend()) {
                if (*pause > now || scan.Probed) {
                    close(host, scan);
                    continue;
                }
                scan.Probed = true;
            }
        }
        ++scan.Planned;
        batch.append(item);
    }
    for (TyaDownloadItem *item : std::as_const(batch)) {
        // A handler run by an earlier start may have deleted or moved this entry.
        if (FTerminated)
            return;
        if (FPendingList.Contains(item))
            StartItem(item);
    }
}

TyaDownloadHelper::TyaHostScan &TyaDownloadHelper::ScanOf(const QString &AHost)
{
    TyaHostScan &scan = FHostScans[AHost];
    if (scan.Scan != FScanCount)
        scan = {FScanCount};
    return scan;
}

void TyaDownloadHelper::AddPending(TyaDownloadItem *AItem)
{
    if (FPendingList.Contains(AItem))
        return;
    FPendingList.Append(AItem);
    const QString host = HostKey(AItem->Url());
    FPendingHosts.insert(AItem->Id(), host);
    ++FPendingPerHost[host];
}

void TyaDownloadHelper::RemovePending(TyaDownloadItem *AItem)
{
    if (!FPendingList.Remove(AItem))
        return;
    const QString host = FPendingHosts.take(AItem->Id());
    if (--FPendingPerHost[host] <= 0)
        FPendingPerHost.remove(host);
    if (FPendingList.IsEmpty())
        ScheduleFinishCheck();
}

void TyaDownloadHelper::FailUnresolvedHosts()
{
    if (FUnresolvedHosts.isEmpty())
        return;
    QList<TyaDownloadItem *> failing;
    for (TyaDownloadItem *item : std::as_const(FPendingList)) {
        if (FUnresolvedHosts.contains(HostKey(item->Url())))
            failing.append(item);
    }
    for (TyaDownloadItem *item : std::as_const(failing)) {
        // A handler run by an earlier failure may have deleted or moved this entry.
        if (FTerminated)
            return;
        if (!FPendingList.Contains(item))
            continue;
        const quint64 id = item->Id();
        const TyaUrlError error{item->Url(), FUnresolvedHosts.value(HostKey(item->Url()))};
        item->SetErrorMsg(error.Message);
        item->SetErrorType(yetFinal);
        SetItemState(item, ypsFailed);
        if (TyaDownloadItem *failed = FItems->FindById(id))
            DoItemEnd(failed, -1);
        FController->DoError(error);
    }
}

bool TyaDownloadHelper::RequestWaitOver(const QString &AHost, qint64 ANow)
{
    const auto last = FHostLastRequest.constFind(AHost);
    if (last == FHostLastRequest.cend())
        return true;
    const qint64 over = *last + Options().RequestWaitMs;
    if (over <= ANow)
        return true;
    if (FWaitWakeAt <= ANow || over < FWaitWakeAt) {
        FWaitWakeAt = over;
        StartPendingAfter(over - ANow);
    }
    return false;
}

QSet<QString> TyaDownloadHelper::RunningHosts() const
{
    QSet<QString> hosts;
    for (const quint64 id : FClients) {
        if (const TyaDownloadItem *item = FItems->FindById(id))
            hosts.insert(HostKey(item->Url()));
    }
    return hosts;
}

void TyaDownloadHelper::NoteHostOutcome(const TyaDownloadResult &AResult)
{
    const QString host = HostKey(AResult.FinalUrl);
    if (AResult.HostUnresolved) {
        FUnresolvedHosts.insert(host, AResult.Message);
        return;
    }
    const qint64 pause = RetryAfterMs(AResult.RetryAfter);
    if (pause > 0) {
        const qint64 now = Clock().NowMs();
        const qint64 until = now + pause;
        const qint64 paused = FHostPauses.value(host);
        // The 429s that answer requests sent before the pause began ask for no second step.
        if (AResult.HttpStatus == 429 && paused <= now)
            StepDown(host);
        if (paused < until)
            FHostPauses.insert(host, until);
        StartPendingAfter(pause);
        return;
    }
    // An answer during the pause came to a request sent before it; only one after it ends it.
    const auto it = FHostPauses.constFind(host);
    if (it != FHostPauses.cend() && *it <= Clock().NowMs())
        FHostPauses.erase(it);
}

void TyaDownloadHelper::StepDown(const QString &AHost)
{
    const int limit = FConnections->Limit(AHost);
    if (limit <= 1)
        return;
    const int stepped = (limit + 1) / 2;
    FConnections->SetLimit(AHost, stepped);
    FHostLimits.insert(AHost, stepped);
    WriteHostLimits(Options().HostLimitsFile, FHostLimits);
}

TyaClock &TyaDownloadHelper::Clock() const
{
    const std::shared_ptr<TyaClock> &clock = Options().Clock;
    return clock ? *clock : SystemClock();
}

void TyaDownloadHelper::StartPendingAfter(qint64 AMs)
{
    Clock().CallAfter(AMs, FTimer.get(), [this] {
        if (FRunning && !FTerminated)
            StartPending();
    });
}

bool TyaDownloadHelper::StartItem(TyaDownloadItem *AItem)
{
    if (FTerminated || FConnections->Free(HostKey(AItem->Url())) <= 0)
        return false;
    const quint64 id = AItem->Id();
    bool handled = true;
    FController->DoBeforeDownload(AItem->Url(), handled);
    // The handler may have deleted the entry.
    AItem = FItems->FindById(id);
    if (!AItem || FTerminated)
        return false;
    if (!handled) {
        SetItemState(AItem, ypsFinished);
        return true;
    }
    TyaDownloadClient *client = FClientManager->GetAvailableClient(DownloadThreadCount());
    if (!client)
        return false;
    SetItemState(AItem, ypsStarting);
    FRetryTimes.remove(id);
    AItem->AssignTo(client->DownloadInfo());
    FClients.insert(client, id);
    InitClient(client);
    // One connection now; the segments of a split file ask for theirs once its size is known.
    const QString host = HostKey(AItem->Url());
    const auto held = std::make_shared<std::atomic<int>>(FConnections->Take(host, 1));
    FHeldConnections.insert(client, {host, held});
    FHostLastRequest.insert(host, Clock().NowMs());
    client->SetSegmentGrant([connections = FConnections, host, held](int AWanted) {
        const int given = connections->Take(host, AWanted);
        if (held->fetch_add(given) >= 0)
            return given;
        connections->Give(host, given);
        return 0;
    });
    client->Start();
    // Held from before the next entry starts; a start that ended at once left nothing to hold.
    if (FClients.contains(client))
        HoldName(AItem, client->DownloadInfo()->Url());
    return true;
}

void TyaDownloadHelper::InitClient(TyaDownloadClient *AClient)
{
    AClient->SetSaveNames(FSaveNames);
    AClient->SetPartShelf(FPartShelf);
    AClient->SetSaveRecord(FSaveRecord);
    TyaDownloadInfo *info = AClient->DownloadInfo();
    info->OnFileSizeChanged = [this, AClient](TyaDownloadInfo *) { DoClientFileSizeChanged(AClient); };
    info->SetOptions(FOptions);
    AClient->OnProgressChange = [this](TyaDownloadClient *AClient) {
        if (FController->OnProgressChange)
            FController->OnProgressChange(AClient);
    };
    AClient->OnResult = [this](TyaDownloadClient *AClient, const TyaDownloadResult &AResult) {
        ClientEnded(AClient, AResult);
    };
}

void TyaDownloadHelper::HoldName(const TyaDownloadItem *AItem, const QString &AUrl)
{
    FSaveNames->Hold(AItem->Id(), FileSaveName(AUrl, AItem->TagText(), Options().OutputPath, Options().SaveType));
}

void TyaDownloadHelper::SetItemState(TyaDownloadItem *AItem, TyaPersistentState AState)
{
    AItem->SetState(AState);
}

void TyaDownloadHelper::DoItemStateChanged(TyaDownloadItem *AItem)
{
    if (FLockUpdateCount > 0)
        return;
    if (AItem->State() == ypsPending) {
        // A new attempt replaces one still running (Start Selected after Stop Selected).
        DropClientsOf(AItem->Id());
        AddPending(AItem);
    } else {
        RemovePending(AItem);
        // Stop Selected stops the download too; left running, it would end as finished.
        if (AItem->State() == ypsNone)
            DropClientsOf(AItem->Id());
        // Out of the run: no name is held for it any more. A failure may still be retried.
        if (AItem->State() != ypsStarting && AItem->State() != ypsFailed)
            FSaveNames->Release(AItem->Id());
    }
    if (FController->OnTaskStateChanged)
        FController->OnTaskStateChanged(AItem);
}

void TyaDownloadHelper::ClientEnded(TyaDownloadClient *AClient, const TyaDownloadResult &AResult)
{
    if (!FClients.contains(AClient))
        return;
    // The entry's attempt is over; whatever this client reports later reaches nobody.
    const quint64 id = ForgetClient(AClient);
    TyaDownloadItem *item = FItems->FindById(id);
    if (item && FTerminated && AResult.State == ypsFailed && AResult.ErrorType == yetNormal) {
        // Stopped with its run, not failed: the next start goes on with it.
        SetItemState(item, ypsPending);
        return;
    }
    if (item) {
        item->SetErrorMsg(AResult.Message);
        item->SetErrorType(AResult.ErrorType);
        item->SetFilteredOut(AResult.FilteredOut);
        if (AResult.State == ypsFinished)
            item->SetLocalFileName(AResult.SavedPath);
        item->SetKept(AResult.Kept);
        NoteHostOutcome(AResult);
        SetItemState(item, AResult.State);
        DoItemEnd(item, AResult.RetryAfter);
    } else {
        FSaveNames->Release(id);
        ScheduleFinishCheck();
    }
    // Told in one shape: the address fetched and what went wrong.
    if (AResult.State == ypsFailed)
        FController->DoError({AResult.FinalUrl, AResult.Message});
}

void TyaDownloadHelper::DoClientFileSizeChanged(TyaDownloadClient *AClient)
{
    TyaDownloadItem *item = FItems->FindById(FClients.value(AClient, 0));
    if (!item)
        return;
    item->SetFileSize(AClient->DownloadInfo()->FileSize());
    if (FController->OnTaskFileSizeChanged)
        FController->OnTaskFileSizeChanged(item);
}

void TyaDownloadHelper::DoItemEnd(TyaDownloadItem *AItem, int ARetryAfter)
{
    if (AItem->State() == ypsPending || AItem->State() == ypsStarting)
        return;
    const quint64 id = AItem->Id();
    if (AItem->State() == ypsFinished)
        FController->DoAfterDownload(AItem->Url());
    AItem = FItems->FindById(id);
    if (!AItem || !CheckRetry(AItem, ARetryAfter)) {
        FSaveNames->Release(id);
        ++FEndCount;
    }
    ScheduleFinishCheck();
}

bool TyaDownloadHelper::CheckRetry(TyaDownloadItem *AItem, int ARetryAfter)
{
    const int retries = Options().RetryCount;
    if (AItem->State() != ypsFailed || AItem->ErrorType() == yetFinal || retries <= 0
        || AItem->RetryCount() >= retries)
        return false;
    AItem->SetRetryCount(AItem->RetryCount() + 1);
    // Pending entries start as soon as a client is free: without a wait a failing server
    // would be asked again at once, all attempts in a fraction of a second.
    const qint64 delay = RetryDelayMs(AItem->RetryCount(), ARetryAfter);
    FRetryTimes.insert(AItem->Id(), Clock().NowMs() + delay);
    HoldName(AItem, AItem->Url());
    StartPendingAfter(delay);
    AItem->SetState(ypsPending);
    return true;
}

void TyaDownloadHelper::DoTimer()
{
    if (FTerminated)
        return;
    if (FPendingList.IsEmpty() && FClients.isEmpty()) {
        FRunning = false;
        FTimer->stop();
        // The run reused its connections; none stays open after it.
        DropIdleCurlHandles();
        CompactSaveRecord();
        FController->DoAllFinished();
        return;
    }
    StartPending();
}

void TyaDownloadHelper::CompactSaveRecord()
{
    // Workers of a stopped run may still add to the record: it is written as far as it is now,
    // and what they add is read from the journal by the next run.
    if (FSaveRecord)
        FSaveRecord->Compact();
}

void TyaDownloadHelper::ScheduleFinishCheck()
{
    // While entries are pending the run cannot end: the check comes once the last one leaves
    // the list (RemovePending) or a later download ends, not at every file's end, each a turn
    // of the event loop.
    if (FFinishCheckQueued || !FRunning || !FPendingList.IsEmpty())
        return;
    FFinishCheckQueued = true;
    // From the event loop, never from inside a client's report.
    QMetaObject::invokeMethod(
        FTimer.get(),
        [this] {
            FFinishCheckQueued = false;
            if (FRunning && !FTerminated && FPendingList.IsEmpty() && FClients.isEmpty())
                DoTimer();
        },
        Qt::QueuedConnection);
}

int TyaDownloadHelper::GetRealDownloadCount(TyaDownloadMode AMode) const
{
    switch (AMode) {
    case ydmRestart:
        return FItems->Count();
    case ydmSingle:
        return FItems->GetStateCount(ypsPending);
    case ydmNormal:
        return FItems->Count() - FItems->GetStateCount(ypsFinished);
    }
    return 0;
}

void TyaDownloadHelper::BeginUpdate()
{
    ++FLockUpdateCount;
}

void TyaDownloadHelper::EndUpdate()
{
    --FLockUpdateCount;
}

// ---- TyaDownloadController

TyaDownloadController::TyaDownloadController(QObject *AOwner)
    : TyaComponent(AOwner)
{
}

TyaDownloadController::~TyaDownloadController()
{
    FHelper.reset();
}

TyaDownloadControllerInfo &TyaDownloadController::DownloadInfo()
{
    return FDownloadInfo;
}

TyaDownloadHelper *TyaDownloadController::Helper() const
{
    if (!FHelper)
        const_cast<TyaDownloadController *>(this)->FHelper =
            std::make_unique<TyaDownloadHelper>(const_cast<TyaDownloadController *>(this));
    return FHelper.get();
}

int TyaDownloadController::DownloadItemCount() const
{
    return Helper()->ItemCount();
}

int TyaDownloadController::GetStateCount(TyaPersistentState AState) const
{
    return Helper()->Items()->GetStateCount(AState);
}

TyaDownloadItem *TyaDownloadController::GetDownloadItem(int AIndex) const
{
    return Helper()->Items()->Item(AIndex);
}

TyaObjectState TyaDownloadController::State() const
{
    return FState;
}

void TyaDownloadController::SetState(TyaObjectState AValue)
{
    if (AValue == FState)
        return;
    FState = AValue;
    if (OnStateChanged)
        OnStateChanged(this);
}

TyaDownloadItem *TyaDownloadController::AddTask(const QString &AUrl, const QString &ALocalFileName,
                                                TyaPersistentState AState, const QString &AReferer,
                                                const QString &ARefererTitle, bool ACheckExists)
{
    const int count = DownloadItemCount();
    TyaDownloadItem *item = Helper()->AddTask(AUrl, ALocalFileName, AState, AReferer, ARefererTitle, ACheckExists);
    if (item && DownloadItemCount() > count && OnTaskAdded)
        OnTaskAdded(item);
    return item;
}

bool TyaDownloadController::DeleteTask(int AItemIndex)
{
    const bool existed = GetDownloadItem(AItemIndex) != nullptr;
    if (!Helper()->DeleteTask(AItemIndex))
        return false;
    if (existed && OnTaskDeleted)
        OnTaskDeleted(AItemIndex);
    return true;
}

void TyaDownloadController::DeleteTasks(const QList<int> &AItemIndexes)
{
    const QList<int> deleted = Helper()->DeleteTasks(AItemIndexes);
    if (!deleted.isEmpty() && OnTasksDeleted)
        OnTasksDeleted(deleted);
}

int TyaDownloadController::IndexOfItemId(quint64 AId) const
{
    return Helper()->Items()->IndexOfId(AId);
}

int TyaDownloadController::EndCount() const
{
    return Helper()->EndCount();
}

int TyaDownloadController::RunItemCount() const
{
    return Helper()->EndCount() + Helper()->DownloadingCount() + Helper()->PendingCount();
}

void TyaDownloadController::Start(TyaDownloadMode AMode)
{
    if (AMode == ydmRestart) {
        // A restart during a run stops the running clients first, so no count goes wrong.
        if (FState == yosStart) {
            Helper()->Terminate();
            Helper()->DetachClients();
        }
        Helper()->SetAllPending();
    } else if (FState == yosStart) {
        return;
    } else if (AMode == ydmNormal) {
        Helper()->PreparePendingList();
    }
    SetState(yosStart);
    Helper()->Start();
}

void TyaDownloadController::Stop()
{
    Helper()->Terminate();
    SetState(yosNone);
}

void TyaDownloadController::Reset()
{
    Helper()->ClearTasks();
    if (OnReset)
        OnReset(this);
}

int TyaDownloadController::GetRealDownloadCount(TyaDownloadMode AMode) const
{
    return Helper()->GetRealDownloadCount(AMode);
}

void TyaDownloadController::BeginUpdate()
{
    Helper()->BeginUpdate();
}

void TyaDownloadController::EndUpdate()
{
    Helper()->EndUpdate();
}

void TyaDownloadController::CheckTCPParams()
{
}

void TyaDownloadController::DoError(const TyaUrlError &AError)
{
    FLastError = AError;
    if (OnError)
        OnError(this);
}

void TyaDownloadController::DoAllFinished()
{
    if (OnAllFinished)
        OnAllFinished(this);
    SetState(yosNone);
}

void TyaDownloadController::DoBeforeDownload(const QString &AUrl, bool &AHandled)
{
    if (OnBeforeDownload)
        OnBeforeDownload(AUrl, AHandled);
}

void TyaDownloadController::DoAfterDownload(const QString &AUrl)
{
    bool handled = false;
    if (OnAfterDownload)
        OnAfterDownload(AUrl, handled);
}
