#include "ProgressText.h"

#include <QStringList>

#include <algorithm>
#include <iterator>
#include <utility>

#include <cstdio>
#include <cstdlib>

#include <sys/ioctl.h>
#include <unistd.h>

namespace ProgressText {

QString Bytes(qint64 ABytes)
{
    static const char *const units[] = {"KiB", "MiB", "GiB", "TiB"};
    if (ABytes < 1024)
        return QStringLiteral("%1 B").arg(ABytes);
    double value = double(ABytes) / 1024;
    int unit = 0;
    for (; value >= 1024 && unit < 3; ++unit)
        value /= 1024;
    return QStringLiteral("%1 %2").arg(value, 0, 'f', 1).arg(QLatin1StringView(units[unit]));
}

QString Duration(qint64 AMilliseconds)
{
    const qint64 seconds = AMilliseconds / 1000;
    if (seconds >= 3600)
        return QStringLiteral("%1h%2m").arg(seconds / 3600).arg(seconds / 60 % 60, 2, 10, QChar(u'0'));
    if (seconds >= 60)
        return QStringLiteral("%1m%2s").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'));
    return QStringLiteral("%1.%2s").arg(seconds).arg(AMilliseconds % 1000 / 100);
}

namespace {

// The East Asian wide and full-width blocks, as terminals draw them.
bool IsWide(char32_t ACode)
{
    static const std::pair<char32_t, char32_t> wide[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3041, 0x33FF}, {0x3400, 0x4DBF}, {0x4E00, 0x9FFF},
        {0xA000, 0xA4CF},   {0xAC00, 0xD7A3},   {0xF900, 0xFAFF}, {0xFE30, 0xFE4F}, {0xFF00, 0xFF60},
        {0xFFE0, 0xFFE6},   {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x2FFFD}, {0x30000, 0x3FFFD},
    };
    return std::any_of(std::begin(wide), std::end(wide),
                       [ACode](const auto &ARange) { return ACode >= ARange.first && ACode <= ARange.second; });
}

int CharColumns(char32_t ACode)
{
    switch (QChar::category(ACode)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        return IsWide(ACode) ? 2 : 1;
    }
}

// How many UTF-16 units of the text fit into AColumns, never half a character.
qsizetype UnitsWithin(QStringView AText, int AColumns)
{
    int used = 0;
    qsizetype units = 0;
    for (const char32_t code : AText.toUcs4()) {
        used += CharColumns(code);
        if (used > AColumns)
            break;
        units += QChar::requiresSurrogates(code) ? 2 : 1;
    }
    return units;
}

int Columns(QStringView AText)
{
    int columns = 0;
    for (const char32_t code : AText.toUcs4())
        columns += CharColumns(code);
    return columns;
}

}

QString FitToWidth(const QString &AText, int AWidth)
{
    // Counted in screen columns, not characters: a wide name counted as one column a character
    // wrapped the line, and each redraw then left a copy behind.
    const int room = qMax(0, AWidth - 1);
    if (Columns(AText) <= room)
        return AText;
    const qsizetype fits = UnitsWithin(AText, room);
    // A number without its unit, or half a time, says something wrong: the part goes whole.
    const qsizetype lastPart = AText.lastIndexOf(QStringLiteral("  "), fits);
    return AText.left(lastPart > 0 ? lastPart : fits);
}

int TerminalWidth()
{
    bool ok = false;
    const int columns = qEnvironmentVariableIntValue("COLUMNS", &ok);
    if (ok && columns > 0)
        return columns;
    winsize size{};
    if (ioctl(fileno(stdout), TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

QString Download(const DownloadState &AState)
{
    QStringList parts;
    // Of the estimated whole: the known sizes alone said 100% once the files begun so far had
    // arrived, however many were still to come.
    const qint64 done = AState.KnownDone + AState.OtherDone;
    if (AState.KnownTotal > 0 && AState.Left >= 0 && done + AState.Left > 0)
        parts.append(QStringLiteral("%1%").arg(qMin<qint64>(100, done * 100 / (done + AState.Left))));
    parts.append(QStringLiteral("%1/%2 files").arg(AState.Ended).arg(AState.Total));
    parts.append(Bytes(AState.Bytes));
    parts.append(Bytes(AState.Speed) + QStringLiteral("/s"));
    if (AState.Left >= 0 && AState.Speed > 0)
        parts.append(Duration(AState.Left * 1000 / AState.Speed) + QStringLiteral(" left"));
    if (!AState.Current.isEmpty())
        parts.append(AState.Current);
    return parts.join(QStringLiteral("  "));
}

QString Analysis(int ADepth, int ALinks, int AQueued, int AFiles)
{
    const auto counted = [](int ACount, const char *AOne, const char *AMany) {
        return QString::number(ACount) + u' ' + QLatin1StringView(ACount == 1 ? AOne : AMany);
    };
    // Parted by two blanks, as the download line: a narrow terminal drops whole parts.
    return QStringLiteral("analysing depth %1  %2 checked  %3 queued  %4 found")
        .arg(qMax(0, ADepth))
        .arg(counted(ALinks, "link", "links"))
        .arg(AQueued)
        .arg(counted(AFiles, "file", "files"));
}

}
