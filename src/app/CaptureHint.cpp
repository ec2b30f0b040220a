/*
 * Builds the hint window, a tool window kept on top with a stretching prompt and a cancel button,
 * and places it low on the primary screen when shown. Clicks and key presses go out through
 * OnCancel and OnKeyDown, which the owner sets; each is skipped while unset.
 */
#include "app/CaptureHint.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "foundation/yLanguage.h"

namespace {

// Off the middle of the screen, where the links to point at usually are.
constexpr int BottomMargin = 48;

}

TfrmCaptureHint::TfrmCaptureHint()
    : QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint)
    , FPrompt(new QLabel(this))
    , FCancel(new QPushButton(this))
{
    setObjectName(QStringLiteral("frmCaptureHint"));
    FPrompt->setObjectName(QStringLiteral("lblCapturePrompt"));
    FCancel->setObjectName(QStringLiteral("btnCaptureCancel"));
    auto *layout = new QHBoxLayout(this);
    layout->addWidget(FPrompt, 1);
    layout->addWidget(FCancel);
    connect(FCancel, &QPushButton::clicked, this, [this] {
        if (OnCancel)
            OnCancel();
    });
}

void TfrmCaptureHint::ShowHint()
{
    setWindowTitle(GetLanguageString(QStringLiteral("rsURLCapture"), QStringLiteral("URL capture")));
    FPrompt->setText(GetLanguageString(QStringLiteral("rsURLCapturePrompt"),
                                       QStringLiteral("Point at a link, click to take it, Esc to cancel")));
    FCancel->setText(GetLanguageString(QStringLiteral("rsCancel"), QStringLiteral("&Cancel")));
    // Sizing runs after the texts are set, so the width and height used for placement fit the new
    // texts.
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        // For example, with an available area 1920 by 1080 and a 400 by 40 window: x = 959 - 200 =
        // 759, y = 1079 - 40 - 48 = 991.
        move(area.center().x() - width() / 2, area.bottom() - height() - BottomMargin);
    }
    show();
    raise();
    activateWindow();
}

void TfrmCaptureHint::keyPressEvent(QKeyEvent *AEvent)
{
    if (OnKeyDown)
        OnKeyDown(this, AEvent->key(), AEvent->modifiers());
}
