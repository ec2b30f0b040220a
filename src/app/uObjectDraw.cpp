/*
 * Covers a screen rectangle with a borderless, always-on-top window that shows a still picture of
 * that area framed in blue, then passes the user's reply to callbacks. DrawObject must run first
 * to take the picture; paintEvent only draws it. Left and middle clicks report true and right
 * clicks false, while keys go to OnDrawObjectKeyDownEvent. A callback that is not set is skipped.
 */
#include "app/uObjectDraw.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QThread>

namespace {

constexpr int BorderWidth = 3;
// Long enough for the program below to repaint what the overlay covered.
constexpr int RepaintWaitMs = 50;

}

TfrmObjectDraw::TfrmObjectDraw()
    : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                           | Qt::X11BypassWindowManagerHint)
{
    setObjectName(QStringLiteral("frmObjectDraw"));
    setFocusPolicy(Qt::StrongFocus);
}

void TfrmObjectDraw::DrawObject(const QRect &ARect)
{
    // Hiding first keeps the previous overlay out of the grab.
    hide();
    QThread::msleep(RepaintWaitMs);
    QScreen *screen = QGuiApplication::screenAt(ARect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QPoint origin = screen->geometry().topLeft();
    // grabWindow takes screen-relative coordinates. With the screen at (1920, 0), a rect at (2000,
    // 100) is grabbed from (80, 100).
    FImage = screen->grabWindow(0, ARect.x() - origin.x(), ARect.y() - origin.y(), ARect.width(), ARect.height());
    QPainter painter(&FImage);
    painter.setPen(QPen(QColor(0, 0, 255), BorderWidth));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(FImage.rect()).adjusted(1.5, 1.5, -1.5, -1.5));
    painter.end();
    setGeometry(ARect);
    show();
    raise();
    activateWindow();
}

void TfrmObjectDraw::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(rect(), FImage);
}

void TfrmObjectDraw::mousePressEvent(QMouseEvent *AEvent)
{
    const Qt::MouseButton button = AEvent->button();
    if (OnDrawObjectAcceptEvent && (button == Qt::LeftButton || button == Qt::MiddleButton || button == Qt::RightButton))
        OnDrawObjectAcceptEvent(button != Qt::RightButton);
}

void TfrmObjectDraw::keyPressEvent(QKeyEvent *AEvent)
{
    if (OnDrawObjectKeyDownEvent)
        OnDrawObjectKeyDownEvent(this, AEvent->key(), AEvent->modifiers());
}
