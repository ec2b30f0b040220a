/*
 * Tests AppendErrorLog, which adds to a log file entries of a date line and a message line, each
 * ended by CR LF. When the file passes a byte cap, it drops the oldest entries. Messages reads
 * back only every second line, so the date, which changes from run to run, is never compared.
 */
#include <gtest/gtest.h>

#include "run/ErrorLog.h"
#include "support/TempHome.h"

namespace {

// The message lines of the log: every second line.
QList<QByteArray> Messages(const QString &AFileName)
{
    const QList<QByteArray> lines = ReadFileBytes(AFileName).split('\n');
    QList<QByteArray> messages;
    // Starting at 1 skips the first date line, and chopped(1) drops the CR left after splitting on
    // LF. The empty piece after the last LF has an even index, so it is skipped.
    for (qsizetype i = 1; i < lines.size(); i += 2)
        messages.append(lines[i].chopped(1));
    return messages;
}

}

TEST(ErrorLog, AppendsDatedEntriesNewestLast)
{
    TempHome home;
    const QString fileName = home.Path() + QStringLiteral("Logs.txt");
    home.WriteFile(QStringLiteral("Logs.txt"), "old date\r\nold message\r\n");
    // Line breaks of any kind inside a message each become one space, as "first second third
    // fourth" shows, so an entry keeps to its one message line.
    AppendErrorLog(fileName, QStringLiteral("first\r\nsecond\rthird\nfourth"));
    AppendErrorLog(fileName, QStringLiteral("\u00e9"));
    EXPECT_EQ(Messages(fileName), (QList<QByteArray>{"old message", "first second third fourth", "\xC3\xA9"}));
    EXPECT_TRUE(ReadFileBytes(fileName).endsWith("\r\n"));
    // A log that cannot be written is no error.
    AppendErrorLog(home.Path() + QStringLiteral("missing/Logs.txt"), QStringLiteral("x"));
}

TEST(ErrorLog, DropsTheOldestHalfPastTheCap)
{
    TempHome home;
    const QString fileName = home.Path() + QStringLiteral("Logs.txt");
    const qint64 cap = 400;
    for (int i = 0; i < 40; ++i) {
        AppendErrorLog(fileName, QStringLiteral("message %1").arg(i), cap);
        // The size is checked after each append, not only at the end: the file stays within the
        // 400-byte cap throughout.
        ASSERT_LE(ReadFileBytes(fileName).size(), cap) << i;
    }
    const QList<QByteArray> messages = Messages(fileName);
    ASSERT_GE(messages.size(), 2);
    EXPECT_EQ(messages.last(), "message 39");
    // Whole entries, oldest first, without gaps.
    const int first = 40 - int(messages.size());
    for (qsizetype i = 0; i < messages.size(); ++i)
        EXPECT_EQ(messages[i], QStringLiteral("message %1").arg(first + i).toUtf8());

    // An entry larger than the cap is the newest and stays.
    const QString big(500, u'b');
    AppendErrorLog(fileName, big, cap);
    EXPECT_EQ(Messages(fileName), QList<QByteArray>{big.toUtf8()});
}
