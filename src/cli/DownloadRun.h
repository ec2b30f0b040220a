#pragma once

#include <QElapsedTimer>
#include <QEventLoop>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "DownloadCommand.h"
#include "DownloadProgress.h"
#include "download/yDownload.h"
#include "run/RunFlow.h"

class TyaDownloadSettings;

// One run of `trovex-cli URL` (or -i) whose arguments were found good: the run flow driven to
// its end on the main thread, what it reports (a live line on a terminal, plain lines when
// piped, failures on standard error, the summary) and the exit code. Ctrl-C or SIGTERM stops it.
class DownloadRun
{
public:
    // ASaveFolder exists; the options and the settings must outlive the run. ACookies is the
    // run's cookie store.
    DownloadRun(const DownloadOptions &AOptions, TyaDownloadSettings &ASettings, const QString &ASaveFolder,
                std::shared_ptr<CookieStore> ACookies);
    DownloadRun(const DownloadRun &) = delete;
    DownloadRun &operator=(const DownloadRun &) = delete;

    // Analyses AUrl and downloads the files it links to, or, without AUrl, downloads AUrls.
    // Returns the Console exit code.
    int Exec(const QString &AUrl, const QStringList &AUrls);

private:
    void FileFound(TyaDownloadItem *AItem);
    void Failure(const QString &AUrl, const QString &AMessage);
    void Warning(const QString &AUrl, const QString &AMessage);
    void TaskStateChanged(TyaDownloadItem *AItem);
    // One line for an entry that has failed for good, once.
    void TellIfFailed(TyaDownloadItem *AItem);
    void Tick();
    void ClearLine() const;
    // The file's line: "finished", "failed", "exists" or "filtered" (kept out by a filter of
    // its size or pixels), TAB, URL when piped; with --json, its result, saved at APath (none
    // when failed or filtered).
    void TellFile(const TyaDownloadItem *AItem, const char *AWhat, const QString &APath) const;
    // A line of -v/--verbose.
    void Verbose(const QString &AMessage) const;
    // Where the entry is saved unless a file of that name exists.
    QString SaveName(const TyaDownloadItem *AItem) const;
    void WriteSummary() const;
    int ExitCode() const;

    const DownloadOptions &FOptions;
    const QString FSaveFolder;
    const int FSaveScheme;
    const bool FLive;  // a live line on a terminal
    const bool FLines; // one plain line per file
    TyaDownloadController FDownload;
    TyaRunFlow FFlow;
    DownloadProgress FProgress;
    QEventLoop FLoop;
    QTimer FTicker;
    QElapsedTimer FClock;
    QSet<quint64> FToldFailed;
    int FFilesFound = 0;
    int FKept = 0; // skipped because the file exists
    bool FEnded = false;
    bool FFinishedByItself = false;
    bool FStopped = false;
    bool FStartFailed = false;
    bool FFolderFailed = false;
};
