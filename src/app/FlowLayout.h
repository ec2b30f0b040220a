#pragma once

#include <QLayout>
#include <QList>

// Lays its items out left to right at their preferred widths and starts a new line where the
// next one would not fit, as text wraps; the items that expand share what is left of their
// line, by their horizontal stretch. Its least width is that of its widest item, so a window
// may narrow down to it: the lines grow in number instead. Owns its items.
class TyaFlowLayout : public QLayout
{
public:
    // AGap: the room between two items of a line, and between two lines.
    TyaFlowLayout(QWidget *AParent, int AGap);
    ~TyaFlowLayout() override;

    void addItem(QLayoutItem *AItem) override;
    int count() const override;
    QLayoutItem *itemAt(int AIndex) const override;
    QLayoutItem *takeAt(int AIndex) override;
    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int AWidth) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect &ARect) override;
    // The height of as many of its first lines at AWidth as AHeight holds, at least of one.
    int HeightOfLines(int AWidth, int AHeight) const;

private:
    // Places the items in ARect when AApply is set; either way, the height down to the end of
    // each line.
    QList<int> Arrange(const QRect &ARect, bool AApply) const;
    void PlaceLine(const QList<QLayoutItem *> &ALine, const QRect &ARect, int ATop, int AHeight) const;

    QList<QLayoutItem *> FItems;
    int FGap;
};
