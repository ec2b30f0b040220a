/*
 * Drives URL capture and reports when it cannot run. CaptureUnavailableText checks the platform
 * first, then the accessibility library. TyaObjectDrawHelper owns a timer, the overlay and the
 * prompt window. SetEnabled starts the timer and shows the prompt. On each tick, Poll looks at the
 * pointer, hides the overlay and looks again to find the window beneath it, then asks the
 * accessibility layer for the object at that point, keeps its name and value, and redraws the
 * overlay over the object's bounds. FOldPoint is shared by SetEnabled and Poll, so a pointer that
 * has not moved costs one query and nothing more.
 */
#include "app/uObjectDrawUtils.h"

#include <QCoreApplication>
#include <QTimer>

#include "app/CaptureHint.h"
#include "app/PointerWindow.h"
#include "app/uObjectDraw.h"
#include "foundation/yLanguage.h"
#include "platform/AccessibleAtPoint.h"

namespace {

// The floor SetDelay clamps to: SetDelay(20) gives a 100 ms interval.
constexpr int MinDelayMs = 100;
// The interval until SetDelay is first called.
constexpr int StartDelayMs = 1000;
// The frame around a point when the program under it gives no place for the object.
constexpr int PointFrameSize = 24;

}

QString CaptureUnavailableText(const QString &APlatformName, bool AAccessibilityLoads)
{
    // The platform is tested first, so a Wayland session reports the X11 message even when the
    // library is missing too.
    if (APlatformName != u"xcb")
        return GetLanguageString(QStringLiteral("rsURLCaptureNeedsX11"),
                                 QStringLiteral("URL capture needs an X11 desktop session"));
    if (!AAccessibilityLoads)
        return GetLanguageString(QStringLiteral("rsURLCaptureNeedsAtspi"),
                                 QStringLiteral("URL capture needs the accessibility library libatspi"));
    return {};
}

TyaObjectDrawHelper::TyaObjectDrawHelper(QObject *AParent)
    : QObject(AParent)
    , FTimer(new QTimer(this))
    , FObjectDrawForm(std::make_unique<TfrmObjectDraw>())
    , FHintForm(std::make_unique<TfrmCaptureHint>())
{
    FTimer->setInterval(StartDelayMs);
    connect(FTimer, &QTimer::timeout, this, &TyaObjectDrawHelper::Poll);
}

TyaObjectDrawHelper::~TyaObjectDrawHelper() = default;

bool TyaObjectDrawHelper::Enabled() const
{
    return FEnabled;
}

void TyaObjectDrawHelper::SetEnabled(bool AValue)
{
    if (AValue == FEnabled)
        return;
    FEnabled = AValue;
    if (AValue) {
        FOldPoint.reset();
        FTimer->start();
        FHintForm->ShowHint();
    } else {
        FTimer->stop();
        FObjectDrawForm->hide();
        FHintForm->hide();
    }
}

int TyaObjectDrawHelper::Delay() const
{
    return FTimer->interval();
}

void TyaObjectDrawHelper::SetDelay(int AValue)
{
    FTimer->setInterval(qMax(AValue, MinDelayMs));
}

QString TyaObjectDrawHelper::ObjectName() const
{
    return FObjectName;
}

QString TyaObjectDrawHelper::ObjectValue() const
{
    return FObjectValue;
}

TfrmObjectDraw *TyaObjectDrawHelper::ObjectDrawForm() const
{
    return FObjectDrawForm.get();
}

TfrmCaptureHint *TyaObjectDrawHelper::HintForm() const
{
    return FHintForm.get();
}

bool TyaObjectDrawHelper::ObjectFramed() const
{
    return FObjectDrawForm->isVisible();
}

void TyaObjectDrawHelper::Poll()
{
    const std::optional<PointerWindow> pointer = QueryPointerWindow();
    // With no pointer, or a pointer that has not moved, the overlay and the last name and value
    // stay as they are.
    if (!pointer || pointer->Position == FOldPoint)
        return;
    FOldPoint = pointer->Position;
    // The overlay lies on top of everything, so it must be hidden before the next query, or the
    // query would find the overlay itself.
    FObjectDrawForm->hide();
    // Asked again now that the overlay is gone: the window below it is the one looked into.
    const std::optional<PointerWindow> window = QueryPointerWindow();
    // Our own windows (the prompt) hold nothing to capture, and must stay clickable.
    if (!window || window->ProcessId == 0 || window->ProcessId == QCoreApplication::applicationPid())
        return;
    const std::optional<AccessibleObject> object = AccessibleAtPoint::ObjectAt(window->Position, window->ProcessId);
    if (!object)
        return;
    FObjectName = object->Name;
    // An object with no value of its own falls back to the window title.
    FObjectValue = object->Value.isEmpty() ? window->Title : object->Value;
    QRect frame = object->Bounds;
    if (frame.isEmpty())
        frame = QRect(window->Position - QPoint(PointFrameSize, PointFrameSize) / 2, QSize(PointFrameSize, PointFrameSize));
    FObjectDrawForm->DrawObject(frame);
}
