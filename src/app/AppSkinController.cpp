#include "app/AppSkinController.h"

#include <QApplication>

#include "app/Icons.h"

void TyaAppSkinController::ApplyStyleSheet(const QString &AStyleSheet)
{
    LoadBundledImages();
    // Qt 6.4 restyles for a changed sheet through a cache that can still hold widgets already
    // deleted, and crashes on them; starting from no sheet restyles only the living widgets.
    qApp->setStyleSheet(QString());
    qApp->setStyleSheet(AStyleSheet);
}
