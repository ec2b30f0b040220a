/*
 * Checks that TyaOrderedSet keeps values in first-append order, drops repeats, and keeps count,
 * membership and order in step through Remove, re-Append and Clear.
 */
#include <gtest/gtest.h>

#include <vector>

#include "foundation/OrderedSet.h"

TEST(OrderedSet, KeepsTheOrderOfFirstAdding)
{
    TyaOrderedSet<int> set;
    for (int value : {3, 1, 4, 1, 5, 9, 2, 6})
        set.Append(value);
    EXPECT_EQ(set.Count(), 7);
    EXPECT_TRUE(set.Remove(4));
    EXPECT_FALSE(set.Remove(4));
    EXPECT_TRUE(set.Remove(3));
    // Re-adding a removed value puts it last, not back in its old front place.
    set.Append(3);
    EXPECT_TRUE(set.Contains(3));
    EXPECT_FALSE(set.Contains(4));
    EXPECT_EQ(std::vector<int>(set.begin(), set.end()), (std::vector<int>{1, 5, 9, 2, 6, 3}));
    set.Clear();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.Contains(1));
}
