#include "download/yFileDownload.h"

#include "foundation/AsciiText.h"
#include "download/yFTP.h"
#include "download/yHTTP.h"

namespace {

enum class Scheme { None, Http, Ftp };

// A prefix test: "https" URLs count as HTTP.
Scheme SchemeOf(const QString &AUrl)
{
    const QString url = AUrl.trimmed();
    if (StartsWithText(url, QLatin1StringView("http")))
        return Scheme::Http;
    if (StartsWithText(url, QLatin1StringView("ftp")))
        return Scheme::Ftp;
    return Scheme::None;
}

}

TyaFileDownload::TyaFileDownload(QObject *AOwner)
    : TyaDownloadClient(AOwner)
{
}

TyaResponseHeaderInfoClass TyaFileDownload::GetResponseHeaderInfoClass(const QString &AUrl) const
{
    switch (SchemeOf(AUrl)) {
    case Scheme::Http:
        return &TyaHTTPResponseHeaderInfo::Create;
    case Scheme::Ftp:
        return &TyaFTPResponseHeaderInfo::Create;
    case Scheme::None:
        break;
    }
    return &TyaResponseHeaderInfo::Create;
}

TyaClientHelperClass TyaFileDownload::GetClientHelperClass(const QString &AUrl) const
{
    switch (SchemeOf(AUrl)) {
    case Scheme::Http:
        return TyaHTTPClientHelper::GetClass();
    case Scheme::Ftp:
        return TyaFTPClientHelper::GetClass();
    case Scheme::None:
        break;
    }
    return nullptr;
}

TyaGetHeadThreadClass TyaFileDownload::GetHeadThreadClass(const QString &AUrl) const
{
    switch (SchemeOf(AUrl)) {
    case Scheme::Http:
        return &TyaHTTPGetHeadThread::Create;
    case Scheme::Ftp:
        return &TyaFTPGetHeadThread::Create;
    case Scheme::None:
        break;
    }
    return nullptr;
}

TyaDownloadThreadClass TyaFileDownload::GetDownloadThreadClass(const QString &AUrl) const
{
    switch (SchemeOf(AUrl)) {
    case Scheme::Http:
        return &TyaHTTPDownloadThread::Create;
    case Scheme::Ftp:
        return &TyaFTPDownloadThread::Create;
    case Scheme::None:
        break;
    }
    return nullptr;
}
