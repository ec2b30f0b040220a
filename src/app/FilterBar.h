#pragma once

#include <QWidget>

#include "app/DownloadListFilter.h"

class QLabel;
class QLineEdit;
class QSpinBox;
class QToolButton;

// The boxes that set the download list's filter: text in the URL, host, types (extensions,
// "jpg png"), the least width and height in pixels and the file size range in KB. Each edit
// tells the new filter at once; Clear empties every box.
class TyaFilterBar : public QWidget
{
    Q_OBJECT

public:
    explicit TyaFilterBar(QWidget *AParent = nullptr);

    TyaListFilter Filter() const;
    void Clear();
    void ApplyCaptions();

signals:
    void FilterChanged(const TyaListFilter &AFilter);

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
};
