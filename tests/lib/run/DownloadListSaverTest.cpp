/*
 * Checks that DownloadListSaver writes the rows it is handed only after a delay, writes them at
 * once on SaveNow, and reports a failed write through OnFailure. It gets the file name and the
 * rows from two callbacks. Each test builds a SaverFixture, sets its List and calls Changed.
 * WaitFor then polls until the file or a failure shows up.
 */
#include <gtest/gtest.h>

#include <QFile>

#include "platform/FileError.h"
#include "run/DownloadListSaver.h"
#include "support/EventLoopWait.h"
#include "support/TempHome.h"

namespace {

QList<TyaDownloadListRow> Rows(int ACount)
{
    QList<TyaDownloadListRow> rows;
    for (int i = 0; i < ACount; ++i)
        rows.append({i % 2 == 0 ? 3 : 0, QStringLiteral("http://h/%1.jpg").arg(i), 100 + i, QStringLiteral("http://h/"),
                     QString(), QString(), QString(), QString()});
    return rows;
}

// A saver over a list the test changes, into the task folder of a fresh program folder.
struct SaverFixture
{
    TempHome Home;
    QString FileName = Home.Path() + QStringLiteral("Tasks/Default.edl");
    QList<TyaDownloadListRow> List;
    // Counts calls of the rows callback, so a test can tell how many snapshots the saver took.
    int RowsTaken = 0;
    QStringList Failures;
    DownloadListSaver Saver{[this] { return FileName; },
                            [this] {
                                ++RowsTaken;
                                return List;
                            }};

    SaverFixture()
    {
        Saver.OnFailure = [this](const QString &AMessage) { Failures.append(AMessage); };
    }
};

}

TEST(DownloadListSaver, AChangedListIsOnDiskSoonEvenWithoutATaskFolder)
{
    SaverFixture f;
    f.List = Rows(3);
    f.Saver.Changed();
    // Taken only once the delay has passed, so a burst of changes costs one write.
    EXPECT_EQ(f.RowsTaken, 0);
    // This is a second change within the delay: the one write that follows must carry these 5
    // rows, not the earlier 3.
    f.List = Rows(5);
    f.Saver.Changed();
    ASSERT_TRUE(WaitFor([&] { return DownloadListFile::Load(f.FileName).size() == 5; }));
    EXPECT_EQ(f.RowsTaken, 1);
    EXPECT_EQ(DownloadListFile::Load(f.FileName).value(4).Url, u"http://h/4.jpg");
    EXPECT_TRUE(f.Failures.isEmpty());
    EXPECT_TRUE(WaitForWorkers());
}

TEST(DownloadListSaver, SaveNowWritesAtOnceAndNothingStaysDue)
{
    SaverFixture f;
    f.List = Rows(20000);
    f.Saver.Changed();
    // SaveNow writes the pending 20000 rows before it returns, so the Load right after sees them
    // without waiting.
    f.Saver.SaveNow();
    EXPECT_EQ(DownloadListFile::Load(f.FileName).size(), 20000);
    f.List = Rows(1);
    f.Saver.Changed();
    // Unchanged cancels the save that was due. After waiting the delay plus 500 ms, the file still
    // holds 20000 rows and the rows were taken just once.
    f.Saver.Unchanged();
    WaitFor([] { return false; }, DownloadListSaver::DelayMs + 500);
    EXPECT_EQ(DownloadListFile::Load(f.FileName).size(), 20000);
    EXPECT_EQ(f.RowsTaken, 1);
}

TEST(DownloadListSaver, AFailedWriteIsReported)
{
    SaverFixture f;
    // A file where the task folder should be: neither folder nor list can be made.
    f.Home.WriteFile(QStringLiteral("Tasks"), "not a folder");
    f.List = Rows(2);
    f.Saver.Changed();
    ASSERT_TRUE(WaitFor([&] { return !f.Failures.isEmpty(); }));
    EXPECT_TRUE(f.Failures.first().contains(f.FileName)) << f.Failures.first().toStdString();
    // SaveNow on the same blocked path throws FileError instead of only reporting.
    EXPECT_THROW(f.Saver.SaveNow(), FileError);
    EXPECT_TRUE(WaitForWorkers());
}
