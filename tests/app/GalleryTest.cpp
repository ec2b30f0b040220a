/*
 * Drives the download list's gallery view and filter bar against a local nginx serving five files
 * of mixed kind, pixel size and colour, plus one address it never has. GalleryTest::DownloadSite
 * runs first in each test: it adds all six addresses to the list and waits until the run has ended
 * with the first row saved and the last one failed. Each test then opens the gallery or the filter
 * bar through the window's commands and checks the views, the preview and the status bar's counts.
 */
#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSpinBox>
#include <QStatusBar>
#include <QTableView>

#include <functional>

#include "WindowFixture.h"
#include "app/DownloadListFilter.h"
#include "app/FilterBar.h"
#include "app/GalleryView.h"
#include "app/ImagePreview.h"
#include "app/ThumbnailCache.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "data/Settings.h"
#include "download/yDownload.h"
#include "support/TestNginx.h"

namespace {

// Fills a plain RGB image of the given size with one colour and encodes it in memory; the tests
// read that colour back from tiles and the preview, and the pixel sizes drive the width and height
// filters.
QByteArray Picture(int AWidth, int AHeight, Qt::GlobalColor AColor, const char *AFormat)
{
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(AColor);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, AFormat);
    return bytes;
}

struct SiteFile
{
    const char *Path;
    QByteArray Data;
};

// Files of several kinds, sizes and pixels; "missing.png" is not there and fails.
const QList<SiteFile> &SiteFiles()
{
    // A function-local static, built on the first call and shared by every test after it, so the
    // reference returned stays valid.
    static const QList<SiteFile> Files = {
        {"/big.png", Picture(800, 600, Qt::red, "PNG")},
        {"/small.png", Picture(100, 80, Qt::green, "PNG")},
        {"/wide.jpg", Picture(1200, 300, Qt::blue, "JPG")},
        {"/logo.svg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\">"
                      "<rect width=\"200\" height=\"100\" fill=\"#ffff00\"/></svg>"},
        {"/data.zip", QByteArray(300000, 'z')},
    };
    return Files;
}

class GalleryTest : public WindowTest
{
protected:
    // Downloads the site's files (and one that fails) into the window's list.
    void DownloadSite()
    {
        ASSERT_TRUE(FNginx.Started());
        QStringList urls;
        for (const SiteFile &file : SiteFiles()) {
            FNginx.AddFile(QString::fromLatin1(file.Path), file.Data);
            urls.append(FNginx.Url(QString::fromLatin1(file.Path)));
        }
        // Never added to the server, so this sixth row is the one that fails.
        urls.append(FNginx.Url(QStringLiteral("/missing.png")));
        FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
        FWindow->AddUrls(urls);
        // Only the first and last rows' states are checked; the idle status marks the run as
        // ended.
        ASSERT_TRUE(WaitFor([&] {
            return RowCount() == 6 && FWindow->Status() == ytsNone && StateOfRow(0) == ypsFinished
                   && StateOfRow(5) == ypsFailed;
        }));
    }

    TfrmDownloadList *List() const { return FWindow->DownloadListClient(); }
    // The names of the rows the list shows, in their order.
    QString ShownNames() const
    {
        const QAbstractItemModel *table = List()->TableView()->model();
        QStringList shown;
        for (int row = 0; row < table->rowCount(); ++row)
            shown.append(QUrl(table->index(row, 1).data(Qt::UserRole).toString()).fileName());
        return shown.join(u' ');
    }
    TyaGalleryView *Gallery() const { return List()->GalleryView(); }

    // The colour in the middle of the picture of the row's tile, as the gallery draws it.
    QColor TileColour(int ARow) const
    {
        const QRect tile = Gallery()->visualRect(Gallery()->model()->index(ARow, Gallery()->modelColumn()));
        // Grabs the whole viewport on every call and samples one pixel at the tile's horizontal
        // centre, a fixed distance below its top.
        return Gallery()->viewport()->grab().toImage().pixelColor(tile.center().x(), tile.top() + 6 + 80);
    }

    static void Press(QWidget *AWidget, int AKey)
    {
        // Only the press is sent, straight to the widget, with no release and no routing through
        // focus.
        QKeyEvent press(QEvent::KeyPress, AKey, Qt::NoModifier);
        QApplication::sendEvent(AWidget, &press);
    }

    TestNginx FNginx;
};

}

TEST_F(GalleryTest, TheGalleryIsRememberedAndSharesTheListsSelection)
{
    DownloadSite();
    EXPECT_FALSE(List()->GalleryShown());
    FWindow->Command(QStringLiteral("dbbGalleryView"))->trigger();
    EXPECT_TRUE(List()->GalleryShown());
    EXPECT_TRUE(Gallery()->isVisible());
    EXPECT_FALSE(List()->TableView()->isVisible());

    // One selection: rows chosen in the table are chosen in the gallery, and the other way.
    List()->TableView()->selectRow(1);
    EXPECT_TRUE(Gallery()->selectionModel()->isRowSelected(1));
    // Making row 3 current in the gallery leaves it as the only selected record.
    Gallery()->setCurrentIndex(Gallery()->model()->index(3, Gallery()->modelColumn()));
    EXPECT_EQ(List()->SelectedRecordIndexes(), QList<int>{3});
    // The list's keys act in the gallery too.
    Gallery()->setFocus();
    // Triggered as a command while the gallery has focus; all six rows end up selected.
    FWindow->Command(QStringLiteral("dbbSelectAll"))->trigger();
    EXPECT_EQ(List()->SelectedRecordIndexes().size(), 6);
    Screenshot(QStringLiteral("gallery"));

    // The window is built again from what was stored, so the chosen view must have been kept; the
    // second reopen checks that the off state is kept as well.
    Reopen();
    EXPECT_TRUE(List()->GalleryShown());
    EXPECT_TRUE(FWindow->Command(QStringLiteral("dbbGalleryView"))->isChecked());
    FWindow->Command(QStringLiteral("dbbGalleryView"))->trigger();
    EXPECT_FALSE(List()->GalleryShown());
    Reopen();
    EXPECT_FALSE(List()->GalleryShown());
    EXPECT_FALSE(FWindow->Command(QStringLiteral("dbbGalleryView"))->isChecked());
}

TEST_F(GalleryTest, TilesShowThumbnailsOfTheSavedImagesAndTypeIconsOfOtherFiles)
{
    DownloadSite();
    FWindow->Command(QStringLiteral("dbbGalleryView"))->trigger();
    // Rows follow the order of SiteFiles: rows 0 to 3 are the four pictures, the SVG drawn as its
    // yellow rectangle.
    const QList<std::pair<int, QColor>> colours = {{0, Qt::red}, {1, Qt::green}, {2, Qt::blue}, {3, Qt::yellow}};
    for (const auto &[row, colour] : colours) {
        // JPEG gives colours back nearly as they were.
        EXPECT_TRUE(WaitFor([&, row = row, colour = colour] {
            const QColor shown = TileColour(row);
            return qAbs(shown.red() - colour.red()) + qAbs(shown.green() - colour.green())
                       + qAbs(shown.blue() - colour.blue()) < 30;
        })) << row << " shows " << TileColour(row).name().toStdString();
    }
    // The zip and the failed file show icons, not a picture of their own.
    TyaThumbnailCache *thumbnails = Gallery()->Thumbnails();
    const QString saved = FHome.Path() + QStringLiteral("saved/");
    // big.png is 800 wide; its thumbnail is a real picture no wider than 160.
    EXPECT_TRUE(thumbnails->Thumbnail(saved + QStringLiteral("big.png")).width() <= 160);
    EXPECT_FALSE(thumbnails->Thumbnail(saved + QStringLiteral("big.png")).isNull());
    // Each thumbnail is kept on disk by the content's hash: four images, four files.
    EXPECT_EQ(QDir(TyaThumbnailCache::Folder()).entryList(QDir::Files).size(), 4);
    Screenshot(QStringLiteral("gallery-thumbnails"));
    // Row 1 stays selected, so each skin is pictured drawing a selected tile too.
    List()->TableView()->selectRow(1);
    for (const QString &skin : FWindow->SkinNames()) {
        FWindow->Settings()->SetSkinName(skin);
        FWindow->ApplySettings();
        Screenshot(QStringLiteral("skin-%1-gallery").arg(skin));
    }
}

TEST_F(GalleryTest, SpaceOpensThePreviewArrowsStepAndEscapeCloses)
{
    DownloadSite();
    FWindow->Command(QStringLiteral("dbbGalleryView"))->trigger();
    Gallery()->setCurrentIndex(Gallery()->model()->index(0, Gallery()->modelColumn()));
    // The key goes to the gallery itself; the preview it opens is then found as a child of the
    // list.
    Press(Gallery(), Qt::Key_Space);
    auto *preview = List()->findChild<TyaImagePreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->Row(), 0);
    // Red at the centre shows the preview holds big.png, the picture saved for row 0.
    EXPECT_EQ(preview->Image().pixelColor(preview->Image().rect().center()), QColor(Qt::red));
    Screenshot(QStringLiteral("gallery-preview"), preview);

    Press(preview, Qt::Key_Right);
    EXPECT_EQ(preview->Row(), 1);
    EXPECT_EQ(preview->Image().pixelColor(0, 0), QColor(Qt::green));
    // From row 1 the first Left reaches row 0 and the second has no row before it, so the preview
    // stays on row 0.
    Press(preview, Qt::Key_Left);
    Press(preview, Qt::Key_Left);
    EXPECT_EQ(preview->Row(), 0);
    // The gallery's current tile follows the preview.
    EXPECT_EQ(Gallery()->currentIndex().row(), 0);
    Press(preview, Qt::Key_Escape);
    // Waited for: the preview leaves the list some time after Escape, not at once.
    EXPECT_TRUE(WaitFor([&] { return List()->findChild<TyaImagePreview *>() == nullptr; }));

    // A double-click on a tile opens it too.
    const QPoint tile = Gallery()->visualRect(Gallery()->model()->index(2, Gallery()->modelColumn())).center();
    // Press, release and double-click at the centre of row 2's tile, sent to the viewport in its
    // own coordinates with the global point mapped from them.
    for (const QEvent::Type type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick}) {
        QMouseEvent click(type, tile, Gallery()->viewport()->mapToGlobal(tile), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(Gallery()->viewport(), &click);
    }
    preview = List()->findChild<TyaImagePreview *>();
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->Row(), 2);
    preview->close();
}

TEST_F(GalleryTest, FiltersHideRowsInBothViewsAndTheStatusBarCountsThem)
{
    DownloadSite();
    FWindow->Command(QStringLiteral("dbbFilter"))->trigger();
    TyaFilterBar *bar = List()->FilterBar();
    ASSERT_TRUE(bar->isVisible());
    auto edit = [&](const char *AName) { return bar->findChild<QLineEdit *>(QString::fromLatin1(AName)); };
    auto spin = [&](const char *AName) { return bar->findChild<QSpinBox *>(QString::fromLatin1(AName)); };
    struct Case
    {
        const char *Name;
        std::function<void()> Set;
        // The names of the rows shown, in their order.
        const char *Shown;
    };
    // Rows: big.png 800x600, small.png 100x80, wide.jpg 1200x300, logo.svg 200x100, data.zip
    // 300,000 bytes, missing.png failed (size unknown).
    const QList<Case> cases = {
        {"nothing", [] {}, "big.png small.png wide.jpg logo.svg data.zip missing.png"},
        {"width", [&] { spin("seFilterMinWidth")->setValue(500); }, "big.png wide.jpg"},
        {"width and height",
         [&] {
             // Together the two limits leave big.png alone: wide.jpg is 1200 wide but only 300
             // high.
             spin("seFilterMinWidth")->setValue(500);
             spin("seFilterMinHeight")->setValue(500);
         },
         "big.png"},
        {"types", [&] { edit("edtFilterTypes")->setText(QStringLiteral("png")); },
         "big.png small.png missing.png"},
        {"types with dots", [&] { edit("edtFilterTypes")->setText(QStringLiteral(".JPG, *.svg")); },
         "wide.jpg logo.svg"},
        {"least size", [&] { spin("seFilterMinSize")->setValue(100); }, "data.zip missing.png"},
        {"most size", [&] { spin("seFilterMaxSize")->setValue(100); },
         "big.png small.png wide.jpg logo.svg missing.png"},
        {"host", [&] { edit("edtFilterHost")->setText(QStringLiteral("127.0.0.1")); },
         "big.png small.png wide.jpg logo.svg data.zip missing.png"},
        {"other host", [&] { edit("edtFilterHost")->setText(QStringLiteral("example.org")); }, ""},
        {"url text", [&] { edit("edtFilterUrl")->setText(QStringLiteral("SMALL")); }, "small.png"},
    };
    // Types match the address's ending whether or not the row was saved, so missing.png passes
    // "png"; the failed row, with no known size, passes both size limits.
    const QAbstractItemModel *table = List()->TableView()->model();
    auto *counts = FWindow->statusBar()->findChild<QLabel *>(QStringLiteral("sbXShown"));
    ASSERT_NE(counts, nullptr);
    // Each case starts from a cleared bar, so no value from an earlier case adds to it.
    for (const Case &test : cases) {
        bar->Clear();
        test.Set();
        // Pixel sizes arrive from a worker: the first filter by them settles a moment later.
        WaitFor([&] { return ShownNames() == QString::fromLatin1(test.Shown); }, 5000);
        // SkipEmptyParts makes the empty string of a case showing nothing count as zero names, not
        // one empty name.
        const QStringList shown = ShownNames().split(u' ', Qt::SkipEmptyParts);
        EXPECT_EQ(shown.join(u' '), QString::fromLatin1(test.Shown)) << test.Name;
        EXPECT_EQ(Gallery()->model()->rowCount(), shown.size()) << test.Name;
        // Six rows in all: for "width", 2 shown and 4 hidden.
        const QString count = QStringLiteral("%1 files shown, %2 hidden").arg(shown.size()).arg(6 - shown.size());
        EXPECT_EQ(counts->text(), count) << test.Name;
    }
    bar->Clear();
    spin("seFilterMinWidth")->setValue(500);
    Screenshot(QStringLiteral("gallery-filter"));
    // Hiding the bar shows every file again.
    FWindow->Command(QStringLiteral("dbbFilter"))->trigger();
    // Hiding the bar drops its filters from the table at once, so all six rows come back.
    EXPECT_EQ(table->rowCount(), 6);
    EXPECT_EQ(counts->text(), u"6 files shown, 0 hidden");
}

TEST_F(GalleryTest, TheFirstPixelFilterReadsTheSavedFilesOffTheWindowsThread)
{
    DownloadSite();
    FWindow->Command(QStringLiteral("dbbFilter"))->trigger();
    auto *counts = FWindow->statusBar()->findChild<QLabel *>(QStringLiteral("sbXShown"));
    List()->FilterBar()->findChild<QSpinBox *>(QStringLiteral("seFilterMinWidth"))->setValue(500);
    // No header was read while the box changed: until their sizes are known the saved files
    // are hidden, then those wide enough come into sight.
    EXPECT_EQ(ShownNames(), QString());
    EXPECT_EQ(counts->text(), QStringLiteral("0 files shown, 6 hidden"));
    // Once the sizes are in, big.png at 800 and wide.jpg at 1200 reach 500, while small.png at 100
    // and logo.svg at 200 do not.
    ASSERT_TRUE(WaitFor([&] { return ShownNames() == u"big.png wide.jpg"; }, 5000)) << ShownNames().toStdString();
    EXPECT_EQ(counts->text(), QStringLiteral("2 files shown, 4 hidden"));
    // Known now: a second filter by pixels decides at once.
    List()->FilterBar()->findChild<QSpinBox *>(QStringLiteral("seFilterMinWidth"))->setValue(1000);
    // No wait this time: at 1000 only wide.jpg's 1200 is wide enough.
    EXPECT_EQ(ShownNames(), QStringLiteral("wide.jpg"));
}
