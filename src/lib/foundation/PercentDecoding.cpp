#include "foundation/PercentDecoding.h"

#include "foundation/yUrlUtils.h"

namespace {

int HexValue(QChar AChar)
{
    const char16_t c = AChar.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// The byte of the escape at AAt, or -1 when no escape starts there.
int EscapedByte(QStringView AText, qsizetype AAt)
{
    if (AAt + 2 >= AText.size() || AText[AAt] != u'%')
        return -1;
    const int high = HexValue(AText[AAt + 1]);
    const int low = HexValue(AText[AAt + 2]);
    return high < 0 || low < 0 ? -1 : high * 16 + low;
}

// The character that the escapes from AAt spell in UTF-8, with ACount set to the number of
// escapes it takes; -1 when they spell none (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short).
char32_t DecodeEscapedChar(QStringView AText, qsizetype AAt, int &ACount)
{
    const int lead = EscapedByte(AText, AAt);
    int count = 0;
    int low = 0x80;
    int high = 0xBF;
    char32_t code = 0;
    if (lead < 0x80) {
        ACount = lead < 0 ? 0 : 1;
        return lead < 0 ? char32_t(-1) : char32_t(lead);
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        count = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 3;
        code = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 4;
        code = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return char32_t(-1);
    }
    for (int i = 1; i < count; ++i) {
        const int next = EscapedByte(AText, AAt + 3 * i);
        if (next < low || next > high)
            return char32_t(-1);
        code = (code << 6) | char32_t(next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    ACount = count;
    return code;
}

bool FileNameCanHold(char32_t ACode)
{
    return !IsHiddenChar(ACode) && IsValidFileName(QString::fromUcs4(&ACode, 1));
}

}

QString DecodeFileNamePercents(QStringView AText)
{
    QString decoded;
    decoded.reserve(AText.size());
    qsizetype i = 0;
    while (i < AText.size()) {
        int count = 0;
        const char32_t code = AText[i] == u'%' ? DecodeEscapedChar(AText, i, count) : char32_t(-1);
        if (count > 0 && FileNameCanHold(code)) {
            decoded += QString::fromUcs4(&code, 1);
            i += 3 * count;
        } else {
            decoded += AText[i];
            ++i;
        }
    }
    return decoded;
}
