/*
 * Drives a real Chromium window showing a three-block page from a local HTTP server. It moves the
 * X pointer with xdotool and checks that the URL capture overlay frames whatever lies under the
 * pointer. It then checks what a click, a Ctrl+click, Escape or F6 does to the main window's URL
 * box. The browser, server and profile folder are started once for the whole suite in
 * SetUpTestSuite and are shared by every test through static members. FPageReady records whether
 * Chromium's first link reached the accessibility bus, and SetUp fails each test without it. Each
 * test turns capture on through the dbbURLCapture command and uses Framed to wait for the overlay
 * before sending input.
 */
#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <memory>

#include "WindowFixture.h"
#include "app/CaptureHint.h"
#include "app/PointerWindow.h"
#include "app/uMain.h"
#include "app/uObjectDraw.h"
#include "app/uObjectDrawUtils.h"
#include "data/Settings.h"
#include "platform/AccessibleAtPoint.h"
#include "support/TestHttpServer.h"

namespace {

// Three blocks, each taller than anything a browser draws above its page, so that the points
// below hit them whatever that is.
const char *const Page = R"(<!DOCTYPE html><html><head><title>Links</title></head>
<body style="margin:0;font:48px sans-serif">
<a href="/first.html" style="display:block;height:250px;line-height:250px">First link</a>
<a href="second.html" style="display:block;height:250px;line-height:250px">Second link</a>
<p style="margin:0;height:250px;line-height:250px">Just some words</p>
</body></html>)";

// With the window at 0,0, the y values 150, 400 and 650 fall in the first, second and third
// 250-pixel blocks as long as whatever the browser draws above the page is under 150 pixels tall.
const QPoint FirstLink(100, 150);
const QPoint SecondLink(100, 400);
const QPoint PlainText(100, 650);

// Reports success only when xdotool finishes within 5 s and exits with code 0.
bool Xdo(const QStringList &AArguments)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), AArguments);
    return xdotool.waitForFinished(5000) && xdotool.exitCode() == 0;
}

// ASSERT_TRUE in a void helper only returns from the helper, so the calling test carries on after
// a failed move and fails later in Framed.
void PointAt(QPoint APoint)
{
    ASSERT_TRUE(Xdo({QStringLiteral("mousemove"), QString::number(APoint.x()), QString::number(APoint.y())}));
}

}

// A page in Chromium on a virtual X display with an accessibility bus (tests/app/with-a11y.sh).
class UrlCaptureBrowserTest : public WindowTest
{
protected:
    static void SetUpTestSuite();
    static void TearDownTestSuite();
    void SetUp() override;

    // Waits until the overlay frames the object at APoint with the value AValue.
    bool Framed(QPoint APoint, const QString &AValue);
    void ScreenshotOfScreen(const QString &AName, const QRect &AArea);
    // Every check below reads the state of this helper rather than the state of the window.
    TyaObjectDrawHelper *Capture() { return FWindow->UrlCapture(); }

    // These members are shared by all tests of the suite: they are set in SetUpTestSuite and
    // released in TearDownTestSuite.
    static inline std::unique_ptr<TestHttpServer> FServer;
    static inline std::unique_ptr<QTemporaryDir> FProfile;
    static inline std::unique_ptr<QProcess> FBrowser;
    // Stays false when the suite is not enabled, when the browser fails to start or when its first
    // link never shows up on the bus.
    static inline bool FPageReady = false;
};

void UrlCaptureBrowserTest::SetUpTestSuite()
{
    // Without the variable nothing is started, and SetUp then skips each test before it looks at
    // FPageReady.
    if (qEnvironmentVariable("TROVEX_EXPECT_CAPTURE") != u"1")
        return;
    FServer = std::make_unique<TestHttpServer>();
    // Only /links.html has a handler; the other paths appear in the tests only as link values
    // expected from the accessibility tree.
    FServer->Server().Get("/links.html", [](const httplib::Request &, httplib::Response &AResponse) {
        AResponse.set_content(Page, "text/html");
    });
    // A fresh profile folder keeps the browser's state apart from any user profile and from
    // earlier runs.
    FProfile = std::make_unique<QTemporaryDir>();
    FBrowser = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Without it Chromium stays off the accessibility bus.
    environment.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
    FBrowser->setProcessEnvironment(environment);
    // Sending the browser's output to the null device keeps its logging out of the test output.
    FBrowser->setStandardOutputFile(QProcess::nullDevice());
    FBrowser->setStandardErrorFile(QProcess::nullDevice());
    // --app shows the page without a tab strip or address bar, and --window-position=0,0 makes
    // page coordinates match the screen points above; --force-renderer-accessibility makes the
    // renderer expose the links.
    FBrowser->start(QStringLiteral("chromium"),
                    {QStringLiteral("--no-sandbox"), QStringLiteral("--disable-gpu"),
                     QStringLiteral("--force-renderer-accessibility"), QStringLiteral("--no-first-run"),
                     QStringLiteral("--disable-background-networking"), QStringLiteral("--disable-component-update"),
                     QStringLiteral("--disable-sync"), QStringLiteral("--user-data-dir=") + FProfile->path(),
                     QStringLiteral("--window-position=0,0"), QStringLiteral("--window-size=900,900"),
                     QStringLiteral("--app=") + FServer->Url(QStringLiteral("/links.html"))});
    // If Chromium does not start, FPageReady stays false and every test then fails in SetUp with
    // the message about the bus.
    if (!FBrowser->waitForStarted(5000))
        return;
    // Readiness is checked the same way the capture looks: the pointer is put on the first link,
    // and the object under it is polled for up to 20 s. The poll ends when that object's value
    // equals the full address that the href /first.html resolves to.
    PointAt(FirstLink);
    const QString first = FServer->Url(QStringLiteral("/first.html"));
    FPageReady = WindowTest::WaitFor(
        [&first] {
            const std::optional<PointerWindow> window = QueryPointerWindow();
            const std::optional<AccessibleObject> object =
                window ? AccessibleAtPoint::ObjectAt(window->Position, window->ProcessId) : std::nullopt;
            return object && object->Value == first;
        },
        20000);
}

// Stops the browser gently and then forcibly after 5 s. This happens before the profile folder it
// writes into and the server it loaded from are released.
void UrlCaptureBrowserTest::TearDownTestSuite()
{
    // Before the session's bus goes, which the browser would otherwise wait for.
    if (FBrowser && FBrowser->state() != QProcess::NotRunning) {
        FBrowser->terminate();
        if (!FBrowser->waitForFinished(5000)) {
            FBrowser->kill();
            FBrowser->waitForFinished(5000);
        }
    }
    FBrowser.reset();
    FProfile.reset();
    FServer.reset();
}

// The skip and the readiness check come before WindowTest::SetUp, so no window is made for a test
// that cannot run. 100 is the lowest delay the helper keeps, and a disabled command's tooltip
// holds the reason it is off, so that reason is printed on failure.
void UrlCaptureBrowserTest::SetUp()
{
    if (qEnvironmentVariable("TROVEX_EXPECT_CAPTURE") != u"1")
        GTEST_SKIP() << "needs an X display, an accessibility bus and Chromium";
    ASSERT_TRUE(FPageReady) << "Chromium did not show the page's links on the accessibility bus";
    WindowTest::SetUp();
    FWindow->Settings()->SetURLCaptureDelay(100);
    FWindow->ApplySettings();
    QAction *command = FWindow->Command(QStringLiteral("dbbURLCapture"));
    ASSERT_TRUE(command->isEnabled()) << command->toolTip().toStdString();
}

// Holds only when something is framed, its value equals AValue and the overlay covers APoint. A
// frame left over from the previous point therefore does not count. It waits up to 10 s.
bool UrlCaptureBrowserTest::Framed(QPoint APoint, const QString &AValue)
{
    PointAt(APoint);
    return WaitFor(
        [&] {
            return Capture()->ObjectFramed() && Capture()->ObjectValue() == AValue
                   && Capture()->ObjectDrawForm()->geometry().contains(APoint);
        },
        10000);
}

// Grabs a screen area rather than a widget, so both the overlay and the browser beneath it appear
// in the picture; it does nothing without TROVEX_SCREENSHOTS.
void UrlCaptureBrowserTest::ScreenshotOfScreen(const QString &AName, const QRect &AArea)
{
    const QString folder = qEnvironmentVariable("TROVEX_SCREENSHOTS");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    // The overlay paints once the X server has mapped it.
    QWindow *overlay = Capture()->ObjectDrawForm()->windowHandle();
    WaitFor([overlay] { return overlay && overlay->isExposed(); }, 5000);
    // A condition that never holds makes WaitFor simply run the event loop for 300 ms.
    WaitFor([] { return false; }, 300);
    QGuiApplication::primaryScreen()
        ->grabWindow(0, AArea.x(), AArea.y(), AArea.width(), AArea.height())
        .save(QDir(folder).filePath(AName + QStringLiteral(".png")));
}

TEST_F(UrlCaptureBrowserTest, AClickOnALinkTakesItsAddressAndBringsTheWindowBack)
{
    // The preset value makes the replacement visible in the final check.
    FWindow->SetEditAUrl(QStringLiteral("http://127.0.0.1:1/kept.html"));
    FWindow->Command(QStringLiteral("dbbURLCapture"))->trigger();
    // Turning capture on hides the main window at once, before the pointer moves.
    EXPECT_FALSE(FWindow->isVisible());
    const QString first = FServer->Url(QStringLiteral("/first.html"));
    ASSERT_TRUE(Framed(FirstLink, first));
    ScreenshotOfScreen(QStringLiteral("capture-overlay"), QRect(0, 0, 900, 520));
    Screenshot(QStringLiteral("capture-prompt"), Capture()->HintForm());
    // Clicks button 1 at the current pointer position, where Framed left the pointer on the first
    // link.
    ASSERT_TRUE(Xdo({QStringLiteral("click"), QStringLiteral("1")}));
    ASSERT_TRUE(WaitFor([this] { return FWindow->isVisible(); }, 10000));
    EXPECT_EQ(FWindow->EditAUrl(), first);
    EXPECT_FALSE(Capture()->Enabled());
    EXPECT_FALSE(Capture()->ObjectFramed());
}

TEST_F(UrlCaptureBrowserTest, CtrlClickKeepsCaptureOnAndEscEndsItKeepingTheBox)
{
    FWindow->Command(QStringLiteral("dbbURLCapture"))->trigger();
    const QStringList ctrlClick = {QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
                                   QStringLiteral("1"), QStringLiteral("keyup"), QStringLiteral("ctrl")};
    // Ctrl is held only around each click. For each link, the box takes the address while capture
    // stays on and the window stays hidden. The href second.html is relative, and the page is at
    // /links.html, so both links resolve to addresses at the server's root.
    for (const auto &[point, path] : {std::pair{FirstLink, "/first.html"}, std::pair{SecondLink, "/second.html"}}) {
        const QString url = FServer->Url(QString::fromLatin1(path));
        ASSERT_TRUE(Framed(point, url));
        ASSERT_TRUE(Xdo(ctrlClick));
        ASSERT_TRUE(WaitFor([&] { return FWindow->EditAUrl() == url; }, 10000));
        EXPECT_TRUE(Capture()->Enabled());
        EXPECT_FALSE(FWindow->isVisible());
    }
    // Escape ends capture, and the box keeps the last address taken, the second link's.
    ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("Escape")}));
    ASSERT_TRUE(WaitFor([this] { return FWindow->isVisible(); }, 10000));
    EXPECT_FALSE(Capture()->Enabled());
    EXPECT_EQ(FWindow->EditAUrl(), FServer->Url(QStringLiteral("/second.html")));
}

// The capture shortcut on the framed object accepts it as a click does.
TEST_F(UrlCaptureBrowserTest, TextThatIsNoWebAddressIsRefused)
{
    // A plain paragraph's value is its words. F6 accepts them, the URL box stays as it was, and
    // the message text gives the reason.
    FWindow->SetEditAUrl(QStringLiteral("http://127.0.0.1:1/kept.html"));
    FWindow->Command(QStringLiteral("dbbURLCapture"))->trigger();
    ASSERT_TRUE(Framed(PlainText, QStringLiteral("Just some words")));
    ASSERT_TRUE(Xdo({QStringLiteral("key"), QStringLiteral("F6")}));
    ASSERT_TRUE(WaitFor([this] { return FWindow->isVisible(); }, 10000));
    EXPECT_EQ(FWindow->EditAUrl(), u"http://127.0.0.1:1/kept.html");
    EXPECT_EQ(FWindow->MessageText(), u"Not a web address, the URL box is kept: Just some words");
}
