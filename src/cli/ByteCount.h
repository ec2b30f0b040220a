#pragma once

#include <QString>

#include <optional>

// A number of bytes with k or M for 1024 or 1024 * 1024 ("200k", "2M", "1.5M"), from 1 to AMax;
// nothing when the text is not such a number.
std::optional<qint64> ParseByteCount(const QString &AText, qint64 AMax);
