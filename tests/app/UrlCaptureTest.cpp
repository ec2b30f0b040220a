/*
 * Checks URL capture without a browser. It covers the text that explains why capture is
 * unavailable for a given platform name and library state, and how the overlay form turns mouse
 * presses and keys into its callbacks. It also covers how the helper's delay follows the setting,
 * where the command appears and how it is disabled on the offscreen platform, and how each way of
 * ending capture brings the window back. The window tests use WindowTest, so each gets a fresh
 * main window, while the overlay test builds TfrmObjectDraw on its own and feeds it synthetic
 * events.
 */
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolBar>

#include "WindowFixture.h"
#include "app/CaptureHint.h"
#include "app/MainTray.h"
#include "app/uMain.h"
#include "app/uObjectDraw.h"
#include "app/uObjectDrawUtils.h"
#include "data/Settings.h"

namespace {

// One row for CaptureUnavailableText: a platform name, whether the accessibility library loads,
// and the expected text, which is empty when capture is possible.
struct UnavailableCase
{
    const char *Platform;
    bool AccessibilityLoads;
    const char *Text;
};

// Lets the tray menu be checked by action name rather than by action pointer.
QStringList NamesOf(const QList<QAction *> &AActions)
{
    QStringList names;
    for (const QAction *action : AActions)
        names.append(action->objectName());
    return names;
}

}

// Only xcb with the library loaded yields an empty text. xcb without the library names libatspi,
// and wayland and offscreen get the X11 message even though the library loads.
TEST(UrlCaptureTest, RunsOnlyOnX11WithTheAccessibilityLibrary)
{
    const UnavailableCase cases[] = {
        {"wayland", true, "URL capture needs an X11 desktop session"},
        {"offscreen", true, "URL capture needs an X11 desktop session"},
        {"xcb", false, "URL capture needs the accessibility library libatspi"},
        {"xcb", true, ""},
    };
    // The platform and flag are streamed into each failure message, so the failing row can be told
    // apart from the others.
    for (const UnavailableCase &item : cases)
        EXPECT_EQ(CaptureUnavailableText(QString::fromLatin1(item.Platform), item.AccessibilityLoads),
                  QString::fromUtf8(item.Text))
            << item.Platform << " " << item.AccessibilityLoads;
}

// Left and middle presses report acceptance as true and a right press reports false. A Shift+F6
// key press reaches the key callback once, with its key and its modifier.
TEST(UrlCaptureTest, TheOverlayReportsClicksAndKeys)
{
    TfrmObjectDraw overlay;
    QList<bool> accepts;
    QList<std::pair<int, Qt::KeyboardModifiers>> keys;
    overlay.OnDrawObjectAcceptEvent = [&](bool AAccept) { accepts.append(AAccept); };
    overlay.OnDrawObjectKeyDownEvent = [&](QObject *, int AKey, Qt::KeyboardModifiers AShift) {
        keys.append({AKey, AShift});
    };
    // Each event is sent straight to the form, so the form needs no shown window and no real
    // pointer.
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::MiddleButton, Qt::RightButton}) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), button, button, Qt::NoModifier);
        QApplication::sendEvent(&overlay, &press);
    }
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F6, Qt::ShiftModifier);
    QApplication::sendEvent(&overlay, &key);
    EXPECT_EQ(accepts, (QList<bool>{true, true, false}));
    ASSERT_EQ(keys.size(), 1);
    EXPECT_EQ(keys[0].first, Qt::Key_F6);
    EXPECT_EQ(keys[0].second, Qt::ShiftModifier);
}

// The delay starts at 1000 ms before any change. A setting of 20 is raised to the 100 ms floor,
// while 250 is kept as it is.
TEST_F(WindowTest, UrlCaptureDelayFollowsTheSettingWithAFloor)
{
    TyaObjectDrawHelper *capture = FWindow->UrlCapture();
    EXPECT_EQ(capture->Delay(), 1000);
    for (const auto &[setting, interval] : {std::pair{20, 100}, std::pair{250, 250}}) {
        FWindow->Settings()->SetURLCaptureDelay(setting);
        FWindow->ApplySettings();
        EXPECT_EQ(capture->Delay(), interval) << setting;
    }
}

// The offscreen platform has no pointer to follow, as Wayland has none.
TEST_F(WindowTest, UrlCaptureIsOfferedEverywhereAndDisabledWithItsReason)
{
    // On offscreen the command still exists, with its text, the F6 shortcut and a tooltip giving
    // the reason. It appears in the file toolbar, the file menu, the tray menu and the quick
    // launch list, where its single entry is not enabled.
    QAction *command = FWindow->Command(QStringLiteral("dbbURLCapture"));
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->isEnabled());
    EXPECT_EQ(command->text(), u"URL capture");
    EXPECT_EQ(command->toolTip(), u"URL capture needs an X11 desktop session");
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::Key_F6));
    EXPECT_TRUE(FWindow->findChild<QToolBar *>(QStringLiteral("dbmXBarFile"))->actions().contains(command));
    EXPECT_TRUE(FWindow->findChild<QMenu *>(QStringLiteral("bsiFile"))->actions().contains(command));
    EXPECT_TRUE(NamesOf(FWindow->Tray()->Menu()->actions()).contains(u"dbbURLCapture"));
    const QListWidget *side = FWindow->findChild<QListWidget *>(QStringLiteral("dbgQuickLaunch"));
    const QList<QListWidgetItem *> entries = side->findItems(QStringLiteral("URL capture"), Qt::MatchExactly);
    ASSERT_EQ(entries.size(), 1);
    EXPECT_FALSE(entries[0]->flags().testFlag(Qt::ItemIsEnabled));
}

// Whatever the pointer finds, the prompt window, Esc and the shortcut lead back.
TEST_F(WindowTest, UrlCaptureHidesTheWindowBehindAPromptThatLeadsBack)
{
    // The four endings are Escape, F6, the prompt's cancel button and a second toggle. Each one
    // runs from a fresh start of capture. After each, capture is off, the window is shown, the
    // prompt is hidden, nothing is framed and the box is unchanged.
    FWindow->SetEditAUrl(QStringLiteral("http://127.0.0.1:1/kept.html"));
    TfrmCaptureHint *hint = FWindow->UrlCapture()->HintForm();
    const std::function<void()> ends[] = {
        [this] { FWindow->CaptureKeyDown(Qt::Key_Escape, Qt::NoModifier); },
        [this] { FWindow->CaptureKeyDown(Qt::Key_F6, Qt::NoModifier); },
        [hint] { hint->findChild<QPushButton *>(QStringLiteral("btnCaptureCancel"))->click(); },
        [this] { FWindow->ToggleUrlCapture(); },
    };
    for (const std::function<void()> &end : ends) {
        // Calls ToggleUrlCapture directly, because the command is disabled on this platform and
        // triggering a disabled QAction does nothing.
        FWindow->ToggleUrlCapture();
        EXPECT_TRUE(FWindow->UrlCapture()->Enabled());
        EXPECT_FALSE(FWindow->isVisible());
        EXPECT_TRUE(hint->isVisible());
        EXPECT_EQ(hint->findChild<QLabel *>(QStringLiteral("lblCapturePrompt"))->text(),
                  u"Point at a link, click to take it, Esc to cancel");
        // A key that is not the capture's own changes nothing.
        FWindow->CaptureKeyDown(Qt::Key_F5, Qt::NoModifier);
        EXPECT_TRUE(FWindow->UrlCapture()->Enabled());
        end();
        EXPECT_FALSE(FWindow->UrlCapture()->Enabled());
        EXPECT_TRUE(FWindow->isVisible());
        EXPECT_FALSE(hint->isVisible());
        EXPECT_FALSE(FWindow->UrlCapture()->ObjectFramed());
        EXPECT_EQ(FWindow->EditAUrl(), u"http://127.0.0.1:1/kept.html");
    }
}
