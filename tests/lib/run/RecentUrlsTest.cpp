/*
 * Tests TyaRecentUrls: a newest-first list of URLs that ignores repeats differing only in case. It
 * loads one URL per line from a file, skipping blank lines, and saves back at most a given count.
 */
#include <gtest/gtest.h>

#include "run/RecentUrls.h"
#include "support/TempHome.h"

TEST(RecentUrls, NewestFirstWithoutCaseDuplicates)
{
    TyaRecentUrls urls;
    for (const char *url : {"http://a/", "http://b/", "HTTP://A/", ""})
        urls.Add(QString::fromUtf8(url));
    EXPECT_EQ(urls.Items(), (QStringList{QString(), QStringLiteral("http://b/"), QStringLiteral("http://a/")}));
}

TEST(RecentUrls, FileKeepsTheNewest)
{
    TempHome home;
    const QString fileName = home.Path() + QStringLiteral("AUrlList.txt");
    TyaRecentUrls urls;
    urls.Add(QStringLiteral("old"));
    urls.Load(fileName);
    // Loading a missing file empties the list, dropping the "old" entry added before.
    EXPECT_TRUE(urls.Items().isEmpty());

    home.WriteFile(QStringLiteral("AUrlList.txt"), "\xEF\xBB\xBF" "c\r\n\r\n \nb\na");
    urls.Load(fileName);
    // Empty and whitespace-only lines are skipped, and the file's order is kept.
    EXPECT_EQ(urls.Items(), (QStringList{QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));

    const struct {
        int KeepCount;
        QByteArray File;
    } cases[] = {{5, "c\r\nb\r\na\r\n"}, {2, "c\r\nb\r\n"}, {0, ""}, {-1, ""}};
    for (const auto &c : cases) {
        home.WriteFile(QStringLiteral("AUrlList.txt"), "c\r\nb\r\na\r\n");
        urls.Load(fileName);
        // A KeepCount of 0 or less writes an empty file. The list in memory shrinks to what was
        // written, as the line count check below shows.
        urls.Save(fileName, c.KeepCount);
        EXPECT_EQ(ReadFileBytes(fileName), c.File) << c.KeepCount;
        EXPECT_EQ(urls.Items().size(), c.File.count('\n')) << c.KeepCount;
    }
}
