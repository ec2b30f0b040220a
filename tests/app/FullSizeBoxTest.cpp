/*
 * Checks the window's "Full size only" box from end to end. It starts unchecked. Once checked, a
 * run over a page whose link wraps a thumbnail saves the linked image and never fetches the
 * thumbnail. Its state is written to the task's file and read back when the window is reopened,
 * both checked and unchecked.
 */
#include <QAbstractItemModel>
#include <QAction>
#include <QCheckBox>
#include <QTableView>

#include "WindowFixture.h"
#include "app/DownloadListModel.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "data/yTask.h"
#include "platform/IniFile.h"
#include "support/TestSite.h"

// The window's box "Full size only": a setting of the task, kept in its file, that makes the
// window's runs take the full image in place of its thumbnail.
TEST_F(WindowTest, TheFullSizeBoxIsKeptInTheTaskAndTakesTheFullImage)
{
    // Looked up on every call, so it finds the box of whichever window FWindow holds after a
    // Reopen.
    const auto box = [this] { return FWindow->findChild<QCheckBox *>(QStringLiteral("cbFullSizeOnly")); };
    ASSERT_TRUE(box());
    EXPECT_FALSE(box()->isChecked());
    EXPECT_EQ(box()->text(), u"Full size only");

    TestSite site;
    for (const char *path : {"/full/a.jpg", "/thumbs/a.jpg"}) {
        TestSite::Reply reply;
        reply.ContentType = "image/jpeg";
        // Each body is its own path, so the bytes saved show which of the two addresses was
        // fetched.
        reply.Body = path;
        site.Add(path, reply);
    }
    site.AddPage("/", "<a href='/full/a.jpg'><img src='/thumbs/a.jpg'></a>");
    box()->setChecked(true);
    const QString folder = FHome.Path() + QStringLiteral("saved");
    FWindow->SetEditAUrl(site.Url("/"));
    FWindow->SetEditSavePath(folder);
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && FWindow->MessageText() == u"All done."; }));
    ASSERT_EQ(RowCount(), 1);
    const QAbstractItemModel *list = FWindow->DownloadListClient()->TableView()->model();
    EXPECT_EQ(list->index(0, TyaDownloadListModel::ColFoundBy).data().toString(), u"full size of thumbnail");
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/a.jpg")), "/full/a.jpg");
    EXPECT_EQ(site.Count("GET", "/thumbs/a.jpg"), 0);

    const QString taskFile = GetClientMaster()->TaskManager()->CurItem()->TaskFileName();
    EXPECT_TRUE(IniFile(taskFile).ReadBool(QStringLiteral("Default"), QStringLiteral("FullSizeOnly"), false));
    Reopen();
    ASSERT_TRUE(box());
    EXPECT_TRUE(box()->isChecked());
    box()->setChecked(false);
    Reopen();
    EXPECT_FALSE(box()->isChecked());
}
