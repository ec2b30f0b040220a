/*
 * Wraps items into lines the way text wraps. Arrange walks the items in order and breaks a line
 * where the next preferred width plus the gap would overflow. It either only measures the height
 * down to each line's end, or, when called from setGeometry, hands each finished line to
 * PlaceLine, which shares the spare width among the expanding items. heightForWidth and
 * HeightOfLines reuse the measuring pass, so the height the layout asks for matches how
 * setGeometry places the items. The destructor deletes the items the list still holds.
 */
#include "app/FlowLayout.h"

#include <QWidget>

namespace {

// Only horizontal growth counts; a line has a single height, so vertical growth does not matter
// here.
bool Expands(const QLayoutItem *AItem)
{
    return AItem->expandingDirections() & Qt::Horizontal;
}

// A spacer has no widget and weighs 1; a widget's stretch of 0 is raised to 1, so expanding
// widgets with the default policy share equally.
int Stretch(const QLayoutItem *AItem)
{
    const QWidget *widget = AItem->widget();
    return widget ? qMax(1, widget->sizePolicy().horizontalStretch()) : 1;
}

}

TyaFlowLayout::TyaFlowLayout(QWidget *AParent, int AGap)
    : QLayout(AParent)
    , FGap(AGap)
{
}

TyaFlowLayout::~TyaFlowLayout()
{
    qDeleteAll(FItems);
}

void TyaFlowLayout::addItem(QLayoutItem *AItem)
{
    FItems.append(AItem);
}

int TyaFlowLayout::count() const
{
    return int(FItems.size());
}

QLayoutItem *TyaFlowLayout::itemAt(int AIndex) const
{
    // QList::value gives nullptr for an index out of range, which ends QLayout's walks over
    // itemAt.
    return FItems.value(AIndex);
}

QLayoutItem *TyaFlowLayout::takeAt(int AIndex)
{
    return AIndex >= 0 && AIndex < FItems.size() ? FItems.takeAt(AIndex) : nullptr;
}

Qt::Orientations TyaFlowLayout::expandingDirections() const
{
    return Qt::Horizontal;
}

bool TyaFlowLayout::hasHeightForWidth() const
{
    return true;
}

int TyaFlowLayout::heightForWidth(int AWidth) const
{
    const QList<int> ends = Arrange(QRect(0, 0, AWidth, 0), false);
    // With no visible items there are no lines, and the height is 0.
    return ends.isEmpty() ? 0 : ends.last();
}

// Example: line ends of 30, 64 and 98 with AHeight 70 give 64. With AHeight 20 the result is still
// 30, because height starts at the first line's end.
int TyaFlowLayout::HeightOfLines(int AWidth, int AHeight) const
{
    const QList<int> ends = Arrange(QRect(0, 0, AWidth, 0), false);
    int height = ends.value(0);
    for (const int end : ends) {
        if (end <= AHeight)
            height = end;
    }
    return height;
}

QSize TyaFlowLayout::minimumSize() const
{
    QSize size;
    // The widest minimum width and the tallest minimum height: the layout can narrow down to its
    // widest item, with one item on each line.
    for (const QLayoutItem *item : FItems)
        size = size.expandedTo(item->minimumSize());
    const QMargins margins = contentsMargins();
    return size + QSize(margins.left() + margins.right(), margins.top() + margins.bottom());
}

QSize TyaFlowLayout::sizeHint() const
{
    // All in one line.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : FItems) {
        // Hidden items take neither room nor a gap.
        if (item->isEmpty())
            continue;
        width += (width > 0 ? FGap : 0) + item->sizeHint().width();
        height = qMax(height, item->sizeHint().height());
    }
    const QMargins margins = contentsMargins();
    return {width + margins.left() + margins.right(), height + margins.top() + margins.bottom()};
}

void TyaFlowLayout::setGeometry(const QRect &ARect)
{
    QLayout::setGeometry(ARect);
    Arrange(ARect, true);
}

QList<int> TyaFlowLayout::Arrange(const QRect &ARect, bool AApply) const
{
    const QMargins margins = contentsMargins();
    const QRect area = ARect.marginsRemoved(margins);
    QList<int> ends;
    QList<QLayoutItem *> line;
    int lineWidth = 0;
    int lineHeight = 0;
    int top = area.top();
    const auto endLine = [&] {
        if (AApply)
            PlaceLine(line, area, top, lineHeight);
        ends.append(top + lineHeight - area.top() + margins.top() + margins.bottom());
    };
    for (QLayoutItem *item : FItems) {
        if (item->isEmpty())
            continue;
        const QSize hint = item->sizeHint();
        // The first item of a line is taken even when it is wider than the area, so no line is
        // empty and the loop always moves on.
        if (!line.isEmpty() && lineWidth + FGap + hint.width() > area.width()) {
            endLine();
            top += lineHeight + FGap;
            line.clear();
            lineWidth = 0;
            lineHeight = 0;
        }
        lineWidth += (line.isEmpty() ? 0 : FGap) + hint.width();
        lineHeight = qMax(lineHeight, hint.height());
        line.append(item);
    }
    if (!line.isEmpty())
        endLine();
    return ends;
}

void TyaFlowLayout::PlaceLine(const QList<QLayoutItem *> &ALine, const QRect &ARect, int ATop, int AHeight) const
{
    // Example: width 300, gap 6 and items of 100 and 80 leave 300 - 6 - 180 = 114 to share.
    int spare = ARect.width() - FGap * int(ALine.size() - 1);
    int stretches = 0;
    for (const QLayoutItem *item : ALine) {
        spare -= item->sizeHint().width();
        stretches += Expands(item) ? Stretch(item) : 0;
    }
    int x = ARect.left();
    for (QLayoutItem *item : ALine) {
        int width = item->sizeHint().width();
        // With spare 114 and stretches 1 and 2 (total 3), the first takes 114 * 1 / 3 = 38,
        // leaving 76 and 2; the second takes 76 * 2 / 2 = 76.
        if (spare > 0 && stretches > 0 && Expands(item)) {
            // Each takes its share of what is left; the last of them the rounding too.
            const int share = spare * Stretch(item) / stretches;
            width += share;
            spare -= share;
            stretches -= Stretch(item);
        }
        // An item alone on a line too narrow for it is given the line.
        width = qMin(width, ARect.right() + 1 - x);
        // Every item gets the full line height, whatever its own hint.
        item->setGeometry(QRect(x, ATop, width, AHeight));
        x += width + FGap;
    }
}
