/*
 * Presents the download controller's entries as table rows, keeping FRowCount in step through
 * handlers the constructor installs and the destructor clears. Added rows, state changes and
 * progress reports are gathered into sets, and a single-shot timer tells the views of them in
 * dataChanged notices, one per run of adjacent rows. Deletions are told at once, as removal ranges
 * or as a reset. Each running entry keeps its received bytes, total bytes and a smoothed speed,
 * and the run maps keep, by id, how each entry ended since StartRun; the status bar's totals are
 * counted from these.
 */
#include "app/DownloadListModel.h"

#include <QFileInfo>

#include <algorithm>
#include <utility>

#include "app/Icons.h"
#include "app/UrlText.h"
#include "data/Settings.h"
#include "download/yDownload.h"
#include "download/DownloadClient.h"
#include "foundation/yLanguage.h"

namespace {

// Speeds are smoothed over samples at least this far apart, so the column does not flicker.
constexpr qint64 SpeedSampleMs = 500;
// More separate runs of deleted rows than this are told as a reset of the list.
constexpr qsizetype MaxRemovalRanges = 32;
// Views are told of changed rows this often at most.
constexpr int ChangeIntervalMs = 250;

QString SpeedText(qint64 ABytesPerSecond)
{
    return GetLanguageString(QStringLiteral("rsSpeed"), QStringLiteral("%1/s")).arg(GetFileSizeText(ABytesPerSecond));
}

// Example: 3725 seconds gives "1h 2m" (3725/3600 = 1, 125/60 = 2), 125 gives "2m 5s", and under a
// minute the seconds print as they are.
QString TimeText(qint64 ASeconds)
{
    if (ASeconds >= 3600)
        return QStringLiteral("%1h %2m").arg(ASeconds / 3600).arg(ASeconds % 3600 / 60);
    if (ASeconds >= 60)
        return QStringLiteral("%1m %2s").arg(ASeconds / 60).arg(ASeconds % 60);
    return QStringLiteral("%1s").arg(ASeconds);
}

}

TyaDownloadListModel::TyaDownloadListModel(TyaDownloadController *AController, QObject *AParent)
    : QAbstractTableModel(AParent)
    , FController(AController)
{
    FClock.start();
    // Started only when idle, so every report within 250 ms of the first is handled by one
    // EmitChanges, and later reports never push it back.
    FChangeTimer.setSingleShot(true);
    FChangeTimer.setInterval(ChangeIntervalMs);
    connect(&FChangeTimer, &QTimer::timeout, this, &TyaDownloadListModel::EmitChanges);
    // The entry already exists when these come; no view asks for data in between.
    FController->OnTaskAdded = [this](TyaDownloadItem *) { RowAdded(); };
    FController->OnTaskDeleted = [this](int AIndex) { RowsDeleted({AIndex}); };
    FController->OnTasksDeleted = [this](const QList<int> &AIndexes) { RowsDeleted(AIndexes); };
    // A reset takes the controller's count as it is and drops progress, run maps and pending
    // change sets, so nothing gathered before is emitted against the new rows.
    FController->OnReset = [this](TyaDownloadController *) {
        beginResetModel();
        FRowCount = FController->DownloadItemCount();
        FProgress.clear();
        FRunEnded.clear();
        FRunKept.clear();
        FRunFilteredOut.clear();
        FChanged.clear();
        FProgressed.clear();
        endResetModel();
    };
    FController->OnTaskStateChanged = [this](TyaDownloadItem *AItem) { RowChanged(AItem); };
    FController->OnTaskFileSizeChanged = [this](TyaDownloadItem *AItem) { RowChanged(AItem); };
    FController->OnProgressChange = [this](TyaDownloadClient *AClient) { ProgressChanged(AClient); };
}

TyaDownloadListModel::~TyaDownloadListModel()
{
    // Clears every handler the constructor installed, so the controller does not call into a
    // destroyed model.
    FController->OnTaskAdded = nullptr;
    FController->OnTaskDeleted = nullptr;
    FController->OnTasksDeleted = nullptr;
    FController->OnReset = nullptr;
    FController->OnTaskStateChanged = nullptr;
    FController->OnTaskFileSizeChanged = nullptr;
    FController->OnProgressChange = nullptr;
}

int TyaDownloadListModel::rowCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : FRowCount;
}

int TyaDownloadListModel::columnCount(const QModelIndex &AParent) const
{
    return AParent.isValid() ? 0 : ColumnCount;
}

QString TyaDownloadListModel::StateText(TyaPersistentState AState)
{
    switch (AState) {
    case ypsPending:
        return GetLanguageString(QStringLiteral("rsStatusPending"), QStringLiteral("Pending"));
    case ypsStarting:
        return GetLanguageString(QStringLiteral("rsStatusStarting"), QStringLiteral("Downloading"));
    case ypsFinished:
        return GetLanguageString(QStringLiteral("rsStatusFinished"), QStringLiteral("Finished"));
    case ypsFailed:
        return GetLanguageString(QStringLiteral("rsStatusFailed"), QStringLiteral("Failed"));
    case ypsPaused:
        return GetLanguageString(QStringLiteral("rsStatusPaused"), QStringLiteral("Paused"));
    case ypsNone:
        break;
    }
    return GetLanguageString(QStringLiteral("rsStatusNone"), QStringLiteral("Waiting"));
}

QString TyaDownloadListModel::RowStateText(const TyaDownloadItem *AItem) const
{
    // A pending row reads as stopped while the controller is not in its start state.
    if (AItem->State() == ypsPending && FController->State() != yosStart)
        return GetLanguageString(QStringLiteral("rsStatusStopped"), QStringLiteral("Stopped"));
    return StateText(AItem->State());
}

void TyaDownloadListModel::RunStateChanged()
{
    // Texts in these columns depend on whether a run goes, so they are refreshed for every row.
    if (rowCount() > 0)
        emit dataChanged(index(0, ColStatus), index(rowCount() - 1, ColProgress));
}

int TyaDownloadListModel::Percent(const TyaDownloadItem *AItem) const
{
    // Only a running entry with a positive total has a percentage; otherwise it is -1.
    if (AItem->State() != ypsStarting)
        return -1;
    const Progress progress = FProgress.value(AItem->Id());
    if (progress.Total <= 0)
        return -1;
    // Clamped to 0..100: 150 of 1000 bytes gives 15, and bytes past the total still give 100.
    return int(qBound<qint64>(0, progress.Received * 100 / progress.Total, qint64(100)));
}

QString TyaDownloadListModel::ProgressText(const TyaDownloadItem *AItem) const
{
    // A failed row shows only the first line of its error, trimmed.
    if (AItem->State() == ypsFailed && !AItem->ErrorMsg().isEmpty())
        return AItem->ErrorMsg().section(u'\n', 0, 0).trimmed();
    if (AItem->State() == ypsFinished && AItem->Kept() != ykfNone)
        return KeptFileText(AItem->Kept(), AItem->LocalFileName());
    if (AItem->State() != ypsStarting)
        return RowStateText(AItem);
    const Progress progress = FProgress.value(AItem->Id());
    QStringList parts;
    const int percent = Percent(AItem);
    // Before the first bytes arrive there is nothing to count yet.
    if (percent < 0 && progress.Received == 0)
        return StateText(ypsStarting);
    // Percent, or the bytes received when the total is unknown; then the speed and, while the
    // total is not reached, the time left. For example, 512000 of 1024000 bytes at 102400 bytes/s
    // gives 50%, the speed and "5s left".
    parts << (percent >= 0 ? QStringLiteral("%1%").arg(percent) : GetFileSizeText(progress.Received));
    if (progress.Speed > 0) {
        parts << SpeedText(progress.Speed);
        if (progress.Total > progress.Received)
            parts << GetLanguageString(QStringLiteral("rsTimeLeft"), QStringLiteral("%1 left"))
                         .arg(TimeText((progress.Total - progress.Received) / progress.Speed));
    }
    return parts.join(QStringLiteral("  "));
}

QVariant TyaDownloadListModel::data(const QModelIndex &AIndex, int ARole) const
{
    // Row i is the controller's entry i; an index the controller does not have yields an empty
    // value.
    const TyaDownloadItem *item = FController->GetDownloadItem(AIndex.row());
    if (!item)
        return {};
    switch (AIndex.column()) {
    case ColStatus:
        if (ARole == Qt::DecorationRole)
            return StateIcon(item->State());
        if (ARole == Qt::ToolTipRole)
            return RowStateText(item);
        if (ARole == SortRole)
            return int(item->State());
        if (ARole == Qt::AccessibleTextRole)
            return RowStateText(item);
        break;
    case ColUrl:
        if (ARole == Qt::DisplayRole)
            return ReadableUrl(item->Url());
        if (ARole == SortRole)
            return item->Url();
        if (ARole == Qt::ToolTipRole)
            return item->TagText().isEmpty() ? item->Url() : item->Url() + u'\n' + item->TagText();
        break;
    case ColFileSize:
        if (ARole == Qt::DisplayRole)
            return GetFileSizeText(item->FileSize());
        if (ARole == SortRole)
            return item->FileSize();
        if (ARole == Qt::TextAlignmentRole)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        break;
    case ColReferer:
        if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole || ARole == SortRole)
            return item->Referer();
        break;
    case ColFoundBy:
        if (ARole == Qt::DisplayRole || ARole == Qt::ToolTipRole || ARole == SortRole)
            return item->FoundReason();
        break;
    case ColSavedAs:
        if (ARole == Qt::DisplayRole || ARole == SortRole)
            return QFileInfo(item->LocalFileName()).fileName();
        if (ARole == Qt::ToolTipRole)
            return item->LocalFileName();
        break;
    case ColProgress:
        if (ARole == Qt::DisplayRole)
            return ProgressText(item);
        if (ARole == Qt::ToolTipRole)
            return item->State() == ypsFailed ? item->ErrorMsg() : ProgressText(item);
        if (ARole == PercentRole)
            return Percent(item);
        // Running rows sort by percent, -1 when unknown; the other rows sort by -2 minus their
        // state, which groups them by state.
        if (ARole == SortRole)
            return item->State() == ypsStarting ? Percent(item) : -2 - int(item->State());
        break;
    default:
        break;
    }
    return {};
}

QVariant TyaDownloadListModel::headerData(int ASection, Qt::Orientation AOrientation, int ARole) const
{
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
        return QAbstractTableModel::headerData(ASection, AOrientation, ARole);
    switch (ASection) {
    case ColStatus:
        return GetLanguageString(QStringLiteral("rsItemDisplayStatus"), QStringLiteral("Status"));
    case ColUrl:
        return GetLanguageString(QStringLiteral("rsItemDisplayUrl"), QStringLiteral("URL"));
    case ColFileSize:
        return GetLanguageString(QStringLiteral("rsItemDisplayFileSize"), QStringLiteral("File size"));
    case ColReferer:
        return GetLanguageString(QStringLiteral("rsItemDisplayReferer"), QStringLiteral("Referer"));
    case ColProgress:
        return GetLanguageString(QStringLiteral("rsItemDisplayProgress"), QStringLiteral("Progress"));
    case ColFoundBy:
        return GetLanguageString(QStringLiteral("rsItemDisplayFoundBy"), QStringLiteral("Found by"));
    case ColSavedAs:
        return GetLanguageString(QStringLiteral("rsItemDisplaySavedAs"), QStringLiteral("Saved as"));
    default:
        return {};
    }
}

void TyaDownloadListModel::Retranslate()
{
    // Headers and every cell are refreshed, since captions and state texts come from the language
    // pack.
    emit headerDataChanged(Qt::Horizontal, 0, ColumnCount - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, ColumnCount - 1));
}

void TyaDownloadListModel::SetBatchingRows(bool ABatching)
{
    FBatchingRows = ABatching;
    // Turning batching off tells the views at once of the rows added meanwhile.
    if (!ABatching)
        InsertAddedRows();
}

void TyaDownloadListModel::RowAdded()
{
    // Unbatched adds are told at once; batched ones wait for the timer, whose EmitChanges inserts
    // them.
    if (!FBatchingRows)
        InsertAddedRows();
    else if (!FChangeTimer.isActive())
        FChangeTimer.start();
}

void TyaDownloadListModel::InsertAddedRows()
{
    const int count = FController->DownloadItemCount();
    // Entries past FRowCount are untold. With 10 rows told and 13 entries, rows 10 to 12 are
    // inserted.
    if (count <= FRowCount)
        return;
    beginInsertRows(QModelIndex(), FRowCount, count - 1);
    FRowCount = count;
    endInsertRows();
}

void TyaDownloadListModel::RowsDeleted(const QList<int> &AIndexes)
{
    // Each removal notice costs the views a pass over their rows: rows that stood together go
    // in one, and when they are scattered over many places the views read the list anew. An
    // entry the views were not told of yet goes without a word.
    QList<std::pair<int, int>> ranges;
    for (int index : AIndexes) {
        // With the indexes ascending, the first one past the told rows means the rest are untold
        // too.
        if (index >= FRowCount)
            break;
        // Consecutive indexes merge: 3, 4, 5, 9 give the ranges 3-5 and 9-9.
        if (!ranges.isEmpty() && ranges.last().second + 1 == index)
            ranges.last().second = index;
        else
            ranges.append({index, index});
    }
    if (ranges.size() > MaxRemovalRanges) {
        // Past 32 ranges, a single reset replaces the removals, and the count is taken from the
        // controller.
        beginResetModel();
        FRowCount = FController->DownloadItemCount();
        endResetModel();
        return;
    }
    // From the last, so the positions of the ranges still to go do not shift.
    for (auto it = ranges.crbegin(); it != ranges.crend(); ++it) {
        beginRemoveRows(QModelIndex(), it->first, it->second);
        // With ranges 3-5 and 9-9, row 9 goes first and then rows 3-5, lowering FRowCount by four.
        FRowCount -= it->second - it->first + 1;
        endRemoveRows();
    }
}

void TyaDownloadListModel::RowChanged(TyaDownloadItem *AItem)
{
    // The controller tells of entries in its list only: no lookup of the row, which comes once
    // the views are told.
    if (AItem->State() != ypsStarting)
        FEndedBytes += FProgress.take(AItem->Id()).Received;
    // Each id keeps only its latest end, so a file that fails and then finishes counts once. Going
    // pending or running again clears it.
    if (AItem->State() == ypsFinished || AItem->State() == ypsFailed)
        FRunEnded.insert(AItem->Id(), AItem->State());
    else if (AItem->State() == ypsPending || AItem->State() == ypsStarting)
        FRunEnded.remove(AItem->Id());
    if (AItem->State() == ypsFinished && AItem->Kept() != ykfNone)
        FRunKept.insert(AItem->Id(), AItem->Kept());
    else
        FRunKept.remove(AItem->Id());
    if (AItem->State() == ypsFinished && AItem->FilteredOut() != yfoNone)
        FRunFilteredOut.insert(AItem->Id(), AItem->FilteredOut());
    else
        FRunFilteredOut.remove(AItem->Id());
    // The row is looked up only when the views are told, by id, so a row that moved meanwhile is
    // still repainted at its current place.
    FChanged.insert(AItem->Id());
    if (!FChangeTimer.isActive())
        FChangeTimer.start();
}

void TyaDownloadListModel::ProgressChanged(TyaDownloadClient *AClient)
{
    const quint64 id = AClient->DownloadInfo()->Id();
    // Reports for entries not in the controller's list are ignored.
    const int row = FController->IndexOfItemId(id);
    if (row < 0)
        return;
    Progress &progress = FProgress[id];
    progress.Received = AClient->DownloadedBytes();
    progress.Total = AClient->TotalBytes();
    const qint64 now = FClock.elapsed();
    // The first report only takes a sample, and the speed stays zero until 500 ms have passed.
    if (progress.SampleTime == 0) {
        progress.SampleTime = now;
        progress.SampleBytes = progress.Received;
    } else if (now - progress.SampleTime >= SpeedSampleMs) {
        // Example: 100000 more bytes after 500 ms gives 200000 bytes/s; with a previous speed of
        // 100000, the new speed is their average, 150000.
        const qint64 speed = (progress.Received - progress.SampleBytes) * 1000 / (now - progress.SampleTime);
        progress.Speed = progress.Speed > 0 ? (progress.Speed + speed) / 2 : speed;
        progress.SampleTime = now;
        progress.SampleBytes = progress.Received;
    }
    FProgressed.insert(id);
    if (!FChangeTimer.isActive())
        FChangeTimer.start();
}

void TyaDownloadListModel::EmitChanges()
{
    // New rows are inserted first, so changed entries among them have rows to repaint.
    InsertAddedRows();
    // The sets are emptied before emitting; changes reported after this go to the next round.
    const QSet<quint64> changed = std::exchange(FChanged, {});
    QSet<quint64> progressed = std::exchange(FProgressed, {});
    // A fully changed row already repaints every column, so its progress-only notice is dropped.
    progressed.subtract(changed);
    EmitRuns(changed, 0, ColumnCount - 1);
    EmitRuns(progressed, ColProgress, ColProgress);
}

void TyaDownloadListModel::EmitRuns(const QSet<quint64> &AIds, int AFirst, int ALast)
{
    QList<int> rows;
    rows.reserve(AIds.size());
    for (const quint64 id : AIds) {
        // Gone since it changed: a deleted entry has no row to repaint.
        if (const int row = FController->IndexOfItemId(id); row >= 0)
            rows.append(row);
    }
    // Sorted and split into runs: rows 2, 3, 4 and 8 give two notices, one for 2-4 and one for 8.
    std::sort(rows.begin(), rows.end());
    for (qsizetype i = 0; i < rows.size();) {
        qsizetype last = i;
        while (last + 1 < rows.size() && rows[last + 1] == rows[last] + 1)
            ++last;
        emit dataChanged(index(rows[i], AFirst), index(rows[last], ALast));
        i = last + 1;
    }
}

void TyaDownloadListModel::StartRun()
{
    // Clears ended bytes and run counts; the progress of entries still running stays.
    FEndedBytes = 0;
    FRunEnded.clear();
    FRunKept.clear();
    FRunFilteredOut.clear();
}

int TyaDownloadListModel::RunSaved() const
{
    // Finished entries minus those the filters kept out. A kept-out entry is recorded only while
    // it is finished, and FRunEnded then holds it as finished too, so the difference is never
    // negative.
    return int(std::count(FRunEnded.cbegin(), FRunEnded.cend(), ypsFinished) - FRunFilteredOut.size());
}

int TyaDownloadListModel::RunKept(TyaKeptFile AKept) const
{
    return int(std::count(FRunKept.cbegin(), FRunKept.cend(), AKept));
}

int TyaDownloadListModel::RunFilteredOut(TyaFilteredOut AWhy) const
{
    return int(std::count(FRunFilteredOut.cbegin(), FRunFilteredOut.cend(), AWhy));
}

int TyaDownloadListModel::RunFailed() const
{
    return int(std::count(FRunEnded.cbegin(), FRunEnded.cend(), ypsFailed));
}

qint64 TyaDownloadListModel::ReceivedBytes() const
{
    qint64 bytes = FEndedBytes;
    // Ended bytes plus what running entries have received so far.
    for (const Progress &progress : FProgress)
        bytes += progress.Received;
    return bytes;
}

qint64 TyaDownloadListModel::Speed() const
{
    qint64 speed = 0;
    for (const Progress &progress : FProgress)
        speed += progress.Speed;
    return speed;
}
