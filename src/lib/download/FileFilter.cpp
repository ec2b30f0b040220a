/*
 * Turns a run's filter into verdicts and counts: each rejection method returns empty for a kept
 * file and a reason otherwise. SizeRejection checks the least size itself, then passes the most
 * size to ArrivedRejection, which also judges bytes that keep arriving.
 */
#include "download/FileFilter.h"

#include <QStringList>

#include "foundation/yLanguage.h"

QString FilteredOutCountText(int ATooSmall, int AOutOfSize)
{
    QStringList parts;
    if (ATooSmall > 0)
        parts.append(GetLanguageString(QStringLiteral("rsCountTooSmall"), QStringLiteral("%1 too small")).arg(ATooSmall));
    if (AOutOfSize > 0)
        parts.append(GetLanguageString(QStringLiteral("rsCountOutsideSizeLimits"), QStringLiteral("%1 outside the size limits"))
                         .arg(AOutOfSize));
    return parts.join(QStringLiteral(", "));
}

bool TyaFileFilter::JudgesPixels() const
{
    return MinWidth > 0 || MinHeight > 0;
}

QString TyaFileFilter::SizeRejection(qint64 ASize) const
{
    if (ASize <= 0)
        return {};
    // With MinSize 1000, a file of 500 bytes is kept out.
    if (MinSize > 0 && ASize < MinSize)
        return QStringLiteral("not kept: %1 bytes, less than the least size of %2").arg(ASize).arg(MinSize);
    return ArrivedRejection(ASize);
}

QString TyaFileFilter::ArrivedRejection(qint64 AReceived) const
{
    if (MaxSize > 0 && AReceived > MaxSize)
        return QStringLiteral("not kept: more than the most size of %1 bytes").arg(MaxSize);
    return {};
}

QString TyaFileFilter::PixelRejection(const TyaImageSize &ASize) const
{
    // Negative minimums are clamped to 0 before the unsigned compare, so they bound nothing.
    if (ASize.Outcome != TyaImageSize::TOutcome::Known
        || (ASize.Width >= quint32(qMax(0, MinWidth)) && ASize.Height >= quint32(qMax(0, MinHeight))))
        return {};
    return QStringLiteral("too small: %1x%2 pixels").arg(ASize.Width).arg(ASize.Height);
}
