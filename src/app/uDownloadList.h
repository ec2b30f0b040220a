#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "run/DownloadListFile.h"
#include "ui/yFormBase.h"

class QAction;
class QMenu;
class QStackedWidget;
class QTableView;
class DownloadListSaver;
class TyaDownloadController;
class TyaDownloadListFilter;
class TyaDownloadListModel;
class TyaFilterBar;
class TyaGalleryView;
class TyaGridTableViewHelper;
class TyaImagePreview;
class TyaSavedImageSizes;

// The current task's download list: one row per entry of the download controller, stored in
// the task's download list file, shown as a table or as a gallery of tiles over one filter and
// one selection. The main window gives it the commands of its menu.
class TfrmDownloadList : public TfrmBase
{
    Q_OBJECT

public:
    explicit TfrmDownloadList(QWidget *AParent = nullptr);
    ~TfrmDownloadList() override;

    TyaDownloadController *DownloadController() const;
    TyaDownloadListModel *Model() const;
    QTableView *TableView() const;
    TyaGridTableViewHelper *TableViewHelper() const;
    TyaGalleryView *GalleryView() const;
    TyaDownloadListFilter *Filter() const;
    TyaFilterBar *FilterBar() const;

    // The gallery instead of the table, or the table again.
    void ShowGallery(bool AGallery);
    bool GalleryShown() const;
    // The filter bar shown, or hidden with its filter cleared: no row stays hidden by a filter
    // out of sight.
    void ShowFilterBar(bool AShown);
    // Opens the larger view of the gallery's current tile; it closes by itself.
    TyaImagePreview *OpenPreview();

    // A row for the URL, unless the list has it already: the record index of its row. The
    // referer is sent with its requests; the title (of the referer) and the reason are shown.
    int AddDownloadUrl(const QString &AUrl, const QString &AReferer = {}, const QString &ATitle = {},
                       const QString &AReason = {});
    // The rows of the file replace the list; their stored states are kept.
    void LoadFromFile(const QString &AFileName);
    // Saves into the current task's list file, when there is a current task, at once.
    // Throws FileError when the file cannot be written.
    void SaveDownloadList();
    // The same within a few seconds, off this thread; a failure comes as SaveFailed. Every
    // change of the list does this by itself.
    void SaveDownloadListSoon();
    // Asks, then deletes the selected rows whose file is not being downloaded.
    void DeleteSelectedTasks();
    QList<int> SelectedRecordIndexes() const;

    // The right-click menu, filled by the main window.
    QMenu *PopupMenu() const;
    void ApplyCaptions();

signals:
    // Double-click on a row: the record index.
    void RecordActivated(int ARecordIndex);
    // The list could not be saved in the background: why.
    void SaveFailed(const QString &AMessage);
    // The number of rows the filter shows or hides may have changed.
    void ShownCountChanged();

protected:
    void resizeEvent(QResizeEvent *AEvent) override;

private:
    QList<TyaDownloadListRow> Rows() const;

    TyaDownloadController *FController;
    TyaDownloadListModel *FModel;
    std::unique_ptr<TyaSavedImageSizes> FImageSizes;
    TyaDownloadListFilter *FProxy;
    TyaFilterBar *FFilterBar;
    QStackedWidget *FViews;
    QTableView *FTableView;
    TyaGalleryView *FGallery;
    std::unique_ptr<TyaGridTableViewHelper> FTableViewHelper;
    QMenu *FPopupMenu;
    std::unique_ptr<DownloadListSaver> FSaver;
};
