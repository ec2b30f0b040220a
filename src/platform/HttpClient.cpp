#include "platform/HttpClient.h"

#include <QByteArray>
#include <QUrl>

#include <chrono>
#include <mutex>

#include <curl/curl.h>

#include "platform/NetError.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMaxRedirects = 20;

void GlobalInit()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

bool IsRedirect(int ACode)
{
    return ACode == 301 || ACode == 302 || ACode == 303 || ACode == 307 || ACode == 308;
}

void CheckScheme(const QString &AUrl)
{
    const QString scheme = QUrl(AUrl).scheme().toLower();
    if (scheme != QStringLiteral("http") && scheme != QStringLiteral("https"))
        throw NetError(NetError::Failure, QStringLiteral("Unsupported protocol: %1").arg(AUrl));
}

QString HeaderValue(const QString &ALine)
{
    return ALine.mid(ALine.indexOf(u':') + 1).trimmed();
}

}

struct HttpClient::Transfer
{
    const std::atomic<bool> *Abort = nullptr;
    const std::atomic<bool> *AbortFlag = nullptr;

    bool Aborted() const { return Abort->load() || (AbortFlag && AbortFlag->load()); }
    int ReadTimeOut = 0;
    const std::function<bool(qint64, qint64)> *OnWork = nullptr;
    const std::function<bool(const char *, qsizetype)> *Sink = nullptr;
    HttpResponse Response;
    Clock::time_point LastActivity;
    qint64 LastReported = -1;
    bool TimedOut = false;
    bool Stopped = false;     // OnWork said stop: an abort
    bool SinkStopped = false; // the sink has all it wants: a quiet end
    char ErrorBuffer[CURL_ERROR_SIZE] = {};

    // Only final responses carry a body for the caller: not redirects, not errors.
    bool WantsBody() const { return Response.Code >= 200 && Response.Code < 300; }
};

namespace {

size_t HeaderCallback(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *transfer = static_cast<HttpClient::Transfer *>(AUser);
    const size_t size = ASize * ACount;
    transfer->LastActivity = Clock::now();
    const QString line = QString::fromLatin1(AData, qsizetype(size)).trimmed();
    HttpResponse &response = transfer->Response;
    if (line.startsWith(QStringLiteral("HTTP/"), Qt::CaseInsensitive)) {
        // A new response (after 100 Continue, say): forget the previous one's headers.
        response = HttpResponse();
        response.StatusLine = line;
        response.Version = line.section(u' ', 0, 0);
        response.Code = line.section(u' ', 1, 1).toInt();
        return size;
    }
    if (line.isEmpty() || !line.contains(u':'))
        return size;
    response.RawHeaders.append(line);
    const QString name = line.section(u':', 0, 0).trimmed().toLower();
    if (name == u"content-type")
        response.ContentType = HeaderValue(line);
    else if (name == u"location")
        response.Location = HeaderValue(line);
    else if (name == u"server")
        response.Server = HeaderValue(line);
    else if (name == u"accept-ranges")
        response.AcceptRanges = HeaderValue(line);
    else if (name == u"content-range")
        response.ContentRange = HeaderValue(line);
    else if (name == u"content-length") {
        bool ok = false;
        const qint64 length = HeaderValue(line).toLongLong(&ok);
        response.ContentLength = ok && length >= 0 ? length : -1;
    }
    return size;
}

size_t WriteCallback(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *transfer = static_cast<HttpClient::Transfer *>(AUser);
    const size_t size = ASize * ACount;
    transfer->LastActivity = Clock::now();
    if (!transfer->Sink || !transfer->WantsBody())
        return size;
    if (!(*transfer->Sink)(AData, qsizetype(size))) {
        transfer->SinkStopped = true;
        return 0;
    }
    return size;
}

int ProgressCallback(void *AUser, curl_off_t ATotal, curl_off_t ANow, curl_off_t, curl_off_t)
{
    auto *transfer = static_cast<HttpClient::Transfer *>(AUser);
    if (transfer->Aborted())
        return 1;
    const auto idle = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - transfer->LastActivity);
    if (idle.count() > transfer->ReadTimeOut) {
        transfer->TimedOut = true;
        return 1;
    }
    if (*transfer->OnWork && ANow != transfer->LastReported && transfer->WantsBody()) {
        transfer->LastReported = ANow;
        if (!(*transfer->OnWork)(ANow, ATotal)) {
            transfer->Stopped = true;
            return 1;
        }
    }
    return 0;
}

}

QString HttpResponse::MediaType() const
{
    return ContentType.section(u';', 0, 0).trimmed();
}

QString HttpResponse::Charset() const
{
    const QStringList params = ContentType.split(u';');
    for (qsizetype i = 1; i < params.size(); ++i) {
        const QString param = params[i].trimmed();
        if (param.startsWith(QStringLiteral("charset="), Qt::CaseInsensitive)) {
            QString value = param.mid(8).trimmed();
            if (value.size() >= 2 && (value.startsWith(u'"') || value.startsWith(u'\'')))
                value = value.mid(1, value.size() - 2);
            return value;
        }
    }
    return {};
}

HttpClient::HttpClient()
{
    GlobalInit();
    FCurl = curl_easy_init();
}

HttpClient::~HttpClient()
{
    curl_easy_cleanup(FCurl);
}

void HttpClient::SetUserAgent(const QString &AUserAgent)
{
    FUserAgent = AUserAgent;
}

void HttpClient::SetReferer(const QString &AReferer)
{
    FReferer = AReferer;
}

void HttpClient::SetRange(qint64 AFrom, qint64 ATo)
{
    FRangeFrom = AFrom;
    FRangeTo = ATo;
}

void HttpClient::Head(const QString &AUrl)
{
    Perform(AUrl, true, nullptr);
}

void HttpClient::Get(const QString &AUrl, const std::function<bool(const char *, qsizetype)> &ASink)
{
    Perform(AUrl, false, &ASink);
}

QByteArray HttpClient::Get(const QString &AUrl)
{
    QByteArray data;
    Get(AUrl, [&data](const char *AData, qsizetype ASize) {
        data.append(AData, ASize);
        return true;
    });
    return data;
}

const HttpResponse &HttpClient::Response() const
{
    return FResponse;
}

const HttpResponse &HttpClient::CurrentResponse() const
{
    return *FCurrent;
}

void HttpClient::Abort()
{
    FAbort.store(true);
}

void HttpClient::SetAbortFlag(const std::atomic<bool> *AFlag)
{
    FAbortFlag = AFlag;
}

void HttpClient::Disconnect()
{
    // A fresh handle drops the connection cache; options are set again for every request.
    curl_easy_cleanup(FCurl);
    FCurl = curl_easy_init();
}

void HttpClient::Perform(const QString &AUrl, bool AHead, const std::function<bool(const char *, qsizetype)> *ASink)
{
    FResponse = HttpResponse();
    QString url = AUrl.trimmed();
    CheckScheme(url);
    for (int redirects = 0;; ++redirects) {
        Transfer transfer;
        transfer.Abort = &FAbort;
        transfer.AbortFlag = FAbortFlag;
        transfer.ReadTimeOut = ReadTimeOut();
        transfer.OnWork = &OnWork;
        transfer.Sink = ASink;
        FCurrent = &transfer.Response;
        try {
            PerformOne(transfer, url, AHead);
        } catch (...) {
            FCurrent = &FResponse;
            throw;
        }
        FCurrent = &FResponse;
        FResponse = transfer.Response;
        FResponse.Url = url;
        char *target = nullptr;
        curl_easy_getinfo(FCurl, CURLINFO_REDIRECT_URL, &target);
        if (!IsRedirect(FResponse.Code) || !target)
            break;
        if (redirects >= kMaxRedirects)
            throw NetError(NetError::Failure, QStringLiteral("Too many redirects"));
        url = QString::fromUtf8(target);
        CheckScheme(url);
        if (OnRedirect && !OnRedirect(url))
            return;
    }
    if (FResponse.Code >= 400)
        throw NetError(NetError::HttpStatus, FResponse.StatusLine, FResponse.Code);
}

void HttpClient::ApplyOptions(Transfer &ATransfer, const QString &AUrl, bool AHead)
{
    const QByteArray url = AUrl.toUtf8();
    curl_easy_setopt(FCurl, CURLOPT_URL, url.constData()); // libcurl copies option strings
    curl_easy_setopt(FCurl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(FCurl, CURLOPT_FOLLOWLOCATION, 0L); // hops are followed here, one by one
    curl_easy_setopt(FCurl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(FCurl, CURLOPT_NOBODY, AHead ? 1L : 0L);
    if (!AHead)
        curl_easy_setopt(FCurl, CURLOPT_HTTPGET, 1L);
    curl_easy_setopt(FCurl, CURLOPT_CONNECTTIMEOUT_MS, long(ReadTimeOut()));
    curl_easy_setopt(FCurl, CURLOPT_USERAGENT, FUserAgent.isEmpty() ? nullptr : FUserAgent.toUtf8().constData());
    curl_easy_setopt(FCurl, CURLOPT_REFERER, FReferer.isEmpty() ? nullptr : FReferer.toUtf8().constData());
    const QByteArray range = FRangeFrom < 0 ? QByteArray()
                                            : QByteArray::number(FRangeFrom) + '-'
                                                  + (FRangeTo < 0 ? QByteArray() : QByteArray::number(FRangeTo));
    curl_easy_setopt(FCurl, CURLOPT_RANGE, range.isEmpty() ? nullptr : range.constData());
    curl_easy_setopt(FCurl, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(FCurl, CURLOPT_HEADERDATA, &ATransfer);
    curl_easy_setopt(FCurl, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(FCurl, CURLOPT_WRITEDATA, &ATransfer);
    curl_easy_setopt(FCurl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(FCurl, CURLOPT_XFERINFOFUNCTION, &ProgressCallback);
    curl_easy_setopt(FCurl, CURLOPT_XFERINFODATA, &ATransfer);
    curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, ATransfer.ErrorBuffer);
}

void HttpClient::PerformOne(Transfer &ATransfer, const QString &AUrl, bool AHead)
{
    if (ATransfer.Aborted())
        throw NetError(NetError::Aborted, QStringLiteral("Aborted"));
    ApplyOptions(ATransfer, AUrl, AHead);
    ATransfer.LastActivity = Clock::now();
    const CURLcode code = curl_easy_perform(FCurl);
    curl_easy_setopt(FCurl, CURLOPT_ERRORBUFFER, nullptr);
    if (code == CURLE_OK || (code == CURLE_WRITE_ERROR && ATransfer.SinkStopped))
        return;
    if (ATransfer.TimedOut || code == CURLE_OPERATION_TIMEDOUT)
        throw NetError(NetError::TimedOut, QStringLiteral("Read timed out."));
    if (ATransfer.Aborted() || ATransfer.Stopped)
        throw NetError(NetError::Aborted, QStringLiteral("Aborted"));
    const QString detail = QString::fromUtf8(ATransfer.ErrorBuffer);
    throw NetError(NetError::Failure, detail.isEmpty() ? QString::fromUtf8(curl_easy_strerror(code)) : detail);
}

