#pragma once

#include <QString>

// The texts of trovex-cli's live progress line and summary.
namespace ProgressText {

// A byte count for people, in binary units: "730 B", "146.5 KiB", "12.0 MiB".
QString Bytes(qint64 ABytes);
// "0.4s", "12.0s", "3m05s", "1h02m".
QString Duration(qint64 AMilliseconds);
// The text cut to one column less than AWidth, so that the terminal never wraps it (a wide
// character, Chinese, Japanese or Korean, takes two columns, a combining mark none): after the
// last whole part (parts are parted by two blanks) that fits, else where the width ends.
QString FitToWidth(const QString &AText, int AWidth);
// The columns of the terminal on standard output; COLUMNS when it says otherwise; 80 when
// neither tells.
int TerminalWidth();

// Where a download run stands.
struct DownloadState
{
    int Ended = 0;
    int Total = 0;
    qint64 Bytes = 0;      // received, all files
    qint64 KnownDone = 0;  // received, of the files whose size is known
    qint64 KnownTotal = 0; // the sum of the known sizes
    qint64 OtherDone = 0;  // received, of the files still to come whose size is not known
    qint64 Left = -1;      // bytes still to come, estimated; -1 when nothing tells
    qint64 Speed = 0;      // bytes a second
    QString Current;       // the name of the largest file in flight
};

// "42%  3/10 files  12.0 MiB  1.5 MiB/s  0m08s left  big.jpg"
QString Download(const DownloadState &AState);
// "analysing depth 2  12 links checked  30 queued  45 files found" ("1 link", "1 file"):
// the links checked are the pages fetched and the links settled without a fetch.
QString Analysis(int ADepth, int ALinks, int AQueued, int AFiles);

}
