/*
 * Checks the incremental Sha256 against the known digests of the empty input and "abc". It also
 * checks a 1000003-byte buffer against QCryptographicHash, fed in pieces of 1 MiB, 4096 and 63
 * bytes, so the result must not depend on where the input is cut.
 */
#include <gtest/gtest.h>

#include <QCryptographicHash>

#include <algorithm>

#include "platform/Sha256.h"

TEST(Sha256, KnownDigestsAndAnyCuttingOfTheBytes)
{
    const auto digest = [](QByteArrayView AData, qsizetype APiece) {
        Sha256 hash;
        for (qsizetype at = 0; at < AData.size(); at += APiece)
            hash.AddData(AData.sliced(at, std::min(APiece, AData.size() - at)));
        return hash.Result().toHex();
    };
    EXPECT_EQ(digest("", 1), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(digest("abc", 1), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    QByteArray data(1000003, Qt::Uninitialized);
    for (qsizetype i = 0; i < data.size(); ++i)
        data[i] = char(i * 7 + i / 251);
    const QByteArray expected = QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
    for (const qsizetype piece : {qsizetype(1) << 20, qsizetype(4096), qsizetype(63)})
        EXPECT_EQ(digest(data, piece), expected) << piece;
}
