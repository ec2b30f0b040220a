/*
 * Pushes the common master's font onto widgets, and makes each TfrmBase read it again every time
 * it is shown.
 */
#include "ui/yFormBase.h"

#include <QFont>

#include "ui/yCommonMaster.h"

void ApplyCommonFont(QWidget *AWidget)
{
    QFont font = AWidget->font();
    font.setFamily(GetCommonMaster()->FontName());
    font.setPointSize(GetCommonMaster()->FontSize());
    AWidget->setFont(font);
}

TfrmBase::TfrmBase(QWidget *AParent)
    : QWidget(AParent)
{
}

bool TfrmBase::UseCommonFont() const
{
    return true;
}

void TfrmBase::ApplyCommonFont()
{
    if (UseCommonFont())
        ::ApplyCommonFont(this);
}

void TfrmBase::showEvent(QShowEvent *AEvent)
{
    // Runs before the base handler, so the window appears already in the current font.
    ApplyCommonFont();
    QWidget::showEvent(AEvent);
}
