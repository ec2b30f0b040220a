#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/NetClient.h"

class CurlHandle;

// What a request left to look at: the last response, after any redirects followed.
struct HttpResponse
{
    int Code = 0;
    QString StatusLine; // "HTTP/1.1 200 OK"
    QString Version;    // "HTTP/1.1"
    QString ContentType; // the whole header value, parameters included
    QStringList RawHeaders;
    QString Location;
    QString Server;
    QString AcceptRanges;
    QString ContentRange;
    qint64 ContentLength = -1; // -1 when the response did not announce it
    int RetryAfter = -1;       // seconds from a Retry-After header, -1 without one
    QString Url;               // the URL the response came from

    // Takes one header line as received (line end included or not); true when it was a status
    // line, which starts a new response and forgets the previous one's headers.
    bool ReadHeaderLine(const QString &ALine);

    // The content type without parameters ("text/html"), and its charset parameter.
    QString MediaType() const;
    QString Charset() const;
};

// The value of the first of AHeaderLines ("Name: value") named AName, without regard to case;
// null when there is none.
QString HeaderLineValue(const QStringList &AHeaderLines, QStringView AName);
// A Content-Type value without its parameters ("text/html").
QString MediaTypeOf(const QString &AContentType);

// A blocking HTTP(S) client over one libcurl handle, for one worker thread at a time.
// Only http, https and ftp URLs are accepted, on redirects too; at most 20 redirects are
// followed, each announced to OnRedirect first; TLS peers are verified unless the process's
// RequestOptions say otherwise, which also may replace the user agent. Cookies are kept only in
// the run's store the client is given (NetClient::SetCookies). Every failure throws
// NetError; a response with status 400 or above is a failure that keeps its code, and a 429 or
// 503 also the server's Retry-After; a response header larger than 256 KB is Rejected.
class HttpClient : public NetClient
{
public:
    HttpClient();
    ~HttpClient() override;

    void SetUserAgent(const QString &AUserAgent);
    void SetReferer(const QString &AReferer);
    // Asks for a gzip- or deflate-compressed body and hands it on decoded. Off by default: a
    // file is saved as the server sends it, and its size and ranges are those of those bytes.
    void SetAcceptCompressed(bool AValue);
    // Asks for bytes AFrom..ATo (inclusive); ATo < 0 leaves the range open. AFrom < 0 clears it.
    void SetRange(qint64 AFrom, qint64 ATo);
    // Sent with a range as If-Range: the server serves the range only while the file is still
    // the version of AValidator (an ETag or a Last-Modified date), else the whole file with a 200.
    // Empty sends none.
    void SetIfRange(const QString &AValidator);
    // Sent as If-None-Match (AETag) and If-Modified-Since (ALastModified), each when not empty:
    // while the file is still that version the server answers 304, which is no failure and has
    // no body.
    void SetConditions(const QString &AETag, const QString &ALastModified);
    // Hands the sink pieces of up to 256 KB instead of libcurl's 16 KB: a sink that writes to
    // disk does a few big writes instead of many small ones. Off by default: a sink that keeps
    // the body in memory gains nothing from it, and the handle keeps a buffer that size.
    void SetLargePieces(bool AValue);

    // Milliseconds each transfer (each hop of a redirect) may take in all, however steadily its
    // bytes arrive; 0, the default, sets no limit: a large file takes as long as it takes.
    void SetTimeLimit(int AMilliseconds);

    // Called on the worker before following a redirect to ATarget; false stops there, and the
    // request then ends without error and without a body.
    std::function<bool(const QString &ATarget)> OnRedirect;
    // Called as bytes arrive; false aborts the transfer (NetError::Aborted).
    std::function<bool(qint64 AReceived, qint64 ATotal)> OnWork;

    void Head(const QString &AUrl);
    // The body of a 2xx response goes to ASink piece by piece; a sink that returns false ends
    // the transfer there, without error. Bodies of redirects and failures never reach it.
    void Get(const QString &AUrl, const std::function<bool(const char *AData, qsizetype ASize)> &ASink);
    QByteArray Get(const QString &AUrl);

    const HttpResponse &Response() const;
    // The response being received, for a sink that decides by its headers; worker thread only.
    const HttpResponse &CurrentResponse() const;
    // Stops a running transfer from any thread; it fails with NetError::Aborted.
    void Abort();
    // A flag owned by someone else (a worker's stop flag) that aborts transfers the same way.
    void SetAbortFlag(const std::atomic<bool> *AFlag);
    void Disconnect() override;

    struct Transfer;

private:
    void Perform(const QString &AUrl, bool AHead,
                 const std::function<bool(const char *, qsizetype)> *ASink);
    void PerformOne(Transfer &ATransfer, const QString &AUrl, bool AHead);
    void ApplyOptions(Transfer &ATransfer, const QString &AUrl, bool AHead);

    std::unique_ptr<CurlHandle> FCurl;
    QString FUserAgent;
    QString FReferer;
    bool FAcceptCompressed = false;
    bool FLargePieces = false;
    int FTimeLimit = 0;
    qint64 FRangeFrom = -1;
    qint64 FRangeTo = -1;
    QString FIfRange;
    QString FIfNoneMatch;
    QString FIfModifiedSince;
    HttpResponse FResponse;
    const HttpResponse *FCurrent = &FResponse;
    std::atomic<bool> FAbort{false};
    const std::atomic<bool> *FAbortFlag = nullptr;
};
