#include "download/yHTTP.h"
#include "download/ImageProbe.h"

#include "download/PartJournal.h"
#include "platform/HttpClient.h"
#include "platform/NetError.h"
#include "foundation/yUrlUtils.h"

std::unique_ptr<NetClient> NewHttpClient()
{
    return std::make_unique<HttpClient>();
}

namespace {

// Answers no retry can change: the file is missing or gone, or not for us.
bool IsFinalStatus(int AStatus)
{
    return AStatus == 401 || AStatus == 403 || AStatus == 404 || AStatus == 410;
}

// What tells one version of a file from another: its ETag, else its Last-Modified date.
QString VersionOf(const QStringList &AHeaders)
{
    const QString tag = HeaderLineValue(AHeaders, u"ETag");
    return tag.isEmpty() ? HeaderLineValue(AHeaders, u"Last-Modified") : tag;
}

// The answer is the version saved before: the same strong ETag, or, where neither has one, the
// same date; and the same size where one is announced.
bool IsSavedVersion(const SavedFile &AFile, const HttpResponse &AResponse)
{
    if (AResponse.ContentLength >= 0 && AResponse.ContentLength != AFile.Size)
        return false;
    const QString tag = HeaderLineValue(AResponse.RawHeaders, u"ETag");
    if (!tag.isEmpty() || !AFile.ETag.isEmpty())
        return tag == AFile.ETag && !tag.startsWith(u"W/");
    const QString date = HeaderLineValue(AResponse.RawHeaders, u"Last-Modified");
    return !date.isEmpty() && date == AFile.LastModified;
}

void SetUpRequest(HttpClient *AHttp, const TyaResponseHeaderInfo *AHeaderInfo, const std::atomic<bool> *AStopFlag)
{
    AHttp->SetUserAgent(UserAgentText());
    AHttp->SetReferer(AHeaderInfo->Referer());
    AHttp->SetLargePieces(true);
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
    const QString unit = HeaderLineValue(ARawHeaders, u"Accept-Ranges");
    return !unit.isEmpty() && unit.compare(u"none", Qt::CaseInsensitive) != 0;
}

bool TyaHTTPClientHelper::CheckGetData(const TyaResponseHeaderInfo *AHeaderInfo) const
{
    if (const auto *http = dynamic_cast<const TyaHTTPResponseHeaderInfo *>(AHeaderInfo))
        return IsHttpSuccess(http->ResponseText(), http->ResponseCode());
    return TyaClientHelper::CheckGetData(AHeaderInfo);
}

bool TyaHTTPClientHelper::NeedsProbe() const
{
    return false;
}

// ---- TyaHTTPDownloadThread

void TyaHTTPDownloadThread::Download(NetClient *AClient)
{
    auto *http = static_cast<HttpClient *>(AClient);
    SetUpRequest(http, ResponseHeaderInfo(), TerminatedFlag());
    if (AwaitsAnswer() && FileFilter().JudgesPixels()) {
        // An image too small is never fetched whole: its size is read from its first bytes.
        const TyaImageSize size = ProbeImageSize(*http, ResponseHeaderInfo()->RemoteFile());
        if (const QString reason = FileFilter().PixelRejection(size); !reason.isEmpty()) {
            KeepOut(yfoTooSmall, reason);
            return;
        }
    }
    // One segment is the whole file: asking for a range would only invite a 200 instead. A range
    // is asked of the version the segments were planned by; another answers whole.
    if (Ranged()) {
        http->SetRange(FThreadItem.StartPos(), FThreadItem.EndPos());
        http->SetIfRange(IfRangeValidator(ResponseHeaderInfo()->RawHeaders()));
    }
    // A file saved before is fetched again only when it changed.
    const std::optional<SavedFile> known = AwaitsAnswer() && !Ranged() ? KnownFile() : std::nullopt;
    if (known)
        http->SetConditions(known->ETag, known->LastModified);
    if (AwaitsAnswer()) {
        // Redirects are the client's to know: the other segments ask the target at once.
        http->OnRedirect = [this](const QString &ATarget) {
            ResponseHeaderInfo()->SetRemoteFile(ATarget);
            Redirected(ATarget);
            return true;
        };
    }
    try {
        http->Get(ResponseHeaderInfo()->RemoteFile(), [&](const char *AData, qsizetype ASize) {
            if (AwaitsAnswer()) {
                // A server that ignores the conditions may still name the version it sends.
                if (known && IsSavedVersion(*known, http->CurrentResponse()))
                    KeepKnownFile(*known);
                TakeHttpAnswer(http->CurrentResponse());
            }
            if (KeepsKnownFile())
                return false;
            if (Ranged() && FWorkCount == 0 && !IsRangeAnswer(http->CurrentResponse())) {
                // A whole body, another range or another version of the file must never land at
                // this segment's offset.
                RangeRefused();
                return false;
            }
            return WriteData(AData, ASize);
        });
    } catch (const NetError &AError) {
        // A server that says it serves ranges yet will not serve this one (416) still serves
        // the whole file: one connection then, not a failure.
        if (!Ranged() || FWorkCount > 0 || AError.StatusCode() != 416)
            throw;
        RangeRefused();
        return;
    }
    if (known && http->Response().Code == 304)
        KeepKnownFile(*known);
    // An empty body brings no byte to take the answer with.
    if (AwaitsAnswer())
        TakeHttpAnswer(http->Response());
    if (Ranged() && FWorkCount == 0 && !IsRangeAnswer(http->Response()))
        RangeRefused();
    ResponseHeaderInfo()->AssignResponse(http->Response());
}

void TyaHTTPDownloadThread::TakeHttpAnswer(const HttpResponse &AResponse)
{
    auto answer = std::make_shared<TyaHTTPResponseHeaderInfo>();
    answer->Assign(*ResponseHeaderInfo());
    answer->AssignResponse(AResponse);
    TakeAnswer(answer, TyaHTTPClientHelper::GetClass()->AcceptRanges(AResponse.RawHeaders));
}

TyaObjectErrorType TyaHTTPDownloadThread::GetErrorType() const
{
    return IsFinalStatus(FErrorStatus) ? yetFinal : TyaDownloadThread::GetErrorType();
}

bool TyaHTTPDownloadThread::IsRangeAnswer(const HttpResponse &AResponse) const
{
    // The header record still holds the answer the segments were planned by.
    const TyaResponseHeaderInfo *planned = ResponseHeaderInfo();
    if (AResponse.Code != 206 || VersionOf(AResponse.RawHeaders) != VersionOf(planned->RawHeaders()))
        return false;
    // "bytes START-END/TOTAL"
    QString range = AResponse.ContentRange.trimmed();
    if (!range.startsWith(u"bytes", Qt::CaseInsensitive))
        return false;
    range = range.mid(5).trimmed();
    const QString bounds = range.section(u'/', 0, 0);
    bool startOk = false;
    bool endOk = false;
    bool totalOk = false;
    const qint64 start = bounds.section(u'-', 0, 0).trimmed().toLongLong(&startOk);
    const qint64 end = bounds.section(u'-', 1, 1).trimmed().toLongLong(&endOk);
    const qint64 total = range.section(u'/', 1, 1).trimmed().toLongLong(&totalOk);
    return startOk && endOk && totalOk && start == FThreadItem.StartPos() && end == FThreadItem.EndPos()
           && total == planned->ContentLength();
}

QString UserAgentText()
{
    return QStringLiteral("Mozilla/4.0 (compatible; MSIE 7.0; Windows NT 5.1)");
}
