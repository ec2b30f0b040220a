#pragma once

#include <QHash>

#include <deque>
#include <utility>

#include "ProgressText.h"

class TyaDownloadController;
class TyaDownloadItem;

// What is known of the bytes of a download run: per entry, what its latest attempt received
// and its size once announced; and the speed over the last few seconds, so a stall shows soon.
class DownloadProgress
{
public:
    void SetReceived(quint64 AId, qint64 ABytes);
    void SetSize(quint64 AId, qint64 ASize);
    // A file of unannounced size reports no progress; its size counts once it is saved.
    void SetSaved(const TyaDownloadItem *AItem);

    qint64 Bytes() const;
    // Where the run stands; AMilliseconds (a steady clock) times the speed.
    ProgressText::DownloadState State(const TyaDownloadController &ADownload, qint64 AMilliseconds);

private:
    qint64 Speed(qint64 AMilliseconds, qint64 ABytes);

    QHash<quint64, qint64> FReceived;
    QHash<quint64, qint64> FSize;
    std::deque<std::pair<qint64, qint64>> FSamples; // (time, bytes)
};
