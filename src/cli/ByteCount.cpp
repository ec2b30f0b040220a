/*
 * Parses a trimmed byte count with an optional k or m suffix in either case, multiplying by 1024
 * or 1048576 and rounding: "1.5M" gives 1572864.
 */
#include "ByteCount.h"

#include <cmath>

std::optional<qint64> ParseByteCount(const QString &AText, qint64 AMax)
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
    // Non-numbers, NaN, infinities and results outside 1..AMax give nothing; "0.4" rounds to 0 and
    // is rejected.
    if (!ok || !std::isfinite(bytes) || bytes < 1 || bytes > double(AMax))
        return std::nullopt;
    return qint64(bytes);
}
