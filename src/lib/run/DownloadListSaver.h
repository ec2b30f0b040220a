#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

#include "run/DownloadListFile.h"

class DownloadListWriter;

// Keeps a task's download list file close behind the list while it changes, so that a crash,
// a kill or a power loss costs the last few seconds of it at most, not the run.
//
// Changed starts a timer of DelayMs (a timer already running is left alone, so a list that
// changes all the time is still written every DelayMs). When it runs out, the rows are taken
// on the main thread, which only copies them (their texts are shared, not copied), and a
// worker writes them whole and atomically, making the task folder when it is missing. Writes
// run one at a time, so an older list never lands after a newer one; a write that is due while
// another runs waits for the next tick. Writing 20,000 rows takes tens of milliseconds, which
// the main thread does not wait for. A failed write goes to OnFailure.
//
// SaveNow writes at once on the calling thread, after the write still running: for the close,
// where a failure can still be shown. Main thread only.
class DownloadListSaver : public QObject
{
public:
    static constexpr int DelayMs = 2000;

    // AFileName gives the file to write (nothing is written while it is empty), ARows the rows.
    DownloadListSaver(std::function<QString()> AFileName, std::function<QList<TyaDownloadListRow>()> ARows);
    // Waits for the write still running.
    ~DownloadListSaver() override;

    void Changed();
    // The list is what its file holds (it was just read from it): nothing is due.
    void Unchanged();
    // Throws FileError.
    void SaveNow();

    std::function<void(const QString &AMessage)> OnFailure;

private:
    void WriteInBackground();
    void WaitForWriter();

    std::function<QString()> FFileName;
    std::function<QList<TyaDownloadListRow>()> FRows;
    QTimer FTimer;
    QPointer<DownloadListWriter> FWriter;
};
