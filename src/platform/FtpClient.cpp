#include "platform/FtpClient.h"

#include <QByteArray>
#include <QUrl>

#include "platform/CurlTransfer.h"
#include "platform/NetError.h"

struct FtpClient::Transfer
{
    Transfer(const FtpClient &AClient, const QString &ARemoteFile,
             const std::function<bool(const char *, qsizetype)> *ASink)
        : Watch(AClient.FAbort, AClient.FAbortFlag, AClient.ReadTimeOut(), AClient.OnWork)
        , Sink(ASink)
        , Server(AClient.FHost + u':' + QString::number(AClient.FPort))
        , RemoteFile(ARemoteFile)
    {
    }

    NetError Error(CURL *AHandle, CURLcode ACode) const;

    CurlTransfer Watch;
    const std::function<bool(const char *, qsizetype)> *Sink;
    QString Server;     // "host:port", for messages
    QString RemoteFile; // as the caller gave it, for messages
    QString LastReply;  // the server's last reply line ("550 No such file or directory.")
};

namespace {

bool IsReply(const QString &ALine)
{
    return ALine.size() >= 3 && ALine[0].isDigit() && ALine[1].isDigit() && ALine[2].isDigit()
           && (ALine.size() == 3 || ALine[3] == u' ' || ALine[3] == u'-');
}

// libcurl hands the server's reply lines to the header callback, and for a size query a few
// header lines of its own making ("Content-Length: 12"), which are no replies.
size_t ReplyCallback(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *transfer = static_cast<FtpClient::Transfer *>(AUser);
    const size_t size = ASize * ACount;
    transfer->Watch.Touch();
    const QString line = QString::fromUtf8(AData, qsizetype(size)).trimmed();
    if (IsReply(line))
        transfer->LastReply = line;
    return size;
}

bool IsHexDigit(char AChar)
{
    return (AChar >= '0' && AChar <= '9') || (AChar >= 'a' && AChar <= 'f') || (AChar >= 'A' && AChar <= 'F');
}

// Percent escapes and the characters a URL path holds as they are stay as given; any other
// byte (space, '?', '#', a '%' that starts no escape, control and non-ASCII bytes) is escaped,
// so that it stays part of the name.
QByteArray UrlPath(const QString &ARemoteFile)
{
    static const QByteArray kept = QByteArrayLiteral("/!$&'()*+,;=:@-._~");
    static const char hex[] = "0123456789ABCDEF";
    const QByteArray bytes = ARemoteFile.toUtf8();
    QByteArray path;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        const bool escape = c == '%' && i + 2 < bytes.size() && IsHexDigit(bytes[i + 1]) && IsHexDigit(bytes[i + 2]);
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || kept.contains(c);
        if (escape || plain) {
            path += c;
        } else {
            path += '%';
            path += hex[uchar(c) >> 4];
            path += hex[uchar(c) & 15];
        }
    }
    return path;
}

size_t WriteCallback(char *AData, size_t ASize, size_t ACount, void *AUser)
{
    auto *transfer = static_cast<FtpClient::Transfer *>(AUser);
    const size_t size = ASize * ACount;
    transfer->Watch.Touch();
    if (transfer->Sink && !(*transfer->Sink)(AData, qsizetype(size))) {
        transfer->Watch.StopQuietly();
        return 0;
    }
    return size;
}

}

NetError FtpClient::Transfer::Error(CURL *AHandle, CURLcode ACode) const
{
    // Only a refusal explains a failure; an earlier harmless reply would mislead.
    const QString reply = LastReply.startsWith(u'4') || LastReply.startsWith(u'5')
                              ? QStringLiteral(" (%1)").arg(LastReply)
                              : QString();
    switch (ACode) {
    case CURLE_LOGIN_DENIED:
        return NetError(NetError::Failure, QStringLiteral("Log-in refused by %1").arg(Server) + reply);
    case CURLE_REMOTE_FILE_NOT_FOUND:
        return NetError(NetError::Failure, QStringLiteral("File not found: %1").arg(RemoteFile) + reply);
    case CURLE_FTP_COULDNT_RETR_FILE:
        return NetError(NetError::Failure, QStringLiteral("Cannot retrieve %1").arg(RemoteFile) + reply);
    case CURLE_REMOTE_ACCESS_DENIED:
        return NetError(NetError::Failure, QStringLiteral("Cannot enter the folder of %1").arg(RemoteFile) + reply);
    case CURLE_COULDNT_RESOLVE_HOST:
        return Watch.Error(ACode);
    case CURLE_COULDNT_CONNECT: {
        long error = 0;
        curl_easy_getinfo(AHandle, CURLINFO_OS_ERRNO, &error);
        const QString why = error ? qt_error_string(int(error)) : Watch.Detail(ACode);
        return NetError(NetError::Failure, QStringLiteral("Cannot connect to %1: %2").arg(Server, why));
    }
    default:
        return NetError(NetError::Failure, Watch.Detail(ACode) + reply);
    }
}

FtpClient::FtpClient()
    : FCurl(std::make_unique<CurlHandle>())
{
}

FtpClient::~FtpClient() = default;

void FtpClient::SetHost(const QString &AHost)
{
    FHost = AHost;
}

void FtpClient::SetPort(int APort)
{
    FPort = APort;
}

void FtpClient::SetUserName(const QString &AUserName)
{
    FUserName = AUserName;
}

void FtpClient::SetPassword(const QString &APassword)
{
    FPassword = APassword;
}

qint64 FtpClient::Size(const QString &ARemoteFile)
{
    Perform(ARemoteFile, true, 0, nullptr);
    curl_off_t size = -1;
    curl_easy_getinfo(FCurl->Easy(), CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &size);
    return size;
}

void FtpClient::Get(const QString &ARemoteFile, qint64 AResumeFrom,
                    const std::function<bool(const char *, qsizetype)> &ASink)
{
    Perform(ARemoteFile, false, AResumeFrom, &ASink);
}

void FtpClient::Abort()
{
    FAbort.store(true);
}

void FtpClient::SetAbortFlag(const std::atomic<bool> *AFlag)
{
    FAbortFlag = AFlag;
}

void FtpClient::Disconnect()
{
    // A fresh handle drops the control connection; options are set again for every request.
    FCurl = std::make_unique<CurlHandle>();
}

QString FtpClient::Url(const QString &ARemoteFile) const
{
    // The host goes through QUrl so that nothing but a host lands there ("a@b" would log in
    // as "a" at "b"); IPv6 addresses get their brackets.
    QUrl server;
    server.setScheme(QStringLiteral("ftp"));
    server.setHost(FHost, QUrl::StrictMode);
    server.setPort(FPort);
    if (!server.isValid() || server.host().isEmpty())
        throw NetError(NetError::Failure, QStringLiteral("Invalid FTP server: %1:%2").arg(FHost).arg(FPort));
    const QByteArray path = UrlPath(ARemoteFile);
    return server.toString(QUrl::FullyEncoded) + (path.startsWith('/') ? QString() : QStringLiteral("/"))
           + QString::fromLatin1(path);
}

void FtpClient::ApplyOptions(Transfer &ATransfer, const QString &ARemoteFile, bool ASizeOnly, qint64 AResumeFrom)
{
    CURL *curl = FCurl->Easy();
    const QByteArray url = Url(ARemoteFile).toLatin1();
    curl_easy_setopt(curl, CURLOPT_URL, url.constData()); // libcurl copies option strings
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "ftp");
    const bool anonymous = FUserName.isEmpty();
    curl_easy_setopt(curl, CURLOPT_USERNAME, anonymous ? nullptr : FUserName.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_PASSWORD, anonymous ? nullptr : FPassword.toUtf8().constData());
    curl_easy_setopt(curl, CURLOPT_FTPPORT, nullptr); // passive mode
    // libcurl's own waits for a reply, QUIT's on closing included, end after the read time-out
    // too (in whole seconds).
    curl_easy_setopt(curl, CURLOPT_SERVER_RESPONSE_TIMEOUT, long((ReadTimeOut() + 999) / 1000));
    curl_easy_setopt(curl, CURLOPT_NOBODY, ASizeOnly ? 1L : 0L);
    curl_easy_setopt(curl, CURLOPT_RESUME_FROM_LARGE, curl_off_t(AResumeFrom > 0 ? AResumeFrom : 0));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, &ReplyCallback);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &ATransfer);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &WriteCallback);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &ATransfer);
}

void FtpClient::Perform(const QString &ARemoteFile, bool ASizeOnly, qint64 AResumeFrom,
                        const std::function<bool(const char *, qsizetype)> *ASink)
{
    Transfer transfer(*this, ARemoteFile, ASink);
    ApplyOptions(transfer, ARemoteFile, ASizeOnly, AResumeFrom);
    const CURLcode code = transfer.Watch.Perform(*FCurl);
    if (code != CURLE_OK)
        throw transfer.Error(FCurl->Easy(), code);
}
