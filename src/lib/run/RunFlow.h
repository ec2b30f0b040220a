#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

#include "analysis/yAnalysis.h"
#include "download/yDownload.h"

class TyaDownloadSettings;

// What the main window is doing.
enum TyaTaskStatus : std::uint8_t {
    ytsNone,
    ytsAnalysising,
    ytsDownloading,
};

// The run of the Download command, without a window: analysis of the start page, every found
// file into the download queue, then downloading into the save folder, then "All done.".
// The window and the headless program both drive it and show what it reports.
class TyaRunFlow
{
public:
    TyaRunFlow(TyaDownloadSettings &ASettings, TyaDownloadController &ADownload);
    TyaRunFlow(const TyaRunFlow &) = delete;
    TyaRunFlow &operator=(const TyaRunFlow &) = delete;

    TyaAnalysisController &Analysis();
    TyaDownloadController &Download();
    TyaTaskStatus Status() const;

    // The Download command: analyse the page, then download what it links to.
    void DownloadCommand(const QString &AUrlText, const QString &ASavePathText);
    // The Download command without the download: the analysis tells OnFileFound each entry
    // exactly as that command would add it to the download list, and the run ends there. The
    // entries are not kept once told: nothing downloads them.
    void AnalyzeCommand(const QString &AUrlText);
    // Downloads a list of URLs without analysis.
    void DownloadUrls(const QStringList &AUrls, const QString &ASavePathText);
    void StartDownload(TyaDownloadMode AMode);
    void Stop();
    // Every entry again, finished ones too.
    void RestartAll();
    // The entries at these positions become pending and download; nothing happens for none.
    void StartSelected(const QList<int> &AIndexes);
    // The entries at these positions are taken out of the run.
    void StopSelected(const QList<int> &AIndexes);
    // Failed entries get another try.
    void RetryFailed();
    // Makes the save folder and hands it to OnOpenFolder; OnShowInfo says when it cannot be made.
    void OpenFolder();
    // The save-path text of the next run (the window's box), without starting anything.
    void SetSavePathText(const QString &AText);
    // The cookie store the next run starts with, holding cookies the user gave (a cookie
    // file); without one, every run starts with an empty store. Analysis and downloads of a
    // run share its store, so a cookie a page sets also goes with the page's files.
    void SetCookies(std::shared_ptr<CookieStore> AStore);
    // Adds cookies (lines of a cookie file) to the store of the current run, which the files
    // started next with StartSelected use.
    void AddCookies(const QList<QByteArray> &ALines);

    // Whether AUrl names the start page of the last Download command.
    bool IsStartUrl(QString AUrl) const;

    // The save folder: the text resolved against the setting SavePath.
    QString ResolveSaveFolder() const;
    // The save folder exists or could be made, and there is something to download.
    bool CanStartDownload();

    std::function<void(const QString &AText)> OnMessage;   // the message panel
    std::function<void(const QString &AText)> OnStateText; // the state panel
    std::function<void(const QString &AText)> OnShowInfo;  // an information box
    std::function<void(TyaDownloadItem *AItem)> OnFileFound;
    // A failure of either engine: the URL and the message.
    std::function<void(const QString &AUrl, const QString &AMessage)> OnFailure;
    // A link checked only for its type could not be checked (it was never a wanted file), or a
    // page could not be rendered (its fetched links still count): the URL and the message.
    // This is no failure of the run.
    std::function<void(const QString &AUrl, const QString &AMessage)> OnWarning;
    // A run ended by itself (not by Stop): the phase that ended.
    std::function<void(TyaTaskStatus AFinished)> OnAllFinished;
    std::function<void(const QString &AFolder)> OnOpenFolder;
    // Downloads ended by themselves: the user may be told (a desktop notice that offers the
    // folder). True when the folder was offered that way; it is then not opened by force.
    std::function<bool(const QString &AFolder)> OnDownloadsFinished;
    // The status changed; the window enables its commands from it.
    std::function<void(TyaTaskStatus AStatus)> OnStatusChanged;
    // Lets a front end adjust the analysis settings of the Download command before it starts.
    std::function<void(TyaAnalysisInfo *AInfo)> OnPrepareAnalysis;
    // Lets a front end adjust the settings of each start of downloading (where the files go).
    std::function<void(TyaDownloadControllerInfo &AInfo)> OnPrepareDownload;

private:
    void SetStatus(TyaTaskStatus AStatus);
    void StartAnalysis(const QString &AUrlText, bool AThenDownload);
    // The save folder, made when missing; empty, after telling OnShowInfo, when it cannot be.
    QString MakeSaveFolder();
    // A new run gets its own cookie store, or the one it was given.
    void NewCookies();
    void PrepareDownload();
    void AllFinished();
    void ReportError(const TyaUrlError &AError);
    void AppendToLog(const QString &AMessage);

    TyaDownloadSettings &FSettings;
    TyaDownloadController &FDownload;
    TyaAnalysisController FAnalysis;
    TyaTaskStatus FStatus = ytsNone;
    bool FTerminated = false;
    // The analysis hands its files over to the download when it ends.
    bool FDownloadAfterAnalysis = true;
    QString FSavePathText;
    QString FStartUrl;
    // Why the start page of the running analysis could not be read; empty while it could.
    QString FStartFailure;
    std::shared_ptr<CookieStore> FCookies;
    std::shared_ptr<CookieStore> FNextCookies;
    // What a web page answered for a file makes of it: by the types the last analysis wanted
    // (before any, by those a new task starts with); a list of URLs saves every answer.
    TyaPageAnswer FPageAnswer;
};
