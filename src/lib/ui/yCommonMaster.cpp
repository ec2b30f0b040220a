#include "ui/yCommonMaster.h"

#include <QDesktopServices>
#include <QFontDatabase>
#include <QUrl>

#include "data/yApp.h"
#include "foundation/yUrlUtils.h"
#include "ui/AboutBox.h"

TyaCommonMaster::~TyaCommonMaster() = default;

QString TyaCommonMaster::FontName() const
{
    // The old default face exists on few Linux desktops; the desktop's own face reads better.
    return TrimBlanks(FFontName).isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()
                                           : FFontName;
}

void TyaCommonMaster::SetFontName(const QString &AValue)
{
    FFontName = AValue;
}

int TyaCommonMaster::FontSize() const
{
    return FFontSize > 0 ? FFontSize : 9;
}

void TyaCommonMaster::SetFontSize(int AValue)
{
    FFontSize = AValue;
}

void TyaCommonMaster::DoHelp()
{
    OpenWebAddress(GetAppInfo()->OnlineHelp());
}

void TyaCommonMaster::DoGotoHomePage()
{
    OpenWebAddress(GetAppInfo()->HomePage());
}

void TyaCommonMaster::DoAbout(QWidget *AParent)
{
    TaxfrmAbout about(AParent);
    about.exec();
}

TyaCommonMaster *GetCommonMaster()
{
    static TyaCommonMaster master;
    return &master;
}

bool OpenWebAddress(const QString &AUrl)
{
    const QUrl url(TrimBlanks(AUrl), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return false;
    return QDesktopServices::openUrl(url);
}
