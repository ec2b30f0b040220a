#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "platform/NetClient.h"

class CurlHandle;

// A blocking FTP client over one libcurl handle, for one worker thread at a time: log-in,
// the size of a file, and a passive binary retrieval of a whole file, possibly resumed.
// Only ftp is spoken. The control connection stays open between calls on the same server and
// account. ReadTimeOut bounds the connect and every wait for a byte (NetError::TimedOut).
// Every failure throws NetError.
class FtpClient : public NetClient
{
public:
    FtpClient();
    ~FtpClient() override;

    void SetHost(const QString &AHost);
    void SetPort(int APort);
    // An empty user name logs in anonymously (libcurl's defaults).
    void SetUserName(const QString &AUserName);
    void SetPassword(const QString &APassword);

    // Called as bytes arrive with the bytes of this retrieval so far and the bytes it will
    // bring (0 while unknown); false aborts the transfer (NetError::Aborted).
    std::function<bool(qint64 AReceived, qint64 ATotal)> OnWork;

    // ARemoteFile below is the path after host and port as it stands in the URL
    // ("/pub/a%20b.zip"): percent escapes are kept as given; any other character a URL path
    // cannot hold is escaped, so it stays part of the name.

    // The server's SIZE answer in bytes; -1 when the server does not tell.
    qint64 Size(const QString &ARemoteFile);
    // The file's bytes from AResumeFrom on (the server is asked to resume there when it is
    // above 0) go to ASink piece by piece; a sink that returns false ends the transfer there,
    // without error.
    void Get(const QString &ARemoteFile, qint64 AResumeFrom,
             const std::function<bool(const char *AData, qsizetype ASize)> &ASink);

    // Stops a running transfer, and every later one, from any thread; it fails with
    // NetError::Aborted.
    void Abort();
    // A flag owned by someone else (a worker's stop flag) that aborts transfers the same way.
    void SetAbortFlag(const std::atomic<bool> *AFlag);
    void Disconnect() override;

    struct Transfer;

private:
    void Perform(const QString &ARemoteFile, bool ASizeOnly, qint64 AResumeFrom,
                 const std::function<bool(const char *, qsizetype)> *ASink);
    void ApplyOptions(Transfer &ATransfer, const QString &ARemoteFile, bool ASizeOnly, qint64 AResumeFrom);
    QString Url(const QString &ARemoteFile) const;

    std::unique_ptr<CurlHandle> FCurl;
    QString FHost;
    int FPort = 21;
    QString FUserName;
    QString FPassword;
    std::atomic<bool> FAbort{false};
    const std::atomic<bool> *FAbortFlag = nullptr;
};
