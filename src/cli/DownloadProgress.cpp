/*
 * Keeps, per item id, the bytes its latest attempt received and its announced size, and turns them
 * into the run's DownloadState. Progress reports feed SetReceived and SetSize, and SetSaved adds a
 * saved file's size. State reads those maps for each item of the controller and calls Speed, so
 * each State call also adds a speed sample; its times must come from one steady clock.
 */
#include "DownloadProgress.h"

#include "download/SaveNames.h"
#include "download/yDownload.h"

namespace {

// Samples older than this are dropped from the speed's window, but the window never shrinks below
// two samples.
constexpr qint64 kSpeedWindowMs = 5000;

}

void DownloadProgress::SetReceived(quint64 AId, qint64 ABytes)
{
    FReceived[AId] = ABytes;
}

void DownloadProgress::SetSize(quint64 AId, qint64 ASize)
{
    // A size of zero or less means unannounced: it is not stored and never overwrites a size
    // announced earlier.
    if (ASize > 0)
        FSize[AId] = ASize;
}

void DownloadProgress::SetSaved(const TyaDownloadItem *AItem)
{
    // The larger of what was reported and the saved file's size counts, so a file that reported no
    // progress still adds its bytes.
    FReceived[AItem->Id()] = qMax(FReceived.value(AItem->Id()), AItem->FileSize());
}

qint64 DownloadProgress::Bytes() const
{
    qint64 bytes = 0;
    for (qint64 received : FReceived)
        bytes += received;
    return bytes;
}

qint64 DownloadProgress::Speed(qint64 AMilliseconds, qint64 ABytes)
{
    FSamples.push_back({AMilliseconds, ABytes});
    // Samples at 0, 3000 and 6000 ms, now 6000: the 0 sample is 6000 ms old and goes, the 3000 one
    // stays, and the speed is the bytes gained since 3000 over 3 s.
    while (FSamples.size() > 2 && AMilliseconds - FSamples.front().first > kSpeedWindowMs)
        FSamples.pop_front();
    const qint64 span = AMilliseconds - FSamples.front().first;
    // On the first sample the span is zero, which gives a speed of 0 rather than a division by
    // zero.
    return span > 0 ? (ABytes - FSamples.front().second) * 1000 / span : 0;
}

ProgressText::DownloadState DownloadProgress::State(const TyaDownloadController &ADownload, qint64 AMilliseconds)
{
    ProgressText::DownloadState state;
    state.Total = ADownload.DownloadItemCount();
    state.Bytes = Bytes();
    state.Speed = Speed(AMilliseconds, state.Bytes);
    int known = 0;
    QList<qint64> unknownReceived; // of the files still to come whose size nobody announced
    qint64 largest = -1;
    for (int i = 0; i < state.Total; ++i) {
        const TyaDownloadItem *item = ADownload.GetDownloadItem(i);
        const TyaPersistentState itemState = item->State();
        // An announced size takes precedence over the item's own FileSize.
        const qint64 size = FSize.value(item->Id(), item->FileSize());
        const qint64 received = FReceived.value(item->Id());
        if (itemState == ypsFinished || itemState == ypsFailed)
            ++state.Ended;
        // The current file is the starting item with the most bytes, by size or received; on a tie
        // the earlier item stays.
        if (itemState == ypsStarting && qMax(size, received) > largest) {
            largest = qMax(size, received);
            state.Current = UrlFileName(item->Url());
        }
        // Failed items count as ended but add nothing to the byte totals.
        if (itemState == ypsFailed)
            continue;
        if (size > 0) {
            ++known;
            state.KnownTotal += size;
            // Done is capped at the size, so an overshoot cannot make Left negative.
            state.KnownDone += qMin(size, received);
        } else if (itemState != ypsFinished) {
            unknownReceived.append(received);
            state.OtherDone += received;
        }
    }
    if (known == 0) {
        // -1 says the bytes left cannot be told, as no size is known to average.
        state.Left = unknownReceived.isEmpty() ? 0 : -1;
        return state;
    }
    // Files of unknown size are guessed at the average of the known ones.
    state.Left = state.KnownTotal - state.KnownDone;
    for (qint64 received : unknownReceived)
        state.Left += qMax<qint64>(0, state.KnownTotal / known - received);
    return state;
}
