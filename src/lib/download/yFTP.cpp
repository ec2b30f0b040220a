/*
 * Adds FTP to the download client. PrepareRequest splits an FTP URL by hand into user name,
 * password, host, port and remote path, and stores them on the header record. The head thread
 * configures the FtpClient from that record, stores the size it reports as the content length, and
 * disconnects. The download thread configures a client the same way and retrieves the file,
 * starting at StartPos when the segment resumes. Both threads share LogIn, so PrepareRequest must
 * have filled the record before either of them runs.
 */
#include "download/yFTP.h"

#include <QUrl>

#include "platform/FtpClient.h"

std::unique_ptr<NetClient> NewFtpClient()
{
    return std::make_unique<FtpClient>();
}

namespace {

constexpr int kDefaultFtpPort = 21;

// Only copies settings onto the client, including the thread's stop flag. Nothing here talks to
// the server.
void LogIn(FtpClient *AFtp, const TyaResponseHeaderInfo *AHeaderInfo, const std::atomic<bool> *AStopFlag)
{
    AFtp->SetHost(AHeaderInfo->Host());
    AFtp->SetPort(AHeaderInfo->Port());
    AFtp->SetUserName(AHeaderInfo->UserName());
    AFtp->SetPassword(AHeaderInfo->PassWord());
    AFtp->SetAbortFlag(AStopFlag);
}

}

// ---- TyaFTPResponseHeaderInfo

TyaFTPResponseHeaderInfo::TyaFTPResponseHeaderInfo() = default;

std::unique_ptr<TyaResponseHeaderInfo> TyaFTPResponseHeaderInfo::Create()
{
    return std::make_unique<TyaFTPResponseHeaderInfo>();
}

bool TyaFTPResponseHeaderInfo::CanResume() const
{
    return FCanResume;
}

void TyaFTPResponseHeaderInfo::SetCanResume(bool AValue)
{
    FCanResume = AValue;
}

void TyaFTPResponseHeaderInfo::Assign(const TyaResponseHeaderInfo &ASource)
{
    TyaResponseHeaderInfo::Assign(ASource);
    // The dynamic_cast means a plain base record copies only the base fields and leaves FCanResume
    // unchanged.
    if (const auto *source = dynamic_cast<const TyaFTPResponseHeaderInfo *>(&ASource))
        FCanResume = source->FCanResume;
}

// ---- TyaFTPClientHelper

const TyaFTPClientHelper *TyaFTPClientHelper::GetClass()
{
    static const TyaFTPClientHelper instance;
    return &instance;
}

void TyaFTPClientHelper::PrepareRequest(const QString &AUrl, TyaResponseHeaderInfo *AHeaderInfo,
                                        const QString &) const
{
    // Split by hand: a port that is not a number makes the whole URL invalid to QUrl.
    QString rest = AUrl.trimmed();
    // Without "://" the whole string is read as authority plus path.
    const qsizetype scheme = rest.indexOf(QStringLiteral("://"));
    if (scheme >= 0)
        rest = rest.mid(scheme + 3);
    rest = rest.section(u'#', 0, 0);
    qsizetype pathStart = rest.size();
    for (const QChar delimiter : {u'/', u'?'}) {
        const qsizetype at = rest.indexOf(delimiter);
        if (at >= 0 && at < pathStart)
            pathStart = at;
    }
    const QString authority = rest.left(pathStart);
    AHeaderInfo->SetRemoteFile(rest.mid(pathStart));

    // Uses the last '@', so an unencoded '@' inside the user info stays part of it.
    const qsizetype at = authority.lastIndexOf(u'@');
    if (at >= 0) {
        const QString userInfo = authority.left(at);
        const qsizetype colon = userInfo.indexOf(u':');
        // The user name runs to the first colon. With no colon the whole user info is the name and
        // the password is empty.
        AHeaderInfo->SetUserName(QUrl::fromPercentEncoding(userInfo.left(colon < 0 ? userInfo.size() : colon).toUtf8()));
        AHeaderInfo->SetPassWord(colon < 0 ? QString() : QUrl::fromPercentEncoding(userInfo.mid(colon + 1).toUtf8()));
    }
    // When there is no '@', at is -1 and mid(0) keeps the whole authority.
    QString host = authority.mid(at + 1);
    QString port;
    // A bracketed literal such as "[::1]:990" gives host "::1" and port "990", so colons inside
    // the brackets are never taken as the port.
    if (host.startsWith(u'[')) {
        const qsizetype close = host.indexOf(u']');
        port = close < 0 ? QString() : host.mid(close + 1);
        host = close < 0 ? host.mid(1) : host.mid(1, close - 1);
        port = port.startsWith(u':') ? port.mid(1) : QString();
    } else if (const qsizetype colon = host.lastIndexOf(u':'); colon >= 0) {
        port = host.mid(colon + 1);
        host = host.left(colon);
    }
    // An empty host leaves whatever host the record already held.
    if (!host.isEmpty())
        AHeaderInfo->SetHost(host);
    bool ok = false;
    // A port of "abc" or "" fails toInt, so the port becomes 21.
    const int number = port.toInt(&ok);
    AHeaderInfo->SetPort(ok ? number : kDefaultFtpPort);
}

bool TyaFTPClientHelper::AcceptRanges(const QStringList &) const
{
    return false;
}

// ---- TyaFTPGetHeadThread

TyaFTPGetHeadThread::TyaFTPGetHeadThread(TyaDownloadClient *AClient)
    : TyaGetHeadThread(AClient, TyaFTPResponseHeaderInfo::Create())
{
}

TyaGetHeadThread *TyaFTPGetHeadThread::Create(TyaDownloadClient *AClient)
{
    return new TyaFTPGetHeadThread(AClient);
}

TyaFTPResponseHeaderInfo *TyaFTPGetHeadThread::ResponseHeaderInfo() const
{
    return static_cast<TyaFTPResponseHeaderInfo *>(FResponseHeaderInfo.get());
}

TyaTCPClientClass TyaFTPGetHeadThread::GetTCPClientClass() const
{
    return &NewFtpClient;
}

void TyaFTPGetHeadThread::GetHead(NetClient *AClient)
{
    auto *ftp = static_cast<FtpClient *>(AClient);
    LogIn(ftp, ResponseHeaderInfo(), TerminatedFlag());
    ResponseHeaderInfo()->SetContentLength(ftp->Size(ResponseHeaderInfo()->RemoteFile()));
    ftp->Disconnect();
}

// ---- TyaFTPDownloadThread

void TyaFTPDownloadThread::Download(NetClient *AClient)
{
    auto *ftp = static_cast<FtpClient *>(AClient);
    LogIn(ftp, ResponseHeaderInfo(), TerminatedFlag());
    // Segments that do not resume are fetched from offset 0.
    const qint64 resumeFrom = FThreadItem.Resume() ? FThreadItem.StartPos() : 0;
    ftp->Get(ResponseHeaderInfo()->RemoteFile(), resumeFrom,
             [this](const char *AData, qsizetype ASize) { return WriteData(AData, ASize); });
    ftp->Disconnect();
}
