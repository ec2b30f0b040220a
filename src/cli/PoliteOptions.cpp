/*
 * Turns the texts of --wait and --limit-rate into numbers within the bounds of the download
 * settings; a text that is not a number, or lies out of range, gives nothing.
 */
#include "PoliteOptions.h"

#include <cmath>

#include "ByteCount.h"
#include "data/Settings.h"

std::optional<int> ParseWaitMs(const QString &AText)
{
    bool ok = false;
    const double seconds = AText.trimmed().toDouble(&ok);
    // Rounded to the millisecond: "1.5" gives 1500 and "0.0004" gives 0.
    const double ms = std::round(seconds * 1000);
    if (!ok || !std::isfinite(seconds) || ms < TyaDownloadSettings::RequestWaitRange.Min
        || ms > TyaDownloadSettings::RequestWaitRange.Max)
        return std::nullopt;
    return int(ms);
}

std::optional<int> ParseRate(const QString &AText)
{
    const std::optional<qint64> bytes = ParseByteCount(AText, TyaDownloadSettings::LimitRateRange.Max);
    return bytes ? std::optional<int>(int(*bytes)) : std::nullopt;
}
