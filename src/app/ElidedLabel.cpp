/*
 * Keeps the whole text in FFullText and shows a middle-elided copy fitted to the contents width,
 * redone on each text change and resize. The tool tip carries the full text only when it was cut,
 * and the size hints ignore the text.
 */
#include "app/ElidedLabel.h"

#include <QResizeEvent>

ElidedLabel::ElidedLabel(QWidget *AParent)
    : QLabel(AParent)
{
    setTextFormat(Qt::PlainText);
}

void ElidedLabel::SetFullText(const QString &AText)
{
    FFullText = AText;
    Elide();
}

QString ElidedLabel::FullText() const
{
    return FFullText;
}

QSize ElidedLabel::sizeHint() const
{
    return {minimumWidth(), QLabel::sizeHint().height()};
}

QSize ElidedLabel::minimumSizeHint() const
{
    return sizeHint();
}

void ElidedLabel::resizeEvent(QResizeEvent *AEvent)
{
    QLabel::resizeEvent(AEvent);
    Elide();
}

void ElidedLabel::Elide()
{
    const QString shown = fontMetrics().elidedText(FFullText, Qt::ElideMiddle, contentsRect().width());
    setText(shown);
    setToolTip(shown == FFullText ? QString() : FFullText);
}
