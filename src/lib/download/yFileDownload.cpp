/*
 * Chooses the helper, header record, head thread and download thread for a URL by its scheme. Each
 * getter calls SchemeOf, which builds its static tables on the first call and returns the HTTP
 * table, the FTP table or null. When SchemeOf returns null, the header-record getter falls back to
 * the base record's Create and the other three getters return null.
 */
#include "download/yFileDownload.h"

#include "foundation/AsciiText.h"
#include "download/yFTP.h"
#include "download/yHTTP.h"

namespace {

// What a download needs of one scheme.
struct TSchemeClasses
{
    TyaClientHelperClass Helper;
    TyaResponseHeaderInfoClass HeaderInfo;
    TyaGetHeadThreadClass HeadThread;
    TyaDownloadThreadClass DownloadThread;
};

// The table of the URL's scheme, or null. A prefix test: "https" URLs count as HTTP.
const TSchemeClasses *SchemeOf(const QString &AUrl)
{
    // HTTP needs no probe: its first GET tells the size.
    static const TSchemeClasses http{TyaHTTPClientHelper::GetClass(), &TyaHTTPResponseHeaderInfo::Create, nullptr,
                                     &TyaHTTPDownloadThread::Create};
    // FTP gets a head thread because its download never reports a size.
    static const TSchemeClasses ftp{TyaFTPClientHelper::GetClass(), &TyaFTPResponseHeaderInfo::Create,
                                    &TyaFTPGetHeadThread::Create, &TyaFTPDownloadThread::Create};
    const QString url = AUrl.trimmed();
    if (StartsWithText(url, QLatin1StringView("http")))
        return &http;
    if (StartsWithText(url, QLatin1StringView("ftp")))
        return &ftp;
    return nullptr;
}

}

TyaFileDownload::TyaFileDownload(QObject *AOwner)
    : TyaDownloadClient(AOwner)
{
}

TyaResponseHeaderInfoClass TyaFileDownload::GetResponseHeaderInfoClass(const QString &AUrl) const
{
    const TSchemeClasses *scheme = SchemeOf(AUrl);
    // An unknown scheme still gets a base header record rather than null.
    return scheme ? scheme->HeaderInfo : &TyaResponseHeaderInfo::Create;
}

TyaClientHelperClass TyaFileDownload::GetClientHelperClass(const QString &AUrl) const
{
    const TSchemeClasses *scheme = SchemeOf(AUrl);
    return scheme ? scheme->Helper : nullptr;
}

TyaGetHeadThreadClass TyaFileDownload::GetHeadThreadClass(const QString &AUrl) const
{
    const TSchemeClasses *scheme = SchemeOf(AUrl);
    return scheme ? scheme->HeadThread : nullptr;
}

TyaDownloadThreadClass TyaFileDownload::GetDownloadThreadClass(const QString &AUrl) const
{
    const TSchemeClasses *scheme = SchemeOf(AUrl);
    return scheme ? scheme->DownloadThread : nullptr;
}
