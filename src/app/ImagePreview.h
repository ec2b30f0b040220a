#pragma once

#include <QDialog>

class QAbstractItemView;
class QLabel;

// A larger view of the gallery's current file: the saved image fitted to the window, else the
// icon of its type, with its name and sizes. The arrow keys step to the previous or next tile
// (the view's current tile moves with it); Esc closes.
class TyaImagePreview : public QDialog
{
    Q_OBJECT

public:
    // AView must outlive the preview.
    explicit TyaImagePreview(QAbstractItemView *AView, QWidget *AParent = nullptr);

    // The row of the view shown.
    int Row() const;
    // The picture shown; null when the file is no image.
    QImage Image() const;

protected:
    void keyPressEvent(QKeyEvent *AEvent) override;
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void Step(int ADelta);
    void ShowCurrent();

    QAbstractItemView *FView;
    QLabel *FPicture;
    QLabel *FCaption;
    QImage FImage;
};
