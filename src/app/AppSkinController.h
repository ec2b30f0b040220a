#pragma once

#include "data/ySkin.h"

// Skins the whole program: the style sheet goes to the application object, so every window,
// dialog, menu and tooltip takes it, and an empty sheet hands the look back to the desktop.
class TyaAppSkinController : public TyaSkinController
{
protected:
    void ApplyStyleSheet(const QString &AStyleSheet) override;
};
