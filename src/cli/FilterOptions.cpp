/*
 * Checks the command-line filter options: compiles the URL patterns, checks that the size bounds
 * agree, and names the options that act only while a file downloads.
 */
#include "FilterOptions.h"

#include <QStringList>

bool ParseUrlPattern(const QString &AText, const char *AName, QRegularExpression &APattern, QString &AError)
{
    // On failure APattern keeps the invalid pattern, and only the error tells the caller to
    // discard it.
    APattern.setPattern(AText);
    if (APattern.isValid())
        return true;
    AError = QStringLiteral("%1 is no valid regular expression: %2 at offset %3 of '%4'")
                 .arg(QLatin1StringView(AName), APattern.errorString())
                 .arg(APattern.patternErrorOffset())
                 .arg(AText);
    return false;
}

bool CheckFileFilter(const TyaFileFilter &AFilter, QString &AError)
{
    // Zero means unset, so the bounds are compared only when both are set; equal bounds pass.
    if (AFilter.MinSize > 0 && AFilter.MaxSize > 0 && AFilter.MinSize > AFilter.MaxSize) {
        AError = QStringLiteral("--min-size is larger than --max-size");
        return false;
    }
    return true;
}

QString DownloadOnlyFilterOptions(const TyaFileFilter &AFilter)
{
    QStringList names;
    if (AFilter.MinWidth > 0)
        names.append(QStringLiteral("--min-width"));
    if (AFilter.MinHeight > 0)
        names.append(QStringLiteral("--min-height"));
    if (AFilter.MinSize > 0)
        names.append(QStringLiteral("--min-size"));
    if (AFilter.MaxSize > 0)
        names.append(QStringLiteral("--max-size"));
    // The names come in a fixed order: width, height, least size, most size.
    return names.join(QStringLiteral(", "));
}
