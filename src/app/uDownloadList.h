#pragma once

#include <QList>
#include <QString>

#include <memory>

#include "run/DownloadListFile.h"
#include "ui/yFormBase.h"

class QAction;
class QMenu;
class QSortFilterProxyModel;
class QTableView;
class DownloadListSaver;
class TyaDownloadController;
class TyaDownloadListModel;
class TyaGridTableViewHelper;

// The current task's download list: one row per entry of the download controller, stored in
// the task's download list file. The main window gives it the commands of its menu.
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

private:
    QList<TyaDownloadListRow> Rows() const;

    TyaDownloadController *FController;
    TyaDownloadListModel *FModel;
    QSortFilterProxyModel *FProxy;
    QTableView *FTableView;
    std::unique_ptr<TyaGridTableViewHelper> FTableViewHelper;
    QMenu *FPopupMenu;
    std::unique_ptr<DownloadListSaver> FSaver;
};
