/*
 * Downloads one URL, optionally split into byte ranges fetched in parallel, into a temporary part
 * file, then moves that file to its final name. The client first runs a probe thread for the
 * response header. From the reported size and the helper's range answer, it picks a segment count,
 * creates the part file and starts one download thread per segment. Each worker copies the header
 * and its segment when it is constructed and writes only at its own offsets. It reports progress
 * and its final outcome back to the client, which adds up the byte counts and checks the total
 * before saving. Every run ends through DoError, DoFailed or DoFinished. CheckFree then queues
 * OnFree only once the probe and every worker have reported their end. The class factories here
 * all return null, and a null helper, probe or worker class makes the run fail.
 */
#include "download/yTCPClient.h"

#include <QFile>
#include <QFileInfo>

#include <chrono>
#include <cmath>

#include "download/PartFile.h"
#include "foundation/yLanguage.h"
#include "platform/FileError.h"
#include "platform/NetError.h"
#include "platform/PathDelim.h"
#include "download/ContentTypes.h"
#include "download/SaveNames.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"

namespace {

// Files up to this size are not worth splitting.
constexpr qint64 kMinSegmentedSize = 102400;
// Upper bound that SetThreadCount clamps to, through GetMaxThreadCount.
constexpr int kMaxThreadCount = 10;
// Workers hand their progress to the main thread at most this often.
constexpr qint64 kReportIntervalMs = 100;

// Factory handed out by GetTCPClientClass; each call builds a new, separate client.
std::unique_ptr<NetClient> NewNetClient()
{
    return std::make_unique<NetClient>();
}

// Uses a steady clock, so changes to the wall clock cannot stall or burst the throttle in
// ReportWork.
qint64 MonotonicMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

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
        // Skips the two characters of "%s", so the next search starts after the placeholder just
        // filled.
        from = at + 2;
    }
    return text + APattern.mid(from);
}

// Uses the Message() of the two known error types and falls back to what(), decoded as UTF-8, for
// anything else.
QString ErrorText(const std::exception &AError)
{
    if (const auto *net = dynamic_cast<const NetError *>(&AError))
        return net->Message();
    if (const auto *file = dynamic_cast<const FileError *>(&AError))
        return file->Message();
    return QString::fromUtf8(AError.what());
}

}

// ---- TyaThread

TyaThread::TyaThread() = default;

TyaThread::~TyaThread()
{
    // The client may still be in use by a run; it must not be freed under it.
    Terminate();
    WaitFor();
}

int TyaThread::ReadTimeOut() const
{
    return FReadTimeOut;
}

void TyaThread::SetReadTimeOut(int AMilliseconds)
{
    FReadTimeOut = AMilliseconds;
}

TyaTCPClientClass TyaThread::GetTCPClientClass() const
{
    return &NewNetClient;
}

// Builds a client only when none exists, so repeated calls within one run reuse the same client.
void TyaThread::CreateTCPClient()
{
    if (!FTCPClient)
        FTCPClient = GetTCPClientClass()();
}

void TyaThread::FreeTCPClient()
{
    // Freeing hands the client's open connections to the process-wide idle handles, where the
    // next worker's run reuses them; the thread itself keeps none.
    FTCPClient.reset();
}

// ---- TyaResponseHeaderInfo

TyaResponseHeaderInfo::TyaResponseHeaderInfo() = default;

TyaResponseHeaderInfo::~TyaResponseHeaderInfo() = default;

std::unique_ptr<TyaResponseHeaderInfo> TyaResponseHeaderInfo::Create()
{
    return std::make_unique<TyaResponseHeaderInfo>();
}

qint64 TyaResponseHeaderInfo::ContentLength() const
{
    return FContentLength;
}

void TyaResponseHeaderInfo::SetContentLength(qint64 AValue)
{
    FContentLength = AValue;
}

QString TyaResponseHeaderInfo::ContentType() const
{
    return FContentType;
}

void TyaResponseHeaderInfo::SetContentType(const QString &AValue)
{
    FContentType = AValue;
}

QStringList TyaResponseHeaderInfo::RawHeaders() const
{
    return FRawHeaders;
}

void TyaResponseHeaderInfo::SetRawHeaders(const QStringList &AValue)
{
    FRawHeaders = AValue;
}

QString TyaResponseHeaderInfo::RemoteFile() const
{
    return FRemoteFile;
}

void TyaResponseHeaderInfo::SetRemoteFile(const QString &AValue)
{
    FRemoteFile = AValue;
}

int TyaResponseHeaderInfo::Port() const
{
    return FPort;
}

void TyaResponseHeaderInfo::SetPort(int AValue)
{
    FPort = AValue;
}

QString TyaResponseHeaderInfo::PassWord() const
{
    return FPassWord;
}

void TyaResponseHeaderInfo::SetPassWord(const QString &AValue)
{
    FPassWord = AValue;
}

QString TyaResponseHeaderInfo::Host() const
{
    return FHost;
}

void TyaResponseHeaderInfo::SetHost(const QString &AValue)
{
    FHost = AValue;
}

QString TyaResponseHeaderInfo::UserName() const
{
    return FUserName;
}

void TyaResponseHeaderInfo::SetUserName(const QString &AValue)
{
    FUserName = AValue;
}

QString TyaResponseHeaderInfo::Referer() const
{
    return FReferer;
}

void TyaResponseHeaderInfo::SetReferer(const QString &AValue)
{
    FReferer = AValue;
}

bool TyaResponseHeaderInfo::HeadFailed() const
{
    return FHeadFailed;
}

void TyaResponseHeaderInfo::SetHeadFailed(bool AValue)
{
    FHeadFailed = AValue;
}

// Copies every field. Client and threads exchange headers this way, so each thread works on its
// own object rather than the client's.
void TyaResponseHeaderInfo::Assign(const TyaResponseHeaderInfo &ASource)
{
    FContentLength = ASource.FContentLength;
    FContentType = ASource.FContentType;
    FRawHeaders = ASource.FRawHeaders;
    FRemoteFile = ASource.FRemoteFile;
    FPort = ASource.FPort;
    FPassWord = ASource.FPassWord;
    FHost = ASource.FHost;
    FUserName = ASource.FUserName;
    FReferer = ASource.FReferer;
    FHeadFailed = ASource.FHeadFailed;
}

// Resets only the fields that come from a response. Host, port, credentials, remote file, referer
// and HeadFailed are kept for the next request. A length of -1 fails CheckGetData's
// positive-length test.
void TyaResponseHeaderInfo::Clear()
{
    FContentLength = -1;
    FContentType.clear();
    FRawHeaders.clear();
}

// ---- TyaThreadItem

TyaThreadItem::TyaThreadItem() = default;

qint64 TyaThreadItem::StartPos() const
{
    return FStartPos;
}

void TyaThreadItem::SetStartPos(qint64 AValue)
{
    FStartPos = AValue;
}

qint64 TyaThreadItem::ByteCount() const
{
    return FByteCount;
}

void TyaThreadItem::SetByteCount(qint64 AValue)
{
    FByteCount = AValue;
}

qint64 TyaThreadItem::EndPos() const
{
    return FEndPos;
}

void TyaThreadItem::SetEndPos(qint64 AValue)
{
    FEndPos = AValue;
}

QString TyaThreadItem::Url() const
{
    return FUrl;
}

void TyaThreadItem::SetUrl(const QString &AValue)
{
    FUrl = AValue;
}

bool TyaThreadItem::Finished() const
{
    return FFinished;
}

void TyaThreadItem::SetFinished(bool AValue)
{
    FFinished = AValue;
}

int TyaThreadItem::ItemIndex() const
{
    return FItemIndex;
}

void TyaThreadItem::SetItemIndex(int AValue)
{
    FItemIndex = AValue;
}

bool TyaThreadItem::Resume() const
{
    return FResume;
}

void TyaThreadItem::SetResume(bool AValue)
{
    FResume = AValue;
}

qint64 TyaThreadItem::WorkCount() const
{
    return FWorkCount;
}

void TyaThreadItem::SetWorkCount(qint64 AValue)
{
    FWorkCount = AValue;
}

// Copies every field except the Thread link, so a worker's copy of its segment carries no pointer
// to any thread.
void TyaThreadItem::Assign(const TyaThreadItem &ASource)
{
    FStartPos = ASource.FStartPos;
    FByteCount = ASource.FByteCount;
    FEndPos = ASource.FEndPos;
    FUrl = ASource.FUrl;
    FFinished = ASource.FFinished;
    FItemIndex = ASource.FItemIndex;
    FResume = ASource.FResume;
    FWorkCount = ASource.FWorkCount;
}

// ---- TyaThreadList

TyaThreadList::TyaThreadList() = default;

TyaThreadList::~TyaThreadList() = default;

std::unique_ptr<TyaThreadList> TyaThreadList::GetInstance()
{
    return std::make_unique<TyaThreadList>();
}

int TyaThreadList::Count() const
{
    return int(FItems.size());
}

// at() throws std::out_of_range for a bad index instead of reading past the vector.
TyaThreadItem *TyaThreadList::Items(int AIndex) const
{
    return FItems.at(size_t(AIndex)).get();
}

// The list keeps ownership; the returned pointer is only borrowed and lives until Clear or
// MakeSegments.
TyaThreadItem *TyaThreadList::AddItem()
{
    FItems.push_back(std::make_unique<TyaThreadItem>());
    return FItems.back().get();
}

void TyaThreadList::Clear()
{
    FItems.clear();
}

// Also true for an empty list.
bool TyaThreadList::Finished() const
{
    for (const auto &item : FItems) {
        if (!item->Finished())
            return false;
    }
    return true;
}

// Linear search. Returns null for an index no longer in the list (for example after MakeSegments
// rebuilt it), and DoWork and ReceiveData then ignore the report.
TyaThreadItem *TyaThreadList::GetByItemIndex(int AItemIndex) const
{
    for (const auto &item : FItems) {
        if (item->ItemIndex() == AItemIndex)
            return item.get();
    }
    return nullptr;
}

// "Empty" here means no item has a running thread linked, whatever the number of items.
bool TyaThreadList::IsEmpty() const
{
    for (const auto &item : FItems) {
        if (item->Thread)
            return false;
    }
    return true;
}

// Example: 1000 bytes in 3 segments gives perThread 333 and ranges 0-332, 333-665 and 666-999; the
// last segment takes the 334-byte remainder. A size of 0 or less gives one segment 0..-1 with
// ByteCount 0, which WriteData and CheckReceivedSize treat as unbounded.
void TyaThreadList::MakeSegments(qint64 AFileSize, int ACount, const QString &AUrl)
{
    Clear();
    const qint64 size = qMax<qint64>(AFileSize, 0);
    // Never more segments than bytes: every segment holds at least one.
    const qint64 count = size > 0 ? qBound(qint64(1), qint64(ACount), size) : 1;
    // Integer division; the remainder always goes to the last segment, so the segments cover every
    // byte exactly once.
    const qint64 perThread = size / count;
    for (qint64 i = 0; i < count; ++i) {
        TyaThreadItem *item = AddItem();
        item->SetStartPos(i * perThread);
        item->SetEndPos(i == count - 1 ? size - 1 : (i + 1) * perThread - 1);
        item->SetByteCount(item->EndPos() - item->StartPos() + 1);
        item->SetUrl(AUrl);
        item->SetItemIndex(int(i));
    }
}

// ---- TyaDownloadInfo

TyaDownloadInfo::TyaDownloadInfo() = default;

TyaDownloadInfo::~TyaDownloadInfo() = default;

std::unique_ptr<TyaDownloadInfo> TyaDownloadInfo::Create()
{
    return std::make_unique<TyaDownloadInfo>();
}

QString TyaDownloadInfo::LocalFileName() const
{
    return FLocalFileName;
}

void TyaDownloadInfo::SetLocalFileName(const QString &AValue)
{
    FLocalFileName = AValue;
}

QString TyaDownloadInfo::Url() const
{
    return FUrl;
}

void TyaDownloadInfo::SetUrl(const QString &AValue)
{
    FUrl = AValue;
}

int TyaDownloadInfo::Index() const
{
    return FIndex;
}

void TyaDownloadInfo::SetIndex(int AValue)
{
    FIndex = AValue;
}

quint64 TyaDownloadInfo::Id() const
{
    return FId;
}

void TyaDownloadInfo::SetId(quint64 AValue)
{
    FId = AValue;
}

TyaPersistentState TyaDownloadInfo::State() const
{
    return FState;
}

// OnStateChanged fires only on a real change, so setting the same state twice notifies once.
void TyaDownloadInfo::SetState(TyaPersistentState AValue)
{
    if (FState == AValue)
        return;
    FState = AValue;
    if (OnStateChanged)
        OnStateChanged(this);
}

bool TyaDownloadInfo::Redirected() const
{
    return FRedirected;
}

void TyaDownloadInfo::SetRedirected(bool AValue)
{
    FRedirected = AValue;
}

qint64 TyaDownloadInfo::FileSize() const
{
    return FFileSize;
}

// Same rule as SetState: OnFileSizeChanged fires only when the size actually changes.
void TyaDownloadInfo::SetFileSize(qint64 AValue)
{
    if (FFileSize == AValue)
        return;
    FFileSize = AValue;
    if (OnFileSizeChanged)
        OnFileSizeChanged(this);
}

bool TyaDownloadInfo::IgnoreExists() const
{
    return FIgnoreExists;
}

void TyaDownloadInfo::SetIgnoreExists(bool AValue)
{
    FIgnoreExists = AValue;
}

QString TyaDownloadInfo::ErrorMsg() const
{
    return FErrorMsg;
}

void TyaDownloadInfo::SetErrorMsg(const QString &AValue)
{
    FErrorMsg = AValue;
}

QString TyaDownloadInfo::OutputPath() const
{
    return FOutputPath;
}

void TyaDownloadInfo::SetOutputPath(const QString &AValue)
{
    FOutputPath = AValue;
}

int TyaDownloadInfo::ReadTimeOut() const
{
    return FReadTimeOut;
}

void TyaDownloadInfo::SetReadTimeOut(int AValue)
{
    FReadTimeOut = AValue;
}

bool TyaDownloadInfo::AutoSetDir() const
{
    return FAutoSetDir;
}

void TyaDownloadInfo::SetAutoSetDir(bool AValue)
{
    FAutoSetDir = AValue;
}

qint64 TyaDownloadInfo::FilterFileSize() const
{
    return FFilterFileSize;
}

void TyaDownloadInfo::SetFilterFileSize(qint64 AValue)
{
    FFilterFileSize = AValue;
}

QString TyaDownloadInfo::FileSizeOper() const
{
    return FFileSizeOper;
}

void TyaDownloadInfo::SetFileSizeOper(const QString &AValue)
{
    FFileSizeOper = AValue;
}

QString TyaDownloadInfo::Referer() const
{
    return FReferer;
}

void TyaDownloadInfo::SetReferer(const QString &AValue)
{
    FReferer = AValue;
}

int TyaDownloadInfo::SaveType() const
{
    return FSaveType;
}

void TyaDownloadInfo::SetSaveType(int AValue)
{
    FSaveType = AValue;
}

TyaObjectErrorType TyaDownloadInfo::ErrorType() const
{
    return FErrorType;
}

void TyaDownloadInfo::SetErrorType(TyaObjectErrorType AValue)
{
    FErrorType = AValue;
}

QString TyaDownloadInfo::TagText() const
{
    return FTagText;
}

void TyaDownloadInfo::SetTagText(const QString &AValue)
{
    FTagText = AValue;
}

// State and size go through their setters, so listeners hear about those two when the copy changes
// them; every other field is assigned silently.
void TyaDownloadInfo::Assign(const TyaDownloadInfo &ASource)
{
    FLocalFileName = ASource.FLocalFileName;
    FUrl = ASource.FUrl;
    FIndex = ASource.FIndex;
    FId = ASource.FId;
    SetState(ASource.FState);
    FRedirected = ASource.FRedirected;
    SetFileSize(ASource.FFileSize);
    FIgnoreExists = ASource.FIgnoreExists;
    FErrorMsg = ASource.FErrorMsg;
    FOutputPath = ASource.FOutputPath;
    FReadTimeOut = ASource.FReadTimeOut;
    FAutoSetDir = ASource.FAutoSetDir;
    FFilterFileSize = ASource.FFilterFileSize;
    FFileSizeOper = ASource.FFileSizeOper;
    FReferer = ASource.FReferer;
    FSaveType = ASource.FSaveType;
    FErrorType = ASource.FErrorType;
    FTagText = ASource.FTagText;
}

// True means the file passes the filter. An unknown size, no limit, or the "unlimited" label
// always passes. The limit is in KiB: 100 with ">" gives 102400 bytes, so a 50000-byte file fails.
// Any operator text other than the greater-than label is read as "less than", and a size equal to
// the limit fails both.
bool TyaDownloadInfo::CheckFilterFileSize() const
{
    if (FFileSize <= 0 || FFilterFileSize <= 0)
        return true;
    const QString oper = FFileSizeOper.trimmed();
    if (oper.isEmpty()
        || oper.compare(GetLanguageString(QStringLiteral("rsUnLimited"), QStringLiteral("Unlimited")),
                        Qt::CaseInsensitive)
               == 0)
        return true;
    const qint64 limit = FFilterFileSize * 1024;
    if (oper.compare(GetLanguageString(QStringLiteral("rsGreaterThan"), QStringLiteral(">")), Qt::CaseInsensitive)
        == 0)
        return FFileSize > limit;
    return FFileSize < limit;
}

// An explicit local name wins. Otherwise the name is built from the output path and the URL's file
// name, and then made unique with the "(%d)" pattern. The result is empty only when neither is
// set.
QString TyaDownloadInfo::GetSaveFileName() const
{
    QString name = FLocalFileName.trimmed();
    if (name.isEmpty() && !FOutputPath.isEmpty())
        name = (FOutputPath.endsWith(PathDelim) ? FOutputPath : FOutputPath + PathDelim) + GetUrlFileName(FUrl);
    if (name.isEmpty())
        return name;
    return GetUniqueFileName(name, QStringLiteral("(%d)"));
}

// ---- TyaClientHelper

TyaClientHelper::TyaClientHelper() = default;

TyaClientHelper::~TyaClientHelper() = default;

// A single static instance, built on first use and shared by all callers.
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

// Claims range support whatever the headers say. A server that ignores ranges is caught later by
// the download thread through RangeRefused and FallBackToOneSegment.
bool TyaClientHelper::AcceptRanges(const QStringList &) const
{
    return true;
}

bool TyaClientHelper::CheckGetData(const TyaResponseHeaderInfo *AHeaderInfo) const
{
    return AHeaderInfo->ContentLength() > 0;
}

// ---- TyaTCPClient

TyaTCPClient::TyaTCPClient(QObject *AOwner)
    : TyaComponent(AOwner)
{
}

TyaTCPClient::~TyaTCPClient() = default;

// Built lazily. This base version passes an empty URL, so the choice of class cannot depend on the
// download.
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

// The error type is ignored at this level. Sender() is null when the object is not a
// TyaDownloadClient, so OnError may receive null.
void TyaTCPClient::DoError(const QString &AErrorMsg, TyaObjectErrorType)
{
    FLastError = AErrorMsg;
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

// qobject_cast yields null rather than a bad pointer when the object is not a TyaDownloadClient.
TyaDownloadClient *TyaTCPClient::Sender()
{
    return qobject_cast<TyaDownloadClient *>(this);
}

// ---- TyaDownloadClient

TyaDownloadClient::TyaDownloadClient(QObject *AOwner)
    : TyaTCPClient(AOwner)
    , FThreadList(TyaThreadList::GetInstance())
{
}

TyaDownloadClient::~TyaDownloadClient()
{
    // Set first, so CheckFree and DoFree do nothing while the workers are detached and the temp
    // file is removed.
    FDestroying = true;
    // Detached workers find a null client when they end, so none of them calls into the destroyed
    // object.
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

// Progress is reported only when the total changes.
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
    // Created lazily even from const callers, on first access.
    if (!FDownloadInfo)
        FDownloadInfo = GetDownloadInfoClass()();
    return FDownloadInfo.get();
}

QString TyaDownloadClient::TempFileName() const
{
    return FTempFileName;
}

// Example: 100000 bytes gives 1 segment (not above 102400), and 500000 bytes with ranges accepted
// gives ThreadCount segments. An unknown size of 0 always gives 1.
int TyaDownloadClient::GetSegmentCount(qint64 AFileSize, bool AAcceptRanges) const
{
    return AFileSize > kMinSegmentedSize && AAcceptRanges ? FThreadCount : 1;
}

int TyaDownloadClient::GetMaxThreadCount() const
{
    return kMaxThreadCount;
}

void TyaDownloadClient::Start()
{
    // Any run still going is asked to terminate before the counters are reset for the new one.
    Stop();
    // Workers of an earlier run are forgotten: nothing they do reaches this run.
    DetachThreads();
    RemoveTempFile();
    FTerminated = false;
    FTotalBytes = 0;
    FDownloadedBytes = 0;
    FStarted = true;
    FEnded = false;
    // An exception from OnStart or from the setup of the run ends it as a final error instead of
    // escaping Start.
    try {
        if (OnStart)
            OnStart(this);
        DoStart();
    } catch (const std::exception &AError) {
        DoError(ErrorText(AError), yetFinal);
    }
}

// Only asks the workers to terminate. The run ends later, when CheckFree sees that the last of
// them has reported its end and reports "Aborted".
void TyaDownloadClient::Stop()
{
    FTerminated = true;
    TerminateThreads();
}

// Clears only the stop flag; counters, segments and the temp file stay as they are.
void TyaDownloadClient::Reset()
{
    FTerminated = false;
}

TyaResponseHeaderInfo *TyaDownloadClient::GetResponseHeaderInfo()
{
    // Unlike the base version, passes the download's URL, so the header class can depend on it.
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
    // Stops the probe and every worker. Their results, delivered later, are dropped because FEnded
    // (and their own terminated flag) is now set.
    TerminateThreads();
    RemoveTempFile();
    SetClientState(ycsError);
    DownloadInfo()->SetErrorMsg(AErrorMsg);
    DownloadInfo()->SetErrorType(AErrorType);
    DownloadInfo()->SetState(ypsFailed);
    GetResponseHeaderInfo()->Clear();
    if (OnEnd)
        OnEnd(this);
    // OnError gets the URL and '#' in front of the message, while DownloadInfo keeps the bare
    // message.
    TyaTCPClient::DoError(DownloadInfo()->Url() + u'#' + AErrorMsg, AErrorType);
    // Called last so a free is queued only after every callback has run; workers still alive
    // postpone it until their end notifications arrive.
    CheckFree();
}

// Same ending as DoError but with no message: always a final error type and the failed client
// state.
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

// Does not terminate workers. It is reached when every segment has finished, or when the size
// filter rejects the file before any worker exists.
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
        DoError(ErrorText(AError), yetFinal);
    }
}

// Later factory lookups and the segments use the new URL, since each of them reads DownloadInfo's
// URL.
void TyaDownloadClient::Redirect(const QString &ARedirectUrl)
{
    DownloadInfo()->SetRedirected(true);
    DownloadInfo()->SetUrl(ARedirectUrl);
}

// Adds the difference between the segment's new running count and the one last recorded. Reports
// of 4000 and then 9000 add 4000 and then 5000, so the total never counts a byte twice.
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

// Takes the segment's final count, marks it finished, and checks the total only once every segment
// is done. Example: three segments reporting 333, 333 and 334 against an announced 1000 pass; a
// total of 990 fails. An unknown size of 0 skips the check.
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
        DoError(ErrorText(AError), yetFinal);
    }
}

void TyaDownloadClient::FallBackToOneSegment()
{
    if (FTerminated || FEnded)
        return;
    // A run that already has one segment has nothing smaller to fall back to, so a refused range
    // ends it.
    if (FThreadList->Count() <= 1) {
        DoError(QStringLiteral("The server did not answer with the requested range"), yetNormal);
        return;
    }
    try {
        // The workers of the split run stop and are not heard from again; the new run gets a
        // temporary file of its own, so their late writes cannot reach it.
        TerminateThreads();
        // With one segment, MakeSegments covers the whole file. The counter restarts because the
        // rebuilt list forgets the earlier segments' counts.
        FThreadTotalCount = 1;
        FDownloadedBytes = 0;
        // CreateTempFile removes the split run's part file before creating the new one.
        PrepareSegments();
    } catch (const std::exception &AError) {
        DoError(ErrorText(AError), yetFinal);
    }
}

void TyaDownloadClient::DoGetHead()
{
    // Covers a Stop that lands after Start but before the probe begins; with no workers alive,
    // CheckFree reports it as "Aborted".
    if (FTerminated) {
        // Stop came first: the run ends here, as stopped.
        CheckFree();
        return;
    }
    const TyaGetHeadThreadClass cls = GetHeadThreadClass(DownloadInfo()->Url());
    // No probe class for this URL: the run fails without contacting the server.
    if (!cls) {
        DoFailed();
        return;
    }
    // The probe copies the client's header in its constructor, so DoStart's PrepareRequest must
    // already have filled it.
    TyaGetHeadThread *thread = cls(this);
    // The probe's answer travels with its end notification: the worker need not wait for it.
    thread->OnTerminate = [](WorkerThread *AThread) {
        auto *probe = static_cast<TyaGetHeadThread *>(AThread);
        probe->DeliverResult();
        // Client() is null once the probe was detached by a later Start or by the destructor, and
        // then nothing reaches the client.
        if (TyaDownloadClient *client = probe->Client())
            client->HeadThreadEnded();
    };
    thread->SetReadTimeOut(DownloadInfo()->ReadTimeOut());
    // Recorded so that CheckFree waits for the probe and TerminateThreads can stop it;
    // HeadThreadEnded clears it.
    FHeadThread = thread;
    thread->Start();
}

void TyaDownloadClient::DoStart()
{
    QString url = DownloadInfo()->Url();
    // The URL is stored back as CheckUrl leaves it, and every later lookup uses that stored form.
    GetUrlInfo()->CheckUrl(url, QString());
    DownloadInfo()->SetUrl(url);
    // A fresh header for each run, so nothing from an earlier run's response carries over.
    FResponseHeaderInfo = GetResponseHeaderInfoClass(url)();
    if (const TyaClientHelperClass helper = GetClientHelperClass(url))
        helper->PrepareRequest(url, FResponseHeaderInfo.get(), DownloadInfo()->Referer());
    DoGetHead();
}

void TyaDownloadClient::CheckHeader()
{
    const TyaClientHelperClass helper = GetClientHelperClass(DownloadInfo()->Url());
    if (!helper) {
        DoFailed();
        return;
    }
    TyaResponseHeaderInfo *header = GetResponseHeaderInfo();
    // A failed probe is treated like an unknown size of 0, which leads to one unbounded segment.
    const qint64 size = header->HeadFailed() ? 0 : header->ContentLength();
    DownloadInfo()->SetFileSize(size);
    // A file rejected by the size filter ends as finished, with nothing downloaded or saved.
    if (!DownloadInfo()->CheckFilterFileSize()) {
        DoFinished();
        return;
    }
    SetTotalBytes(size);
    FThreadTotalCount = GetSegmentCount(size, helper->AcceptRanges(header->RawHeaders()));
    PrepareSegments();
}

void TyaDownloadClient::PrepareSegments()
{
    // CreateTempFile has already ended the run through SaveError when it returns false.
    if (!CreateTempFile())
        return;
    // Set here, after the probe, so speed and download time count only the transfer.
    FStartTime = QDateTime::currentDateTime();
    StartThreads();
}

void TyaDownloadClient::StartThreads()
{
    const TyaDownloadThreadClass cls = GetDownloadThreadClass(DownloadInfo()->Url());
    if (!cls) {
        DoFailed();
        return;
    }
    // Built before any worker exists, because each worker's constructor reads its segment and the
    // segment count from the client.
    FThreadList->MakeSegments(DownloadInfo()->FileSize(), FThreadTotalCount, DownloadInfo()->Url());
    for (int i = 0; i < FThreadList->Count(); ++i) {
        TyaDownloadThread *thread = cls(this, i);
        thread->OnTerminate = [](WorkerThread *AThread) {
            auto *ended = static_cast<TyaDownloadThread *>(AThread);
            ended->DeliverResult();
            if (TyaDownloadClient *client = ended->Client())
                client->DownloadThreadEnded(ended);
        };
        thread->SetReadTimeOut(DownloadInfo()->ReadTimeOut());
        // Recorded before Start, so DownloadThreadEnded can find this worker in both places and
        // remove it.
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
        // With IgnoreExists and an existing local file, the download counts as finished;
        // DoFinished discards the part file.
        if (DownloadInfo()->IgnoreExists() && !name.isEmpty() && QFileInfo::exists(name)) {
            DoFinished();
        } else {
            name = GetLocalFileName();
            if (!name.isEmpty() && !GetUrlInfo()->CheckForceFileDir(name)) {
                SaveError(name, QStringLiteral("Error on create dir"));
            } else {
                SaveToFile(name);
                DoFinished();
            }
        }
    } catch (const std::exception &AError) {
        // Any exception while saving becomes a final error naming the target file. OnAfterSave
        // still runs on every path below.
        SaveError(name, ErrorText(AError));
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
    QString name =
        GetUrlHelper()->GetUniqueSaveFileName(info->Url(), info->TagText(), info->OutputPath(), info->SaveType());
    // The last path part already has a dot, so it is taken as having an extension.
    if (name.mid(name.lastIndexOf(PathDelim) + 1).contains(u'.'))
        return name;
    // Only the media type before any ';' is looked up: "video/mp4; codecs=x" is looked up as
    // "video/mp4". Without a type or a match, ".tmp" is used.
    const QString contentType = FResponseHeaderInfo ? FResponseHeaderInfo->ContentType().section(u';', 0, 0).trimmed()
                                                    : QString();
    QString ext = contentType.isEmpty() ? QString() : GetHttpInfoController()->GetFileExtByContentType(contentType);
    if (ext.isEmpty())
        ext = QStringLiteral(".tmp");
    // The name was unique without the extension; with it, it may name an existing file.
    return name.isEmpty() ? ext : GetUniqueFileName(name + ext, QStringLiteral("(%d)"));
}

void TyaDownloadClient::SaveToFile(const QString &AFileName)
{
    bool saved = false;
    if (OnSave) {
        QFile data(FTempFileName);
        if (!data.open(QIODevice::ReadOnly))
            throw FileError(QStringLiteral("Cannot read %1: %2").arg(FTempFileName, data.errorString()));
        // The handler reads from the opened part file and may set saved to true, in which case the
        // part file is discarded instead of moved.
        OnSave(this, AFileName, &data, saved);
    }
    // Nothing downloaded, or no target name, also discards the part file.
    if (saved || FDownloadedBytes <= 0 || AFileName.isEmpty()) {
        RemoveTempFile();
        return;
    }
    MovePartFile(FTempFileName, AFileName);
    // Cleared after the move so the RemoveTempFile in DoFinished has nothing to delete.
    FTempFileName.clear();
}

bool TyaDownloadClient::CreateTempFile()
{
    RemoveTempFile();
    const QString folder = DownloadInfo()->OutputPath();
    const QString name = folder.endsWith(PathDelim) ? folder : folder + PathDelim;
    // A blank output path or a folder that cannot be created ends the run before any part file
    // exists.
    if (TrimBlanks(folder).isEmpty() || !GetUrlInfo()->CheckForceFileDir(name)) {
        SaveError(folder, QStringLiteral("Error on create dir"));
        return false;
    }
    try {
        // The part file is created in the output folder for the announced size; a FileError here
        // ends the run as a save error.
        FTempFileName = CreatePartFile(folder, DownloadInfo()->FileSize());
    } catch (const FileError &AError) {
        SaveError(folder, AError.Message());
        return false;
    }
    return true;
}

void TyaDownloadClient::RemoveTempFile()
{
    // Does nothing without a name, so repeated calls from the different end paths are harmless.
    if (FTempFileName.isEmpty())
        return;
    QFile::remove(FTempFileName);
    FTempFileName.clear();
}

void TyaDownloadClient::CalcSpeed()
{
    // Example: 3000000 bytes after 2.5 s gives 1200000 B/s, and with a total of 6000000 the
    // remaining time is 2.5 s. A zero elapsed time keeps the previous speed.
    FDownloadTime = float(FStartTime.msecsTo(QDateTime::currentDateTime())) / 1000.0f;
    if (FDownloadTime > 0)
        FAverageSpeed = qint64(std::nearbyint(double(FDownloadedBytes) / double(FDownloadTime)));
    if (FAverageSpeed > 0)
        FRemainTime = float(double(FTotalBytes - FDownloadedBytes) / double(FAverageSpeed));
}

void TyaDownloadClient::DoProgressChange()
{
    // The main thread's event loop keeps the program responsive; nothing is pumped here.
    if (FTotalBytes != 0 && OnProgressChange)
        OnProgressChange(this);
}

void TyaDownloadClient::HeadThreadEnded()
{
    // The probe frees itself when it ends, so only the pointer is dropped before CheckFree looks
    // again.
    FHeadThread = nullptr;
    CheckFree();
}

void TyaDownloadClient::DownloadThreadEnded(TyaDownloadThread *AThread)
{
    // Removed from both the active list and its segment, so CheckFree and TerminateThreads never
    // touch a thread that has freed itself.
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
    // Only asks; the pointers stay until each thread's end notification removes them.
    if (FHeadThread)
        FHeadThread->Terminate();
    for (TyaDownloadThread *thread : std::as_const(FThreads))
        thread->Terminate();
}

// After this, the workers' end notifications find no client, and the lists are emptied at once, so
// CheckFree no longer waits for them.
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
    // Nothing ends while the probe or any worker is still running.
    if (FDestroying || FHeadThread || !FThreads.isEmpty())
        return;
    if (FStarted && !FEnded && FTerminated) {
        // A stopped run whose workers have all ended: it ends as aborted (DoError frees).
        DoError(QStringLiteral("Aborted"), yetNormal);
        return;
    }
    // FFreeQueued keeps a second caller from queueing another DoFree before the first has run.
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
    // Checks again because a Start, a new worker or the destructor may have run between queueing
    // and now.
    if (FDestroying || FHeadThread || !FThreads.isEmpty() || !FEnded || !OnFree)
        return;
    // Set before OnFree so nothing afterwards can lead to a second free.
    FDestroying = true;
    OnFree(this);
}

TyaDownloadInfoClass TyaDownloadClient::GetDownloadInfoClass() const
{
    return &TyaDownloadInfo::Create;
}

TyaClientHelperClass TyaDownloadClient::GetClientHelperClass(const QString &) const
{
    // Null here makes CheckHeader fail the run and DoStart skip PrepareRequest.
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

// ---- TyaGetHeadThread

TyaGetHeadThread::TyaGetHeadThread(TyaDownloadClient *AClient, std::unique_ptr<TyaResponseHeaderInfo> AHeaderInfo)
    : FClient(AClient)
    , FResponseHeaderInfo(std::move(AHeaderInfo))
{
    // The header is copied on the creating thread, so the probe never reads the client's header
    // while it runs.
    FResponseHeaderInfo->Assign(*AClient->GetResponseHeaderInfo());
    // The thread deletes itself when it ends; the client keeps only a pointer until
    // HeadThreadEnded.
    SetFreeOnTerminate(true);
}

TyaGetHeadThread::~TyaGetHeadThread() = default;

TyaDownloadClient *TyaGetHeadThread::Client() const
{
    return FClient;
}

// After this, DeliverResult and SynchronizeWithClient reach nothing.
void TyaGetHeadThread::DetachClient()
{
    FClient = nullptr;
}

TyaResponseHeaderInfo *TyaGetHeadThread::ResponseHeaderInfo() const
{
    return FResponseHeaderInfo.get();
}

// Runs on the worker thread and only records its outcome in fields; the client hears of it through
// DeliverResult.
void TyaGetHeadThread::Execute()
{
    bool failed = false;
    try {
        CreateTCPClient();
        FTCPClient->SetReadTimeOut(FReadTimeOut);
        GetHead(FTCPClient.get());
        // Set only when GetHead returned without throwing.
        FAnswered = true;
    } catch (const std::exception &AError) {
        failed = true;
        FErrMsg = ErrorText(AError);
        if (const auto *net = dynamic_cast<const NetError *>(&AError))
            FErrorStatus = net->StatusCode();
    }
    // Freed on both paths, before the failure is recorded.
    FreeTCPClient();
    FFailed = failed;
}

void TyaGetHeadThread::DeliverResult()
{
    // A terminated or detached probe delivers nothing, so a late answer cannot affect a newer run.
    if (Terminated() || !FClient)
        return;
    if (FAnswered) {
        // The answer is copied into the client's header before ReceiveHeader reads it.
        FClient->GetResponseHeaderInfo()->Assign(*FResponseHeaderInfo);
        FClient->ReceiveHeader();
    } else if (FFailed) {
        FClient->DoError(FErrMsg, GetErrorType());
    }
}

TyaObjectErrorType TyaGetHeadThread::GetErrorType() const
{
    return yetNormal;
}

void TyaGetHeadThread::SynchronizeWithClient(const std::function<void(TyaDownloadClient *)> &AMethod)
{
    // Terminated and FClient are checked when the call runs, not when it is requested.
    Synchronize([&] {
        if (!Terminated() && FClient)
            AMethod(FClient);
    });
}

// ---- TyaDownloadThread

TyaDownloadThread::TyaDownloadThread(TyaDownloadClient *AClient, int AIndex,
                                     std::unique_ptr<TyaResponseHeaderInfo> AHeaderInfo)
    : FClient(AClient)
    , FResponseHeaderInfo(std::move(AHeaderInfo))
    , FFileName(AClient->TempFileName())
    , FRanged(AClient->ThreadItemCount() > 1)
{
    // The worker keeps its own copy of its segment, because MakeSegments may rebuild the client's
    // list while the worker runs.
    FThreadItem.Assign(*AClient->ThreadItems(AIndex));
    FResponseHeaderInfo->Assign(*AClient->GetResponseHeaderInfo());
    // The thread deletes itself at its end, like the probe.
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
    bool failed = false;
    try {
        DoExecute();
    } catch (const std::exception &AError) {
        failed = true;
        FErrMsg = ErrorText(AError);
        if (const auto *net = dynamic_cast<const NetError *>(&AError))
            FErrorStatus = net->StatusCode();
        // Marks a local disk failure, which GetErrorType turns into a final error.
        if (dynamic_cast<const FileError *>(&AError))
            FFileFailed = true;
    }
    // The part file is closed before the network client is freed, on both paths.
    FFile.reset();
    FreeTCPClient();
    if (Terminated())
        FState = ycsTerminated;
    if (failed)
        FOutcome = OutcomeFailed;
}

void TyaDownloadThread::DeliverResult()
{
    // A terminated or detached worker delivers nothing.
    if (Terminated() || !FClient)
        return;
    switch (FOutcome) {
    case OutcomeNone:
        break;
    case OutcomeData:
        // Reports the final count through DoWork and the end of the work, then hands the header
        // back before ReceiveData checks the totals.
        FState = ycsWork;
        DoStateChange();
        FState = ycsWorkEnd;
        DoStateChange();
        FClient->GetResponseHeaderInfo()->Assign(*FResponseHeaderInfo);
        DoReceiveData();
        break;
    case OutcomeRangeRefused:
        // The client stops every worker and restarts the download as one segment.
        FClient->FallBackToOneSegment();
        break;
    case OutcomeFailed:
        FClient->DoError(FErrMsg, GetErrorType());
        break;
    }
}

void TyaDownloadThread::DoExecute()
{
    CreateTCPClient();
    FTCPClient->SetReadTimeOut(FReadTimeOut);
    FFile = std::make_unique<PartFileWriter>(FFileName);
    FLastReport = MonotonicMs();
    Download(FTCPClient.get());
    // A terminated run or a failed write skips the flush.
    if (!FFileFailed && !Terminated()) {
        try {
            FFile->Flush();
        } catch (const FileError &AError) {
            FFileFailed = true;
            FErrMsg = AError.Message();
        }
    }
    FFile.reset();
    // A write failure recorded by WriteData is rethrown here, after the file is closed and
    // Download has returned.
    if (FFileFailed)
        throw FileError(FErrMsg);
    // A refused range takes precedence over the size check, since the received bytes are not this
    // segment's.
    if (FRangeRefused) {
        FOutcome = OutcomeRangeRefused;
        return;
    }
    CheckReceivedSize();
    // Handed over with the end notification (DeliverResult): the worker need not wait for it.
    FOutcome = OutcomeData;
}

void TyaDownloadThread::DoStateChange()
{
    // DoWork receives the running count; the other states only change the client state.
    if (FState == ycsWork)
        FClient->DoWork(FThreadItem.ItemIndex(), FWorkCount);
    FClient->SetClientState(FState);
}

void TyaDownloadThread::DoReceiveData()
{
    FClient->ReceiveData(FThreadItem.ItemIndex(), FWorkCount);
}

TyaObjectErrorType TyaDownloadThread::GetErrorType() const
{
    // The local disk failed, not the server: trying again would fail the same way.
    return FFileFailed ? yetFinal : yetNormal;
}

bool TyaDownloadThread::WriteData(const char *AData, qsizetype ASize)
{
    const qint64 expected = FThreadItem.ByteCount();
    // Example: a 333-byte segment with 300 bytes already written and a 50-byte chunk records an
    // overrun of 350, writes nothing and stops the transfer. ByteCount 0 never limits.
    if (expected > 0 && FWorkCount + ASize > expected) {
        FOverrun = FWorkCount + ASize;
        return false;
    }
    try {
        // Each chunk lands at its segment's start plus the bytes already written, so segments
        // never overlap in the file.
        FFile->WriteAt(FThreadItem.StartPos() + FWorkCount, AData, ASize);
    } catch (const FileError &AError) {
        // Raised again once the transfer has returned; nothing may unwind through it.
        FFileFailed = true;
        FErrMsg = AError.Message();
        return false;
    }
    const bool first = FWorkCount == 0;
    FWorkCount += ASize;
    // The first chunk reports connected and work begin; later chunks report progress, throttled.
    if (first) {
        FWorkCountMax = expected;
        ReportState(ycsConnected);
        ReportState(ycsWorkBegin);
    } else {
        ReportWork();
    }
    return true;
}

bool TyaDownloadThread::Ranged() const
{
    return FRanged;
}

void TyaDownloadThread::RangeRefused()
{
    FRangeRefused = true;
}

void TyaDownloadThread::SynchronizeWithClient(const std::function<void(TyaDownloadClient *)> &AMethod)
{
    Synchronize([&] {
        if (!Terminated() && FClient)
            AMethod(FClient);
    });
}

void TyaDownloadThread::ReportState(TyaClientState AState)
{
    FState = AState;
    SynchronizeWithClient([this](TyaDownloadClient *) { DoStateChange(); });
}

void TyaDownloadThread::ReportWork()
{
    const qint64 now = MonotonicMs();
    // Example: with a report at 0 ms, a chunk at 60 ms sends nothing and one at 130 ms reports.
    if (now - FLastReport < kReportIntervalMs)
        return;
    FLastReport = now;
    ReportState(ycsWork);
}

void TyaDownloadThread::CheckReceivedSize() const
{
    const qint64 expected = FThreadItem.ByteCount();
    // An overrun counts as the larger amount, so a stopped segment is still seen as too long.
    const qint64 received = qMax(FWorkCount, FOverrun);
    // Example: expected 333 with an overrun of 350 yields "Received more than 300 bytes of a
    // segment of 333 bytes". Segments of unknown size are not checked.
    if (expected > 0 && received != expected)
        throw NetError(NetError::Failure, QStringLiteral("Received %1%2 bytes of a segment of %3 bytes")
                                              .arg(FOverrun ? QStringLiteral("more than ") : QString())
                                              .arg(FWorkCount)
                                              .arg(expected));
}
