#include "ProgressText.h"

#include <QStringList>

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

QString FitToWidth(const QString &AText, int AWidth)
{
    const qsizetype room = qMax(0, AWidth - 1);
    if (AText.size() <= room)
        return AText;
    // A number without its unit, or half a time, says something wrong: the part goes whole.
    const qsizetype lastPart = AText.lastIndexOf(QStringLiteral("  "), room);
    return AText.left(lastPart > 0 ? lastPart : room);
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
    return QStringLiteral("analysing depth %1: %2 checked, %3 queued, %4 found")
        .arg(qMax(0, ADepth))
        .arg(counted(ALinks, "link", "links"))
        .arg(AQueued)
        .arg(counted(AFiles, "file", "files"));
}

}
