#include <QApplication>
#include <QIcon>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QTabWidget>
#include <QToolBar>

#include "WindowFixture.h"
#include "app/uMain.h"
#include "app/uOptions.h"
#include "data/Settings.h"

// The window on a dark desktop with the desktop's icon theme, in another language.

namespace {

// A dark desktop as the GTK dark themes give it: Fusion in dark colours, with Adwaita's icons.
class DarkDesktop
{
public:
    DarkDesktop()
        : FStyle(QApplication::style()->name())
        , FPalette(QApplication::palette())
        , FIconTheme(QIcon::themeName())
        , FIconPaths(QIcon::themeSearchPaths())
    {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QPalette dark;
        const QColor window(0x24, 0x24, 0x24);
        const QColor text(0xee, 0xee, 0xee);
        for (const auto role : {QPalette::Window, QPalette::Button, QPalette::AlternateBase, QPalette::ToolTipBase})
            dark.setColor(role, window);
        dark.setColor(QPalette::Base, QColor(0x1e, 0x1e, 0x1e));
        for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText, QPalette::ToolTipText})
            dark.setColor(role, text);
        dark.setColor(QPalette::Highlight, QColor(0x35, 0x84, 0xe4));
        dark.setColor(QPalette::HighlightedText, Qt::white);
        dark.setColor(QPalette::PlaceholderText, QColor(0x9a, 0x9a, 0x9a));
        QApplication::setPalette(dark);
        // The offscreen platform looks for no icon themes of the desktop's.
        QIcon::setThemeSearchPaths(FIconPaths + QStringList{QStringLiteral("/usr/share/icons")});
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }

    ~DarkDesktop()
    {
        QIcon::setThemeName(FIconTheme);
        QIcon::setThemeSearchPaths(FIconPaths);
        QApplication::setStyle(QStyleFactory::create(FStyle));
        QApplication::setPalette(FPalette);
    }

    DarkDesktop(const DarkDesktop &) = delete;
    DarkDesktop &operator=(const DarkDesktop &) = delete;

private:
    const QString FStyle;
    const QPalette FPalette;
    const QString FIconTheme;
    const QStringList FIconPaths;
};

}

// Under a dark desktop theme, in German: the tool bar's icons are all one size (a theme has
// some of them only in sizes smaller than the bar's), and Options shows both its pages.
TEST_F(WindowTest, ADarkDesktopThemeGivesToolBarIconsOfOneSize)
{
    const DarkDesktop desktop;
    // Adwaita has "go-down" in 24 and 48 pixels only (scripts/install-deps.sh installs it).
    ASSERT_TRUE(QIcon::hasThemeIcon(QStringLiteral("go-down")));
    // The window takes its icons from the theme when it is made.
    Reopen();
    FWindow->Settings()->SetLanguage(QStringLiteral("Deutsch"));
    FWindow->Settings()->Change();
    const QToolBar *bar = FWindow->findChild<QToolBar *>(QStringLiteral("dbmXBarFile"));
    ASSERT_NE(bar, nullptr);
    for (const QAction *action : bar->actions()) {
        if (action->isSeparator())
            continue;
        const QPixmap icon = action->icon().pixmap(bar->iconSize());
        EXPECT_EQ(icon.deviceIndependentSize().toSize(), bar->iconSize()) << action->objectName().toStdString();
    }
    Screenshot(QStringLiteral("dark-de"));
    TfrmOption dialog(FWindow->Settings(), FWindow.get());
    dialog.SetSkinList(FWindow->SkinNames());
    dialog.show();
    Screenshot(QStringLiteral("dark-de-options-general"), &dialog);
    dialog.findChild<QTabWidget *>()->setCurrentIndex(1);
    // The clear buttons fade in: the picture shows them once they have.
    WaitFor([] { return false; }, 500);
    Screenshot(QStringLiteral("dark-de-options-shortcuts"), &dialog);
}
