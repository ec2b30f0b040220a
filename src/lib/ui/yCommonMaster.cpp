/*
 * Resolves the program-wide font against the desktop's defaults, opens the help and home page
 * addresses from the application info, shows the about box, and keeps one shared master.
 */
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
    return TrimBlanks(FFontName).isEmpty() ? QFontDatabase::systemFont(QFontDatabase::GeneralFont).family()
                                           : FFontName;
}

void TyaCommonMaster::SetFontName(const QString &AValue)
{
    FFontName = AValue;
}

int TyaCommonMaster::FontSize() const
{
    if (FFontSize > 0)
        return FFontSize;
    // A desktop font given in pixels has no point size.
    const int desktop = QFontDatabase::systemFont(QFontDatabase::GeneralFont).pointSize();
    // For example, a desktop font of 16 pixels reports -1 points, so 9 is used.
    return desktop > 0 ? desktop : 9;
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
    // A function-local static, built on the first call and shared by every caller afterwards.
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
