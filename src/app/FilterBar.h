#pragma once

#include <QScrollArea>

#include "app/DownloadListFilter.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;
class TyaFlowLayout;

// The boxes that set the download list's filter: text in the URL, host, types (extensions,
// "jpg png"), the least width and height in pixels and the file size range in KB. Each edit
// tells the new filter at once; Clear empties every box. Its lines scroll when the room it is
// given is shorter than they are, and a box that takes the focus scrolls into sight.
class TyaFilterBar : public QScrollArea
{
    Q_OBJECT

public:
    explicit TyaFilterBar(QWidget *AParent = nullptr);

    TyaListFilter Filter() const;
    void Clear();
    void ApplyCaptions();
    // The most height it asks for, though never less than one line: the lines that do not fit
    // in it scroll.
    void SetRoom(int AHeight);

    // As many of its lines at its width as its room holds.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void FilterChanged(const TyaListFilter &AFilter);

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    QLineEdit *NewEdit(const char *AName);
    QSpinBox *NewSpin(const char *AName, int AMaximum);

    QLabel *FUrlTextLabel;
    QLineEdit *FUrlText;
    QLabel *FHostLabel;
    QLineEdit *FHost;
    QLabel *FTypesLabel;
    QLineEdit *FTypes;
    QLabel *FWidthLabel;
    QSpinBox *FMinWidth;
    QLabel *FHeightLabel;
    QSpinBox *FMinHeight;
    QLabel *FSizeLabel;
    QSpinBox *FMinSize;
    QLabel *FToLabel;
    QSpinBox *FMaxSize;
    QToolButton *FClear;
    TyaFlowLayout *FLines;
    int FRoom = QWIDGETSIZE_MAX;
};
