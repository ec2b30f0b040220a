#pragma once

#include <QString>

#include <optional>

// --wait SECONDS: a whole number or one with a fraction ("0.5"), 0 to 3600; in milliseconds,
// nothing when the text is not such a number.
std::optional<int> ParseWaitMs(const QString &AText);
// --limit-rate RATE: bytes a second, with k or M for 1024 or 1024 * 1024 ("200k", "2M",
// "1.5M"), above 0 and at most 1 GiB a second; nothing when the text is not such a rate.
std::optional<int> ParseRate(const QString &AText);
