/*
 * Maps between the table view's rows and the records they show. The view's rows pass through a
 * sort/filter proxy, and records are the rows of that proxy's source model, so callers only ever
 * deal with record indexes. Reading and setting the selection both go through mapToSource and
 * mapFromSource. BeginUpdate and EndUpdate nest through a counter, so painting is switched off and
 * back on only by the outermost pair. The file also supplies a delegate that draws a progress bar
 * in cells with a known percentage, and a function that paints a placeholder text on a view
 * without rows.
 */
#include "app/uTableViewUtils.h"

#include <QApplication>
#include <QItemSelectionModel>
#include <QPainter>
#include <QSortFilterProxyModel>
#include <QStyledItemDelegate>
#include <QTableView>

#include <algorithm>

#include "app/DownloadListModel.h"
#include "foundation/yLanguage.h"
#include "run/DownloadListFile.h"

TyaGridTableViewHelper::TyaGridTableViewHelper(QTableView *ATableView, QSortFilterProxyModel *AProxy)
    : FTableView(ATableView)
    , FProxy(AProxy)
{
    // Every record method also uses FProxy without checking it, so both pointers must be given.
    Q_ASSERT_X(FTableView, "Trovex/uTableViewUtils", "a helper needs its table view");
    FTableView->setSelectionBehavior(QAbstractItemView::SelectRows);
    FTableView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FTableView->setSortingEnabled(true);
    FTableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Tab leaves the list for the next control; the arrow keys move between rows.
    FTableView->setTabKeyNavigation(false);
}

int TyaGridTableViewHelper::RecordCount() const
{
    // Counts the source model's rows, so records hidden by the filter are included.
    return FProxy->sourceModel()->rowCount();
}

int TyaGridTableViewHelper::RecordIndex() const
{
    const QModelIndex current = FTableView->currentIndex();
    // The current index is a proxy row; mapping it to the source gives the record, and no current
    // row gives -1.
    return current.isValid() ? FProxy->mapToSource(current).row() : -1;
}

int TyaGridTableViewHelper::GetSelectedCount() const
{
    return int(SelectedRecordIndexes().size());
}

QList<int> TyaGridTableViewHelper::SelectedRecordIndexes() const
{
    // Read range by range: selectedRows() asks every range for every row, which takes seconds
    // for thousands of scattered rows. The view selects whole rows only.
    QList<int> records;
    for (const QItemSelectionRange &range : FTableView->selectionModel()->selection()) {
        for (int row = range.top(); row <= range.bottom(); ++row)
            records.append(FProxy->mapToSource(FProxy->index(row, 0)).row());
    }
    // Sorting and then removing duplicates gives ascending records even when the view is sorted
    // differently or ranges overlap.
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    return records;
}

void TyaGridTableViewHelper::SelectRecords(const QList<int> &ARecords)
{
    QList<int> shown;
    for (int record : ARecords) {
        // A record the filter hides maps to an invalid index and is left out of the selection.
        if (const QModelIndex row = FProxy->mapFromSource(FProxy->sourceModel()->index(record, 0)); row.isValid())
            shown.append(row.row());
    }
    std::sort(shown.begin(), shown.end());
    // Each run of adjacent rows is one range: with a range for every row, each paint of the
    // header walks all rows once per range, and 20,000 selected rows freeze the window.
    QItemSelection rows;
    for (qsizetype first = 0; first < shown.size();) {
        qsizetype last = first;
        // The <= also joins equal rows, which occur when a record is listed twice. For example,
        // rows 3, 4, 5 and 9 give the ranges 3–5 and 9–9.
        while (last + 1 < shown.size() && shown[last + 1] <= shown[last] + 1)
            ++last;
        rows.select(FProxy->index(shown[first], 0), FProxy->index(shown[last], 0));
        first = last + 1;
    }
    QItemSelectionModel *selection = FTableView->selectionModel();
    // ClearAndSelect replaces any earlier selection, so an empty list clears the selection.
    selection->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    if (ARecords.isEmpty())
        return;
    // The current row is the first record in the order given, not the lowest one.
    const QModelIndex first = FProxy->mapFromSource(FProxy->sourceModel()->index(ARecords.first(), 0));
    selection->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    FTableView->scrollTo(first);
}

QString TyaGridTableViewHelper::GetDelimiter()
{
    return DownloadListFile::Delimiter();
}

void TyaGridTableViewHelper::BeginUpdate()
{
    // Only the first of nested calls turns painting off; each call needs one matching EndUpdate.
    if (FUpdateCount++ == 0)
        FTableView->setUpdatesEnabled(false);
}

void TyaGridTableViewHelper::EndUpdate()
{
    // Painting resumes only when the outermost EndUpdate brings the count back to 0.
    if (--FUpdateCount == 0)
        FTableView->setUpdatesEnabled(true);
}

namespace {

class ProgressDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter *APainter, const QStyleOptionViewItem &AOption, const QModelIndex &AIndex) const override
    {
        const int percent = AIndex.data(TyaDownloadListModel::PercentRole).toInt();
        // A negative percentage draws the ordinary text cell. A role the model leaves unset reads
        // as 0 and so draws an empty bar.
        if (percent < 0) {
            QStyledItemDelegate::paint(APainter, AOption, AIndex);
            return;
        }
        QStyleOptionViewItem background = AOption;
        initStyleOption(&background, AIndex);
        // The background (selection and focus) is drawn without its text, because the bar draws
        // the display text itself.
        background.text.clear();
        QStyle *style = AOption.widget ? AOption.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &background, APainter, AOption.widget);

        QStyleOptionProgressBar bar;
        // The bar is inset by 2 pixels on each side, so the cell background shows around it.
        bar.rect = AOption.rect.adjusted(2, 2, -2, -2);
        bar.minimum = 0;
        bar.maximum = 100;
        bar.progress = percent;
        bar.text = AIndex.data(Qt::DisplayRole).toString();
        bar.textVisible = true;
        bar.textAlignment = Qt::AlignCenter;
        bar.state = AOption.state | QStyle::State_Horizontal;
        bar.palette = AOption.palette;
        bar.fontMetrics = AOption.fontMetrics;
        style->drawControl(QStyle::CE_ProgressBar, &bar, APainter, AOption.widget);
    }
};

}

QStyledItemDelegate *NewProgressDelegate(QObject *AParent)
{
    return new ProgressDelegate(AParent);
}

void PaintEmptyText(QAbstractItemView *AView, const QString &AText)
{
    // Nothing is drawn while the view's model has any row.
    if (AView->model() && AView->model()->rowCount() > 0)
        return;
    // A filter that hides every row must not say the list is empty.
    const auto *filter = qobject_cast<const QAbstractProxyModel *>(AView->model());
    // When the model is a proxy whose source still has rows, the rows are filtered out rather than
    // absent, so the filter message replaces AText.
    const bool hidden = filter && filter->sourceModel() && filter->sourceModel()->rowCount() > 0;
    QPainter painter(AView->viewport());
    painter.setPen(AView->palette().color(QPalette::Disabled, QPalette::Text));
    painter.drawText(AView->viewport()->rect(), Qt::AlignCenter,
                     hidden ? GetLanguageString(QStringLiteral("rsFilterHidesAll"), QStringLiteral("No file matches the filter"))
                            : AText);
}
