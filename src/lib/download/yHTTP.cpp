#include "download/yHTTP.h"

#include "platform/HttpClient.h"
#include "platform/NetError.h"
#include "foundation/yUrlUtils.h"

namespace {

std::unique_ptr<NetClient> NewHttpClient()
{
    return std::make_unique<HttpClient>();
}

void SetUpRequest(HttpClient *AHttp, const TyaResponseHeaderInfo *AHeaderInfo, const std::atomic<bool> *AStopFlag)
{
    AHttp->SetUserAgent(UserAgentText());
    AHttp->SetReferer(AHeaderInfo->Referer());
    AHttp->SetAbortFlag(AStopFlag);
}

}

// ---- TyaHTTPResponseHeaderInfo

TyaHTTPResponseHeaderInfo::TyaHTTPResponseHeaderInfo() = default;

std::unique_ptr<TyaResponseHeaderInfo> TyaHTTPResponseHeaderInfo::Create()
{
    return std::make_unique<TyaHTTPResponseHeaderInfo>();
}

QString TyaHTTPResponseHeaderInfo::Location() const
{
    return FLocation;
}

void TyaHTTPResponseHeaderInfo::SetLocation(const QString &AValue)
{
    FLocation = AValue;
}

TyaHTTPProtocolVersion TyaHTTPResponseHeaderInfo::ResponseVersion() const
{
    return FResponseVersion;
}

void TyaHTTPResponseHeaderInfo::SetResponseVersion(TyaHTTPProtocolVersion AValue)
{
    FResponseVersion = AValue;
}

int TyaHTTPResponseHeaderInfo::ResponseCode() const
{
    return FResponseCode;
}

void TyaHTTPResponseHeaderInfo::SetResponseCode(int AValue)
{
    FResponseCode = AValue;
}

QString TyaHTTPResponseHeaderInfo::ResponseText() const
{
    return FResponseText;
}

void TyaHTTPResponseHeaderInfo::SetResponseText(const QString &AValue)
{
    FResponseText = AValue;
}

QString TyaHTTPResponseHeaderInfo::Server() const
{
    return FServer;
}

void TyaHTTPResponseHeaderInfo::SetServer(const QString &AValue)
{
    FServer = AValue;
}

void TyaHTTPResponseHeaderInfo::Assign(const TyaResponseHeaderInfo &ASource)
{
    TyaResponseHeaderInfo::Assign(ASource);
    if (const auto *source = dynamic_cast<const TyaHTTPResponseHeaderInfo *>(&ASource)) {
        FLocation = source->FLocation;
        FResponseVersion = source->FResponseVersion;
        FResponseCode = source->FResponseCode;
        FResponseText = source->FResponseText;
        FServer = source->FServer;
    }
}

void TyaHTTPResponseHeaderInfo::AssignResponse(const HttpResponse &AResponse)
{
    SetContentLength(AResponse.ContentLength);
    SetContentType(AResponse.ContentType);
    SetRawHeaders(AResponse.RawHeaders);
    FLocation = AResponse.Location;
    FResponseVersion = AResponse.Version == u"HTTP/1.0" ? pv1_0 : pv1_1;
    FResponseCode = AResponse.Code;
    FResponseText = AResponse.StatusLine;
    FServer = AResponse.Server;
}

// ---- TyaHTTPClientHelper

const TyaHTTPClientHelper *TyaHTTPClientHelper::GetClass()
{
    static const TyaHTTPClientHelper instance;
    return &instance;
}

bool TyaHTTPClientHelper::AcceptRanges(const QStringList &ARawHeaders) const
{
    for (const QString &line : ARawHeaders) {
        const qsizetype colon = line.indexOf(u':');
        if (colon < 0 || line.left(colon).trimmed().compare(u"Accept-Ranges", Qt::CaseInsensitive) != 0)
            continue;
        const QString unit = line.mid(colon + 1).trimmed();
        return !unit.isEmpty() && unit.compare(u"none", Qt::CaseInsensitive) != 0;
    }
    return false;
}

bool TyaHTTPClientHelper::CheckGetData(const TyaResponseHeaderInfo *AHeaderInfo) const
{
    if (const auto *http = dynamic_cast<const TyaHTTPResponseHeaderInfo *>(AHeaderInfo))
        return IsHttpSuccess(http->ResponseText(), http->ResponseCode());
    return TyaClientHelper::CheckGetData(AHeaderInfo);
}

// ---- TyaHTTPGetHeadThread

TyaHTTPGetHeadThread::TyaHTTPGetHeadThread(TyaDownloadClient *AClient)
    : TyaGetHeadThread(AClient, TyaHTTPResponseHeaderInfo::Create())
{
}

TyaGetHeadThread *TyaHTTPGetHeadThread::Create(TyaDownloadClient *AClient)
{
    return new TyaHTTPGetHeadThread(AClient);
}

TyaHTTPResponseHeaderInfo *TyaHTTPGetHeadThread::ResponseHeaderInfo() const
{
    return static_cast<TyaHTTPResponseHeaderInfo *>(FResponseHeaderInfo.get());
}

TyaTCPClientClass TyaHTTPGetHeadThread::GetTCPClientClass() const
{
    return &NewHttpClient;
}

void TyaHTTPGetHeadThread::GetHead(NetClient *AClient)
{
    auto *http = static_cast<HttpClient *>(AClient);
    SetUpRequest(http, ResponseHeaderInfo(), TerminatedFlag());
    http->OnRedirect = [this](const QString &ATarget) { return OnRedirect(ATarget); };
    try {
        http->Head(ResponseHeaderInfo()->RemoteFile());
    } catch (const NetError &AError) {
        // Servers that refuse HEAD, or do not answer it, may still serve the file: the GET
        // decides, with the size unknown. A missing file or any other status is an answer.
        const bool refused =
            AError.ErrorKind() == NetError::HttpStatus && (AError.StatusCode() == 405 || AError.StatusCode() == 501);
        if (!refused && AError.ErrorKind() != NetError::TimedOut && AError.ErrorKind() != NetError::Failure)
            throw;
        ResponseHeaderInfo()->SetHeadFailed(true);
        return;
    }
    ResponseHeaderInfo()->SetHeadFailed(false);
    ResponseHeaderInfo()->AssignResponse(http->Response());
}

TyaObjectErrorType TyaHTTPGetHeadThread::GetErrorType() const
{
    return FErrorStatus == 404 || FCertificateFailed ? yetFinal : yetNormal;
}

bool TyaHTTPGetHeadThread::OnRedirect(const QString &ATarget)
{
    FRedirectURL = ATarget;
    ResponseHeaderInfo()->SetRemoteFile(ATarget);
    SynchronizeWith(FClient, [this](TyaDownloadClient *AClient) { AClient->Redirect(FRedirectURL); });
    return true;
}

// ---- TyaHTTPDownloadThread

TyaHTTPDownloadThread::TyaHTTPDownloadThread(TyaDownloadClient *AClient, int AIndex)
    : TyaDownloadThread(AClient, AIndex, TyaHTTPResponseHeaderInfo::Create())
{
}

TyaDownloadThread *TyaHTTPDownloadThread::Create(TyaDownloadClient *AClient, int AIndex)
{
    return new TyaHTTPDownloadThread(AClient, AIndex);
}

TyaHTTPResponseHeaderInfo *TyaHTTPDownloadThread::ResponseHeaderInfo() const
{
    return static_cast<TyaHTTPResponseHeaderInfo *>(FResponseHeaderInfo.get());
}

TyaTCPClientClass TyaHTTPDownloadThread::GetTCPClientClass() const
{
    return &NewHttpClient;
}

void TyaHTTPDownloadThread::Download(NetClient *AClient)
{
    auto *http = static_cast<HttpClient *>(AClient);
    SetUpRequest(http, ResponseHeaderInfo(), TerminatedFlag());
    // One segment is the whole file: asking for a range would only invite a 200 instead.
    if (Ranged())
        http->SetRange(FThreadItem.StartPos(), FThreadItem.EndPos());
    http->Get(ResponseHeaderInfo()->RemoteFile(), [&](const char *AData, qsizetype ASize) {
        if (Ranged() && FWorkCount == 0 && !IsRangeAnswer(http->CurrentResponse())) {
            // A whole body (or another range) must never land at this segment's offset.
            RangeRefused();
            return false;
        }
        return WriteData(AData, ASize);
    });
    if (Ranged() && FWorkCount == 0 && !IsRangeAnswer(http->Response()))
        RangeRefused();
    ResponseHeaderInfo()->AssignResponse(http->Response());
}

TyaObjectErrorType TyaHTTPDownloadThread::GetErrorType() const
{
    return FErrorStatus == 404 || FCertificateFailed ? yetFinal : TyaDownloadThread::GetErrorType();
}

bool TyaHTTPDownloadThread::IsRangeAnswer(const HttpResponse &AResponse) const
{
    if (AResponse.Code != 206)
        return false;
    // "bytes START-END/TOTAL"
    QString range = AResponse.ContentRange.trimmed();
    if (!range.startsWith(u"bytes", Qt::CaseInsensitive))
        return false;
    range = range.mid(5).trimmed().section(u'/', 0, 0);
    bool startOk = false;
    bool endOk = false;
    const qint64 start = range.section(u'-', 0, 0).trimmed().toLongLong(&startOk);
    const qint64 end = range.section(u'-', 1, 1).trimmed().toLongLong(&endOk);
    return startOk && endOk && start == FThreadItem.StartPos() && end == FThreadItem.EndPos();
}

QString UserAgentText()
{
    return QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)");
}
