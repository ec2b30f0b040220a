#pragma once

#include <QLatin1StringView>
#include <QStringView>

// ASCII-only case handling for markup names and link prefixes, which HTML defines in ASCII.
// Inline: the tokenizer and the link extractor call these for every name they read.

inline bool IsUpperAscii(char16_t AChar)
{
    return AChar >= u'A' && AChar <= u'Z';
}

inline char16_t LowerAscii(char16_t AChar)
{
    return IsUpperAscii(AChar) ? char16_t(AChar + (u'a' - u'A')) : AChar;
}

// Equal, with ASCII letters compared without regard to case.
inline bool SameText(QStringView AText, QLatin1StringView ALiteral)
{
    if (AText.size() != ALiteral.size())
        return false;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        if (LowerAscii(AText[i].unicode()) != LowerAscii(char16_t(ALiteral[i].unicode())))
            return false;
    }
    return true;
}

inline bool StartsWithText(QStringView AText, QLatin1StringView ALiteral)
{
    return AText.size() >= ALiteral.size() && SameText(AText.first(ALiteral.size()), ALiteral);
}
