/*
 * Implements the WindowTest fixture. Each test gets a temporary program folder seeded with the
 * shipped language packs, the skins and a settings file, and a shown main window. TearDown or
 * Reopen destroys that window together with the client master. WaitFor polls a condition while
 * running the event loop, and the other helpers accept message boxes, save screenshots and read
 * the download list.
 */
#include "WindowFixture.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTableView>

#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "download/yDownload.h"

namespace {

// Copies only the files directly inside AFrom, not its subfolders; QFile::copy does not overwrite,
// so a file already at ATo stays as it is.
void CopyFolder(const QString &AFrom, const QString &ATo)
{
    const QDir from(AFrom);
    QDir().mkpath(ATo);
    for (const QString &name : from.entryList(QDir::Files))
        QFile::copy(from.filePath(name), ATo + u'/' + name);
}

}

void WindowTest::SetUp()
{
    CopyFolder(QStringLiteral(TROVEX_LANGUAGES_DIR), FHome.Path() + QStringLiteral("Languages"));
    CopyFolder(QStringLiteral(TROVEX_SKINS_DIR), FHome.Path() + QStringLiteral("Skins"));
    // Tests must not open file managers on a developer's desktop.
    FHome.WriteFile(QStringLiteral("Settings.ini"), "[Default]\r\nOpenFolderAfterDownload=0\r\n");
    FWindow = std::make_unique<TfrmMain>();
    FWindow->show();
}

void WindowTest::TearDown()
{
    FWindow.reset();
    FreeClientMaster();
    // The skin belongs to the application object, which outlives every test.
    qApp->setStyleSheet(QString());
}

void WindowTest::Reopen(const std::function<void()> &ABetween)
{
    FWindow->close();
    FWindow.reset();
    FreeClientMaster();
    if (ABetween)
        ABetween();
    FWindow = std::make_unique<TfrmMain>();
    FWindow->show();
}

// The condition is tested before each wait, so a condition that already holds returns true at
// once, even with a timeout of 0. Each turn processes events for at most 20 ms.
bool WindowTest::WaitFor(const std::function<bool()> &ACondition, int ATimeoutMs)
{
    QDeadlineTimer deadline(ATimeoutMs);
    while (!ACondition()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void WindowTest::AcceptNextMessageBox()
{
    // Clicks OK when the box has that button and accepts the box otherwise, so boxes without an OK
    // button still close.
    OnNextModal<QMessageBox>([](QMessageBox &ABox) {
        if (QAbstractButton *ok = ABox.button(QMessageBox::Ok))
            ok->click();
        else
            ABox.accept();
    });
}

void WindowTest::Screenshot(const QString &AName, QWidget *AWidget) const
{
    const QString folder = qEnvironmentVariable("TROVEX_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // Pending events are processed first so the grab shows the latest layout.
    QApplication::processEvents();
    (AWidget ? AWidget : FWindow.get())->grab().save(QDir(folder).filePath(AName + QStringLiteral(".png")));
}

int WindowTest::RowCount() const
{
    return FWindow->DownloadListClient()->TableView()->model()->rowCount();
}

// Reads the row's state from the client master's download controller; -1 stands for a row with no
// item.
int WindowTest::StateOfRow(int ARow) const
{
    const TyaDownloadItem *item = GetClientMaster()->DownloadController()->GetDownloadItem(ARow);
    return item ? int(item->State()) : -1;
}
