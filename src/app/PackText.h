#pragma once

#include <QString>

// A text of the loaded language pack, with the built-in English one where the pack has none.
QString PackText(const char *AKey, const char *ABuiltIn);
// A caption without its mnemonic marker, as a screen reader should say it: a single "&" goes,
// "&&" stands for "&".
QString WithoutMnemonic(const QString &ACaption);
// A pack text with one "%s" place for a URL, as the packs write it.
QString PackTextWithUrl(const char *AKey, const char *ABuiltIn, const QString &AUrl);
