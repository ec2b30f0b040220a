#pragma once

#include <QLabel>

// A one-line label whose text, when longer than the room it has, is cut in the middle with an
// ellipsis (an address keeps its host and its file name) and shown whole in its tool tip.
class ElidedLabel : public QLabel
{
    Q_OBJECT

public:
    explicit ElidedLabel(QWidget *AParent = nullptr);

    void SetFullText(const QString &AText);
    QString FullText() const;
    // Sized by the room it is given, never by its text.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    void Elide();

    QString FFullText;
};
