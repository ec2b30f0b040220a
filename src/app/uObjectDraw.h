#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

// Raised when the overlay is clicked: true for the left or middle button, false for the right.
using TyaDrawObjectAcceptEvent = std::function<void(bool AAccept)>;
// Raised for every key pressed while the overlay has the focus.
using TyaKeyDownEvent = std::function<void(QObject *ASender, int AKey, Qt::KeyboardModifiers AShift)>;

// The overlay that frames the object under the pointer during URL capture: a snapshot of the
// object with a blue border, lying exactly over it, on top of every window, so that it takes
// the click meant for the object.
class TfrmObjectDraw : public QWidget
{
    Q_OBJECT

public:
    TfrmObjectDraw();

    // Shows the overlay over ARect (screen pixels).
    void DrawObject(const QRect &ARect);

    TyaDrawObjectAcceptEvent OnDrawObjectAcceptEvent;
    TyaKeyDownEvent OnDrawObjectKeyDownEvent;

protected:
    void paintEvent(QPaintEvent *AEvent) override;
    void mousePressEvent(QMouseEvent *AEvent) override;
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    QPixmap FImage;
};
