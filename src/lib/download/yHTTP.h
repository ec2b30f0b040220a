#pragma once

#include <cstdint>

#include "download/DownloadClient.h"
#include "download/TransferThreads.h"

struct HttpResponse;

// The user agent of every HTTP request the program sends, pages and files alike.
QString UserAgentText();
// The client of every HTTP worker, pages' and files' alike.
std::unique_ptr<NetClient> NewHttpClient();

enum TyaHTTPProtocolVersion : std::uint8_t {
    pv1_0,
    pv1_1,
};

// The header record of an HTTP request: the entity headers and the status of the response.
class TyaHTTPResponseHeaderInfo : public TyaResponseHeaderInfo
{
public:
    TyaHTTPResponseHeaderInfo();

    static std::unique_ptr<TyaResponseHeaderInfo> Create();

    QString Location() const;
    void SetLocation(const QString &AValue);
    TyaHTTPProtocolVersion ResponseVersion() const;
    void SetResponseVersion(TyaHTTPProtocolVersion AValue);
    int ResponseCode() const;
    void SetResponseCode(int AValue);
    // The whole status line.
    QString ResponseText() const;
    void SetResponseText(const QString &AValue);
    QString Server() const;
    void SetServer(const QString &AValue);

    void Assign(const TyaResponseHeaderInfo &ASource) override;
    // Takes the entity headers and the status of the HTTP client's response.
    void AssignResponse(const HttpResponse &AResponse);

private:
    QString FLocation;
    TyaHTTPProtocolVersion FResponseVersion = pv1_1;
    int FResponseCode = 0;
    QString FResponseText;
    QString FServer;
};

class TyaHTTPClientHelper : public TyaClientHelper
{
public:
    static const TyaHTTPClientHelper *GetClass();

    // True when an "Accept-Ranges" line announces a unit other than "none".
    bool AcceptRanges(const QStringList &ARawHeaders) const override;
    // For an HTTP record a successful status; the inherited test otherwise.
    bool CheckGetData(const TyaResponseHeaderInfo *AHeaderInfo) const override;
    // The GET's own answer tells the size: a HEAD before it would only cost a round trip.
    bool NeedsProbe() const override;
};

// GET of one segment: with a byte range when the download has several segments, answered
// with exactly that range of the version of the file the segments were planned by (206, a
// matching Content-Range and total length, the same ETag or Last-Modified) or not written at
// all. The first GET of a download asks for the whole file; its answer's size and Accept-Ranges
// decide whether it stops after segment 0 while range GETs fetch the rest.
class TyaHTTPDownloadThread
    : public TyaSchemeDownloadThread<TyaHTTPDownloadThread, TyaHTTPResponseHeaderInfo, &NewHttpClient>
{
    Q_OBJECT

public:
    using TyaSchemeDownloadThread::TyaSchemeDownloadThread;

protected:
    void Download(NetClient *AClient) override;
    // yetFinal for a 401, 403, 404 or 410 and for what can never be fetched, else yetNormal.
    TyaObjectErrorType GetErrorType() const override;

private:
    bool IsRangeAnswer(const HttpResponse &AResponse) const;
    void TakeHttpAnswer(const HttpResponse &AResponse);
};
