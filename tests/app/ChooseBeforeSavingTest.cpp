#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QTemporaryDir>

#include "WindowFixture.h"
#include "app/DownloadListFilter.h"
#include "app/GalleryView.h"
#include "app/ThumbnailCache.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "app/uTableViewUtils.h"
#include "data/Settings.h"
#include "data/yTask.h"
#include "download/SaveRecord.h"
#include "download/yDownload.h"
#include "platform/IniFile.h"
#include "run/ChooseCache.h"
#include "support/TestSite.h"

using namespace Qt::StringLiterals;

// "Choose before saving": a run fetches into a cache of the task, the gallery shows what came,
// and only what the user selects is moved into the save folder, named as a download would be.

namespace {

QAction *Command(TfrmMain &AWindow, const char *AName)
{
    return AWindow.Command(QString::fromLatin1(AName));
}

const TyaDownloadItem *Row(int ARow)
{
    return GetClientMaster()->DownloadController()->GetDownloadItem(ARow);
}

QStringList FilesIn(const QString &AFolder)
{
    return QDir(AFolder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A GIF of AWidth x AHeight pixels by its header, padded to 100 KB and ending in ATail.
std::string Gif(int AWidth, int AHeight, const std::string &ATail)
{
    std::string image = "GIF89a";
    for (const int value : {AWidth, AHeight})
        image += {char(value & 0xFF), char(value >> 8)};
    image.resize(100 * 1024 - ATail.size(), 'p');
    return image + ATail;
}

// A real picture, for the thumbnails of the gallery.
std::string Picture(Qt::GlobalColor AColor)
{
    QImage image(900, 700, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

class ChooseTest : public WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        FFolder = FHome.Path() + QStringLiteral("saved");
    }

    void AddImage(const std::string &APath, std::string ABody, const char *AType = "image/gif")
    {
        TestSite::Reply reply;
        reply.ContentType = AType;
        reply.Body = std::move(ABody);
        reply.AcceptRanges = true;
        reply.ETag = "\"" + APath + "\"";
        FSite.Add(APath, reply);
    }

    // Runs the page "/" in choose mode until every file is fetched.
    void FetchToChoose()
    {
        Command(*FWindow, "dbbChooseBeforeSaving")->setChecked(true);
        FWindow->SetEditAUrl(FSite.Url("/"));
        FWindow->SetEditSavePath(FFolder);
        Command(*FWindow, "dbbDownload")->trigger();
        ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && FWindow->MessageText().contains(u"fetched"); }))
            << FWindow->MessageText().toStdString();
    }

    QString CacheFolder() const
    {
        return ChooseCacheFolder(GetClientMaster()->TaskManager()->CurItem()->Name());
    }

    TestSite FSite;
    QString FFolder;
};

}

TEST_F(ChooseTest, TheToggleIsKeptInTheTask)
{
    QAction *toggle = Command(*FWindow, "dbbChooseBeforeSaving");
    ASSERT_TRUE(toggle);
    EXPECT_TRUE(toggle->isCheckable());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(toggle->text(), u"Choose before saving");
    toggle->setChecked(true);
    Reopen();
    toggle = Command(*FWindow, "dbbChooseBeforeSaving");
    EXPECT_TRUE(toggle->isChecked());
    const QString taskFile = GetClientMaster()->TaskManager()->CurItem()->TaskFileName();
    EXPECT_TRUE(IniFile(taskFile).ReadBool(QStringLiteral("Default"), QStringLiteral("ChooseBeforeSaving"), false));
    toggle->setChecked(false);
    Reopen();
    EXPECT_FALSE(Command(*FWindow, "dbbChooseBeforeSaving")->isChecked());
}

// The run fills the cache, not the save folder; Save selected moves exactly the selected files
// without asking the server again, numbered past a file of the user's, and the save folder's
// record knows them. What was not chosen is gone once the program ends; its row waits again.
TEST_F(ChooseTest, SaveSelectedMovesOnlyTheChosenFilesAndTheRestGoesAtTheEnd)
{
    const std::string pictures[] = {Picture(Qt::red), Picture(Qt::darkGreen), Picture(Qt::blue)};
    AddImage("/a.png", pictures[0], "image/png");
    AddImage("/b.png", pictures[1], "image/png");
    AddImage("/c.png", pictures[2], "image/png");
    FSite.AddPage("/", "<img src='/a.png'><img src='/b.png'><img src='/c.png'>");
    FetchToChoose();

    ASSERT_EQ(RowCount(), 3);
    EXPECT_TRUE(FilesIn(FFolder).isEmpty());
    EXPECT_TRUE(Command(*FWindow, "dbbGalleryView")->isChecked());
    EXPECT_EQ(FilesIn(CacheFolder()), (QStringList{u"a.png"_s, u"b.png"_s, u"c.png"_s}));
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(Row(row)->State(), ypsFinished);
        EXPECT_EQ(QFileInfo(Row(row)->LocalFileName()).path(), CacheFolder());
    }
    // The tiles show the cached pictures.
    TyaThumbnailCache *thumbnails = FWindow->DownloadListClient()->GalleryView()->Thumbnails();
    EXPECT_TRUE(WaitFor([&] {
        for (int row = 0; row < 3; ++row) {
            if (thumbnails->Thumbnail(Row(row)->LocalFileName()).isNull())
                return false;
        }
        return true;
    }));

    // A file of the user's takes the first name.
    ASSERT_TRUE(QFile(FFolder + u"/a.png"_s).open(QIODevice::WriteOnly));
    FWindow->DownloadListClient()->TableViewHelper()->SelectRecords({0, 1});
    ASSERT_TRUE(Command(*FWindow, "dbbSaveSelected")->isEnabled());
    // The window's size at its first start, where every tool-bar command fits.
    FWindow->resize(1000, 640);
    Screenshot(u"choose-selected"_s);
    QMenu *popup = FWindow->DownloadListClient()->PopupMenu();
    EXPECT_TRUE(popup->actions().contains(Command(*FWindow, "dbbSaveSelected")));
    popup->adjustSize();
    Screenshot(u"choose-menu"_s, popup);
    Command(*FWindow, "dbbSaveSelected")->trigger();

    EXPECT_EQ(FilesIn(FFolder), (QStringList{u"a(1).png"_s, u"a.png"_s, u"b.png"_s}));
    EXPECT_EQ(ReadFileBytes(FFolder + u"/a(1).png"_s), QByteArray::fromStdString(pictures[0]));
    EXPECT_EQ(ReadFileBytes(FFolder + u"/a.png"_s), QByteArray());
    EXPECT_EQ(Row(0)->LocalFileName(), FFolder + u"/a(1).png"_s);
    EXPECT_EQ(Row(1)->LocalFileName(), FFolder + u"/b.png"_s);
    EXPECT_EQ(QFileInfo(Row(2)->LocalFileName()).path(), CacheFolder());
    EXPECT_EQ(FilesIn(CacheFolder()), QStringList{u"c.png"_s});
    for (const char *path : {"/a.png", "/b.png", "/c.png"})
        EXPECT_EQ(FSite.Count("GET", path), 1) << path;
    const SaveRecord record(FWindow->Settings()->GetSaveRecordsFolder(), FFolder, false);
    const std::optional<SavedFile> saved = record.OnDisk(FSite.Url("/a.png"));
    ASSERT_TRUE(saved);
    EXPECT_EQ(record.PathOf(*saved), FFolder + u"/a(1).png"_s);
    EXPECT_EQ(saved->ETag, u"\"/a.png\"");
    EXPECT_TRUE(record.OnDisk(FSite.Url("/b.png")));
    EXPECT_FALSE(record.OnDisk(FSite.Url("/c.png")));

    const QString cache = CacheFolder();
    Reopen();
    EXPECT_FALSE(QFileInfo::exists(cache));
    ASSERT_EQ(RowCount(), 3);
    EXPECT_EQ(Row(0)->LocalFileName(), FFolder + u"/a(1).png"_s);
    EXPECT_EQ(Row(2)->State(), ypsNone);
    EXPECT_TRUE(Row(2)->LocalFileName().isEmpty());
}

// The cache and a save folder on another file system: the chosen file is copied there and
// leaves the cache.
TEST_F(ChooseTest, SaveSelectedCopiesAcrossFileSystems)
{
    QTemporaryDir other(u"/dev/shm/trovex-choose-XXXXXX"_s);
    if (!other.isValid())
        GTEST_SKIP() << "no /dev/shm to save into";
    FFolder = other.path();
    AddImage("/a.gif", Gif(900, 700, "a"));
    FSite.AddPage("/", "<img src='/a.gif'>");
    FetchToChoose();
    FWindow->DownloadListClient()->TableViewHelper()->SelectRecords({0});
    Command(*FWindow, "dbbSaveSelected")->trigger();

    EXPECT_EQ(ReadFileBytes(FFolder + u"/a.gif"_s), QByteArray::fromStdString(Gif(900, 700, "a")));
    EXPECT_TRUE(FilesIn(CacheFolder()).isEmpty());
    EXPECT_EQ(Row(0)->LocalFileName(), FFolder + u"/a.gif"_s);
}

// Two addresses of the same bytes, both chosen: one file, the second "same as" it.
TEST_F(ChooseTest, EqualBytesChosenTwiceAreSavedOnce)
{
    AddImage("/a.gif", Gif(900, 700, "a"));
    AddImage("/copy.gif", Gif(900, 700, "a"));
    FSite.AddPage("/", "<img src='/a.gif'><img src='/copy.gif'>");
    FetchToChoose();
    FWindow->DownloadListClient()->TableViewHelper()->SelectRecords({0, 1});
    Command(*FWindow, "dbbSaveSelected")->trigger();

    EXPECT_EQ(FilesIn(FFolder), QStringList{u"a.gif"_s});
    EXPECT_EQ(Row(1)->LocalFileName(), FFolder + u"/a.gif"_s);
    EXPECT_EQ(Row(1)->Kept(), ykfSameAs);
    EXPECT_TRUE(FWindow->MessageText().startsWith(u"1 saved in "_s)) << FWindow->MessageText().toStdString();
}

// Select all shown takes the rows the filter shows, and only those.
TEST_F(ChooseTest, SelectAllShownTakesWhatTheFilterShows)
{
    AddImage("/a.gif", Gif(900, 700, "a"));
    AddImage("/b.gif", Gif(900, 700, "b"));
    FSite.AddPage("/", "<img src='/a.gif'><img src='/b.gif'>");
    FetchToChoose();
    TyaListFilter filter;
    filter.UrlText = u"b.gif"_s;
    FWindow->DownloadListClient()->Filter()->SetFilter(filter);
    Command(*FWindow, "dbbSelectShown")->trigger();
    EXPECT_EQ(FWindow->DownloadListClient()->SelectedRecordIndexes(), QList<int>{1});
    Command(*FWindow, "dbbSaveSelected")->trigger();
    EXPECT_EQ(FilesIn(FFolder), QStringList{u"b.gif"_s});
}

// Images below the least size of Options are judged by their first bytes in this mode too: the
// small one never comes whole, and nothing of it is kept to choose from.
TEST_F(ChooseTest, TooSmallImagesAreNeverFetchedWhole)
{
    FWindow->Settings()->SetMinImageWidth(800);
    AddImage("/big.gif", Gif(900, 700, "big"));
    AddImage("/small.gif", Gif(80, 60, "small"));
    FSite.AddPage("/", "<img src='/big.gif'><img src='/small.gif'>");
    FetchToChoose();

    EXPECT_EQ(FilesIn(CacheFolder()), QStringList{u"big.gif"_s});
    ASSERT_EQ(RowCount(), 2);
    EXPECT_EQ(Row(1)->FilteredOut(), yfoTooSmall);
    const std::vector<std::string> ranges = FSite.Ranges("GET", "/small.gif");
    EXPECT_FALSE(ranges.empty());
    for (const std::string &range : ranges)
        EXPECT_FALSE(range.empty());
}

// A task change leaves nothing of the last task's cache behind.
TEST_F(ChooseTest, ATaskChangeRemovesTheCache)
{
    AddImage("/a.gif", Gif(900, 700, "a"));
    FSite.AddPage("/", "<img src='/a.gif'>");
    FetchToChoose();
    const QString cache = CacheFolder();
    ASSERT_EQ(FilesIn(cache), QStringList{u"a.gif"_s});

    GetClientMaster()->TaskManager()->NewTask(u"Other"_s);
    EXPECT_FALSE(QFileInfo::exists(cache));
}

// What a program that did not end cleanly left in the cache is gone at the next start.
TEST_F(ChooseTest, AStaleCacheIsRemovedAtStart)
{
    const QString stale = CacheFolder() + u"/left.gif"_s;
    Reopen([&] {
        QDir().mkpath(QFileInfo(stale).path());
        QFile file(stale);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    });
    EXPECT_FALSE(QFileInfo::exists(stale));
}
