/*
 * Checks the window's ties to the desktop: the layout, task fields and shortcuts that survive a
 * restart, the settings version that guards the layout, and the tray icon and its menu. It also
 * covers the updater the window starts, the language of a new installation and the notice at the
 * end of a run. Each test drives the fixture's FWindow. Reopen closes and reopens it, optionally
 * running a function that changes files before the window reads them again. The tray and notice
 * tests skip unless the environment says the desktop they need is there.
 */
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSplitter>
#include <QSystemTrayIcon>
#include <QTableView>
#include <QToolBar>

#include "WindowFixture.h"
#include "app/MainTray.h"
#include "app/uClientMaster.h"
#include "app/uDownloadList.h"
#include "app/uMain.h"
#include "data/Settings.h"
#include "data/yApp.h"
#include "data/yMapper.h"
#include "platform/LocalMessage.h"
#include "run/RunFlow.h"
#include "support/TestHttpServer.h"

namespace {

// Finds the splitter by its object name; null if the window has none of that name.
QSplitter *Splitter(TfrmMain &AWindow)
{
    return AWindow.findChild<QSplitter *>(QStringLiteral("splitter"));
}

QHeaderView *Columns(TfrmMain &AWindow)
{
    return AWindow.DownloadListClient()->TableView()->horizontalHeader();
}

}

TEST_F(WindowTest, LayoutTaskAndShortcutsComeBackAfterARestart)
{
    TyaDownloadSettings *settings = FWindow->Settings();
    // SaveUI lets the layout set below survive the close that Reopen performs.
    settings->SetSaveUI(true);
    settings->SetDownloadShortCut(QStringLiteral("Ctrl+D"));
    // An empty Stop shortcut checks that a cleared shortcut stays cleared.
    settings->SetStopShortCut(QString());
    // Within the offscreen screen (800x600): a larger one is fitted to the screen.
    FWindow->resize(760, 560);
    FWindow->findChild<QToolBar *>(QStringLiteral("dbmXBarFile"))->hide();
    Splitter(*FWindow)->setSizes({230, 600});
    // Section 2 gets an odd width, 133, so a built-in width cannot match by chance.
    Columns(*FWindow)->resizeSection(2, 133);
    FWindow->SetEditAUrl(QStringLiteral("http://127.0.0.1:1/gallery.html"));
    FWindow->SetEditSavePath(QStringLiteral("/tmp/kept"));
    Reopen();
    EXPECT_EQ(FWindow->size(), QSize(760, 560));
    EXPECT_TRUE(FWindow->findChild<QToolBar *>(QStringLiteral("dbmXBarFile"))->isHidden());
    EXPECT_EQ(Splitter(*FWindow)->sizes().value(0), 230);
    EXPECT_EQ(Columns(*FWindow)->sectionSize(2), 133);
    EXPECT_EQ(FWindow->EditAUrl(), u"http://127.0.0.1:1/gallery.html");
    EXPECT_EQ(FWindow->EditSavePath(), u"/tmp/kept");
    EXPECT_EQ(FWindow->Command(QStringLiteral("dbbDownload"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+D")));
    EXPECT_TRUE(FWindow->Command(QStringLiteral("dbbStop"))->shortcut().isEmpty());

    // A layout file the window cannot read: said so, and the built-in layout is used.
    Reopen([this] {
        // A State value the window cannot restore as a layout.
        FHome.WriteFile(QStringLiteral("UISys.ini"), "[MainWindow]\r\nState=bm90IGEgbGF5b3V0\r\n");
    });
    EXPECT_EQ(FWindow->MessageText(), u"Error loading the window");
    // The tool bar hidden earlier shows again, as it does in the built-in layout.
    EXPECT_FALSE(FWindow->findChild<QToolBar *>(QStringLiteral("dbmXBarFile"))->isHidden());
}

TEST_F(WindowTest, ALayoutOfAnotherSettingsVersionIsSkippedOnce)
{
    FWindow->Settings()->SetSaveUI(true);
    Splitter(*FWindow)->setSizes({240, 600});
    // Runs while the window is closed and marks the saved settings with another version before the
    // window reads them.
    Reopen([] {
        TyaDownloadSettings settings;
        settings.Read();
        settings.SetSetVer(QStringLiteral("older"));
        settings.Write();
    });
    // The older version's layout is not applied, and the version is raised to the program's, so
    // the layout saved at the next close (260) does come back.
    EXPECT_NE(Splitter(*FWindow)->sizes().value(0), 240);
    EXPECT_EQ(FWindow->Settings()->SetVer(), GetAppInfo()->SetVer());
    Splitter(*FWindow)->setSizes({260, 600});
    Reopen();
    EXPECT_EQ(Splitter(*FWindow)->sizes().value(0), 260);
}

TEST_F(WindowTest, WithoutANotificationAreaMinimisingDoesNotHideTheWindow)
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        GTEST_SKIP() << "this desktop has a notification area";
    FWindow->showMinimized();
    // A condition that never holds makes WaitFor spend 200 ms handling events, giving the minimise
    // time to take effect.
    WaitFor([] { return false; }, 200);
    EXPECT_TRUE(FWindow->isVisible());
    EXPECT_FALSE(FWindow->Tray()->Icon()->isVisible());
}

// Run under a virtual display with a notification area (tests/app/with-tray.sh).
TEST_F(WindowTest, TrayIconShowsAndItsMenuBringsTheWindowBack)
{
    if (qEnvironmentVariable("TROVEX_EXPECT_TRAY") != u"1")
        GTEST_SKIP() << "needs a notification area";
    ASSERT_TRUE(WaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, 10000));
    // Show is retried inside the wait, since the icon can fail to show at first.
    ASSERT_TRUE(WaitFor([this] {
        FWindow->Tray()->Show();
        return FWindow->Tray()->Icon()->isVisible();
    }));
    FWindow->showMinimized();
    ASSERT_TRUE(WaitFor([this] { return !FWindow->isVisible(); }, 5000));
    QStringList entries;
    // Separators are skipped; the other entries are compared by object name in menu order.
    for (const QAction *action : FWindow->Tray()->Menu()->actions())
        if (!action->isSeparator())
            entries.append(action->objectName());
    EXPECT_EQ(entries.join(u' '), u"dbbRestoreWindow dbbOpenFolder dbbStop dbbURLCapture dbbOptions dbbHome dbbAbout dbbExit");
    QAction *restore = FWindow->Tray()->Menu()->actions().value(0);
    EXPECT_EQ(restore->text(), u"Show Trovex");
    restore->trigger();
    ASSERT_TRUE(WaitFor([this] { return FWindow->isVisible() && !FWindow->isMinimized(); }, 5000));
    Screenshot(QStringLiteral("tray-restored"));
}

TEST_F(WindowTest, TheUpdaterIsStartedAndItsNoticeShowsWhatItWrote)
{
    const QString mark = FHome.Path() + QStringLiteral("updater-ran");
    // A shell script in the program folder stands as the updater. It writes its working directory
    // into the mark file and needs the owner's execute bit to be started.
    const QString updater = FHome.WriteFile(QStringLiteral("Updater"),
                                            "#!/bin/sh\necho \"$PWD\" > '" + QFile::encodeName(mark) + "'\n");
    QFile::setPermissions(updater, QFile::permissions(updater) | QFileDevice::ExeOwner);
    Reopen();
    ASSERT_TRUE(WaitFor([&] { return QFile::exists(mark); }, 10000));
    const auto pid = std::uint32_t(QCoreApplication::applicationPid());
    // The main instance is recorded under this process id, the same id that names the message port
    // below.
    EXPECT_EQ(GetMapperHandler()->GetMainInstance(), pid);

    // The updater writes what it found after the program read App.xml, then wakes the window.
    GetUpdaterInfo();
    FHome.WriteFile(QStringLiteral("App.xml"),
                    "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n<Application>\r\n"
                    "  <Updater Name=\"Updater\" DisplayVer=\"2.5\" UpdateUrl=\"http://127.0.0.1:1/new\"/>\r\n"
                    "</Application>\r\n");
    // The question runs its own event loop: it is read and answered from inside that loop.
    QString title;
    QString text;
    // Registered before the peer sends, because the box opens in answer to that message; clicking
    // Cancel closes it without following the offer.
    OnNextModal<QMessageBox>([&](QMessageBox &ABox) {
        title = ABox.windowTitle();
        text = ABox.text();
        ABox.button(QMessageBox::Cancel)->click();
    });
    QProcess peer;
    // The peer connects to the window's local message socket for this pid and sends one line. It
    // exits with 0 only if the single byte it gets back is 0x06.
    peer.start(QStringLiteral("/usr/bin/python3"),
               {QStringLiteral("-c"),
                QStringLiteral("import socket,sys\n"
                               "s=socket.socket(socket.AF_UNIX)\ns.connect(sys.argv[1])\ns.sendall(b'2011\\n')\n"
                               "sys.exit(0 if s.recv(1)==b'\\x06' else 1)"),
                LocalMessagePortPath(pid)});
    ASSERT_TRUE(WaitFor([&] { return !text.isEmpty(); }));
    EXPECT_EQ(title, u"Hint");
    EXPECT_EQ(text, u"A new version is available: [2.5]. Would you like to see it?");
    ASSERT_TRUE(WaitFor([&] { return peer.state() == QProcess::NotRunning; }, 5000));
    EXPECT_EQ(peer.exitCode(), 0);
}

TEST_F(WindowTest, ANewInstallationSpeaksTheDesktopsLanguage)
{
    const QLocale before;
    // Removing Settings.ini makes each start a new installation that takes its language from the
    // default locale: de_AT must give the German word, fr_FR the English one.
    for (const auto &[locale, text] : {std::pair{"de_AT", "Herunterladen"}, std::pair{"fr_FR", "Download"}}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(locale)));
        Reopen([this] { QFile::remove(FHome.Path() + QStringLiteral("Settings.ini")); });
        EXPECT_EQ(FWindow->Command(QStringLiteral("dbbDownload"))->text(), QString::fromUtf8(text)) << locale;
    }
    // Restores the default locale for everything after this loop.
    QLocale::setDefault(before);
    // A chosen language stays chosen.
    FWindow->Settings()->SetLanguage(QStringLiteral("Default"));
    Reopen();
    EXPECT_EQ(FWindow->Command(QStringLiteral("dbbDownload"))->text(), u"Download");
}

namespace {

// A stand-in for the desktop's notification service, on the test's own session bus.
class FakeNotifications : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // What the last Notify call carried, read by the test.
    QString Summary;
    QString Body;
    QStringList Actions;

public slots:
    // Reports support for body text and actions.
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
    // The parameters follow the Notify method of the notification service: application name, id to
    // replace, icon, summary, body, actions, hints and timeout. It returns 7 as the notice's id,
    // which the ActionInvoked signal below sends back.
    uint Notify(const QString &, uint, const QString &, const QString &ASummary, const QString &ABody,
                const QStringList &AActions, const QVariantMap &, int)
    {
        Summary = ASummary;
        Body = ABody;
        Actions = AActions;
        return 7;
    }
};

}

// Run on a session bus of its own (dbus-run-session, see tests/CMakeLists.txt).
TEST_F(WindowTest, ARunEndsWithADesktopNoticeThatOffersTheFolder)
{
    if (qEnvironmentVariable("TROVEX_EXPECT_SESSION_BUS") != u"1")
        GTEST_SKIP() << "needs a session bus of its own";
    QDBusConnection bus = QDBusConnection::sessionBus();
    FakeNotifications service;
    // The object and then the well-known name are registered on the private bus, so the program's
    // notice reaches this object.
    ASSERT_TRUE(bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &service,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(QStringLiteral("org.freedesktop.Notifications")));
    FWindow->Settings()->SetOpenFolderAfterDownload(true);
    QString opened;
    // Replaces opening the folder, so the test learns which folder would open and no file manager
    // starts.
    FWindow->RunFlow().OnOpenFolder = [&](const QString &AFolder) { opened = AFolder; };

    TestHttpServer server;
    server.Server().Get("/", [](const httplib::Request &, httplib::Response &AResponse) {
        // Three images: a.png is served, gone.png has no handler and fails, and dot.gif is fetched
        // but not saved.
        AResponse.set_content("<img src='a.png'><img src='gone.png'><img src='dot.gif'>", "text/html");
    });
    server.Server().Get("/a.png", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content("png", "image/png");
    });
    // Below the least width: fetched, not saved, and not counted as saved.
    FWindow->Settings()->SetMinImageWidth(2);
    server.Server().Get("/dot.gif", [](const httplib::Request &, httplib::Response &AResponse) {
        // The length is given explicitly because the body contains NUL bytes, which would end a C
        // string early.
        AResponse.set_content(std::string("GIF89a\x01\0\x01\0\0\0\0;", 14), "image/gif");
    });
    const QString folder = FHome.Path() + QStringLiteral("out");
    FWindow->SetEditAUrl(server.Url(QStringLiteral("/")));
    FWindow->SetEditSavePath(folder);
    FWindow->Command(QStringLiteral("dbbDownload"))->trigger();
    ASSERT_TRUE(WaitFor([&] { return !service.Summary.isEmpty(); }));
    EXPECT_EQ(service.Summary, u"Downloads finished");
    // One saved and one failed; dot.gif falls in neither count.
    EXPECT_EQ(service.Body, QStringLiteral("1 files saved in %1\n1 files failed").arg(folder));
    // Actions come as pairs of key and label, so index 1 is the first action's label and index 0
    // its key.
    EXPECT_EQ(service.Actions.value(1), u"Open folder");
    // Offered, not forced open; the action opens it.
    EXPECT_TRUE(opened.isEmpty());
    QDBusMessage invoked = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"),
                                                      QStringLiteral("org.freedesktop.Notifications"),
                                                      QStringLiteral("ActionInvoked"));
    // The signal carries the notice id that Notify returned and the action's key, as a click on
    // the action would.
    invoked << 7u << service.Actions.value(0);
    ASSERT_TRUE(bus.send(invoked));
    ASSERT_TRUE(WaitFor([&] { return !opened.isEmpty(); }, 5000));
    EXPECT_EQ(opened, folder);
}

#include "DesktopTest.moc"
