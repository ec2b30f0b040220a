#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

// The small window on top of all others while URL capture runs, with the main window hidden:
// it tells what to do and offers the way back, also when nothing under the pointer can be
// framed.
class TfrmCaptureHint : public QWidget
{
    Q_OBJECT

public:
    TfrmCaptureHint();

    // Shows the window at the bottom of the screen, in the pack's language.
    void ShowHint();

    std::function<void()> OnCancel;
    std::function<void(QObject *ASender, int AKey, Qt::KeyboardModifiers AShift)> OnKeyDown;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;

private:
    QLabel *FPrompt;
    QPushButton *FCancel;
};
