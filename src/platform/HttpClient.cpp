#include "platform/HttpClient.h"

#include <QByteArray>
#include <QDateTime>

#include <climits>

#include "platform/CookieStore.h"
#include "platform/CurlTransfer.h"
#include "platform/NetError.h"
#include "platform/RequestOptions.h"

namespace {

constexpr int kMaxRedirects = 20;
// libcurl refuses more than 300 KB of header as a broken connection, and one line over 100 KB as
// a lack of memory; a header this large is stopped here first, and called what it is.
constexpr size_t kMaxHeaderBytes = 256 * 1024;

bool IsRedirect(int ACode)
{
    return ACode == 301 || ACode == 302 || ACode == 303 || ACode == 307 || ACode == 308;
}

void CheckScheme(const QString &AUrl)
{
    // Asked for every request and redirect: the scheme is read off the text before the first
    // colon, not by parsing the whole URL.
    const qsizetype colon = AUrl.indexOf(u':');
    const QStringView scheme = colon < 0 ? QStringView() : QStringView(AUrl).first(colon);
    if (scheme.compare(u"http", Qt::CaseInsensitive) != 0 && scheme.compare(u"https", Qt::CaseInsensitive) != 0)
        throw NetError(NetError::Failure, QStringLiteral("Unsupported protocol: %1").arg(AUrl));
}

QString HeaderValue(const QString &ALine)
{
    return QStringView(ALine).sliced(ALine.indexOf(u':') + 1).trimmed().toString();
}

// Retry-After holds seconds or a date; -1 when it holds neither.
int RetryAfterSeconds(const QString &AValue)
{
    bool ok = false;
    const int seconds = AValue.toInt(&ok);
    if (ok)
        return qMax(0, seconds);
    // HTTP dates end in "GMT", which Qt's RFC 2822 reading does not take.
    QString text = AValue;
    if (text.endsWith(QStringLiteral(" GMT")))
        text = text.chopped(4) + QStringLiteral(" +0000");
    const QDateTime date = QDateTime::fromString(text, Qt::RFC2822Date);
    if (!date.isValid())
        return -1;
    return int(qBound(qint64(0), QDateTime::currentDateTimeUtc().secsTo(date), qint64(INT_MAX)));
}

}

struct HttpClient::Transfer
{
    Transfer(const HttpClient &AClient, const std::function<bool(const char *, qsizetype)> *ASink)
        : Watch(AClient.FAbort, AClient.FAbortFlag, AClient.ReadTimeOut(), AClient.OnWork)
        , Sink(ASink)
    {
        Watch.SetReporting(false);
        Watch.SetTimeLimit(AClient.FTimeLimit);
    }
    ~Transfer() { curl_slist_free_all(Headers); }

    CurlTransfer Watch;
    const std::function<bool(const char *, qsizetype)> *Sink;
    HttpResponse Response;
    // Request header lines of our own; libcurl reads them while the transfer runs.
    curl_slist *Headers = nullptr;
    size_t HeaderBytes = 0;
    // A response header is being received (or none has begun): what fails now fails the header.
    bool InHeader = true;

    // Only final responses carry a body for the caller: not redirects, not errors.
    bool WantsBody() const { return Response.Code >= 200 && Response.Code < 300; }
};

namespace {

size_t HeaderCallback(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *transfer = static_cast<HttpClient::Transfer *>(AUser);
    const size_t size = ASize * ACount;
    transfer->Watch.Touch();
    transfer->HeaderBytes += size;
    if (transfer->HeaderBytes > kMaxHeaderBytes)
        return 0;
    // The line break and edge blanks go before the text is made: it is then taken as it is.
    const char *begin = AData;
    const char *end = AData + size;
    while (begin < end && (*begin == ' ' || *begin == '\t'))
        ++begin;
    while (end > begin && (end[-1] == '\r' || end[-1] == '\n' || end[-1] == ' ' || end[-1] == '\t'))
        --end;
    if (transfer->Response.ReadHeaderLine(QString::fromLatin1(begin, end - begin))) {
        transfer->InHeader = true;
        transfer->Watch.SetReporting(transfer->WantsBody());
    } else if (begin == end) {
        transfer->InHeader = false;
    }
    return size;
}

size_t WriteCallback(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *transfer = static_cast<HttpClient::Transfer *>(AUser);
    const size_t size = ASize * ACount;
    transfer->Watch.Touch();
    if (!transfer->Sink || !transfer->WantsBody())
        return size;
    if (!(*transfer->Sink)(AData, qsizetype(size))) {
        transfer->Watch.StopQuietly();
        return 0;
    }
    return size;
}

}

bool HttpResponse::ReadHeaderLine(const QString &ALine)
{
    const QString line = ALine.trimmed();
    if (line.startsWith(QStringLiteral("HTTP/"), Qt::CaseInsensitive)) {
        // A new response (after 100 Continue, say): forget the previous one's headers.
        *this = HttpResponse();
        StatusLine = line;
        // The first two fields, cut in place: "HTTP/1.1 200 OK".
        const QStringView status(line);
        const qsizetype first = status.indexOf(u' ');
        Version = (first < 0 ? status : status.first(first)).toString();
        if (first >= 0) {
            const qsizetype second = status.indexOf(u' ', first + 1);
            Code = status.sliced(first + 1, (second < 0 ? status.size() : second) - first - 1).toInt();
        }
        return true;
    }
    const qsizetype colon = line.indexOf(u':');
    if (colon < 0)
        return false;
    RawHeaders.append(line);
    // Every response brings a dozen lines: compared in place, not cut into new strings.
    const QStringView name = QStringView(line).left(colon).trimmed();
    // The length first: a case-blind compare folds every character through the Unicode tables.
    const auto is = [name](QLatin1String AName) {
        return name.size() == AName.size() && name.compare(AName, Qt::CaseInsensitive) == 0;
    };
    if (is(QLatin1String("content-type")))
        ContentType = HeaderValue(line);
    else if (is(QLatin1String("location")))
        Location = HeaderValue(line);
    else if (is(QLatin1String("server")))
        Server = HeaderValue(line);
    else if (is(QLatin1String("accept-ranges")))
        AcceptRanges = HeaderValue(line);
    else if (is(QLatin1String("content-range")))
        ContentRange = HeaderValue(line);
    else if (is(QLatin1String("retry-after")))
        RetryAfter = RetryAfterSeconds(HeaderValue(line));
    else if (is(QLatin1String("content-length"))) {
        bool ok = false;
        const qint64 length = HeaderValue(line).toLongLong(&ok);
        ContentLength = ok && length >= 0 ? length : -1;
    }
    return false;
}

QString HeaderLineValue(const QStringList &AHeaderLines, QStringView AName)
{
    for (const QString &line : AHeaderLines) {
        const qsizetype colon = line.indexOf(u':');
        if (colon >= 0 && QStringView(line).left(colon).trimmed().compare(AName, Qt::CaseInsensitive) == 0)
            return HeaderValue(line);
    }
    return {};
}

QString MediaTypeOf(const QString &AContentType)
{
    return AContentType.section(u';', 0, 0).trimmed();
}

QString HttpResponse::MediaType() const
{
    return MediaTypeOf(ContentType);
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
    : FCurl(TakeCurlHandle())
{
}

HttpClient::~HttpClient()
{
    GiveBackCurlHandle(std::move(FCurl));
}

void HttpClient::SetUserAgent(const QString &AUserAgent)
{
    FUserAgent = AUserAgent;
}

void HttpClient::SetReferer(const QString &AReferer)
{
    FReferer = AReferer;
}

void HttpClient::SetAcceptCompressed(bool AValue)
{
    FAcceptCompressed = AValue;
}

void HttpClient::SetRange(qint64 AFrom, qint64 ATo)
{
    FRangeFrom = AFrom;
    FRangeTo = ATo;
}

void HttpClient::SetIfRange(const QString &AValidator)
{
    FIfRange = AValidator;
}

void HttpClient::SetConditions(const QString &AETag, const QString &ALastModified)
{
    FIfNoneMatch = AETag;
    FIfModifiedSince = ALastModified;
}

void HttpClient::SetLargePieces(bool AValue)
{
    FLargePieces = AValue;
}

void HttpClient::SetTimeLimit(int AMilliseconds)
{
    FTimeLimit = AMilliseconds;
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
    FCurl = std::make_unique<CurlHandle>();
}

void HttpClient::Perform(const QString &AUrl, bool AHead, const std::function<bool(const char *, qsizetype)> *ASink)
{
    FResponse = HttpResponse();
    QString url = AUrl.trimmed();
    CheckScheme(url);
    for (int redirects = 0;; ++redirects) {
        Transfer transfer(*this, ASink);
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
        curl_easy_getinfo(FCurl->Easy(), CURLINFO_REDIRECT_URL, &target);
        if (!IsRedirect(FResponse.Code) || !target)
            break;
        if (redirects >= kMaxRedirects)
            throw NetError(NetError::Rejected, QStringLiteral("Too many redirects"));
        url = QString::fromUtf8(target);
        CheckScheme(url);
        if (OnRedirect && !OnRedirect(url))
            return;
    }
    if (FResponse.Code >= 400) {
        const bool busy = FResponse.Code == 429 || FResponse.Code == 503;
        throw NetError(NetError::HttpStatus, FResponse.StatusLine, FResponse.Code, busy ? FResponse.RetryAfter : -1);
    }
}

void HttpClient::ApplyOptions(Transfer &ATransfer, const QString &AUrl, bool AHead)
{
    CURL *curl = FCurl->Easy();
    const QByteArray url = AUrl.toUtf8();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData()); // libcurl copies option strings
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L); // hops are followed here, one by one
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, FLargePieces ? 256L * 1024 : 0L); // 0: libcurl's own
    curl_easy_setopt(curl, CURLOPT_NOBODY, AHead ? 1L : 0L);
    if (!AHead)
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    const RequestOptions &options = GetRequestOptions();
    const QString userAgent = options.UserAgent.isEmpty() ? FUserAgent : options.UserAgent;
    curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent.isEmpty() ? nullptr : userAgent.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_CAINFO,
                     options.CaCertificate.isEmpty() ? nullptr : options.CaCertificate.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, options.VerifyPeer ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, options.VerifyPeer ? 2L : 0L);
    const QString referer = options.Referer.isEmpty() ? FReferer : options.Referer;
    curl_easy_setopt(curl, CURLOPT_REFERER, referer.isEmpty() ? nullptr : referer.toUtf8().constData());
    // Also makes libcurl decode a body a server compressed without being asked.
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, FAcceptCompressed ? "gzip, deflate" : nullptr);
    const QByteArray range = FRangeFrom < 0 ? QByteArray()
                                            : QByteArray::number(FRangeFrom) + '-'
                                                  + (FRangeTo < 0 ? QByteArray() : QByteArray::number(FRangeTo));
    curl_easy_setopt(curl, CURLOPT_RANGE, range.isEmpty() ? nullptr : range.constData());
    if (!range.isEmpty() && !FIfRange.isEmpty())
        ATransfer.Headers = curl_slist_append(nullptr, QByteArray("If-Range: " + FIfRange.toLatin1()).constData());
    if (!FIfNoneMatch.isEmpty())
        ATransfer.Headers =
            curl_slist_append(ATransfer.Headers, QByteArray("If-None-Match: " + FIfNoneMatch.toLatin1()).constData());
    if (!FIfModifiedSince.isEmpty())
        ATransfer.Headers = curl_slist_append(
            ATransfer.Headers, QByteArray("If-Modified-Since: " + FIfModifiedSince.toLatin1()).constData());
    for (const QByteArray &header : options.Headers)
        ATransfer.Headers = curl_slist_append(ATransfer.Headers, header.constData());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, ATransfer.Headers);
    // The run's cookies, on every hop of a redirect too. Sharing them does not switch libcurl's
    // cookie engine on; an empty cookie file name does, without reading a file. libcurl keeps
    // the names given before: the list is emptied first, so it does not grow hop after hop.
    const CookieStore *cookies = Cookies().get();
    curl_easy_setopt(curl, CURLOPT_COOKIEFILE, nullptr);
    if (cookies)
        curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
    curl_easy_setopt(curl, CURLOPT_SHARE, cookies ? cookies->Share() : nullptr);
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &HeaderCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ATransfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ATransfer);
}

void HttpClient::PerformOne(Transfer &ATransfer, const QString &AUrl, bool AHead)
{
    ApplyOptions(ATransfer, AUrl, AHead);
    const CURLcode code = ATransfer.Watch.Perform(*FCurl);
    // libcurl reports a header line too long for it as a lack of memory.
    if (ATransfer.HeaderBytes > kMaxHeaderBytes || (code == CURLE_OUT_OF_MEMORY && ATransfer.InHeader))
        throw NetError(NetError::Rejected, QStringLiteral("The response header is too large"));
    if (code != CURLE_OK)
        throw ATransfer.Watch.Error(code);
}
