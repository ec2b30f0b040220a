#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QDirIterator>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressBar>
#include <QScreen>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolBar>
#include <QToolButton>

#include <csignal>
#include <thread>

#include "WindowFixture.h"
#include "app/DownloadListModel.h"
#include "app/SingleInstance.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "app/uTableViewUtils.h"
#include "data/Settings.h"
#include "data/yTask.h"
#include "download/yDownload.h"
#include "foundation/yUrlUtils.h"
#include "run/DownloadListFile.h"
#include "support/PacedFile.h"
#include "support/RandomBytes.h"
#include "support/TestHttpServer.h"
#include "support/TestNginx.h"
#include "support/TestSite.h"
#include "ui/AboutBox.h"
#include "ui/MessageBoxes.h"

namespace {

// Counts the times a widget was shown: a fast local run shows and hides the progress bar
// between two polls.
class ShowCounter : public QObject
{
public:
    int Shown = 0;

protected:
    bool eventFilter(QObject *, QEvent *AEvent) override
    {
        Shown += AEvent->type() == QEvent::Show ? 1 : 0;
        return false;
    }
};

QByteArray Bytes(int ASize, int ASeed)
{
    QByteArray data(ASize, Qt::Uninitialized);
    for (int i = 0; i < ASize; ++i)
        data[i] = char((i * 31 + ASeed * 7) & 0xff);
    return data;
}

// Serves APath as a file that trickles in for a minute, or until its reader goes away.
void ServeSlowly(TestHttpServer &AServer, const char *APath)
{
    AServer.Server().Get(APath, [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content_provider(1000000, "image/jpeg", [](size_t AOffset, size_t, httplib::DataSink &ASink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string chunk(1000, 'x');
            return AOffset < 1000000 && ASink.write(chunk.data(), chunk.size());
        });
    });
}

// A gallery page on nginx: ten images (two large enough to be split) and a missing one.
struct Gallery
{
    TestNginx Nginx;
    QList<QByteArray> Images;

    Gallery()
    {
        QByteArray page = "<html><body>";
        for (int i = 0; i < 10; ++i) {
            const int size = i < 2 ? 600000 : 5000 + i * 3000;
            Images.append(Nginx.AddFile(QStringLiteral("/img/p%1.jpg").arg(i), Bytes(size, i)));
            page += "<a href=\"img/p" + QByteArray::number(i) + ".jpg\">Photo " + QByteArray::number(i) + "</a>";
        }
        page += "</body></html>";
        Nginx.AddFile(QStringLiteral("/index.html"), page);
    }
};

}

TEST_F(WindowTest, DownloadCommandFillsTheListAndSavesEveryFile)
{
    Gallery site;
    ASSERT_TRUE(site.Nginx.Started());
    const QString folder = FHome.Path() + QStringLiteral("saved");
    FWindow->SetEditAUrl(site.Nginx.Url(QStringLiteral("/index.html")));
    FWindow->SetEditSavePath(folder);
    Screenshot(QStringLiteral("1-idle"));

    ShowCounter progressShown;
    FWindow->ProgressBar()->installEventFilter(&progressShown);
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    EXPECT_FALSE(FWindow->Command(QStringLiteral("dbbDownload"))->isEnabled());
    EXPECT_TRUE(FWindow->Command(QStringLiteral("dbbStop"))->isEnabled());
    ASSERT_TRUE(WaitFor([&] {
        if (FWindow->Status() == ytsDownloading && RowCount() == 10)
            Screenshot(QStringLiteral("2-running"));
        return FWindow->Status() == ytsNone && FWindow->MessageText() == u"All done.";
    }));
    EXPECT_GE(progressShown.Shown, 1);
    EXPECT_FALSE(FWindow->ProgressBar()->isVisible());
    EXPECT_EQ(FWindow->StateText(), u"Finished.");
    ASSERT_EQ(RowCount(), 10);
    const QAbstractItemModel *list = FWindow->DownloadListClient()->TableView()->model();
    for (int row = 0; row < RowCount(); ++row) {
        EXPECT_EQ(StateOfRow(row), ypsFinished) << row;
        EXPECT_EQ(list->index(row, TyaDownloadListModel::ColFoundBy).data().toString(), u"a href") << row;
    }
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/p%1.jpg").arg(i)), site.Images[i]) << i;
    // A double-click opens the file under the name it was saved as.
    const TyaDownloadItem *first = GetClientMaster()->DownloadController()->GetDownloadItem(0);
    EXPECT_EQ(first->LocalFileName(), folder + u'/' + QFileInfo(first->Url()).fileName());
    EXPECT_TRUE(FWindow->Command(QStringLiteral("dbbDownload"))->isEnabled());
    EXPECT_EQ(FWindow->AutoUrlList().value(0), site.Nginx.Url(QStringLiteral("/index.html")));
    Screenshot(QStringLiteral("3-list-full"));

    // Closing and starting again restores the task: its boxes and its list with the states.
    Reopen();
    EXPECT_EQ(FWindow->EditAUrl(), site.Nginx.Url(QStringLiteral("/index.html")));
    EXPECT_EQ(FWindow->EditSavePath(), folder);
    ASSERT_EQ(RowCount(), 10);
    EXPECT_EQ(StateOfRow(9), ypsFinished);

    // Restart All asks for every file again and saves none: each is already there.
    FWindow->Command(QStringLiteral("dbbRestartAll"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && FWindow->MessageText() == u"All done."; }));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 10);
    const QAbstractItemModel *reopened = FWindow->DownloadListClient()->TableView()->model();
    for (int row = 0; row < RowCount(); ++row) {
        EXPECT_EQ(StateOfRow(row), ypsFinished) << row;
        EXPECT_EQ(reopened->index(row, TyaDownloadListModel::ColProgress).data().toString(), u"already there") << row;
    }
    EXPECT_TRUE(FWindow->findChild<QLabel *>(QStringLiteral("sbXSummary"))->text().contains(u"10 already there"));
}

// Each notice of inserted rows costs every view, the filter and the list file a pass of their
// own: the rows an analysis finds come in a few notices, not one per row, and in their order.
TEST_F(WindowTest, AnAnalysisAddsItsRowsInAFewNotices)
{
    constexpr int Files = 300;
    TestNginx nginx;
    QByteArray page = "<html><body>";
    for (int i = 0; i < Files; ++i) {
        nginx.AddFile(QStringLiteral("/img/%1.jpg").arg(i), Bytes(100, i));
        page += "<a href=\"img/" + QByteArray::number(i) + ".jpg\">" + QByteArray::number(i) + "</a>";
    }
    nginx.AddFile(QStringLiteral("/index.html"), page + "</body></html>");
    ASSERT_TRUE(nginx.Started());
    FWindow->SetEditAUrl(nginx.Url(QStringLiteral("/index.html")));
    FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
    int notices = 0;
    const QAbstractItemModel *list = FWindow->DownloadListClient()->TableView()->model();
    const QMetaObject::Connection inserted =
        QObject::connect(list, &QAbstractItemModel::rowsInserted, [&notices] { ++notices; });
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && FWindow->MessageText() == u"All done."; }));
    QObject::disconnect(inserted);
    EXPECT_LT(notices, 10);
    ASSERT_EQ(RowCount(), Files);
    for (int row = 0; row < Files; ++row) {
        EXPECT_TRUE(list->index(row, TyaDownloadListModel::ColUrl).data().toString().endsWith(
            QStringLiteral("/img/%1.jpg").arg(row)))
            << row;
        EXPECT_EQ(StateOfRow(row), ypsFinished) << row;
    }
}

TEST_F(WindowTest, StopEndsARunQuietly)
{
    TestHttpServer server;
    server.Server().Get("/index.html", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content("<a href=\"slow.jpg\">s</a>", "text/html");
    });
    // A file that trickles: the run is still downloading when Stop comes.
    server.Server().Get("/slow.jpg", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content_provider(1000000, "image/jpeg", [](size_t AOffset, size_t, httplib::DataSink &ASink) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const std::string chunk(1000, 'x');
            return AOffset < 1000000 && ASink.write(chunk.data(), chunk.size());
        });
    });
    FWindow->SetEditAUrl(server.Url(QStringLiteral("/index.html")));
    FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsDownloading && StateOfRow(0) == ypsStarting; }));
    FWindow->Command(QStringLiteral("dbbStop"))->trigger();
    EXPECT_EQ(FWindow->Status(), ytsNone);
    EXPECT_EQ(FWindow->StateText(), u"Stopped.");
    EXPECT_FALSE(FWindow->ProgressBar()->isVisible());
    WaitFor([] { return false; }, 500);
    EXPECT_NE(FWindow->MessageText(), u"All done.");
    EXPECT_TRUE(FWindow->Command(QStringLiteral("dbbDownload"))->isEnabled());
}

// A large file stopped halfway: its row says so, and Download, also after the program was
// closed, goes on where it stopped.
TEST_F(WindowTest, AStoppedFileSaysStoppedAndDownloadGoesOnWithIt)
{
    constexpr qsizetype kSize = 8 * 1024 * 1024;
    const QByteArray body = RandomBytes(kSize, 3);
    PacedFile file("/big.jpg", body, "image/jpeg", 4 * 1024 * 1024);
    file.Server().Server().Get("/index.html", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content("<a href=\"big.jpg\">b</a>", "text/html");
    });
    const QString folder = FHome.Path() + QStringLiteral("saved");
    FWindow->SetEditAUrl(file.Server().Url(QStringLiteral("/index.html")));
    FWindow->SetEditSavePath(folder);
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return file.Sent() >= kSize / 2; }));
    FWindow->Command(QStringLiteral("dbbStop"))->trigger();
    const QAbstractItemModel *list = FWindow->DownloadListClient()->TableView()->model();
    ASSERT_TRUE(WaitFor([&] { return list->index(0, TyaDownloadListModel::ColProgress).data().toString() == u"Stopped"; }));
    EXPECT_EQ(list->index(0, TyaDownloadListModel::ColStatus).data(Qt::ToolTipRole).toString(), u"Stopped");
    const qint64 firstRun = file.Sent();

    // The next start of the program brings the task back; its Download goes on with the file.
    Reopen();
    ASSERT_EQ(RowCount(), 1);
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && RowCount() == 1 && StateOfRow(0) == ypsFinished; }));
    EXPECT_TRUE(ReadFileBytes(folder + QStringLiteral("/big.jpg")) == body);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("big.jpg")});
    EXPECT_LT(file.Sent() - firstRun, kSize);
    EXPECT_LE(file.Sent(), kSize * 16 / 10);
}

TEST_F(WindowTest, TheProgressCountsEveryFileOfTheRunAndOnlyOfIt)
{
    TestHttpServer server;
    server.Server().Get("/index.html", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content("<a href=\"slow.jpg\">s</a><a href=\"a.jpg\">a</a><a href=\"b.jpg\">b</a>", "text/html");
    });
    for (const char *name : {"/a.jpg", "/b.jpg"}) {
        server.Server().Get(name, [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_content(std::string(3000, 'x'), "image/jpeg");
        });
    }
    // Still downloading when the others have ended: the run is not done.
    std::atomic<bool> release = false;
    server.Server().Get("/slow.jpg", [&](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content_provider(2000, "image/jpeg", [&](size_t AOffset, size_t, httplib::DataSink &ASink) {
            while (AOffset > 0 && !release)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            const std::string chunk(1000, 'x');
            return ASink.write(chunk.data(), chunk.size());
        });
    });
    auto *summary = FWindow->findChild<QLabel *>(QStringLiteral("sbXSummary"));
    FWindow->SetEditAUrl(server.Url(QStringLiteral("/index.html")));
    FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return summary->text().startsWith(u"2 of "); }));
    // The bytes of the ended files count too.
    EXPECT_TRUE(summary->text().startsWith(u"2 of 3 files, 5.9 KiB") || summary->text().startsWith(u"2 of 3 files, 6.8 KiB"))
        << summary->text().toStdString();
    EXPECT_EQ(FWindow->ProgressBar()->maximum(), 3);
    EXPECT_EQ(FWindow->ProgressBar()->value(), 2);
    release = true;
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && FWindow->MessageText() == u"All done."; }));

    // A run of one selected row counts that row and says that it downloads.
    QTableView *table = FWindow->DownloadListClient()->TableView();
    table->selectRow(1);
    FWindow->Command(QStringLiteral("dbbStartSelected"))->trigger();
    EXPECT_EQ(FWindow->StateText(), u"Downloading...");
    EXPECT_TRUE(summary->text().isEmpty()) << summary->text().toStdString();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone; }));
    // Its figures stay when it has ended.
    EXPECT_TRUE(summary->isVisible());
    EXPECT_TRUE(summary->text().startsWith(u"1 of 1 files, 2.9 KiB")) << summary->text().toStdString();
}

TEST_F(WindowTest, AStartPageThatCannotBeFetchedIsNoSuccess)
{
    FWindow->SetEditAUrl(QStringLiteral("http://127.0.0.1:1/gallery.html"));
    FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone; }));
    EXPECT_TRUE(FWindow->MessageText().startsWith(u"Cannot fetch the start page: ")) << FWindow->MessageText().toStdString();
    EXPECT_EQ(RowCount(), 0);
    // In a narrow window the message is cut in the middle, and whole in its tool tip.
    FWindow->resize(520, 400);
    auto *message = FWindow->findChild<QLabel *>(QStringLiteral("sbXMessage"));
    ASSERT_TRUE(WaitFor([&] { return message->text() != FWindow->MessageText(); }, 2000));
    EXPECT_TRUE(message->text().contains(QChar(0x2026))) << message->text().toStdString();
    EXPECT_EQ(message->toolTip(), FWindow->MessageText());
}

// A wiki's page about an image, linked as the image: its row fails and says why.
TEST_F(WindowTest, AnImageLinkAnsweredWithAWebPageFailsItsRow)
{
    TestSite site;
    site.AddPage("/wiki/File:Stop_hand.png", "<html>Stop hand</html>");
    site.AddPage("/", "<a href='/wiki/File:Stop_hand.png'>Stop hand</a>");
    const QString folder = FHome.Path() + QStringLiteral("saved");
    FWindow->SetEditAUrl(site.Url("/"));
    FWindow->SetEditSavePath(folder);
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && FWindow->MessageText() == u"0 saved, 1 failed"; }));
    ASSERT_EQ(RowCount(), 1);
    EXPECT_EQ(StateOfRow(0), ypsFailed);
    const QAbstractItemModel *list = FWindow->DownloadListClient()->TableView()->model();
    EXPECT_EQ(list->index(0, TyaDownloadListModel::ColProgress).data().toString(),
              u"the server sent a web page, not an image");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST_F(WindowTest, TheKeyboardLeavesTheListAndOpensTheMenus)
{
    FWindow->activateWindow();
    QTableView *table = FWindow->DownloadListClient()->TableView();
    GetClientMaster()->DownloadController()->AddTask(QStringLiteral("http://127.0.0.1:1/a.png"), QString(), ypsNone,
                                                      QString(), QString(), false);
    table->setFocus();
    ASSERT_TRUE(WaitFor([&] { return table->hasFocus(); }, 2000));
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(table, &tab);
    EXPECT_FALSE(table->hasFocus());
    // Alt and a letter open each menu.
    for (const QAction *menu : FWindow->menuBar()->actions())
        EXPECT_TRUE(menu->text().contains(u'&')) << menu->text().toStdString();
}

TEST_F(WindowTest, SelectionCommandsActOnTheirRowsOnly)
{
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    for (int i = 0; i < 4; ++i)
        nginx.AddFile(QStringLiteral("/f%1.png").arg(i), Bytes(2000, i));
    FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
    QStringList urls;
    for (int i = 0; i < 4; ++i)
        urls.append(nginx.Url(QStringLiteral("/f%1.png").arg(i)));
    urls.append(nginx.Url(QStringLiteral("/missing.png")));
    urls.append(QStringLiteral("not a link"));
    urls.append(QStringLiteral("  "));

    // Pasted links become rows and download at once; other text is left out, and said so. The
    // rows added are selected and in sight.
    QTableView *table = FWindow->DownloadListClient()->TableView();
    QApplication::clipboard()->setText(urls.join(u'\n'));
    FWindow->Command(QStringLiteral("dbbPasteUrls"))->trigger();
    ASSERT_EQ(RowCount(), 5);
    EXPECT_EQ(FWindow->MessageText(), u"5 links added; not web addresses: \"not a link\"");
    EXPECT_EQ(table->selectionModel()->selectedRows().size(), 5);
    EXPECT_EQ(table->currentIndex().row(), 0);
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone; }));
    EXPECT_EQ(StateOfRow(0), ypsFinished);
    EXPECT_EQ(StateOfRow(4), ypsFailed);
    Screenshot(QStringLiteral("4-failed-row"));
    // Open file is there for a saved file only, and the list shows the name it was saved as.
    QAction *openFile = FWindow->Command(QStringLiteral("dbbOpenFile"));
    table->selectRow(0);
    EXPECT_TRUE(openFile->isEnabled());
    EXPECT_EQ(table->model()->index(0, TyaDownloadListModel::ColSavedAs).data().toString(), u"f0.png");
    table->selectRow(4);
    EXPECT_FALSE(openFile->isEnabled());
    EXPECT_TRUE(table->model()->index(4, TyaDownloadListModel::ColSavedAs).data().toString().isEmpty());

    // Start Selected with nothing selected leaves the window idle.
    table->clearSelection();
    FWindow->Command(QStringLiteral("dbbStartSelected"))->trigger();
    EXPECT_EQ(FWindow->Status(), ytsNone);
    EXPECT_TRUE(FWindow->Command(QStringLiteral("dbbDownload"))->isEnabled());

    // Stop Selected takes rows 1 and 2 out; Start Selected downloads row 1 again.
    table->selectRow(1);
    table->selectionModel()->select(table->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    FWindow->Command(QStringLiteral("dbbStopSelected"))->trigger();
    EXPECT_EQ(StateOfRow(1), ypsNone);
    EXPECT_EQ(StateOfRow(2), ypsNone);
    EXPECT_EQ(StateOfRow(3), ypsFinished);
    table->selectRow(1);
    FWindow->Command(QStringLiteral("dbbStartSelected"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && StateOfRow(1) == ypsFinished; }));
    EXPECT_EQ(StateOfRow(2), ypsNone);

    // Delete Selected asks, then removes rows 0 and 2; rows and entries stay in step.
    table->selectRow(0);
    table->selectionModel()->select(table->model()->index(2, 0),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    AcceptNextMessageBox();
    FWindow->Command(QStringLiteral("dbbDeleteSelected"))->trigger();
    ASSERT_EQ(RowCount(), 3);
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    EXPECT_EQ(download->DownloadItemCount(), 3);
    EXPECT_EQ(download->GetDownloadItem(0)->Url(), urls[1]);
    EXPECT_EQ(download->GetDownloadItem(1)->Url(), urls[3]);
    EXPECT_EQ(table->model()->index(1, 1).data().toString(), urls[3]);

    // Retry failed tries the missing file once more, and only it.
    nginx.AddFile(QStringLiteral("/missing.png"), Bytes(100, 9));
    FWindow->Command(QStringLiteral("dbbRetryFailed"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && StateOfRow(2) == ypsFinished; }));
}

// Deleting many rows tells the views once per run of adjacent rows, or resets them when the
// rows are scattered, rather than once per row; the question says how many and that files stay.
// Rows selected by the program are selected a run of adjacent rows at a time.
TEST_F(WindowTest, DeletingManyRowsTellsTheViewsOnce)
{
    constexpr int Rows = 20000;
    QStringList lines;
    for (int i = 0; i < Rows; ++i)
        lines.append(QStringLiteral("0<>http://h/%1.jpg<>0<>").arg(i));
    const QString listFile = FHome.WriteFile(QStringLiteral("big.edl"), lines.join(QStringLiteral("\r\n")).toUtf8());
    TfrmDownloadList *list = FWindow->DownloadListClient();
    // Restart all has nothing to restart in an empty list.
    QAction *restartAll = FWindow->Command(QStringLiteral("dbbRestartAll"));
    EXPECT_FALSE(restartAll->isEnabled());
    list->LoadFromFile(listFile);
    ASSERT_EQ(RowCount(), Rows);
    EXPECT_TRUE(restartAll->isEnabled());
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    QTableView *table = list->TableView();
    struct {
        QList<int> Selected;
        int MostNotices;
        // Adjacent rows are selected as one range: every paint of the header walks all rows
        // once per range.
        qsizetype Ranges;
    } const cases[] = {
        // Every other row of the first 4000: scattered, one reset.
        {[] {
             QList<int> rows;
             for (int i = 0; i < 4000; i += 2)
                 rows.append(i);
             return rows;
         }(),
         1, 2000},
        // Two blocks: one removal each.
        {[] {
             QList<int> rows;
             for (int i = 100; i < 5000; ++i)
                 rows.append(i);
             for (int i = 9000; i < 15000; ++i)
                 rows.append(i);
             return rows;
         }(),
         2, 2},
    };
    for (const auto &c : cases) {
        const int before = download->DownloadItemCount();
        list->TableViewHelper()->SelectRecords(c.Selected);
        EXPECT_EQ(table->selectionModel()->selection().size(), c.Ranges);
        int notices = 0;
        const auto count = [&notices] { ++notices; };
        const QMetaObject::Connection removed =
            QObject::connect(table->model(), &QAbstractItemModel::rowsAboutToBeRemoved, count);
        const QMetaObject::Connection reset = QObject::connect(table->model(), &QAbstractItemModel::modelAboutToBeReset, count);
        auto question = std::make_shared<QString>();
        OnNextModal<QMessageBox>([question](QMessageBox &ABox) {
            *question = ABox.text();
            ABox.button(QMessageBox::Ok)->click();
        });
        FWindow->Command(QStringLiteral("dbbDeleteSelected"))->trigger();
        QObject::disconnect(removed);
        QObject::disconnect(reset);
        EXPECT_EQ(*question, QStringLiteral("Remove %1 rows from the list? Files already saved stay on disk.")
                                 .arg(QLocale().toString(c.Selected.size())));
        EXPECT_LE(notices, c.MostNotices);
        ASSERT_EQ(download->DownloadItemCount(), before - c.Selected.size());
        ASSERT_EQ(RowCount(), download->DownloadItemCount());
    }
    // The rows left are the right ones, in their order, and each finds its own position.
    ASSERT_EQ(download->DownloadItemCount(), 7100);
    const std::pair<int, const char16_t *> kept[] = {
        {0, u"http://h/1.jpg"}, {99, u"http://h/199.jpg"}, {100, u"http://h/7000.jpg"}, {4099, u"http://h/10999.jpg"},
        {4100, u"http://h/17000.jpg"}, {7099, u"http://h/19999.jpg"}};
    for (const auto &[row, url] : kept) {
        EXPECT_EQ(download->GetDownloadItem(row)->Url(), QString::fromUtf16(url)) << row;
        EXPECT_EQ(table->model()->index(row, TyaDownloadListModel::ColUrl).data().toString(), QString::fromUtf16(url));
    }
    for (int i = 0; i < download->DownloadItemCount(); i += 997)
        EXPECT_EQ(download->IndexOfItemId(download->GetDownloadItem(i)->Id()), i);
}

// A first window fits the screen it opens on, whatever its scale.
TEST_F(WindowTest, TheFirstWindowFitsTheScreen)
{
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    EXPECT_LE(FWindow->width(), room.width());
    EXPECT_LE(FWindow->height(), room.height());
}

// A narrow window takes its width from the URL column first and then from the columns at the
// end; the progress of a file stays in sight.
TEST_F(WindowTest, ANarrowWindowKeepsTheProgressInSight)
{
    QTableView *table = FWindow->DownloadListClient()->TableView();
    QHeaderView *header = table->horizontalHeader();
    FWindow->resize(1200, 700);
    QApplication::processEvents();
    const int wideUrl = header->sectionSize(TyaDownloadListModel::ColUrl);
    FWindow->resize(700, 500);
    QApplication::processEvents();
    EXPECT_LT(header->sectionSize(TyaDownloadListModel::ColUrl), wideUrl);
    EXPECT_LE(header->sectionViewportPosition(TyaDownloadListModel::ColProgress)
                  + header->sectionSize(TyaDownloadListModel::ColProgress),
              table->viewport()->width());
    EXPECT_LT(header->visualIndex(TyaDownloadListModel::ColProgress), header->visualIndex(TyaDownloadListModel::ColFileSize));
    EXPECT_LT(header->visualIndex(TyaDownloadListModel::ColProgress), header->visualIndex(TyaDownloadListModel::ColSavedAs));
}

TEST_F(WindowTest, TheListFileKeepsHostileUrlsAndTitlesApart)
{
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    download->AddTask(QStringLiteral("http://h/a<>b.jpg"), QString(), ypsFinished, QStringLiteral("http://h/p\r\nq"),
                      QStringLiteral("Title <> with\r\nbreak"), false);
    download->AddTask(QStringLiteral("http://h/c.jpg"), QString(), ypsStarting, QStringLiteral("http://h/"), QString(),
                      false);
    download->AddTask(QStringLiteral("http://h/d.jpg"), QString(), ypsFailed, QStringLiteral("http://h/"), QString(),
                      false);
    download->GetDownloadItem(0)->SetFileSize(5000000000);
    download->GetDownloadItem(0)->SetLocalFileName(QStringLiteral("/saved/a<>b 100%.jpg"));
    download->GetDownloadItem(0)->SetFoundReason(QStringLiteral("img src"));
    download->GetDownloadItem(2)->SetErrorMsg(QStringLiteral("HTTP 404 Not Found\r\n<html>"));
    download->GetDownloadItem(2)->SetFoundReason(QStringLiteral("a href"));
    FWindow->SetEditAUrl(QStringLiteral("http://h/"));
    Reopen();
    ASSERT_EQ(RowCount(), 3);
    download = GetClientMaster()->DownloadController();
    const TyaDownloadItem *first = download->GetDownloadItem(0);
    EXPECT_EQ(first->Url(), u"http://h/a%3C%3Eb.jpg");
    EXPECT_EQ(first->FileSize(), 5000000000);
    EXPECT_EQ(first->State(), ypsFinished);
    EXPECT_FALSE(first->TagText().contains(QStringLiteral("<>")));
    EXPECT_FALSE(first->TagText().contains(u'\n'));
    // A file that was being downloaded when the list was saved is not "starting" any more.
    EXPECT_EQ(StateOfRow(1), ypsNone);
    // A reopened list still says why a row failed, why each link was taken, and where the file went.
    const QAbstractItemModel *model = FWindow->DownloadListClient()->TableView()->model();
    EXPECT_EQ(model->index(2, TyaDownloadListModel::ColProgress).data().toString(), u"HTTP 404 Not Found");
    EXPECT_EQ(download->GetDownloadItem(2)->ErrorMsg(), u"HTTP 404 Not Found\r\n<html>");
    EXPECT_EQ(model->index(2, TyaDownloadListModel::ColFoundBy).data().toString(), u"a href");
    EXPECT_EQ(model->index(0, TyaDownloadListModel::ColFoundBy).data().toString(), u"img src");
    EXPECT_EQ(model->index(0, TyaDownloadListModel::ColSavedAs).data().toString(), u"a<>b 100%.jpg");
    EXPECT_EQ(first->LocalFileName(), u"/saved/a<>b 100%.jpg");
    AcceptNextMessageBox();
    FWindow->DownloadListClient()->TableView()->selectRow(1);
    FWindow->Command(QStringLiteral("dbbDeleteSelected"))->trigger();
    EXPECT_EQ(RowCount(), 2);
}

TEST_F(WindowTest, TheListShowsAddressesAsPeopleReadThem)
{
    TyaDownloadController *download = GetClientMaster()->DownloadController();
    download->AddTask(QStringLiteral("http://user:secret@h/%E6%97%A5%E6%9C%AC.png"), QString(), ypsNone, QString(),
                      QString(), false);
    const QAbstractItemModel *list = FWindow->DownloadListClient()->TableView()->model();
    EXPECT_EQ(list->index(0, TyaDownloadListModel::ColUrl).data().toString(), u"http://user@h/日本.png");
    // Copied as it is fetched.
    FWindow->DownloadListClient()->TableView()->selectRow(0);
    FWindow->Command(QStringLiteral("dbbCopyUrl"))->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), download->GetDownloadItem(0)->Url());
}

TEST_F(WindowTest, TextsFollowTheLanguagePack)
{
    QAction *download = FWindow->Command(QStringLiteral("dbbDownload"));
    EXPECT_EQ(download->text(), u"Download");
    FWindow->Settings()->SetLanguage(QStringLiteral("Deutsch"));
    FWindow->Settings()->Change();
    const QString german = download->text();
    EXPECT_NE(german, u"Download");
    EXPECT_FALSE(german.isEmpty());
    // The status bar speaks the new language too.
    EXPECT_NE(FWindow->StateText(), u"Ready");
    EXPECT_FALSE(FWindow->StateText().isEmpty());
    // The change was written at once, not only at exit.
    TyaDownloadSettings reread;
    reread.Read();
    EXPECT_EQ(reread.Language(), u"Deutsch");
    // Qt's own texts speak it too: a key's name, the buttons of a question and of About, the
    // shortcut editor's prompt.
    EXPECT_EQ(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText), u"Entf");
    auto buttons = std::make_shared<QStringList>();
    OnNextModal<QMessageBox>([buttons](QMessageBox &ABox) {
        for (QAbstractButton *button : ABox.buttons())
            buttons->append(button->text());
        ABox.button(QMessageBox::Cancel)->click();
    });
    EXPECT_FALSE(AskConfirm(QStringLiteral("?")));
    EXPECT_TRUE(buttons->contains(QStringLiteral("OK")) && buttons->contains(QStringLiteral("&Abbrechen"))) << buttons->join(u',').toStdString();
    TaxfrmAbout about(FWindow.get());
    EXPECT_EQ(about.findChild<QDialogButtonBox *>()->buttons().value(0)->text(), u"Schl&ießen");
    EXPECT_TRUE(about.findChildren<QLabel *>().constLast()->text().contains(u"Speichert die Dateien"));
    QKeySequenceEdit shortcut;
    EXPECT_NE(shortcut.findChild<QLineEdit *>()->placeholderText(), u"Press shortcut");
    EXPECT_FALSE(shortcut.findChild<QLineEdit *>()->placeholderText().isEmpty());
    FWindow->Settings()->SetLanguage(QStringLiteral("Default"));
    FWindow->Settings()->Change();
    EXPECT_EQ(download->text(), u"Download");
    EXPECT_EQ(QKeySequence(Qt::Key_Delete).toString(QKeySequence::NativeText), u"Del");
}

TEST_F(WindowTest, ASecondCopyHandsItsUrlToTheFirst)
{
    // This process plays the first copy: the window listens as the program does.
    SingleInstance first;
    QString received;
    ASSERT_TRUE(first.Listen([&](const QString &AUrl, bool AStart) {
        received = AUrl;
        FWindow->HandOver(AUrl, AStart);
    }));
    QProcess second;
    second.setProcessChannelMode(QProcess::MergedChannels);
    second.start(QStringLiteral(TROVEX_APP_PATH), {QStringLiteral("https://example.org/gallery.html")});
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(second.exitCode(), 0) << second.readAll().toStdString();
    EXPECT_EQ(received, u"https://example.org/gallery.html");
    EXPECT_EQ(FWindow->EditAUrl(), u"https://example.org/gallery.html");
}

TEST_F(WindowTest, TheProgramToldToStopSavesItsWorkAndEnds)
{
    // A logout sends SIGTERM, a closed terminal SIGHUP, Ctrl-C SIGINT: each ends the program as
    // its Exit does, with the address in the box kept for the next start.
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(signal);
        TempHome home;
        SingleInstance running;
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TROVEX_APP_PATH));
        const QString url = QStringLiteral("http://127.0.0.1:1/signal-%1.html").arg(signal);
        // The hand-over succeeds once the window is up and listening.
        ASSERT_TRUE(WaitFor([&] { return running.HandOverToRunning(url); }, 10000));
        ::kill(pid_t(program.processId()), signal);
        ASSERT_TRUE(WaitFor([&] { return program.state() == QProcess::NotRunning; }, 10000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.exitCode(), 0);
        QStringList keeping;
        for (QDirIterator it(home.Path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();) {
            QFile saved(it.next());
            if (saved.open(QIODevice::ReadOnly) && saved.readAll().contains(url.toUtf8()))
                keeping.append(saved.fileName());
        }
        EXPECT_FALSE(keeping.isEmpty());
    }
}

TEST_F(WindowTest, AStopSignalEndsTheProgramAlsoWhileItStarts)
{
    // A skin of megabytes once kept the first showing busy for minutes, and the signal waited
    // for an event loop that had not begun.
    TempHome home;
    QFile shipped(QStringLiteral(TROVEX_SKINS_DIR "/Black.skinres"));
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    home.WriteFile(QStringLiteral("Skins/Huge.skinres"), shipped.readAll().repeated(1800));
    home.WriteFile(QStringLiteral("Settings.ini"), "[Default]\r\nSkinName=Huge\r\n");
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TROVEX_APP_PATH));
    ASSERT_TRUE(program.waitForStarted(10000));
    // Starting or up by now, whichever: the signal ends it either way.
    WaitFor([] { return false; }, 1500);
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = WaitFor([&] { return program.state() == QProcess::NotRunning; }, 15000);
    if (!ended) {
        program.kill();
        program.waitForFinished();
    }
    EXPECT_TRUE(ended);
}

TEST_F(WindowTest, AnUnreadableAppFileIsSetAsideAndTheProgramRuns)
{
    TempHome home;
    const QByteArray broken = "<Application><Trovex Home=";
    home.WriteFile(QStringLiteral("App.xml"), broken);
    // The saved layout is checked against the info's settings version at start.
    home.WriteFile(QStringLiteral("Settings.ini"), "[Default]\r\nSaveUI=1\r\n");
    SingleInstance running;
    QProcess program;
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(TROVEX_APP_PATH));
    ASSERT_TRUE(WaitFor([&] { return running.HandOverToRunning(QStringLiteral("http://127.0.0.1:1/")); }, 10000));
    ::kill(pid_t(program.processId()), SIGTERM);
    ASSERT_TRUE(WaitFor([&] { return program.state() == QProcess::NotRunning; }, 10000));
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.exitCode(), 0);
    EXPECT_EQ(ReadFileBytes(home.Path() + QStringLiteral("App.xml.bad")), broken);
}

TEST_F(WindowTest, TildeInTheDefaultSaveFolderIsTheHome)
{
    // Home and current folder of this test alone: a folder named "~" would show up in the latter.
    const QTemporaryDir home;
    const QTemporaryDir current;
    const QByteArray oldHome = qgetenv("HOME");
    const QString oldCurrent = QDir::currentPath();
    qputenv("HOME", home.path().toUtf8());
    QDir::setCurrent(current.path());
    TestHttpServer server;
    server.Server().Get("/a.png", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content(std::string(2000, 'p'), "image/png");
    });
    FWindow->Settings()->SetSavePath(QStringLiteral("~/Pictures/x"));
    FWindow->SetEditSavePath(QString());
    QString opened;
    FWindow->RunFlow().OnOpenFolder = [&](const QString &AFolder) { opened = AFolder; };
    FWindow->Command(QStringLiteral("dbbOpenFolder"))->trigger();
    FWindow->AddUrls({server.Url(QStringLiteral("/a.png"))});
    const bool ended = WaitFor([&] { return FWindow->Status() == ytsNone; });
    const QStringList madeHere = QDir(current.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    qputenv("HOME", oldHome);
    QDir::setCurrent(oldCurrent);
    ASSERT_TRUE(ended);
    const QString folder = home.path() + QStringLiteral("/Pictures/x");
    EXPECT_EQ(opened, folder);
    EXPECT_EQ(StateOfRow(0), ypsFinished);
    EXPECT_EQ(ReadFileBytes(folder + QStringLiteral("/a.png")).size(), 2000);
    EXPECT_TRUE(madeHere.isEmpty()) << madeHere.join(u' ').toStdString();
}

TEST_F(WindowTest, ANewTaskSavesTheWebsImageFormats)
{
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    const QStringList names = {QStringLiteral("a.jpg"),  QStringLiteral("b.png"),  QStringLiteral("c.gif"),
                               QStringLiteral("d.webp"), QStringLiteral("e.avif"), QStringLiteral("f.svg")};
    QByteArray page = "<html><body>";
    for (const QString &name : names) {
        // Bytes of its own: files of equal bytes would be saved once.
        nginx.AddFile(u'/' + name, Bytes(1500, name.at(0).unicode()));
        page += "<img src=\"" + name.toUtf8() + "\">";
    }
    nginx.AddFile(QStringLiteral("/index.html"), page + "</body></html>");
    const QString folder = FHome.Path() + QStringLiteral("saved");
    FWindow->SetEditAUrl(nginx.Url(QStringLiteral("/index.html")));
    FWindow->SetEditSavePath(folder);
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && FWindow->MessageText() == u"All done."; }));
    for (const QString &name : names)
        EXPECT_TRUE(QFile::exists(folder + u'/' + name)) << name.toStdString();
    EXPECT_EQ(GetClientMaster()->TaskManager()->CurItem()->ItemInfo()->FileTypes(),
              u".jpg;.jpeg;.jpe;.png;.bmp;.gif;.webp;.avif;.svg");
}

TEST_F(WindowTest, AKilledProgramComesBackWithItsAddressAndList)
{
    // Three files come at once; three are still coming when the program is killed.
    TestHttpServer server;
    server.Server().Get("/gallery.html", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content("<img src=\"a.jpg\"><img src=\"b.jpg\"><img src=\"c.jpg\">"
                              "<img src=\"s1.jpg\"><img src=\"s2.jpg\"><img src=\"s3.jpg\">",
                              "text/html");
    });
    for (const char *name : {"/a.jpg", "/b.jpg", "/c.jpg"}) {
        server.Server().Get(name, [](const httplib::Request &, httplib::Response &AResponse) {
            AResponse.set_content(std::string(3000, 'x'), "image/jpeg");
        });
    }
    for (const char *name : {"/s1.jpg", "/s2.jpg", "/s3.jpg"})
        ServeSlowly(server, name);
    const QString url = server.Url(QStringLiteral("/gallery.html"));
    const QString listFile = FHome.Path() + QStringLiteral("Tasks/Default.edl");
    FWindow->Settings()->SetSavePath(FHome.Path() + QStringLiteral("saved"));
    const auto finishedRows = [](const QList<TyaDownloadListRow> &ARows) {
        return std::count_if(ARows.begin(), ARows.end(), [](const auto &ARow) { return ARow.Status == ypsFinished; });
    };
    Reopen([&] {
        QProcess program;
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(TROVEX_APP_PATH), {QStringLiteral("--download"), url});
        // Mid-run, and the list file already says so.
        const bool written = WaitFor([&] {
            const QList<TyaDownloadListRow> rows = DownloadListFile::Load(listFile);
            return rows.size() == 6 && finishedRows(rows) == 3;
        });
        ::kill(pid_t(program.processId()), SIGKILL);
        ASSERT_TRUE(WaitFor([&] { return program.state() == QProcess::NotRunning; }, 10000));
        ASSERT_TRUE(written);
    });
    EXPECT_EQ(FWindow->EditAUrl(), url);
    EXPECT_EQ(FWindow->EditSavePath(), GetUrlHost(url, false));
    ASSERT_EQ(RowCount(), 6);
    for (int row = 0; row < 6; ++row) {
        const QString rowUrl = GetClientMaster()->DownloadController()->GetDownloadItem(row)->Url();
        EXPECT_EQ(StateOfRow(row), rowUrl.contains(u"/s") ? ypsNone : ypsFinished) << rowUrl.toStdString();
    }
}

TEST_F(WindowTest, TheEndOfARunSaysWhatFailedAndShowsIt)
{
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    QByteArray page = "<html><body>";
    for (int i = 0; i < 4; ++i) {
        if (i != 2)
            nginx.AddFile(QStringLiteral("/p%1.jpg").arg(i), Bytes(4000, i));
        page += "<img src=\"p" + QByteArray::number(i) + ".jpg\">";
    }
    nginx.AddFile(QStringLiteral("/index.html"), page + "</body></html>");
    FWindow->SetEditAUrl(nginx.Url(QStringLiteral("/index.html")));
    FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && RowCount() == 4; }));
    EXPECT_EQ(FWindow->StateText(), u"Finished.");
    EXPECT_EQ(FWindow->MessageText(), u"3 saved, 1 failed");
    auto *summary = FWindow->findChild<QLabel *>(QStringLiteral("sbXSummary"));
    EXPECT_TRUE(summary->isVisible());
    EXPECT_TRUE(summary->text().startsWith(u"4 of 4 files")) << summary->text().toStdString();
    // The failed file is one click away: its rows selected, or tried again.
    auto *showFailed = FWindow->findChild<QToolButton *>(QStringLiteral("sbXShowFailed"));
    ASSERT_NE(showFailed, nullptr);
    EXPECT_TRUE(showFailed->isVisible());
    QAction *retry = FWindow->Command(QStringLiteral("dbbRetryFailed"));
    EXPECT_TRUE(retry->isEnabled());
    auto *toolBar = FWindow->findChild<QToolBar *>(QStringLiteral("dbmXBarFile"));
    EXPECT_TRUE(toolBar->actions().contains(retry));
    Screenshot(QStringLiteral("5-run-with-failures"));
    showFailed->click();
    const QList<int> selected = FWindow->DownloadListClient()->SelectedRecordIndexes();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_EQ(StateOfRow(selected[0]), ypsFailed);

    // A run without failures says so, and has nothing to show.
    nginx.AddFile(QStringLiteral("/p2.jpg"), Bytes(4000, 2));
    retry->trigger();
    ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && StateOfRow(selected[0]) == ypsFinished; }));
    EXPECT_FALSE(showFailed->isVisible());
    EXPECT_TRUE(summary->text().startsWith(u"1 of 1 files")) << summary->text().toStdString();
}

// Images below the least width are fetched, not saved: the end of the run counts them apart
// from the files saved, with the words trovex-cli's summary uses.
TEST_F(WindowTest, FilesTheLeastWidthKeptOutAreNotCountedAsSaved)
{
    TestNginx nginx;
    ASSERT_TRUE(nginx.Started());
    // Two pages of two wide and three narrow images each; the second links one more that is gone.
    for (const char *page : {"a", "b"}) {
        QByteArray html = "<html><body>";
        for (int i = 0; i < 5; ++i) {
            QImage image(i < 2 ? 400 : 50, 30, QImage::Format_RGB32);
            image.fill(QColor(i * 40, page[0], 7));
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            const QString name = QStringLiteral("/%1%2.png").arg(QString::fromLatin1(page)).arg(i);
            nginx.AddFile(name, png);
            html += "<img src=\"" + name.toLatin1() + "\">";
        }
        if (page[0] == 'b')
            html += "<img src=\"/gone.png\">";
        nginx.AddFile(QStringLiteral("/%1.html").arg(QString::fromLatin1(page)), html + "</body></html>");
    }
    FWindow->Settings()->SetMinImageWidth(200);
    auto *summary = FWindow->findChild<QLabel *>(QStringLiteral("sbXSummary"));
    struct Run
    {
        const char *Page;
        // The rows of the list once it has ended, and what it says.
        int Rows;
        const char *Message;
    };
    for (const Run &run : {Run{"/a.html", 5, "2 saved, 3 too small"}, Run{"/b.html", 6, "2 saved, 1 failed, 3 too small"}}) {
        FWindow->SetEditAUrl(nginx.Url(QString::fromLatin1(run.Page)));
        FWindow->SetEditSavePath(FHome.Path() + QStringLiteral("saved"));
        FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
        ASSERT_TRUE(WaitFor([&] { return FWindow->Status() == ytsNone && RowCount() == run.Rows; }));
        EXPECT_EQ(FWindow->MessageText(), QString::fromLatin1(run.Message));
        EXPECT_TRUE(summary->text().contains(u", 3 too small")) << summary->text().toStdString();
    }
    EXPECT_EQ(QDir(FHome.Path() + QStringLiteral("saved")).entryList(QDir::Files).size(), 4);
}
