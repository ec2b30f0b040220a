#include "app/AppSkinController.h"

#include <QApplication>
#include <QStyle>
#include <QToolButton>

#include "app/Icons.h"

void TyaAppSkinController::ApplyStyleSheet(const QString &AStyleSheet)
{
    LoadBundledImages();
    // Qt 6.4 restyles for a changed sheet through a cache that can still hold widgets already
    // deleted, and crashes on them; starting from no sheet restyles only the living widgets.
    qApp->setStyleSheet(QString());
    // A skin gives the tool bars' overflow buttons its own icon, which stays when a sheet
    // without one follows: they start from the desktop's again (the window's one tool bar
    // lies across its top).
    for (QWidget *window : QApplication::topLevelWidgets()) {
        for (QToolButton *more : window->findChildren<QToolButton *>(QStringLiteral("qt_toolbar_ext_button")))
            more->setIcon(more->style()->standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, nullptr, more));
    }
    qApp->setStyleSheet(AStyleSheet);
}
