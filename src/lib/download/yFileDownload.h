#pragma once

#include "download/DownloadClient.h"

// The concrete download client: the HTTP classes for URLs starting with "http" (https too),
// the FTP classes for "ftp", none otherwise (such a download fails at once).
class TyaFileDownload : public TyaDownloadClient
{
    Q_OBJECT

public:
    explicit TyaFileDownload(QObject *AOwner = nullptr);

    TyaResponseHeaderInfoClass GetResponseHeaderInfoClass(const QString &AUrl) const override;

protected:
    TyaClientHelperClass GetClientHelperClass(const QString &AUrl) const override;
    TyaGetHeadThreadClass GetHeadThreadClass(const QString &AUrl) const override;
    TyaDownloadThreadClass GetDownloadThreadClass(const QString &AUrl) const override;
};
