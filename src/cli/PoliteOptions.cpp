#include "PoliteOptions.h"

#include <cmath>

#include "data/Settings.h"

std::optional<int> ParseWaitMs(const QString &AText)
{
    bool ok = false;
    const double seconds = AText.trimmed().toDouble(&ok);
    const double ms = std::round(seconds * 1000);
    if (!ok || !std::isfinite(seconds) || ms < TyaDownloadSettings::RequestWaitRange.Min
        || ms > TyaDownloadSettings::RequestWaitRange.Max)
        return std::nullopt;
    return int(ms);
}

std::optional<int> ParseRate(const QString &AText)
{
    QString number = AText.trimmed();
    double unit = 1;
    if (number.endsWith(u'k', Qt::CaseInsensitive))
        unit = 1024;
    else if (number.endsWith(u'm', Qt::CaseInsensitive))
        unit = 1024 * 1024;
    if (unit > 1)
        number.chop(1);
    bool ok = false;
    const double bytes = std::round(number.toDouble(&ok) * unit);
    if (!ok || !std::isfinite(bytes) || bytes < 1 || bytes > TyaDownloadSettings::LimitRateRange.Max)
        return std::nullopt;
    return int(bytes);
}
