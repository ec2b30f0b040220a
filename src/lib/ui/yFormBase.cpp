#include "ui/yFormBase.h"

#include <QFont>

#include "ui/yCommonMaster.h"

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
    if (!UseCommonFont())
        return;
    QFont font = this->font();
    font.setFamily(GetCommonMaster()->FontName());
    font.setPointSize(GetCommonMaster()->FontSize());
    setFont(font);
}

void TfrmBase::showEvent(QShowEvent *AEvent)
{
    ApplyCommonFont();
    QWidget::showEvent(AEvent);
}
