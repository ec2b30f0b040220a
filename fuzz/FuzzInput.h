#pragma once

#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// What every fuzz target defines; libFuzzer or the replay driver calls it once per input.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *AData, std::size_t ASize);

inline QByteArrayView FuzzBytes(const std::uint8_t *AData, std::size_t ASize)
{
    return QByteArrayView(reinterpret_cast<const char *>(AData), qsizetype(ASize));
}

// One input carrying several texts (a base URL and a reference, say): split at line feeds,
// at most AParts pieces, the last taking the rest.
inline QList<QByteArrayView> FuzzParts(QByteArrayView ABytes, int AParts)
{
    QList<QByteArrayView> parts;
    while (parts.size() < AParts - 1) {
        const qsizetype end = ABytes.indexOf('\n');
        if (end < 0)
            break;
        parts.append(ABytes.first(end));
        ABytes = ABytes.sliced(end + 1);
    }
    parts.append(ABytes);
    while (parts.size() < AParts)
        parts.append(QByteArrayView());
    return parts;
}

// A broken promise of the unit under test: reported like a crash, so the input is kept.
inline void FuzzCheck(bool ACondition, const char *AWhat)
{
    if (ACondition)
        return;
    std::fprintf(stderr, "fuzz check failed: %s\n", AWhat);
    std::abort();
}
