/*
 * Checks the retry pause, which the cases show is the larger of the retry count in seconds and the
 * server's asked seconds, capped at 120000 ms; {3, 2} gives 3000 and {1, 100000} gives 120000.
 */
#include <gtest/gtest.h>

#include "download/RetryDelay.h"

TEST(RetryDelay, GrowsEachRetryAndHonoursTheServerUpToTheCap)
{
    const struct
    {
        int Retry;
        int RetryAfter;
        qint64 Expected;
    } cases[] = {
        {1, -1, 1000},  {2, -1, 2000},   {3, -1, 3000},  {1, 0, 1000},
        {1, 5, 5000},   {3, 2, 3000},    {2, 120, 120000}, {1, 100000, 120000},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RetryDelayMs(c.Retry, c.RetryAfter), c.Expected) << c.Retry << " " << c.RetryAfter;
}

TEST(RetryDelay, AHostPausesAsLongAsItAsksUpToTheCap)
{
    // A negative or zero server value asks for no pause, and any larger one is capped at
    // kMaxRetryAfterSeconds.
    EXPECT_EQ(RetryAfterMs(-1), 0);
    EXPECT_EQ(RetryAfterMs(0), 0);
    EXPECT_EQ(RetryAfterMs(2), 2000);
    EXPECT_EQ(RetryAfterMs(kMaxRetryAfterSeconds + 1), qint64(kMaxRetryAfterSeconds) * 1000);
    EXPECT_EQ(RetryAfterMs(1000000000), qint64(kMaxRetryAfterSeconds) * 1000);
}
