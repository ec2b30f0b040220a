#include "download/TransferThreads.h"

#include <chrono>

#include "download/DownloadClient.h"
#include "download/PartFile.h"
#include "download/PartJournal.h"
#include "platform/FileError.h"
#include "platform/HttpClient.h"
#include "platform/NetError.h"

namespace {

// Each worker puts its bytes on the disk and records them in the journal at most this often.
constexpr qint64 kJournalIntervalMs = 1000;
// Smaller files come again whole sooner than their journal is kept.
constexpr qint64 kMinJournaledSize = 1024 * 1024;
// A file that comes whole in one transfer and is no larger is held in memory and written once
// under its name: no part file, rename or look at the name first. A part file's writer holds as
// much before its first write anyway, so it costs no more memory; most pages' images and small
// files fit, and their saves are the ones the file system's work dominates.
constexpr qint64 kHeldBodyBytes = 256 * 1024;

qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}

// ---- TyaGetHeadThread

TyaGetHeadThread::TyaGetHeadThread(TyaDownloadClient *AClient, std::unique_ptr<TyaResponseHeaderInfo> AHeaderInfo)
    : FClient(AClient)
    , FResponseHeaderInfo(std::move(AHeaderInfo))
    , FInfo(AClient->MakeSavePlan().Info)
{
    FResponseHeaderInfo->Assign(*AClient->GetResponseHeaderInfo());
    SetFreeOnTerminate(true);
}

TyaGetHeadThread::~TyaGetHeadThread() = default;

TyaDownloadClient *TyaGetHeadThread::Client() const
{
    return FClient;
}

void TyaGetHeadThread::DetachClient()
{
    FClient = nullptr;
}

TyaResponseHeaderInfo *TyaGetHeadThread::ResponseHeaderInfo() const
{
    return FResponseHeaderInfo.get();
}

void TyaGetHeadThread::Execute()
{
    const bool failed = !RunCatching([this] {
        CreateTCPClient();
        GetHead(FTCPClient.get());
        FPartFile = CreateDownloadPartFile(*FInfo, FResponseHeaderInfo->ContentLength());
        FAnswered = true;
    });
    FreeTCPClient();
    FFailed = failed;
}

void TyaGetHeadThread::DeliverResult()
{
    // Whoever does not take the part file lets it go now, not when the thread is freed.
    std::shared_ptr<PartFileHold> partFile = std::move(FPartFile);
    if (Terminated() || !FClient)
        return;
    if (FAnswered) {
        FClient->SetPartFile(std::move(partFile));
        FClient->GetResponseHeaderInfo()->Assign(*FResponseHeaderInfo);
        FClient->ReceiveHeader();
    } else if (FFailed) {
        FClient->WorkerFailed(FErrMsg, GetErrorType(), FErrorStatus, FRetryAfter, FErrorKind == NetError::Unresolved);
    }
}

TyaObjectErrorType TyaGetHeadThread::GetErrorType() const
{
    return FFileFailed || NetError::IsLasting(FErrorKind) ? yetFinal : yetNormal;
}

// ---- TyaDownloadThread

TyaDownloadThread::TyaDownloadThread(TyaDownloadClient *AClient, int AIndex,
                                     std::unique_ptr<TyaResponseHeaderInfo> AHeaderInfo)
    : FClient(AClient)
    , FResponseHeaderInfo(std::move(AHeaderInfo))
    , FPartFile(AClient->PartFile())
    , FSavePlan(AClient->SavePlan())
    , FSaveUrl(FSavePlan.Info->Url())
    , FSegmentsLeft(AClient->SegmentsLeft())
    , FRanged(AClient->ThreadItemCount() > 1 || AClient->Resuming())
    , FSplitInto(AClient->AwaitsAnswer() ? AClient->SplitCount() : 0)
    , FSegmentGrant(AClient->SegmentGrant())
{
    FThreadItem.Assign(*AClient->ThreadItems(AIndex));
    FResponseHeaderInfo->Assign(*AClient->GetResponseHeaderInfo());
    if (FPartFile)
        FJournal = FPartFile->Journal();
    SetFreeOnTerminate(true);
}

TyaDownloadThread::~TyaDownloadThread() = default;

TyaDownloadClient *TyaDownloadThread::Client() const
{
    return FClient;
}

void TyaDownloadThread::DetachClient()
{
    FClient = nullptr;
}

const TyaThreadItem *TyaDownloadThread::ThreadItem() const
{
    return &FThreadItem;
}

TyaResponseHeaderInfo *TyaDownloadThread::ResponseHeaderInfo() const
{
    return FResponseHeaderInfo.get();
}

void TyaDownloadThread::Execute()
{
    const bool failed = !RunCatching([this] { DoExecute(); });
    FFile.reset();
    FPartFile.reset();
    FBody.clear();
    FreeTCPClient();
    if (failed)
        FOutcome = OutcomeFailed;
}

void TyaDownloadThread::DeliverResult()
{
    if (Terminated() || !FClient)
        return;
    // Whatever ended the transfer, the client hears of its answer first.
    DeliverAnswer();
    switch (FOutcome) {
    case OutcomeNone:
        break;
    case OutcomeData:
        FClient->SegmentProgress(FThreadItem.ItemIndex(), FWorkCount);
        FClient->SetClientState(ycsWorkEnd);
        FClient->GetResponseHeaderInfo()->Assign(*FResponseHeaderInfo);
        FClient->ReceiveData(FThreadItem.ItemIndex(), FWorkCount, FSaved ? &*FSaved : nullptr);
        break;
    case OutcomeRangeRefused:
        FClient->FallBackToOneSegment();
        break;
    case OutcomeFailed:
        FClient->WorkerFailed(FErrMsg, GetErrorType(), FErrorStatus, FRetryAfter, FErrorKind == NetError::Unresolved);
        break;
    }
}

void TyaDownloadThread::DoExecute()
{
    CreateTCPClient();
    // Made before the request: a folder that cannot be made fails the file before it is fetched.
    // A new download's bytes are held in memory until its answer or their count calls for the
    // part file (TakeAnswer, KeepBytes).
    if (!FPartFile && AwaitsAnswer())
        MakeSaveFolder(*FSavePlan.Info);
    else
        OpenPartFile();
    FLastJournal = MonotonicMs();
    try {
        Download(FTCPClient.get());
    } catch (...) {
        // A dropped connection keeps what came, for the next attempt.
        KeepReceived();
        throw;
    }
    if (!FFileFailed && FFile) {
        try {
            FFile->Flush();
        } catch (const FileError &AError) {
            FFileFailed = true;
            FErrMsg = AError.Message();
        }
    }
    // The last segment to end saves the file at once, which drops the journal: syncing its bytes
    // for the journal would only wait for the disk.
    if (FSegmentsLeft->load() > 1)
        KeepReceived();
    FFile.reset();
    if (FFileFailed)
        throw FileError(FErrMsg);
    if (FRangeRefused) {
        FOutcome = OutcomeRangeRefused;
        return;
    }
    if (!KeepsKnownFile()) {
        JudgeArrivedSize();
        CheckReceivedSize();
    }
    SaveWhenLast();
    // Handed over with the end notification (DeliverResult): the worker need not wait for it.
    FOutcome = OutcomeData;
}

void TyaDownloadThread::SaveWhenLast()
{
    // The other segments have written their last byte when the count reaches 0.
    if (FSegmentsLeft->fetch_sub(1) != 1 || Terminated())
        return;
    if (FKeptFile)
        FSaved = FileSaveOutcome{FSavePlan.Record->PathOf(*FKeptFile), QString(), ykfAlreadyThere};
    else if (FUnwanted)
        return;
    else if (FPartFile)
        FSaved = SaveDownloadedFile(FSavePlan, FSaveUrl, *FPartFile, *FResponseHeaderInfo);
    else
        FSaved = SaveDownloadedBody(FSavePlan, FSaveUrl, FBody, *FResponseHeaderInfo);
}

void TyaDownloadThread::OpenPartFile()
{
    if (!FPartFile)
        FPartFile = CreateDownloadPartFile(*FSavePlan.Info, 0);
    FFile = std::make_unique<PartFileWriter>(FPartFile->FileName());
    if (FBody.isEmpty())
        return;
    FFile->WriteAt(0, FBody.constData(), FBody.size());
    FBody.clear();
}

void TyaDownloadThread::KeepBytes(const char *AData, qsizetype ASize)
{
    if (!FFile && FBody.size() + ASize > kHeldBodyBytes)
        OpenPartFile();
    if (FFile)
        FFile->WriteAt(FThreadItem.StartPos() + FWorkCount, AData, ASize);
    else
        FBody.append(AData, ASize);
}

qint64 TyaDownloadThread::Arrived() const
{
    return FArrived.load(std::memory_order_relaxed);
}

void TyaDownloadThread::DeliverAnswer()
{
    if (!FAnswerWaits.exchange(false, std::memory_order_acquire) || Terminated() || !FClient)
        return;
    FClient->GetResponseHeaderInfo()->Assign(*FWaitingAnswer);
    FClient->ReceiveAnswer(1, std::move(FWaitingPartFile));
    FWaitingAnswer.reset();
}

TyaObjectErrorType TyaDownloadThread::GetErrorType() const
{
    // The local disk failed, not the server, or the server can never be fetched as asked (nor
    // found, for a name that does not resolve): trying again would fail the same way.
    return FFileFailed || NetError::IsLasting(FErrorKind) ? yetFinal : yetNormal;
}

bool TyaDownloadThread::WriteData(const char *AData, qsizetype ASize)
{
    // The part file could not be made for the answer.
    if (FFileFailed)
        return false;
    const qint64 expected = FThreadItem.ByteCount();
    if (expected <= 0 && !FUnwanted) {
        // No size was announced (a chunked answer): the most size is judged as the bytes come.
        if (const QString reason = FileFilter().ArrivedRejection(FWorkCount + ASize); !reason.isEmpty()) {
            KeepOut(yfoSize, reason);
            return false;
        }
    }
    if (expected > 0 && FWorkCount + ASize > expected) {
        if (!FCutAtEnd) {
            FOverrun = FWorkCount + ASize;
            return false;
        }
        ASize = qsizetype(expected - FWorkCount);
    }
    try {
        KeepBytes(AData, ASize);
        if (FJournal && MonotonicMs() - FLastJournal >= kJournalIntervalMs)
            RecordReceived(FWorkCount + ASize);
    } catch (const FileError &AError) {
        // Raised again once the transfer has returned; nothing may unwind through it.
        FFileFailed = true;
        FErrMsg = AError.Message();
        return false;
    }
    FWorkCount += ASize;
    FArrived.store(FWorkCount, std::memory_order_relaxed);
    return !FCutAtEnd || FWorkCount < expected;
}

bool TyaDownloadThread::AwaitsAnswer() const
{
    return FSplitInto > 0;
}

void TyaDownloadThread::TakeAnswer(std::shared_ptr<const TyaResponseHeaderInfo> AAnswer, bool AAcceptRanges)
{
    const qint64 size = qMax<qint64>(AAnswer->ContentLength(), 0);
    // A file kept as it is needs no more transfers.
    const int count = FKeptFile ? 1
                                : TyaDownloadClient::GrantedSegments(
                                      TyaDownloadClient::SegmentCount(size, AAcceptRanges, FSplitInto), FSegmentGrant);
    FSplitInto = 0;
    TyaThreadList segments;
    segments.MakeSegments(size, count, FThreadItem.Url());
    FThreadItem.Assign(*segments.Items(0));
    FCutAtEnd = count > 1;
    // The other segments start only once the client has the answer.
    FSegmentsLeft->store(count);
    FUnwanted = !PageAnswerFailure(FSavePlan.Info->Options().PageAnswer, AAnswer->ContentType()).isEmpty()
                || !FileFilter().SizeRejection(size).isEmpty();
    // The other segments write into the part file too; a large file goes there from its first byte.
    try {
        if (!FFile && (count > 1 || size > kHeldBodyBytes))
            OpenPartFile();
    } catch (const FileError &AError) {
        // Called from the transfer, which nothing may unwind through: WriteData stops it.
        FFileFailed = true;
        FErrMsg = AError.Message();
        return;
    }
    if (!FFile)
        FBody.reserve(qsizetype(size));
    if (!FUnwanted && size >= kMinJournaledSize && !IfRangeValidator(AAnswer->RawHeaders()).isEmpty()) {
        const QStringList &headers = AAnswer->RawHeaders();
        FPartFile->StartJournal({FSavePlan.Info->Url(), FSaveUrl, HeaderLineValue(headers, u"ETag"),
                                 HeaderLineValue(headers, u"Last-Modified"), size, {}});
        FJournal = FPartFile->Journal();
    }
    if (count == 1 && !FUnwanted && !FJournal) {
        FWaitingAnswer = std::move(AAnswer);
        FWaitingPartFile = FPartFile;
        FAnswerWaits.store(true, std::memory_order_release);
        return;
    }
    Post([AAnswer, count, partFile = FPartFile](TyaDownloadClient *AClient) {
        AClient->GetResponseHeaderInfo()->Assign(*AAnswer);
        AClient->ReceiveAnswer(count, partFile);
    });
}

void TyaDownloadThread::RecordReceived(qint64 AWorkCount)
{
    FLastJournal = MonotonicMs();
    FFile->Flush();
    FJournal->Update(FThreadItem.StartPos(), FThreadItem.StartPos() + AWorkCount);
    FJournal->Save([this] { FFile->Sync(); });
}

void TyaDownloadThread::KeepReceived()
{
    if (!FJournal || FFileFailed || FWorkCount == 0)
        return;
    try {
        RecordReceived(FWorkCount);
    } catch (const FileError &) {
        // The journal keeps what it had: the next attempt fetches a little more again.
    }
}

void TyaDownloadThread::Redirected(const QString &ATarget)
{
    FSaveUrl = ATarget;
    Post([ATarget](TyaDownloadClient *AClient) { AClient->Redirect(ATarget); });
}

void TyaDownloadThread::Post(std::function<void(TyaDownloadClient *)> AReport)
{
    PostToMain([this, report = std::move(AReport)] {
        if (Terminated() || !FClient)
            return;
        // Every report comes after the answer, as the worker sent them.
        DeliverAnswer();
        if (!Terminated() && FClient)
            report(FClient);
    });
}

bool TyaDownloadThread::Ranged() const
{
    return FRanged;
}

void TyaDownloadThread::RangeRefused()
{
    FRangeRefused = true;
}

const TyaFileFilter &TyaDownloadThread::FileFilter() const
{
    return FSavePlan.Info->Options().FileFilter;
}

void TyaDownloadThread::KeepOut(TyaFilteredOut AWhy, const QString &AReason)
{
    FUnwanted = true;
    Post([AWhy, AReason](TyaDownloadClient *AClient) { AClient->KeepOut(AWhy, AReason); });
}

void TyaDownloadThread::JudgeArrivedSize()
{
    if (FUnwanted || Terminated() || FThreadItem.ByteCount() > 0)
        return;
    if (const QString reason = FileFilter().SizeRejection(FWorkCount); !reason.isEmpty())
        KeepOut(yfoSize, reason);
}

std::optional<SavedFile> TyaDownloadThread::KnownFile() const
{
    return FSavePlan.Record ? FSavePlan.Record->OnDisk(FSavePlan.Info->Url()) : std::nullopt;
}

void TyaDownloadThread::KeepKnownFile(const SavedFile &AFile)
{
    FKeptFile = AFile;
}

bool TyaDownloadThread::KeepsKnownFile() const
{
    return FKeptFile.has_value();
}

void TyaDownloadThread::CheckReceivedSize() const
{
    const qint64 expected = FThreadItem.ByteCount();
    const qint64 received = qMax(FWorkCount, FOverrun);
    if (expected > 0 && received != expected)
        throw NetError(NetError::Failure, QStringLiteral("Received %1%2 bytes of a segment of %3 bytes")
                                              .arg(FOverrun ? QStringLiteral("more than ") : QString())
                                              .arg(FWorkCount)
                                              .arg(expected));
}
