#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <memory>
#include <optional>

class QTimer;
class TfrmCaptureHint;
class TfrmObjectDraw;

// Why URL capture cannot run here, or empty when it can: it needs the X window system (a global
// pointer position and screen grabs, which Wayland does not give) and the accessibility library.
QString CaptureUnavailableText(const QString &APlatformName, bool AAccessibilityLoads);

// The URL capture driver: while enabled it looks, at every tick, at the object under a pointer
// that has moved, keeps its name and value and frames it with the overlay; the prompt window
// shows meanwhile. Main thread only. The window that owns it decides what a click or a key
// means (the overlay's and the prompt's events).
class TyaObjectDrawHelper : public QObject
{
    Q_OBJECT

public:
    explicit TyaObjectDrawHelper(QObject *AParent = nullptr);
    ~TyaObjectDrawHelper() override;

    bool Enabled() const;
    // Starts or stops the polling; stopping hides the overlay and the prompt.
    void SetEnabled(bool AValue);
    int Delay() const;
    // The polling interval in milliseconds, at least 100.
    void SetDelay(int AValue);
    QString ObjectName() const;
    // The link's address or the object's text, else the title of the window under the pointer.
    QString ObjectValue() const;
    TfrmObjectDraw *ObjectDrawForm() const;
    TfrmCaptureHint *HintForm() const;
    // True while the overlay frames an object.
    bool ObjectFramed() const;

private:
    void Poll();

    bool FEnabled = false;
    QTimer *FTimer;
    // Cleared when capture starts, so the place the pointer rests at is examined at once.
    std::optional<QPoint> FOldPoint;
    QString FObjectName;
    QString FObjectValue;
    std::unique_ptr<TfrmObjectDraw> FObjectDrawForm;
    std::unique_ptr<TfrmCaptureHint> FHintForm;
};
