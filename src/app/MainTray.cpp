/*
 * Builds the tray icon and its menu: the restore action first, then each group of actions after a
 * separator. The object is a child of the window. HideWindow hides the window only when the icon
 * is shown and a tray exists, so a hidden window can still be brought back. A click, a
 * double-click or the restore action restores it.
 */
#include "app/MainTray.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QSystemTrayIcon>

#include "app/Icons.h"

TyaMainTray::TyaMainTray(QMainWindow *AWindow, const QList<QList<QAction *>> &AGroups)
    : QObject(AWindow)
    , FWindow(AWindow)
    , FMenu(new QMenu(AWindow))
    , FRestore(new QAction(ProgramIcon(), QString(), this))
    , FIcon(new QSystemTrayIcon(ProgramIcon(), this))
{
    FMenu->setObjectName(QStringLiteral("dxRibbonPopupMenuTrayIcon"));
    FRestore->setObjectName(QStringLiteral("dbbRestoreWindow"));
    connect(FRestore, &QAction::triggered, this, &TyaMainTray::RestoreWindow);
    FMenu->addAction(FRestore);
    for (const QList<QAction *> &group : AGroups) {
        FMenu->addSeparator();
        FMenu->addActions(group);
    }
    FIcon->setObjectName(QStringLiteral("TrayIconX"));
    FIcon->setContextMenu(FMenu);
    // The tooltip is taken once; later changes to the window title do not reach it.
    FIcon->setToolTip(AWindow->windowTitle());
    connect(FIcon, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason AReason) {
        if (AReason == QSystemTrayIcon::Trigger || AReason == QSystemTrayIcon::DoubleClick)
            RestoreWindow();
    });
}

TyaMainTray::~TyaMainTray() = default;

bool TyaMainTray::Usable() const
{
    // A visible icon alone does not prove that a tray still exists, so both are checked.
    return FIcon->isVisible() && QSystemTrayIcon::isSystemTrayAvailable();
}

void TyaMainTray::Show()
{
    if (QSystemTrayIcon::isSystemTrayAvailable())
        FIcon->show();
}

bool TyaMainTray::HideWindow()
{
    // A notification area may appear after the program started (a panel restarting).
    Show();
    if (!Usable())
        return false;
    FWindow->hide();
    return true;
}

void TyaMainTray::RestoreWindow()
{
    // showNormal also undoes minimising; raise and activate bring the window to the front.
    FWindow->showNormal();
    FWindow->raise();
    FWindow->activateWindow();
}

void TyaMainTray::SetRestoreText(const QString &AText)
{
    FRestore->setText(AText);
}

QSystemTrayIcon *TyaMainTray::Icon() const
{
    return FIcon;
}

QMenu *TyaMainTray::Menu() const
{
    return FMenu;
}
