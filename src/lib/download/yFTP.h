#pragma once

#include "download/DownloadClient.h"
#include "download/TransferThreads.h"

// The client of every FTP worker.
std::unique_ptr<NetClient> NewFtpClient();

// The header record of an FTP request.
class TyaFTPResponseHeaderInfo : public TyaResponseHeaderInfo
{
public:
    TyaFTPResponseHeaderInfo();

    static std::unique_ptr<TyaResponseHeaderInfo> Create();

    bool CanResume() const;
    void SetCanResume(bool AValue);

    void Assign(const TyaResponseHeaderInfo &ASource) override;

private:
    bool FCanResume = false;
};

class TyaFTPClientHelper : public TyaClientHelper
{
public:
    static const TyaFTPClientHelper *GetClass();

    // Splits the URL into user name, password, host, port (21 when missing or not a number)
    // and the path with parameters; the referer is not used.
    void PrepareRequest(const QString &AUrl, TyaResponseHeaderInfo *AHeaderInfo,
                        const QString &AReferer) const override;
    // FTP files are always fetched in one piece.
    bool AcceptRanges(const QStringList &ARawHeaders) const override;
};

// Logs in and asks for the file's size (-1 when the server does not tell).
class TyaFTPGetHeadThread : public TyaGetHeadThread
{
    Q_OBJECT

public:
    explicit TyaFTPGetHeadThread(TyaDownloadClient *AClient);

    static TyaGetHeadThread *Create(TyaDownloadClient *AClient);

    TyaFTPResponseHeaderInfo *ResponseHeaderInfo() const;

protected:
    TyaTCPClientClass GetTCPClientClass() const override;
    void GetHead(NetClient *AClient) override;
};

// Retrieves the whole file (from StartPos when the segment asks to resume).
class TyaFTPDownloadThread
    : public TyaSchemeDownloadThread<TyaFTPDownloadThread, TyaFTPResponseHeaderInfo, &NewFtpClient>
{
    Q_OBJECT

public:
    using TyaSchemeDownloadThread::TyaSchemeDownloadThread;

protected:
    void Download(NetClient *AClient) override;
};
