// The main window's URL capture: pointing at a link in another program fills the URL box.
#include "app/uMain.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QKeySequence>

#include "app/CaptureHint.h"
#include "app/PackText.h"
#include "app/UrlText.h"
#include "app/uObjectDraw.h"
#include "app/uObjectDrawUtils.h"
#include "data/Settings.h"
#include "foundation/yUrlUtils.h"

namespace {

// Keys held with another that still make the same shortcut.
constexpr Qt::KeyboardModifiers ShortCutModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;
// A refused capture is quoted this long in the status bar.
constexpr int QuotedCaptureLength = 60;

}

TyaObjectDrawHelper *TfrmMain::UrlCapture()
{
    if (FUrlCapture)
        return FUrlCapture;
    FUrlCapture = new TyaObjectDrawHelper(this);
    FUrlCapture->SetDelay(FSettings->URLCaptureDelay());
    TfrmObjectDraw *overlay = FUrlCapture->ObjectDrawForm();
    overlay->OnDrawObjectAcceptEvent = [this](bool AAccept) { AcceptCapture(AAccept); };
    overlay->OnDrawObjectKeyDownEvent = [this](QObject *, int AKey, Qt::KeyboardModifiers AShift) {
        CaptureKeyDown(AKey, AShift);
    };
    TfrmCaptureHint *hint = FUrlCapture->HintForm();
    // The hint window's keys go to the same handler as the overlay's, so Esc and the capture
    // shortcut work whichever of the two has the focus.
    hint->OnKeyDown = overlay->OnDrawObjectKeyDownEvent;
    // Cancelling from the hint also restores and activates this window, through EndUrlCapture.
    hint->OnCancel = [this] { EndUrlCapture(); };
    return FUrlCapture;
}

void TfrmMain::ToggleUrlCapture()
{
    TyaObjectDrawHelper *capture = UrlCapture();
    // The framed check comes first, so pressing the shortcut while something is framed takes that
    // object rather than switching capture off.
    if (capture->ObjectFramed()) {
        AcceptCapture(true);
        return;
    }
    if (capture->Enabled()) {
        EndUrlCapture();
        return;
    }
    // Hidden outright, not to the tray: the prompt window is the way back.
    hide();
    // Capture is enabled only after the window is hidden, so this window itself cannot be framed.
    capture->SetEnabled(true);
}

void TfrmMain::AcceptCapture(bool AAccept)
{
    TyaObjectDrawHelper *capture = UrlCapture();
    if (AAccept) {
        const QString value = TrimBlanks(capture->ObjectValue());
        if (IsCapturedAddress(value)) {
            FUrlBox->setEditText(value);
        } else if (!value.isEmpty()) {
            // A value of 80 characters is shown as its first 60 followed by "...", 63 in all;
            // shorter values are quoted whole.
            const QString quoted = value.size() > QuotedCaptureLength
                                       ? value.left(QuotedCaptureLength) + QStringLiteral("...")
                                       : value;
            ShowMessageText(PackText("rsURLCaptureNotUrl", "Not a web address, the URL box is kept: %1").arg(quoted));
        }
    }
    // The live modifier state is read when this runs, not the state saved with the click or key.
    if (QGuiApplication::keyboardModifiers().testFlag(Qt::ControlModifier))
        return;
    EndUrlCapture();
}

void TfrmMain::CaptureKeyDown(int AKey, Qt::KeyboardModifiers AShift)
{
    if (AKey == Qt::Key_Escape) {
        AcceptCapture(false);
        return;
    }
    const QKeySequence shortCut = Command(QStringLiteral("dbbURLCapture"))->shortcut();
    // Only Shift, Ctrl, Alt and Meta are compared, so a keypad flag does not stop a match:
    // Ctrl+Shift+U with the keypad flag still equals a Ctrl+Shift+U shortcut. An empty shortcut
    // never matches.
    if (!shortCut.isEmpty() && QKeySequence(QKeyCombination(AShift & ShortCutModifiers, Qt::Key(AKey))) == shortCut)
        ToggleUrlCapture();
}

void TfrmMain::EndUrlCapture()
{
    UrlCapture()->SetEnabled(false);
    // showNormal undoes both the hide done when capture started and any minimising, before the
    // window is brought forward.
    showNormal();
    raise();
    activateWindow();
}
