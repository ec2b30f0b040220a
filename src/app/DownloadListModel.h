#pragma once

#include <QAbstractTableModel>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include "download/DownloadRecords.h"
#include "download/FileFilter.h"
#include "foundation/StatesAndPools.h"

class TyaDownloadController;
class TyaDownloadItem;
class TyaDownloadClient;

// The download list as a table: row i is the download controller's entry i, always, because
// the rows follow the controller's add, delete and reset notices. Columns 0 to 3 are the
// first fields of the download list file; column 4 shows the progress of a running file (or
// why it failed), column 5 why the analysis took the link, column 6 the name it was saved as.
// Main thread only; the model installs the controller's list and progress handlers. Views hear
// of changed rows a few times a second, in runs of adjacent rows, not once per report: a run of
// thousands of small files would keep the main thread busy repainting and re-sorting. The rows
// an analysis adds come the same way while batching is on (each notice of an inserted row costs
// every view and the filter a pass of their own); otherwise a row is told as it is added. The
// model's rows are always the first rowCount() entries of the controller: entries are appended
// at the end, so those not yet told are the last ones.
class TyaDownloadListModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColStatus, ColUrl, ColFileSize, ColReferer, ColProgress, ColFoundBy, ColSavedAs, ColumnCount };
    // The value views sort by; the percentage of a running file (-1 when not known).
    enum Role { SortRole = Qt::UserRole, PercentRole };

    explicit TyaDownloadListModel(TyaDownloadController *AController, QObject *AParent = nullptr);
    ~TyaDownloadListModel() override;

    int rowCount(const QModelIndex &AParent = QModelIndex()) const override;
    int columnCount(const QModelIndex &AParent = QModelIndex()) const override;
    QVariant data(const QModelIndex &AIndex, int ARole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

    // Bytes received in this run (by running files and those that ended since StartRun) and
    // the sum of the running files' speeds, for the status bar.
    qint64 ReceivedBytes() const;
    qint64 Speed() const;
    // The files this run saved and those it failed, each file counted by its last end. A file
    // the run's filters kept out was fetched, not saved: it counts for neither.
    int RunSaved() const;
    int RunFailed() const;
    // The finished files of this run that were not written, their bytes being on disk already.
    int RunKept(TyaKeptFile AKept) const;
    // The finished files of this run that its filters kept out, for AWhy.
    int RunFilteredOut(TyaFilteredOut AWhy) const;
    void StartRun();
    // While on, rows added are told to the views a few times a second, many in one notice;
    // turning it off tells the rest at once.
    void SetBatchingRows(bool ABatching);
    // The run started or ended: pending rows read "Stopped" while no run goes.
    void RunStateChanged();
    // Captions follow the loaded language pack.
    void Retranslate();
    static QString StateText(TyaPersistentState AState);

private:
    struct Progress
    {
        qint64 Received = 0;
        qint64 Total = 0;
        qint64 Speed = 0;
        qint64 SampleBytes = 0;
        qint64 SampleTime = 0;
    };

    void RowAdded();
    // Tells the views of the entries added since they last heard, in one notice.
    void InsertAddedRows();
    void RowChanged(TyaDownloadItem *AItem);
    void RowsDeleted(const QList<int> &AIndexes);
    void ProgressChanged(TyaDownloadClient *AClient);
    // Tells the views of the rows changed since the last time.
    void EmitChanges();
    // Emits dataChanged from AFirst to ALast column for each run of adjacent rows of AIds.
    void EmitRuns(const QSet<quint64> &AIds, int AFirst, int ALast);
    // The state's text, or "Stopped" for a row a stopped run left pending.
    QString RowStateText(const TyaDownloadItem *AItem) const;
    QString ProgressText(const TyaDownloadItem *AItem) const;
    int Percent(const TyaDownloadItem *AItem) const;

    TyaDownloadController *FController;
    // The rows the views were told of.
    int FRowCount = 0;
    bool FBatchingRows = false;
    QHash<quint64, Progress> FProgress;
    qint64 FEndedBytes = 0;
    // The entries that ended in this run (finished or failed), by id.
    QHash<quint64, TyaPersistentState> FRunEnded;
    // Those of them that finished as kept files, and those the filters kept out.
    QHash<quint64, TyaKeptFile> FRunKept;
    QHash<quint64, TyaFilteredOut> FRunFilteredOut;
    QElapsedTimer FClock;
    // Entries whose row changed, and those whose progress alone did, since the views were told.
    QSet<quint64> FChanged;
    QSet<quint64> FProgressed;
    QTimer FChangeTimer;
};
