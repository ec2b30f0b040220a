/*
 * Builds the frameless, always-on-top splash window and centres it on the primary screen. The
 * window holds a picture that fills it and a bold label in its upper-right area. DrawTextMessage
 * appends each non-empty message to one stored string and shows that whole string again, so the
 * label always holds every message so far.
 */
#include "app/uRun.h"

#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>

TfrmRun::TfrmRun(QWidget *AParent)
    : QWidget(AParent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , FImage(new QLabel(this))
    , FOutput(new QLabel(this))
{
    setObjectName(QStringLiteral("frmRun"));
    // Closing only hides the window; whoever made it still has to delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setFixedSize(498, 338);
    FImage->setObjectName(QStringLiteral("imgMain"));
    FImage->setGeometry(rect());
    // Rendered at the screen's scale, so the picture stays sharp on HiDPI screens.
    FImage->setPixmap(QIcon(QStringLiteral(":/icons/splash.svg")).pixmap(size()));
    FOutput->setObjectName(QStringLiteral("lblOutput"));
    FOutput->setGeometry(328, 8, 161, 57);
    FOutput->setAlignment(Qt::AlignRight | Qt::AlignTop);
    FOutput->setTextFormat(Qt::PlainText);
    FOutput->setStyleSheet(QStringLiteral("QLabel { color: #ff5050; font-weight: bold; background: transparent; }"));
    // Without a primary screen the window keeps its default position.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TfrmRun::DrawTextMessage(const QString &AMessage)
{
    if (AMessage.isEmpty())
        return;
    // The line break goes only between messages, so the text never starts or ends with one: "A"
    // and then "B" give "A\r\nB".
    if (!FMessages.isEmpty())
        FMessages += QStringLiteral("\r\n");
    FMessages += AMessage;
    FOutput->setText(FMessages);
}
