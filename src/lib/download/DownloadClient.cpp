#include "download/DownloadClient.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "download/ContentDisposition.h"
#include "download/PartFile.h"
#include "download/SaveNames.h"
#include "download/TransferThreads.h"
#include "foundation/NetworkThread.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"
#include "platform/FileError.h"
#include "platform/HttpClient.h"
#include "platform/PathDelim.h"

namespace {

// Files up to this size are not worth splitting.
constexpr qint64 kMinSegmentedSize = 102400;
constexpr int kMaxThreadCount = 10;

// APattern with each "%s" replaced by the next argument, in order.
QString FormatText(const QString &APattern, const QStringList &AArgs)
{
    QString text;
    qsizetype from = 0;
    for (const QString &arg : AArgs) {
        const qsizetype at = APattern.indexOf(QStringLiteral("%s"), from);
        if (at < 0)
            break;
        text += APattern.mid(from, at - from) + arg;
        from = at + 2;
    }
    return text + APattern.mid(from);
}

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
    , FThreadList(TyaThreadList::GetInstance())
    , FPartFileLock(std::make_unique<PartFileLock>())
{
}

TyaDownloadClient::~TyaDownloadClient()
{
    FDestroying = true;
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
    return FThreadCount;
}

void TyaDownloadClient::SetThreadCount(int AValue)
{
    // The count comes from a settings file without a range check; 0 segments cannot be.
    FThreadCount = qBound(1, AValue, GetMaxThreadCount());
}

void TyaDownloadClient::SetCookies(std::shared_ptr<CookieStore> AStore)
{
    FCookies = std::move(AStore);
}

void TyaDownloadClient::SetReplaceFiles(std::shared_ptr<QSet<QString>> AGivenNames)
{
    FGivenNames = std::move(AGivenNames);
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

void TyaDownloadClient::SetNameReserved(std::function<bool(const QString &AFileName)> AReserved)
{
    FNameReserved = std::move(AReserved);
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
    if (!FDownloadInfo)
        FDownloadInfo = GetDownloadInfoClass()();
    return FDownloadInfo.get();
}

QString TyaDownloadClient::TempFileName() const
{
    return FTempFileName;
}

int TyaDownloadClient::GetSegmentCount(qint64 AFileSize, bool AAcceptRanges) const
{
    return SegmentCount(AFileSize, AAcceptRanges, FThreadCount);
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
    return FWhole ? 1 : FThreadCount;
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
    FTotalBytes = 0;
    FDownloadedBytes = 0;
    DownloadInfo()->SetRetryAfter(-1);
    DownloadInfo()->SetErrorStatus(0);
    DownloadInfo()->SetHostUnresolved(false);
    FStarted = true;
    FEnded = false;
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
    RemoveTempFile();
    SetClientState(ycsError);
    DownloadInfo()->SetErrorMsg(AErrorMsg);
    DownloadInfo()->SetErrorType(AErrorType);
    DownloadInfo()->SetState(ypsFailed);
    GetResponseHeaderInfo()->Clear();
    if (OnEnd)
        OnEnd(this);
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
    const QString failure = PageAnswerFailure(DownloadInfo()->PageAnswer(), GetResponseHeaderInfo()->ContentType());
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
    if (OnEnd)
        OnEnd(this);
    TyaTCPClient::DoFailed();
    CheckFree();
}

void TyaDownloadClient::DoFinished()
{
    FEnded = true;
    RemoveTempFile();
    SetClientState(ycsFinished);
    DownloadInfo()->SetState(ypsFinished);
    if (OnEnd)
        OnEnd(this);
    CheckFree();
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

void TyaDownloadClient::ReceiveData(int AItemIndex, qint64 ACount)
{
    if (FTerminated || FEnded)
        return;
    try {
        TyaThreadItem *item = FThreadList->GetByItemIndex(AItemIndex);
        if (!item)
            return;
        FDownloadedBytes += ACount - item->WorkCount();
        item->SetWorkCount(ACount);
        item->SetFinished(true);
        if (!FThreadList->Finished())
            return;
        const qint64 size = DownloadInfo()->FileSize();
        if (size > 0 && FDownloadedBytes != size) {
            DoError(QStringLiteral("Received %1 bytes, but %2 were announced").arg(FDownloadedBytes).arg(size),
                    yetNormal);
            return;
        }
        DoSave();
    } catch (const std::exception &AError) {
        DoError(ExceptionText(AError), yetFinal);
    }
}

void TyaDownloadClient::FallBackToOneSegment()
{
    if (FTerminated || FEnded)
        return;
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

void TyaDownloadClient::ReceiveAnswer(int ASegmentCount)
{
    if (FTerminated || FEnded)
        return;
    FAwaitsAnswer = false;
    try {
        if (FailPageAnswer())
            return;
        const qint64 size = qMax<qint64>(GetResponseHeaderInfo()->ContentLength(), 0);
        DownloadInfo()->SetFileSize(size);
        if (!DownloadInfo()->CheckFilterFileSize()) {
            // Not wanted: the transfer stops here, and what it wrote goes with the temporary file.
            TerminateThreads();
            DoFinished();
            return;
        }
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
    thread->SetReadTimeOut(DownloadInfo()->ReadTimeOut());
    thread->SetCookies(FCookies);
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
    QString url = DownloadInfo()->Url();
    GetUrlInfo()->CheckUrl(url, QString());
    DownloadInfo()->SetUrl(url);
    FResponseHeaderInfo = GetResponseHeaderInfoClass(url)();
    const TyaClientHelperClass helper = GetClientHelperClass(url);
    if (helper)
        helper->PrepareRequest(url, FResponseHeaderInfo.get(), DownloadInfo()->Referer());
    if (helper && !helper->NeedsProbe())
        DoGetFirst();
    else
        DoGetHead();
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
    if (!DownloadInfo()->CheckFilterFileSize()) {
        DoFinished();
        return;
    }
    SetTotalBytes(size);
    FThreadTotalCount =
        GrantedSegments(GetSegmentCount(size, helper->AcceptRanges(header->RawHeaders())), FSegmentGrant);
    PrepareSegments();
}

void TyaDownloadClient::PrepareSegments()
{
    if (!CreateTempFile())
        return;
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
    StartSegments(0);
}

void TyaDownloadClient::StartSegments(int AFirst)
{
    const TyaDownloadThreadClass cls = GetDownloadThreadClass(DownloadInfo()->Url());
    if (!cls) {
        FailUnfetchable();
        return;
    }
    for (int i = AFirst; i < FThreadList->Count(); ++i) {
        TyaDownloadThread *thread = cls(this, i);
        thread->OnTerminate = [](WorkerThread *AThread) {
            auto *ended = static_cast<TyaDownloadThread *>(AThread);
            ended->DeliverResult();
            if (TyaDownloadClient *client = ended->Client())
                client->DownloadThreadEnded(ended);
        };
        thread->SetReadTimeOut(DownloadInfo()->ReadTimeOut());
        thread->SetCookies(FCookies);
        FThreadList->Items(i)->Thread = thread;
        FThreads.append(thread);
        thread->Start();
    }
}

void TyaDownloadClient::DoSave()
{
    if (OnBeforeSave)
        OnBeforeSave(this);
    QString name = DownloadInfo()->LocalFileName();
    try {
        if (DownloadInfo()->IgnoreExists() && !name.isEmpty() && QFileInfo::exists(name)) {
            DoFinished();
        } else {
            name = GetLocalFileName();
            // No free name is left when a million numbered ones exist.
            if (name.isEmpty() || !GetUrlInfo()->CheckForceFileDir(name)) {
                SaveError(name, QStringLiteral("Error on create dir"));
            } else {
                SaveToFile(name);
                // The list shows and opens the file under the name it really got, and counts
                // the bytes it holds, whatever size was announced.
                DownloadInfo()->SetLocalFileName(name);
                DownloadInfo()->SetFileSize(FDownloadedBytes);
                DoFinished();
            }
        }
    } catch (const std::exception &AError) {
        SaveError(name, ExceptionText(AError));
    }
    if (OnAfterSave)
        OnAfterSave(this);
}

void TyaDownloadClient::SaveError(const QString &AFileName, const QString &AText)
{
    const QString pattern = GetLanguageString(QStringLiteral("rsFailedSaveFile"), QStringLiteral("Failed Save File: %s; url=%s"));
    DoError(FormatText(pattern, {AFileName, DownloadInfo()->Url()}) + QStringLiteral("\r\n") + AText, yetFinal);
}

QString TyaDownloadClient::GetLocalFileName() const
{
    const TyaDownloadInfo *info = DownloadInfo();
    // A name this run saved is taken; so is one on disk, unless files are replaced (a folder
    // of the name blocks even then); and one held for an earlier entry of the list.
    const auto taken = [this](const QString &AName) {
        if (FNameReserved && FNameReserved(AName))
            return true;
        const QFileInfo file(AName);
        return FGivenNames ? FGivenNames->contains(AName) || (file.isDir() && !file.isSymLink())
                           : file.isSymLink() || file.exists();
    };
    const QString name = GetUniqueFileName(
        FileSaveName(info->Url(), info->TagText(), info->OutputPath(), info->SaveType()), QStringLiteral("(%d)"), taken);
    if (name.isEmpty())
        return name;
    // The answer that brought the file may name it better than its URL does.
    const TyaResponseHeaderInfo *header = FResponseHeaderInfo.get();
    const QString served = header ? ContentDispositionFileName(header->RawHeaders()) : QString();
    const QString mediaType = header ? MediaTypeOf(header->ContentType()) : QString();
    const QString answered = WithContentTypeExt(served.isEmpty() ? name : WithServedFileName(name, served), mediaType);
    // The name was unique before the answer changed it; the changed one may name an existing file.
    return answered == name ? name : GetUniqueFileName(answered, QStringLiteral("(%d)"), taken);
}

void TyaDownloadClient::SaveToFile(const QString &AFileName)
{
    bool saved = false;
    if (OnSave) {
        QFile data(FTempFileName);
        if (!data.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("Cannot read %1: %2").arg(FTempFileName, data.errorString()));
        OnSave(this, AFileName, &data, saved);
    }
    // An empty answer is an empty file, not a missing one.
    if (saved || AFileName.isEmpty()) {
        RemoveTempFile();
        return;
    }
    if (FGivenNames) {
        ReplaceWithPartFile(FTempFileName, AFileName);
        FGivenNames->insert(AFileName);
    } else {
        MovePartFile(FTempFileName, AFileName);
    }
    FTempFileName.clear();
    FPartFileLock->Release();
}

bool TyaDownloadClient::CreateTempFile()
{
    RemoveTempFile();
    const QString folder = DownloadInfo()->OutputPath();
    const QString name = folder.endsWith(PathDelim) ? folder : folder + PathDelim;
    if (TrimBlanks(folder).isEmpty() || !GetUrlInfo()->CheckForceFileDir(name)) {
        SaveError(folder, QStringLiteral("Error on create dir"));
        return false;
    }
    try {
        FTempFileName = CreatePartFile(folder, FAwaitsAnswer ? 0 : DownloadInfo()->FileSize(), *FPartFileLock);
    } catch (const FileError &AError) {
        SaveError(folder, AError.Message());
        return false;
    }
    return true;
}

void TyaDownloadClient::RemoveTempFile()
{
    if (FTempFileName.isEmpty())
        return;
    QFile::remove(FTempFileName);
    FTempFileName.clear();
    FPartFileLock->Release();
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
    QMetaObject::invokeMethod(this, &TyaDownloadClient::DoFree, Qt::QueuedConnection);
}

void TyaDownloadClient::DoFree()
{
    FFreeQueued = false;
    if (FDestroying || FHeadThread || !FThreads.isEmpty() || !FEnded || !OnFree)
        return;
    FDestroying = true;
    OnFree(this);
}

TyaDownloadInfoClass TyaDownloadClient::GetDownloadInfoClass() const
{
    return &TyaDownloadInfo::Create;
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
