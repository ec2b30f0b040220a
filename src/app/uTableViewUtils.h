#pragma once

#include <QList>
#include <QString>

class QAbstractItemView;
class QObject;
class QSortFilterProxyModel;
class QStyledItemDelegate;
class QTableView;

// The adapter between the list's table view and its records: the view may sort its rows,
// but every operation speaks of record indexes (the positions in the download controller).
class TyaGridTableViewHelper
{
public:
    TyaGridTableViewHelper(QTableView *ATableView, QSortFilterProxyModel *AProxy);

    int RecordCount() const;
    // The record of the focused row, or -1.
    int RecordIndex() const;
    int GetSelectedCount() const;
    // The selected records, ascending.
    QList<int> SelectedRecordIndexes() const;
    // Selects these records' rows, and only them; the first becomes current and is scrolled to.
    void SelectRecords(const QList<int> &ARecords);
    // The file's field delimiter.
    static QString GetDelimiter();
    void BeginUpdate();
    void EndUpdate();

private:
    QTableView *FTableView;
    QSortFilterProxyModel *FProxy;
    int FUpdateCount = 0;
};

// Draws the progress column: a bar with its text while the percentage is known, else the text.
QStyledItemDelegate *NewProgressDelegate(QObject *AParent);
// Says AText, centred and grey, on a view that shows no rows; from the view's paintEvent.
void PaintEmptyText(QAbstractItemView *AView, const QString &AText);
