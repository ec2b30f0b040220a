#include "download/DownloadClient.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>

#include <cmath>
#include <vector>

#include "download/PartFile.h"
#include "download/PartJournal.h"
#include "download/PartShelf.h"
#include "download/ProgressPoll.h"
#include "download/SaveNameBook.h"
#include "download/TransferThreads.h"
#include "foundation/NetworkThread.h"
#include "foundation/yUrlInfo.h"
#include "platform/FileError.h"

namespace {

// Files up to this size are not worth splitting.
constexpr qint64 kMinSegmentedSize = 102400;
constexpr int kMaxThreadCount = 10;

// Ended clients whose OnFree waits for the next turn of the event loop (CheckFree).
std::vector<QPointer<TyaDownloadClient>> gFreeQueue;

}

// ---- TyaClientHelper

TyaClientHelper::TyaClientHelper() = default;

TyaClientHelper::~TyaClientHelper() = default;

const TyaClientHelper *TyaClientHelper::GetClass()
{
    static const TyaClientHelper instance;
    return &instance;
}

void TyaClientHelper::PrepareRequest(const QString &AUrl, TyaResponseHeaderInfo *AHeaderInfo,
                                     const QString &AReferer) const
{
    AHeaderInfo->SetRemoteFile(AUrl);
    AHeaderInfo->SetReferer(AReferer);
}

bool TyaClientHelper::AcceptRanges(const QStringList &) const
{
    return true;
}

bool TyaClientHelper::CheckGetData(const TyaResponseHeaderInfo *AHeaderInfo) const
{
    return AHeaderInfo->ContentLength() > 0;
}

bool TyaClientHelper::NeedsProbe() const
{
    return true;
}

// ---- TyaTCPClient

TyaTCPClient::TyaTCPClient(QObject *AOwner)
    : TyaComponent(AOwner)
{
}

TyaTCPClient::~TyaTCPClient() = default;

TyaResponseHeaderInfo *TyaTCPClient::GetResponseHeaderInfo()
{
    if (!FResponseHeaderInfo)
        FResponseHeaderInfo = GetResponseHeaderInfoClass(QString())();
    return FResponseHeaderInfo.get();
}

TyaResponseHeaderInfoClass TyaTCPClient::GetResponseHeaderInfoClass(const QString &) const
{
    return &TyaResponseHeaderInfo::Create;
}

void TyaTCPClient::DoError(const QString &AErrorMsg, TyaObjectErrorType)
{
    RaiseError({QString(), AErrorMsg});
}

void TyaTCPClient::RaiseError(const TyaUrlError &AError)
{
    FLastError = AError;
    if (OnError)
        OnError(Sender());
}

void TyaTCPClient::DoFailed()
{
    if (OnFailed)
        OnFailed(Sender());
}

void TyaTCPClient::ReceiveHeader()
{
}

void TyaTCPClient::Redirect(const QString &)
{
}

TyaDownloadClient *TyaTCPClient::Sender()
{
    return qobject_cast<TyaDownloadClient *>(this);
}

// ---- TyaDownloadClient

TyaDownloadClient::TyaDownloadClient(QObject *AOwner)
    : TyaTCPClient(AOwner)
    , FSaveNames(std::make_shared<SaveNameBook>(false))
    , FThreadList(TyaThreadList::GetInstance())
{
}

TyaDownloadClient::~TyaDownloadClient()
{
    FDestroying = true;
    ProgressPoll::Forget(this);
    DetachThreads();
    RemoveTempFile();
}

qint64 TyaDownloadClient::DownloadedBytes() const
{
    return FDownloadedBytes;
}

qint64 TyaDownloadClient::TotalBytes() const
{
    return FTotalBytes;
}

void TyaDownloadClient::SetTotalBytes(qint64 AValue)
{
    if (FTotalBytes == AValue)
        return;
    FTotalBytes = AValue;
    DoProgressChange();
}

float TyaDownloadClient::DownloadTime() const
{
    return FDownloadTime;
}

float TyaDownloadClient::RemainTime() const
{
    return FRemainTime;
}

QDateTime TyaDownloadClient::StartTime() const
{
    return FStartTime;
}

qint64 TyaDownloadClient::AverageSpeed() const
{
    return FAverageSpeed;
}

TyaClientState TyaDownloadClient::ClientState() const
{
    return FClientState;
}

void TyaDownloadClient::SetClientState(TyaClientState AValue)
{
    if (FClientState == AValue)
        return;
    FClientState = AValue;
    if (OnClientStateChange)
        OnClientStateChange(this);
}

int TyaDownloadClient::ThreadCount() const
{
    // The count comes from a settings file without a range check; 0 segments cannot be.
    const int most = GetMaxThreadCount();
    return qBound(1, int(qMin(DownloadInfo()->Options().PerThreadCount, unsigned(most))), most);
}

void TyaDownloadClient::SetSaveNames(std::shared_ptr<SaveNameBook> ANames)
{
    FSaveNames = std::move(ANames);
}

void TyaDownloadClient::SetPartShelf(std::shared_ptr<PartShelf> AShelf)
{
    FPartShelf = std::move(AShelf);
}

bool TyaDownloadClient::Resuming() const
{
    return FResuming;
}

void TyaDownloadClient::SetSaveRecord(std::shared_ptr<SaveRecord> ARecord)
{
    FSaveRecord = std::move(ARecord);
}

void TyaDownloadClient::SetSegmentGrant(std::function<int(int AWanted)> AGrant)
{
    FSegmentGrant = std::move(AGrant);
}

const std::function<int(int AWanted)> &TyaDownloadClient::SegmentGrant() const
{
    return FSegmentGrant;
}

int TyaDownloadClient::GrantedSegments(int ACount, const std::function<int(int AWanted)> &AGrant)
{
    return ACount > 1 && AGrant ? 1 + AGrant(ACount - 1) : ACount;
}

int TyaDownloadClient::ThreadItemCount() const
{
    return FThreadList->Count();
}

TyaThreadItem *TyaDownloadClient::ThreadItems(int AIndex) const
{
    return FThreadList->Items(AIndex);
}

TyaDownloadInfo *TyaDownloadClient::DownloadInfo() const
{
    return FDownloadInfo.get();
}

std::shared_ptr<PartFileHold> TyaDownloadClient::PartFile() const
{
    return FPartFile;
}

void TyaDownloadClient::SetPartFile(std::shared_ptr<PartFileHold> APartFile)
{
    FPartFile = std::move(APartFile);
}

const FileSavePlan &TyaDownloadClient::SavePlan() const
{
    return FSavePlan;
}

FileSavePlan TyaDownloadClient::MakeSavePlan() const
{
    auto info = TyaDownloadInfo::Create();
    info->Assign(*DownloadInfo());
    FileSavePlan plan{std::move(info), FSaveNames, FSaveRecord, {}};
    if (OnSave) {
        plan.OnSave = [handler = OnSave, client = const_cast<TyaDownloadClient *>(this)](
                          const QString &AFileName, QIODevice *AData, bool &ASaved) {
            handler(client, AFileName, AData, ASaved);
        };
    }
    return plan;
}

std::shared_ptr<std::atomic<int>> TyaDownloadClient::SegmentsLeft() const
{
    return FSegmentsLeft;
}

int TyaDownloadClient::GetSegmentCount(qint64 AFileSize, bool AAcceptRanges) const
{
    return SegmentCount(AFileSize, AAcceptRanges, ThreadCount());
}

int TyaDownloadClient::SegmentCount(qint64 AFileSize, bool AAcceptRanges, int AThreadCount)
{
    return AFileSize > kMinSegmentedSize && AAcceptRanges ? AThreadCount : 1;
}

bool TyaDownloadClient::AwaitsAnswer() const
{
    return FAwaitsAnswer;
}

int TyaDownloadClient::SplitCount() const
{
    return FWhole ? 1 : ThreadCount();
}

int TyaDownloadClient::GetMaxThreadCount() const
{
    return kMaxThreadCount;
}

void TyaDownloadClient::Start()
{
    Stop();
    // Workers of an earlier run are forgotten: nothing they do reaches this run.
    DetachThreads();
    RemoveTempFile();
    FTerminated = false;
    FAwaitsAnswer = false;
    FWhole = false;
    FResuming = false;
    FTotalBytes = 0;
    FDownloadedBytes = 0;
    FSaved.reset();
    DownloadInfo()->SetRetryAfter(-1);
    DownloadInfo()->SetErrorStatus(0);
    DownloadInfo()->SetHostUnresolved(false);
    FStarted = true;
    FEnded = false;
    ProgressPoll::Watch(this);
    try {
        if (OnStart)
            OnStart(this);
        DoStart();
    } catch (const std::exception &AError) {
        DoError(ExceptionText(AError), yetFinal);
    }
}

void TyaDownloadClient::Stop()
{
    FTerminated = true;
    TerminateThreads();
}

void TyaDownloadClient::Reset()
{
    FTerminated = false;
}

void TyaDownloadClient::Recycle()
{
    // OnFree comes once every worker has ended: nothing of the last download can reach it now.
    ProgressPoll::Forget(this);
    FDestroying = false;
    FStarted = false;
    FEnded = false;
    FTerminated = false;
    FClientState = ycsNone;
    FWorkBegun = false;
    FStartTime = {};
    FDownloadTime = 0;
    FRemainTime = 0;
    FAverageSpeed = 0;
    FDownloadedBytes = 0;
    FTotalBytes = 0;
    FThreadTotalCount = 0;
    FSaved.reset();
    FSavePlan = {};
    FSegmentsLeft.reset();
    FSegmentGrant = nullptr;
    FPartFile.reset();
    FThreadList->Clear();
    FResponseHeaderInfo.reset();
    FDownloadInfo = std::make_unique<TyaDownloadInfo>();
    FPartShelf.reset();
    FSaveRecord.reset();
    FLastError = {};
    OnStart = nullptr;
    OnWork = nullptr;
    OnProgressChange = nullptr;
    OnClientStateChange = nullptr;
    OnResult = nullptr;
    OnSave = nullptr;
    OnError = nullptr;
    OnFailed = nullptr;
}

TyaResponseHeaderInfo *TyaDownloadClient::GetResponseHeaderInfo()
{
    if (!FResponseHeaderInfo)
        FResponseHeaderInfo = GetResponseHeaderInfoClass(DownloadInfo()->Url())();
    return FResponseHeaderInfo.get();
}

TyaResponseHeaderInfoClass TyaDownloadClient::GetResponseHeaderInfoClass(const QString &) const
{
    return &TyaResponseHeaderInfo::Create;
}

void TyaDownloadClient::DoError(const QString &AErrorMsg, TyaObjectErrorType AErrorType)
{
    // The download has failed as a whole: the other workers' bytes would never be saved.
    FEnded = true;
    TerminateThreads();
    // Stopped, or failed in a way a retry may mend: the next attempt goes on from here.
    if (FPartFile && AErrorType == yetNormal)
        FPartFile->KeepForResume(FPartShelf);
    RemoveTempFile();
    SetClientState(ycsError);
    DownloadInfo()->SetErrorMsg(AErrorMsg);
    DownloadInfo()->SetErrorType(AErrorType);
    DownloadInfo()->SetState(ypsFailed);
    GetResponseHeaderInfo()->Clear();
    RaiseEnd();
    RaiseError({DownloadInfo()->Url(), AErrorMsg});
    CheckFree();
}

void TyaDownloadClient::FailUnfetchable()
{
    // Said, so that a failed row tells why.
    DownloadInfo()->SetErrorMsg(QStringLiteral("Not an http, https or ftp address"));
    DoFailed();
}

bool TyaDownloadClient::FailPageAnswer()
{
    const QString failure =
        PageAnswerFailure(DownloadInfo()->Options().PageAnswer, GetResponseHeaderInfo()->ContentType());
    if (failure.isEmpty())
        return false;
    // Asking again brings the same page.
    DoError(failure, yetFinal);
    return true;
}

void TyaDownloadClient::DoFailed()
{
    FEnded = true;
    TerminateThreads();
    RemoveTempFile();
    SetClientState(ycsFailed);
    DownloadInfo()->SetErrorType(yetFinal);
    DownloadInfo()->SetState(ypsFailed);
    GetResponseHeaderInfo()->Clear();
    RaiseEnd();
    TyaTCPClient::DoFailed();
    CheckFree();
}

void TyaDownloadClient::DoFinished()
{
    FEnded = true;
    RemoveTempFile();
    SetClientState(ycsFinished);
    DownloadInfo()->SetState(ypsFinished);
    RaiseEnd();
    CheckFree();
}

void TyaDownloadClient::RaiseEnd()
{
    ProgressPoll::Forget(this);
    const TyaDownloadInfo *info = DownloadInfo();
    if (OnResult) {
        const bool finished = info->State() == ypsFinished;
        OnResult(this, {info->State(), info->ErrorType(), info->ErrorStatus(), info->ErrorMsg(), info->Url(),
                        finished ? info->LocalFileName() : QString(), FDownloadedBytes, info->RetryAfter(),
                        info->HostUnresolved(), finished ? info->FilteredOut() : yfoNone,
                        finished && FSaved ? FSaved->Kept : ykfNone});
    }
    if (OnEnd)
        OnEnd(this);
}

void TyaDownloadClient::WorkerFailed(const QString &AErrorMsg, TyaObjectErrorType AErrorType, int AHttpStatus,
                                     int ARetryAfter, bool AHostUnresolved)
{
    DownloadInfo()->SetRetryAfter(ARetryAfter);
    DownloadInfo()->SetHostUnresolved(AHostUnresolved);
    DownloadInfo()->SetErrorStatus(AHttpStatus);
    DoError(AErrorMsg, AErrorType);
}

void TyaDownloadClient::ReceiveHeader()
{
    // A probe that answers after Stop (or after the download ended) starts nothing.
    if (FTerminated || FEnded)
        return;
    try {
        CheckHeader();
    } catch (const std::exception &AError) {
        DoError(ExceptionText(AError), yetFinal);
    }
}

void TyaDownloadClient::Redirect(const QString &ARedirectUrl)
{
    DownloadInfo()->SetRedirected(true);
    DownloadInfo()->SetUrl(ARedirectUrl);
}

void TyaDownloadClient::DoWork(int AItemIndex, qint64 AWorkCount)
{
    TyaThreadItem *item = FThreadList->GetByItemIndex(AItemIndex);
    if (!item)
        return;
    FDownloadedBytes += AWorkCount - item->WorkCount();
    item->SetWorkCount(AWorkCount);
    CalcSpeed();
    DoProgressChange();
    if (OnWork)
        OnWork(this);
}

void TyaDownloadClient::SegmentProgress(int AItemIndex, qint64 AWorkCount)
{
    if (AWorkCount > 0 && !FWorkBegun) {
        FWorkBegun = true;
        SetClientState(ycsConnected);
        SetClientState(ycsWorkBegin);
    }
    DoWork(AItemIndex, AWorkCount);
    SetClientState(ycsWork);
}

void TyaDownloadClient::ReadProgress()
{
    for (int i = 0; i < FThreadList->Count(); ++i) {
        if (FTerminated || FEnded)
            return;
        TyaDownloadThread *thread = FThreadList->Items(i)->Thread;
        // A worker told to stop belongs to a plan that was given up.
        if (!thread || thread->Terminated())
            continue;
        // The answer plans the segments anew: the record is read after it.
        thread->DeliverAnswer();
        const TyaThreadItem *item = FThreadList->Items(i);
        if (FTerminated || FEnded || item->Thread != thread)
            continue;
        if (const qint64 arrived = thread->Arrived(); arrived != item->WorkCount())
            SegmentProgress(item->ItemIndex(), arrived);
    }
}

void TyaDownloadClient::ReceiveData(int AItemIndex, qint64 ACount, const FileSaveOutcome *ASaved)
{
    if (FTerminated || FEnded)
        return;
    TyaThreadItem *item = FThreadList->GetByItemIndex(AItemIndex);
    if (!item)
        return;
    FDownloadedBytes += ACount - item->WorkCount();
    item->SetWorkCount(ACount);
    item->SetFinished(true);
    // The saving segment's end may come before another's: each segment checked its own size.
    if (ASaved)
        FSaved = *ASaved;
    if (FSaved && FThreadList->Finished())
        EndSaved(*FSaved);
}

void TyaDownloadClient::EndSaved(const FileSaveOutcome &AOutcome)
{
    FPartFile.reset();
    if (!AOutcome.Error.isEmpty()) {
        DoError(AOutcome.Error, yetFinal);
        return;
    }
    if (!AOutcome.FileName.isEmpty()) {
        // The list shows and opens the file under the name it really got, and counts the bytes
        // it holds, whatever size was announced.
        DownloadInfo()->SetLocalFileName(AOutcome.FileName);
        DownloadInfo()->SetFileSize(AOutcome.Kept == ykfNone ? FDownloadedBytes : QFileInfo(AOutcome.FileName).size());
    }
    DoFinished();
}

void TyaDownloadClient::FallBackToOneSegment()
{
    if (FTerminated || FEnded)
        return;
    if (FResuming) {
        try {
            // The server serves no ranges, or no longer the version the part file holds: the
            // file comes afresh, split as a new download is, and the part file goes.
            FResuming = false;
            TerminateThreads();
            FPartFile.reset();
            FDownloadedBytes = 0;
            DoGetFirst();
        } catch (const std::exception &AError) {
            DoError(ExceptionText(AError), yetFinal);
        }
        return;
    }
    if (FThreadList->Count() <= 1) {
        DoError(QStringLiteral("The server did not answer with the requested range"), yetNormal);
        return;
    }
    try {
        // The workers of the split run stop and are not heard from again; the new run gets a
        // temporary file of its own, so their late writes cannot reach it. The file may have
        // changed on the server meanwhile: what the split run planned by is forgotten.
        TerminateThreads();
        FDownloadedBytes = 0;
        FWhole = true;
        DoGetFirst();
    } catch (const std::exception &AError) {
        DoError(ExceptionText(AError), yetFinal);
    }
}

void TyaDownloadClient::ReceiveAnswer(int ASegmentCount, std::shared_ptr<PartFileHold> APartFile)
{
    if (FTerminated || FEnded)
        return;
    FAwaitsAnswer = false;
    FPartFile = std::move(APartFile);
    try {
        if (FailPageAnswer())
            return;
        const qint64 size = qMax<qint64>(GetResponseHeaderInfo()->ContentLength(), 0);
        DownloadInfo()->SetFileSize(size);
        if (KeepOutBySize(size))
            return;
        SetTotalBytes(size);
        FThreadTotalCount = ASegmentCount;
        TyaDownloadThread *first = FThreadList->Items(0)->Thread;
        FThreadList->MakeSegments(size, ASegmentCount, DownloadInfo()->Url());
        FThreadList->Items(0)->Thread = first;
        StartSegments(1);
    } catch (const std::exception &AError) {
        DoError(ExceptionText(AError), yetFinal);
    }
}

void TyaDownloadClient::KeepOut(TyaFilteredOut AWhy, const QString &AReason)
{
    if (FTerminated || FEnded)
        return;
    // Not wanted: the transfer stops here, and what it wrote goes with the temporary file.
    TerminateThreads();
    DownloadInfo()->SetFilteredOut(AWhy);
    DownloadInfo()->SetErrorMsg(AReason);
    DoFinished();
}

bool TyaDownloadClient::KeepOutBySize(qint64 ASize)
{
    const QString reason = DownloadInfo()->Options().FileFilter.SizeRejection(ASize);
    if (reason.isEmpty())
        return false;
    KeepOut(yfoSize, reason);
    return true;
}

void TyaDownloadClient::DoGetHead()
{
    if (FTerminated) {
        // Stop came first: the run ends here, as stopped.
        CheckFree();
        return;
    }
    const TyaGetHeadThreadClass cls = GetHeadThreadClass(DownloadInfo()->Url());
    if (!cls) {
        FailUnfetchable();
        return;
    }
    TyaGetHeadThread *thread = cls(this);
    // The probe's answer travels with its end notification: the worker need not wait for it.
    thread->OnTerminate = [](WorkerThread *AThread) {
        auto *probe = static_cast<TyaGetHeadThread *>(AThread);
        probe->DeliverResult();
        if (TyaDownloadClient *client = probe->Client())
            client->HeadThreadEnded();
    };
    thread->SetReadTimeOut(DownloadInfo()->Options().ReadTimeOut);
    thread->SetCookies(DownloadInfo()->Options().Cookies);
    FHeadThread = thread;
    thread->Start();
}

void TyaDownloadClient::DoGetFirst()
{
    if (FTerminated) {
        CheckFree();
        return;
    }
    FAwaitsAnswer = true;
    FThreadTotalCount = 1;
    PrepareSegments();
}

void TyaDownloadClient::DoStart()
{
    DownloadInfo()->SetFilteredOut(yfoNone);
    QString url = DownloadInfo()->Url();
    GetUrlInfo()->CheckUrl(url, QString());
    DownloadInfo()->SetUrl(url);
    FResponseHeaderInfo = GetResponseHeaderInfoClass(url)();
    const TyaClientHelperClass helper = GetClientHelperClass(url);
    if (helper)
        helper->PrepareRequest(url, FResponseHeaderInfo.get(), DownloadInfo()->Referer());
    if (helper && !helper->NeedsProbe()) {
        const QString part = FPartShelf ? FPartShelf->Take(url) : QString();
        if (part.isEmpty() || !StartResumed(part))
            DoGetFirst();
    } else {
        DoGetHead();
    }
}

bool TyaDownloadClient::StartResumed(const QString &APartFile)
{
    const std::optional<PartJournalData> journal = ReadPartJournal(PartJournalName(APartFile));
    if (FTerminated || !journal)
        return false;
    try {
        FPartFile = std::make_shared<PartFileHold>(APartFile, *journal);
    } catch (const FileError &) {
        return false;
    }
    QList<ByteSpan> missing = MissingSpans(journal->Received, journal->Size);
    // Every byte is there: the last one is asked for again, so that the server vouches for the
    // version before the file is saved.
    if (missing.isEmpty())
        missing.append({journal->Size - 1, journal->Size});
    // Fewer connections than gaps: the last one spans the rest, bytes already there included.
    const int granted = GrantedSegments(int(missing.size()), FSegmentGrant);
    if (granted < missing.size()) {
        missing[granted - 1].To = missing.last().To;
        missing.resize(granted);
    }
    if (journal->Target != DownloadInfo()->Url()) {
        Redirect(journal->Target);
        GetResponseHeaderInfo()->SetRemoteFile(journal->Target);
    }
    // The segments ask for the version the journal names, and check their answers against it.
    QStringList validators;
    if (!journal->ETag.isEmpty())
        validators << QStringLiteral("ETag: ") + journal->ETag;
    if (!journal->LastModified.isEmpty())
        validators << QStringLiteral("Last-Modified: ") + journal->LastModified;
    GetResponseHeaderInfo()->SetRawHeaders(validators);
    GetResponseHeaderInfo()->SetContentLength(journal->Size);
    DownloadInfo()->SetFileSize(journal->Size);
    SetTotalBytes(journal->Size);
    FResuming = true;
    FDownloadedBytes = journal->Size;
    FThreadList->Clear();
    for (int i = 0; i < missing.size(); ++i) {
        TyaThreadItem *item = FThreadList->AddItem();
        item->SetStartPos(missing[i].From);
        item->SetEndPos(missing[i].To - 1);
        item->SetByteCount(missing[i].To - missing[i].From);
        item->SetUrl(DownloadInfo()->Url());
        item->SetItemIndex(i);
        FDownloadedBytes -= item->ByteCount();
    }
    FThreadTotalCount = int(missing.size());
    FSegmentsLeft = std::make_shared<std::atomic<int>>(FThreadTotalCount);
    FStartTime = QDateTime::currentDateTimeUtc();
    FWorkBegun = false;
    StartSegments(0);
    return true;
}

void TyaDownloadClient::CheckHeader()
{
    const TyaClientHelperClass helper = GetClientHelperClass(DownloadInfo()->Url());
    if (!helper) {
        FailUnfetchable();
        return;
    }
    if (FailPageAnswer())
        return;
    TyaResponseHeaderInfo *header = GetResponseHeaderInfo();
    const qint64 size = header->ContentLength();
    DownloadInfo()->SetFileSize(size);
    if (KeepOutBySize(size))
        return;
    SetTotalBytes(size);
    FThreadTotalCount =
        GrantedSegments(GetSegmentCount(size, helper->AcceptRanges(header->RawHeaders())), FSegmentGrant);
    PrepareSegments();
}

void TyaDownloadClient::PrepareSegments()
{
    FWorkBegun = false;
    // Without a probe the first transfer makes the temporary file, on its own thread.
    if (FAwaitsAnswer)
        RemoveTempFile();
    // In UTC: the local time looks up the zone on disk at every call, several times a file.
    FStartTime = QDateTime::currentDateTimeUtc();
    StartThreads();
}

void TyaDownloadClient::StartThreads()
{
    // Until the first transfer answers, its size is unknown: the size of an earlier run may
    // be in the record still.
    FThreadList->MakeSegments(FAwaitsAnswer ? 0 : DownloadInfo()->FileSize(), FThreadTotalCount,
                              DownloadInfo()->Url());
    // Workers of an earlier plan keep their own count: they cannot save this one's file.
    FSegmentsLeft = std::make_shared<std::atomic<int>>(FThreadTotalCount);
    StartSegments(0);
}

void TyaDownloadClient::StartSegments(int AFirst)
{
    // A file that comes in one piece has its one transfer running already.
    if (AFirst >= FThreadList->Count())
        return;
    const TyaDownloadThreadClass cls = GetDownloadThreadClass(DownloadInfo()->Url());
    if (!cls) {
        FailUnfetchable();
        return;
    }
    FSavePlan = MakeSavePlan();
    for (int i = AFirst; i < FThreadList->Count(); ++i) {
        TyaDownloadThread *thread = cls(this, i);
        thread->OnTerminate = [](WorkerThread *AThread) {
            auto *ended = static_cast<TyaDownloadThread *>(AThread);
            ended->DeliverResult();
            if (TyaDownloadClient *client = ended->Client())
                client->DownloadThreadEnded(ended);
        };
        thread->SetReadTimeOut(DownloadInfo()->Options().ReadTimeOut);
        thread->SetCookies(DownloadInfo()->Options().Cookies);
        FThreadList->Items(i)->Thread = thread;
        FThreads.append(thread);
        thread->Start();
    }
}

void TyaDownloadClient::RemoveTempFile()
{
    // Removed once the workers still writing into it have let it go too.
    FPartFile.reset();
}

void TyaDownloadClient::CalcSpeed()
{
    FDownloadTime = float(FStartTime.msecsTo(QDateTime::currentDateTimeUtc())) / 1000.0f;
    if (FDownloadTime > 0)
        FAverageSpeed = qint64(std::nearbyint(double(FDownloadedBytes) / double(FDownloadTime)));
    if (FAverageSpeed > 0)
        FRemainTime = float(double(FTotalBytes - FDownloadedBytes) / double(FAverageSpeed));
}

void TyaDownloadClient::DoProgressChange()
{
    // The main thread's event loop keeps the program responsive; nothing is pumped here. A file
    // of unknown size reports the bytes it has, so that its download is seen to move.
    if ((FTotalBytes != 0 || FDownloadedBytes > 0) && OnProgressChange)
        OnProgressChange(this);
}

void TyaDownloadClient::HeadThreadEnded()
{
    FHeadThread = nullptr;
    CheckFree();
}

void TyaDownloadClient::DownloadThreadEnded(TyaDownloadThread *AThread)
{
    FThreads.removeOne(AThread);
    for (int i = 0; i < FThreadList->Count(); ++i) {
        if (FThreadList->Items(i)->Thread == AThread) {
            FThreadList->Items(i)->Thread = nullptr;
            break;
        }
    }
    CheckFree();
}

void TyaDownloadClient::TerminateThreads()
{
    if (FHeadThread)
        FHeadThread->Terminate();
    for (TyaDownloadThread *thread : std::as_const(FThreads))
        thread->Terminate();
}

void TyaDownloadClient::DetachThreads()
{
    TerminateThreads();
    if (FHeadThread)
        FHeadThread->DetachClient();
    FHeadThread = nullptr;
    for (TyaDownloadThread *thread : std::as_const(FThreads))
        thread->DetachClient();
    FThreads.clear();
    for (int i = 0; i < FThreadList->Count(); ++i)
        FThreadList->Items(i)->Thread = nullptr;
}

void TyaDownloadClient::CheckFree()
{
    if (FDestroying || FHeadThread || !FThreads.isEmpty())
        return;
    if (FStarted && !FEnded && FTerminated) {
        // A stopped run whose workers have all ended: it ends as aborted (DoError frees).
        DoError(QStringLiteral("Aborted"), yetNormal);
        return;
    }
    if (!FEnded || FFreeQueued)
        return;
    // Raised from the event loop, so whoever ended the download has returned before the
    // owner frees the client.
    FFreeQueued = true;
    gFreeQueue.emplace_back(this);
    if (gFreeQueue.size() == 1)
        QMetaObject::invokeMethod(QCoreApplication::instance(), &TyaDownloadClient::FreeQueued, Qt::QueuedConnection);
}

void TyaDownloadClient::FreeQueued()
{
    // An owner may free or start a client from OnFree: the batch is taken before the first.
    const std::vector<QPointer<TyaDownloadClient>> batch = std::exchange(gFreeQueue, {});
    for (const QPointer<TyaDownloadClient> &client : batch) {
        if (client)
            client->DoFree();
    }
}

void TyaDownloadClient::DoFree()
{
    FFreeQueued = false;
    if (FDestroying || FHeadThread || !FThreads.isEmpty() || !FEnded || !OnFree)
        return;
    FDestroying = true;
    OnFree(this);
}

TyaClientHelperClass TyaDownloadClient::GetClientHelperClass(const QString &) const
{
    return nullptr;
}

TyaGetHeadThreadClass TyaDownloadClient::GetHeadThreadClass(const QString &) const
{
    return nullptr;
}

TyaDownloadThreadClass TyaDownloadClient::GetDownloadThreadClass(const QString &) const
{
    return nullptr;
}
