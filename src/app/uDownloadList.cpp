/*
 * Builds the download list form. The controller's entries flow through TyaDownloadListModel and
 * the filter proxy into a table and a gallery, which sit in a stacked widget and share one
 * selection model. A saver gets two callbacks, the current task's list file name and a snapshot of
 * the rows. The model's row, reset and non-progress data signals mark the saver changed.
 * LoadFromFile brackets its adds with BeginUpdate and EndUpdate, then marks the saver unchanged,
 * so a load is not written straight back. The URL column is sized by hand to the width the other
 * columns leave.
 */
#include "app/uDownloadList.h"

#include <QHeaderView>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include "app/DownloadListFilter.h"
#include "app/DownloadListModel.h"
#include "app/FilterBar.h"
#include "app/GalleryView.h"
#include "app/ImagePreview.h"
#include "app/SavedImageSizes.h"
#include "app/uClientMaster.h"
#include "app/uTableViewUtils.h"
#include "data/yTask.h"
#include "download/yDownload.h"
#include "foundation/yLanguage.h"
#include "run/DownloadListSaver.h"
#include "ui/MessageBoxes.h"

namespace {

// The URL column never gets narrower than this while the view makes room.
constexpr int MinUrlWidth = 120;
// The rows the list keeps in sight before the filter bar may take more than one line.
constexpr int LeastShownRows = 3;

// A table that says so when it is empty, and whose URL column takes the width the other
// columns leave: a narrow window shrinks it first. (Qt's stretch mode keeps a stretched column
// as wide as it was once the other columns fill the view.)
class ListTableView : public QTableView
{
public:
    using QTableView::QTableView;

    // Drawn over the viewport after the table paints; ApplyCaptions sets it and gives the same
    // text to the gallery.
    QString EmptyText;

    // Sums the widths of the visible columns other than the URL column and gives the URL column
    // what remains of the viewport, at least MinUrlWidth. With the others summing to 666: a
    // viewport of 900 gives 234, one of 700 gives 120.
    void FitUrlColumn()
    {
        QHeaderView *header = horizontalHeader();
        int others = 0;
        for (int i = 0; i < header->count(); ++i) {
            if (i != TyaDownloadListModel::ColUrl && !header->isSectionHidden(i))
                others += header->sectionSize(i);
        }
        const int width = qMax(MinUrlWidth, viewport()->width() - others);
        // An equal width is left alone, so no needless sectionResized is raised.
        if (header->sectionSize(TyaDownloadListModel::ColUrl) != width)
            header->resizeSection(TyaDownloadListModel::ColUrl, width);
    }

protected:
    void resizeEvent(QResizeEvent *AEvent) override
    {
        // The base handler runs first, so the viewport already has its new width when the column
        // is fitted.
        QTableView::resizeEvent(AEvent);
        FitUrlColumn();
    }

    void paintEvent(QPaintEvent *AEvent) override
    {
        QTableView::paintEvent(AEvent);
        // Drawn after the base paint, so the text lies on top of the table.
        PaintEmptyText(this, EmptyText);
    }
};

}

TfrmDownloadList::TfrmDownloadList(QWidget *AParent)
    : TfrmBase(AParent)
    , FController(GetClientMaster()->DownloadController())
    , FModel(new TyaDownloadListModel(FController, this))
    , FImageSizes(std::make_unique<TyaSavedImageSizes>())
    , FProxy(new TyaDownloadListFilter(FImageSizes.get(), this))
    , FFilterBar(new TyaFilterBar(this))
    , FViews(new QStackedWidget(this))
    , FTableView(new ListTableView(FViews))
    , FGallery(new TyaGalleryView(FImageSizes.get(), FViews))
    , FPopupMenu(new QMenu(this))
    , FSaver(std::make_unique<DownloadListSaver>(
          [] {
              // Asked at each save, not once here, so after a task switch the list goes to the new
              // task's file; with no current task the name is empty.
              const TyaTaskItem *task = GetClientMaster()->TaskManager()->CurItem();
              return task ? task->DownloadListFileName() : QString();
          },
          [this] { return Rows(); }))
{
    setObjectName(QStringLiteral("frmDownloadList"));
    FProxy->setSourceModel(FModel);
    // Sorting goes by the model's SortRole values rather than by the display text.
    FProxy->setSortRole(TyaDownloadListModel::SortRole);
    FTableView->setObjectName(QStringLiteral("DownloadListTable"));
    FTableView->setModel(FProxy);
    // Made once the view has its model; it works on the view and the proxy together.
    FTableViewHelper = std::make_unique<TyaGridTableViewHelper>(FTableView, FProxy);
    // Rows keep their place until the user sorts by a header.
    FProxy->sort(-1);
    // Column -1 means no sort column: rows follow the controller's order and the header shows no
    // sort mark.
    FTableView->sortByColumn(-1, Qt::AscendingOrder);
    FTableView->setItemDelegateForColumn(TyaDownloadListModel::ColProgress, NewProgressDelegate(this));
    FTableView->setAlternatingRowColors(true);
    FTableView->setWordWrap(false);
    FTableView->setTextElideMode(Qt::ElideMiddle);
    FTableView->setShowGrid(false);
    // Rows are the font's height plus 10 pixels.
    FTableView->verticalHeader()->setDefaultSectionSize(FTableView->fontMetrics().height() + 10);
    FTableView->verticalHeader()->hide();
    QHeaderView *header = FTableView->horizontalHeader();
    header->setSectionsMovable(false);
    header->setHighlightSections(false);
    // Status, URL and progress first: when the window narrows, the URL column shrinks and the
    // columns at the end go out of sight before the progress does.
    header->moveSection(header->visualIndex(TyaDownloadListModel::ColProgress), 2);
    // SavedAs takes the visual slot FoundBy had.
    header->moveSection(header->visualIndex(TyaDownloadListModel::ColSavedAs),
                        header->visualIndex(TyaDownloadListModel::ColFoundBy));
    // Status stays 56 pixels wide; the user cannot drag it.
    header->setSectionResizeMode(TyaDownloadListModel::ColStatus, QHeaderView::Fixed);
    header->resizeSection(TyaDownloadListModel::ColStatus, 56);
    header->resizeSection(TyaDownloadListModel::ColFileSize, 90);
    header->resizeSection(TyaDownloadListModel::ColProgress, 220);
    header->resizeSection(TyaDownloadListModel::ColFoundBy, 140);
    header->resizeSection(TyaDownloadListModel::ColSavedAs, 160);
    // The referer stays in the model; FitUrlColumn leaves hidden columns out of its sum.
    FTableView->setColumnHidden(TyaDownloadListModel::ColReferer, true);
    // The cast holds because FTableView is built as a ListTableView above.
    auto *view = static_cast<ListTableView *>(FTableView);
    // Any other column's resize refits the URL column. The URL column's own resize is skipped, so
    // the resizeSection inside FitUrlColumn does not loop back here.
    connect(header, &QHeaderView::sectionResized, this, [view](int ASection) {
        if (ASection != TyaDownloadListModel::ColUrl)
            view->FitUrlColumn();
    });
    FTableView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTableView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { FPopupMenu->popup(FTableView->viewport()->mapToGlobal(APos)); });
    connect(FTableView, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &AIndex) { emit RecordActivated(FProxy->mapToSource(AIndex).row()); });

    // The gallery shows the same rows and selection: what is selected in one is in the other.
    FGallery->setModel(FProxy);
    // One selection model for both views.
    FGallery->setSelectionModel(FTableView->selectionModel());
    FGallery->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGallery, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &APos) { FPopupMenu->popup(FGallery->viewport()->mapToGlobal(APos)); });
    connect(FGallery, &TyaGalleryView::PreviewRequested, this, &TfrmDownloadList::OpenPreview);
    FViews->addWidget(FTableView);
    FViews->addWidget(FGallery);
    FFilterBar->hide();
    connect(FFilterBar, &TyaFilterBar::FilterChanged, FProxy, &TyaDownloadListFilter::SetFilter);
    // Shown counts change with the proxy's inserts, removals and resets.
    for (const auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(FProxy, signal, this, &TfrmDownloadList::ShownCountChanged);
    connect(FProxy, &QAbstractItemModel::modelReset, this, &TfrmDownloadList::ShownCountChanged);

    // What the list file keeps: the rows, their states and sizes; the progress of a running
    // file is not kept.
    FSaver->OnFailure = [this](const QString &AMessage) { emit SaveFailed(AMessage); };
    // Adding, removing or resetting rows asks for a save.
    connect(FModel, &QAbstractItemModel::rowsInserted, this, &TfrmDownloadList::SaveDownloadListSoon);
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, &TfrmDownloadList::SaveDownloadListSoon);
    connect(FModel, &QAbstractItemModel::modelReset, this, &TfrmDownloadList::SaveDownloadListSoon);
    // A change confined to the progress column does not save; a range that also covers another
    // column does. Progress to Progress is skipped; Status to Progress saves.
    connect(FModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &ATopLeft, const QModelIndex &ABottomRight) {
                if (ATopLeft.column() != TyaDownloadListModel::ColProgress
                    || ABottomRight.column() != TyaDownloadListModel::ColProgress)
                    SaveDownloadListSoon();
            });

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FFilterBar);
    // Stretch 1: the views take the height the filter bar leaves.
    layout->addWidget(FViews, 1);
    ApplyCaptions();
}

TfrmDownloadList::~TfrmDownloadList() = default;

TyaDownloadController *TfrmDownloadList::DownloadController() const
{
    return FController;
}

TyaDownloadListModel *TfrmDownloadList::Model() const
{
    return FModel;
}

QTableView *TfrmDownloadList::TableView() const
{
    return FTableView;
}

TyaGridTableViewHelper *TfrmDownloadList::TableViewHelper() const
{
    return FTableViewHelper.get();
}

TyaGalleryView *TfrmDownloadList::GalleryView() const
{
    return FGallery;
}

TyaDownloadListFilter *TfrmDownloadList::Filter() const
{
    return FProxy;
}

TyaFilterBar *TfrmDownloadList::FilterBar() const
{
    return FFilterBar;
}

void TfrmDownloadList::ShowGallery(bool AGallery)
{
    QAbstractItemView *shown = AGallery ? static_cast<QAbstractItemView *>(FGallery) : FTableView;
    // Read before the switch, while the old view is still the one on show.
    const bool focused = FViews->currentWidget()->hasFocus();
    FViews->setCurrentWidget(shown);
    // The current row stays in sight in the view just shown.
    if (shown->currentIndex().isValid())
        shown->scrollTo(shown->currentIndex());
    if (focused)
        shown->setFocus();
}

bool TfrmDownloadList::GalleryShown() const
{
    return FViews->currentWidget() == FGallery;
}

void TfrmDownloadList::ShowFilterBar(bool AShown)
{
    // Cleared before it hides, so no filter goes on acting out of sight.
    if (!AShown)
        FFilterBar->Clear();
    FFilterBar->setVisible(AShown);
}

void TfrmDownloadList::resizeEvent(QResizeEvent *AEvent)
{
    TfrmBase::resizeEvent(AEvent);
    // The bar's lines take only what the list leaves above its header, a few rows and its
    // scroll bar; the rest of them scroll.
    const int leastList = FTableView->horizontalHeader()->sizeHint().height()
                          + LeastShownRows * FTableView->verticalHeader()->defaultSectionSize()
                          + FTableView->horizontalScrollBar()->sizeHint().height() + 2 * FTableView->frameWidth();
    FFilterBar->SetRoom(height() - leastList);
}

TyaImagePreview *TfrmDownloadList::OpenPreview()
{
    // Without a current tile there is nothing to preview: no window, and nullptr.
    if (!FGallery->currentIndex().isValid())
        return nullptr;
    auto *preview = new TyaImagePreview(FGallery, this);
    // The preview deletes itself when closed, so the returned pointer is good only until then.
    preview->setAttribute(Qt::WA_DeleteOnClose);
    preview->open();
    return preview;
}

QMenu *TfrmDownloadList::PopupMenu() const
{
    return FPopupMenu;
}

void TfrmDownloadList::ApplyCaptions()
{
    setWindowTitle(GetLanguageString(QStringLiteral("rsDownloadList"), QStringLiteral("Download list")));
    static_cast<ListTableView *>(FTableView)->EmptyText =
        GetLanguageString(QStringLiteral("rsDownloadListIsEmpty"), QStringLiteral("The download list is empty"));
    FTableView->setAccessibleName(windowTitle());
    FGallery->setAccessibleName(windowTitle());
    // The gallery says the same when empty.
    FGallery->SetEmptyText(static_cast<ListTableView *>(FTableView)->EmptyText);
    FFilterBar->ApplyCaptions();
    FModel->Retranslate();
    // The empty text only appears when the viewport paints, so a repaint is asked for.
    FTableView->viewport()->update();
}

int TfrmDownloadList::AddDownloadUrl(const QString &AUrl, const QString &AReferer, const QString &ATitle,
                                     const QString &AReason)
{
    // Empty saved-as name, no stored state, and true where LoadFromFile passes false. A null item
    // gives -1.
    TyaDownloadItem *item = FController->AddTask(AUrl, QString(), ypsNone, AReferer, ATitle, true);
    if (!item)
        return -1;
    if (!AReason.isEmpty())
        item->SetFoundReason(AReason);
    // AddTask hands back the item, not its place, so the index is looked up by its id.
    return FController->IndexOfItemId(item->Id());
}

void TfrmDownloadList::LoadFromFile(const QString &AFileName)
{
    // The file is read before Reset, so a read that throws leaves the present list as it was.
    const QList<TyaDownloadListRow> rows = DownloadListFile::Load(AFileName);
    FController->Reset();
    // Stored states neither queue entries nor raise state events.
    FController->BeginUpdate();
    FTableViewHelper->BeginUpdate();
    for (const TyaDownloadListRow &row : rows) {
        // The stored int goes back to a state; Rows writes it as int(State()).
        TyaDownloadItem *item = FController->AddTask(row.Url, row.SavedAs, TyaPersistentState(row.Status), row.Referer,
                                                     row.Title, false);
        // Rows that AddTask refuses are skipped, and the rest still load.
        if (!item)
            continue;
        item->SetFileSize(row.FileSize);
        item->SetErrorMsg(row.ErrorText);
        item->SetFoundReason(row.FoundBy);
    }
    // Ended in the reverse order of their begins.
    FTableViewHelper->EndUpdate();
    FController->EndUpdate();
    // Each add raised rowsInserted and so marked the saver changed; the list now matches the file,
    // so that mark is cleared.
    FSaver->Unchanged();
}

QList<TyaDownloadListRow> TfrmDownloadList::Rows() const
{
    QList<TyaDownloadListRow> rows;
    rows.reserve(FController->DownloadItemCount());
    for (int i = 0; i < FController->DownloadItemCount(); ++i) {
        const TyaDownloadItem *item = FController->GetDownloadItem(i);
        TyaDownloadListRow row;
        // Stored as an int; LoadFromFile casts it back.
        row.Status = int(item->State());
        row.Url = item->Url();
        row.FileSize = item->FileSize();
        row.Referer = item->Referer();
        row.Title = item->TagText();
        // An error belongs to a failed row only: a row retried since has none.
        row.ErrorText = item->State() == ypsFailed ? item->ErrorMsg() : QString();
        row.FoundBy = item->FoundReason();
        // Only a finished row keeps its local file name, so a reloaded unfinished row names no
        // file.
        row.SavedAs = item->State() == ypsFinished ? item->LocalFileName() : QString();
        rows.append(row);
    }
    return rows;
}

void TfrmDownloadList::SaveDownloadList()
{
    FSaver->SaveNow();
}

void TfrmDownloadList::SaveDownloadListSoon()
{
    FSaver->Changed();
}

QList<int> TfrmDownloadList::SelectedRecordIndexes() const
{
    return FTableViewHelper->SelectedRecordIndexes();
}

void TfrmDownloadList::DeleteSelectedTasks()
{
    const QList<int> records = SelectedRecordIndexes();
    // An empty selection returns without asking.
    if (records.isEmpty())
        return;
    const QString question =
        records.size() == 1
            ? GetLanguageString(QStringLiteral("rsAskForDeleteOne"),
                                QStringLiteral("Remove this row from the list? A file already saved stays on disk."))
            : GetLanguageString(QStringLiteral("rsAskForDelete"),
                                QStringLiteral("Remove %1 rows from the list? Files already saved stay on disk."))
                  .arg(QLocale().toString(records.size()));
    if (!AskConfirm(question))
        return;
    // The helper brackets the deletion, as it does a load.
    FTableViewHelper->BeginUpdate();
    FController->DeleteTasks(records);
    FTableViewHelper->EndUpdate();
}
