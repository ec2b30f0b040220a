#pragma once

#include <QRegularExpression>
#include <QString>

#include "download/FileFilter.h"

// The pixel bounds --min-width and --min-height take.
inline constexpr int kMaxPixelBound = 100000;
// The byte bounds --min-size and --max-size take: up to 1 TiB.
inline constexpr qint64 kMaxSizeBound = qint64(1) << 40;

// The pattern of --accept-regex or --reject-regex (AName) compiled into APattern; false, with
// the message in AError, when AText is no valid regular expression.
bool ParseUrlPattern(const QString &AText, const char *AName, QRegularExpression &APattern, QString &AError);
// The bounds agree with each other: the least size is not above the most.
bool CheckFileFilter(const TyaFileFilter &AFilter, QString &AError);
// The filter's options that judge a file only while it downloads, by name, for --list to say it
// leaves them out; empty when none is set.
QString DownloadOnlyFilterOptions(const TyaFileFilter &AFilter);
