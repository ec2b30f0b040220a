/*
 * Drives one run through its phases. StartAnalysis empties the download queue, picks the cookie
 * store and starts the analysis engine, whose found files become download tasks. When the analysis
 * ends, AllFinished hands over to StartDownload, and when the downloads end, AllFinished reports
 * the finish. The constructor wires both engines' finish and error callbacks to AllFinished and
 * ReportError. FStatus changes only through SetStatus and records which phase runs; FTerminated is
 * set by Stop, cleared by each start, and makes a finish callback end quietly.
 */
#include "run/RunFlow.h"

#include <QDir>

#include <utility>

#include "data/Settings.h"
#include "download/PageAnswer.h"
#include "foundation/PercentEncoding.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlInfo.h"
#include "foundation/yUrlUtils.h"
#include "platform/CookieStore.h"
#include "run/ErrorLog.h"

TyaRunFlow::TyaRunFlow(TyaDownloadSettings &ASettings, TyaDownloadController &ADownload)
    : FSettings(ASettings)
    , FDownload(ADownload)
    , FCookies(std::make_shared<CookieStore>())
    , FPageAnswer(PageAnswerFor(GetUrlInfo()->GetDefaultFileTypes()))
{
    // When AddTask returns no item, nothing is reported or deleted.
    FAnalysis.OnGetUrlNotify = [this](const QString &AUrl, const QString &AReferer, const QString &ATitle, bool &) {
        TyaDownloadItem *item = FDownload.AddTask(AUrl, QString(), ypsNone, AReferer, ATitle, false);
        if (!item)
            return;
        // FoundReason is read inside the callback, so it belongs to the file just found.
        item->SetFoundReason(FAnalysis.FoundReason());
        if (OnFileFound)
            OnFileFound(item);
        // Nothing downloads what an analysis alone finds: an entry goes once it was told, so a
        // page of many links is not held whole.
        if (!FDownloadAfterAnalysis)
            FDownload.DeleteTask(FDownload.IndexOfItemId(item->Id()));
    };
    // Pages whose address ends in a quote or "#" are leftovers of broken markup.
    FAnalysis.OnBeforeAnalysis = [](const QString &AUrl, bool &AHandled) {
        const QString url = TrimBlanks(AUrl);
        // Only these URLs get AHandled set to false; any other leaves it as the caller set it.
        if (url.endsWith(u'"') || url.endsWith(u'\'') || url.endsWith(u'#'))
            AHandled = false;
    };
    FAnalysis.OnAllFinished = [this](TyaAnalysisController *) { AllFinished(); };
    FAnalysis.OnError = [this](TyaAnalysisController *ASender) { ReportError(ASender->LastUrlError()); };
    FAnalysis.OnWarning = [this](const TyaUrlError &AWarning) {
        if (OnWarning)
            OnWarning(AWarning.Url, AWarning.Message);
        if (FSettings.OutputLog())
            AppendToLog(AWarning.Message);
    };
    FDownload.OnAllFinished = [this](TyaDownloadController *) { AllFinished(); };
    FDownload.OnError = [this](TyaDownloadController *ASender) { ReportError(ASender->LastUrlError()); };
    // The engine's own state decides whether a download runs, so a start that finds nothing
    // to do cannot leave the front end waiting.
    FDownload.OnStateChanged = [this](TyaDownloadController *ASender) {
        // While an analysis runs, state changes of the download controller must not replace
        // ytsAnalysising; the analysis leaves that status only through AllFinished or Stop.
        if (FStatus != ytsAnalysising)
            SetStatus(ASender->State() == yosStart ? ytsDownloading : ytsNone);
    };
}

TyaAnalysisController &TyaRunFlow::Analysis()
{
    return FAnalysis;
}

TyaDownloadController &TyaRunFlow::Download()
{
    return FDownload;
}

TyaTaskStatus TyaRunFlow::Status() const
{
    return FStatus;
}

void TyaRunFlow::SetStatus(TyaTaskStatus AStatus)
{
    // A repeated status is dropped, so OnStatusChanged fires only on a real change.
    if (FStatus == AStatus)
        return;
    FStatus = AStatus;
    if (OnStatusChanged)
        OnStatusChanged(AStatus);
}

void TyaRunFlow::SetSavePathText(const QString &AText)
{
    FSavePathText = AText;
}

void TyaRunFlow::SetCookies(std::shared_ptr<CookieStore> AStore)
{
    FNextCookies = std::move(AStore);
}

void TyaRunFlow::AddCookies(const QList<QByteArray> &ALines)
{
    FCookies->AddLines(ALines);
}

void TyaRunFlow::NewCookies()
{
    // A store given with SetCookies serves one run only: std::exchange empties FNextCookies, so
    // the run after starts with a fresh store unless SetCookies is called again.
    FCookies = FNextCookies ? std::exchange(FNextCookies, nullptr) : std::make_shared<CookieStore>();
}

void TyaRunFlow::DownloadCommand(const QString &AUrlText, const QString &ASavePathText)
{
    FSavePathText = ASavePathText;
    StartAnalysis(AUrlText, true);
}

void TyaRunFlow::AnalyzeCommand(const QString &AUrlText)
{
    StartAnalysis(AUrlText, false);
}

void TyaRunFlow::StartAnalysis(const QString &AUrlText, bool AThenDownload)
{
    SetStatus(ytsAnalysising);
    FTerminated = false;
    FDownloadAfterAnalysis = AThenDownload;
    NewCookies();
    QString url = AUrlText;
    if (url.startsWith(QStringLiteral("www"), Qt::CaseInsensitive))
        url.prepend(QStringLiteral("http://"));
    url = TrimBlanks(url);
    FStartUrl = url;
    FStartFailure.clear();
    if (OnMessage)
        OnMessage(GetLanguageString(QStringLiteral("rsStartAnalyze"), QStringLiteral("Starting Analyze...")));
    if (OnStateText)
        OnStateText(GetLanguageString(QStringLiteral("rsAnalysising"), QStringLiteral("Analyzing...")));
    // The queue is emptied first, so files of an earlier run do not mix with those this analysis
    // finds.
    FDownload.Reset();
    TyaAnalysisInfo *info = FAnalysis.AnalysisInfo();
    info->SetThreadCount(unsigned(qMax(1, FSettings.AnalysisThreadCount())));
    info->SetMaxDepth(1);
    info->SetFileTypes(GetUrlInfo()->GetDefaultFileTypes());
    info->SetReadTimeOut(FSettings.AnalyzeReadTimeOut());
    info->SetWideLinkSearch(FSettings.WideLinkSearch());
    info->SetRender(FSettings.RenderPages());
    info->SetHonorRobots(FSettings.HonorRobotsTxt());
    info->SetCookies(FCookies);
    if (OnPrepareAnalysis)
        OnPrepareAnalysis(info);
    // The page answer is chosen after OnPrepareAnalysis, so file types a front end changed there
    // decide it.
    FPageAnswer = PageAnswerFor(info->FileTypes());
    FAnalysis.Prepare();
    FAnalysis.Start(url, true);
}

void TyaRunFlow::DownloadUrls(const QStringList &AUrls, const QString &ASavePathText)
{
    FSavePathText = ASavePathText;
    NewCookies();
    FPageAnswer = ypaSave;
    FDownload.Reset();
    for (const QString &line : AUrls) {
        QString url = TrimBlanks(line);
        if (url.isEmpty())
            continue;
        GetUrlInfo()->CheckUrl(url, QString());
        url = BrowserEncodedUrl(url);
        TyaDownloadItem *item = FDownload.AddTask(url, QString(), ypsNone, QString(), QString(), true);
        if (item && OnFileFound)
            OnFileFound(item);
    }
    // StartDownload leaves the status at ytsNone when it starts no engine.
    StartDownload(ydmNormal);
    // No engine started, so no finish callback will reach AllFinished; OnAllFinished is told here
    // instead.
    if (FStatus == ytsNone && OnAllFinished)
        OnAllFinished(ytsNone);
}

QString TyaRunFlow::ResolveSaveFolder() const
{
    return GetAbsoluteFilePath(FSavePathText, FSettings.SavePath());
}

bool TyaRunFlow::CanStartDownload()
{
    // MakeSaveFolder runs first, so the folder is made, or OnShowInfo told, even when the queue is
    // empty.
    return !MakeSaveFolder().isEmpty() && FDownload.DownloadItemCount() > 0;
}

QString TyaRunFlow::MakeSaveFolder()
{
    const QString folder = TrimBlanks(ResolveSaveFolder());
    // mkpath also succeeds when the folder exists already.
    if (!folder.isEmpty() && QDir().mkpath(folder))
        return folder;
    if (OnShowInfo)
        OnShowInfo(GetLanguageString(QStringLiteral("rsFailedCreateSavePath"), QStringLiteral("Failed to create path!")));
    return {};
}

void TyaRunFlow::PrepareDownload()
{
    SetStatus(ytsDownloading);
    // Also for the runs of selected rows and retries, which show no other state.
    if (OnStateText)
        OnStateText(GetLanguageString(QStringLiteral("rsDownloading"), QStringLiteral("Downloading...")));
    TyaDownloadControllerInfo &info = FDownload.DownloadInfo();
    // Counts are clamped to at least one, and the wait, rate and image sizes below to at least
    // zero; RetryCount and ReadTimeOut pass unchanged.
    info.DownloadThreadCount = unsigned(qMax(1, FSettings.DownloadCount()));
    info.PerThreadCount = unsigned(qMax(1, FSettings.PerThreadCount()));
    info.HostConnectionCount = unsigned(qMax(1, FSettings.HostConnectionCount()));
    info.HostLimitsFile = FSettings.GetHostLimitsFileName();
    info.RecordsFolder = FSettings.GetSaveRecordsFolder();
    info.RequestWaitMs = qMax(0, FSettings.RequestWait());
    info.LimitRate = qMax(0, FSettings.LimitRate());
    info.FileFilter.MinWidth = qMax(0, FSettings.MinImageWidth());
    info.FileFilter.MinHeight = qMax(0, FSettings.MinImageHeight());
    // The folder is only resolved here; both callers have made it with MakeSaveFolder before.
    info.OutputPath = TrimBlanks(ResolveSaveFolder());
    info.RetryCount = FSettings.RetryCount();
    info.ReadTimeOut = FSettings.ReadTimeOut();
    info.PageAnswer = FPageAnswer;
    info.Cookies = FCookies;
    // The front end's hook runs last, so its changes win over the settings.
    if (OnPrepareDownload)
        OnPrepareDownload(info);
}

void TyaRunFlow::StartDownload(TyaDownloadMode AMode)
{
    if (!CanStartDownload())
        return;
    FTerminated = false;
    PrepareDownload();
    // PrepareDownload has already set ytsDownloading; when this mode has nothing to fetch, the
    // status goes back to ytsNone and the engine is never started, so no AllFinished follows.
    if (FDownload.GetRealDownloadCount(AMode) == 0) {
        SetStatus(ytsNone);
        if (OnStateText)
            OnStateText(GetLanguageString(QStringLiteral("rsFinished"), QStringLiteral("Finished.")));
        if (OnMessage)
            OnMessage(GetLanguageString(QStringLiteral("rsTaskIsEmpty"), QStringLiteral("The task is empty.")));
        return;
    }
    if (OnMessage)
        OnMessage(GetLanguageString(QStringLiteral("rsStartingDownload"), QStringLiteral("Starting download...")));
    FDownload.Start(AMode);
}

void TyaRunFlow::Stop()
{
    // Only the engine of the current phase is stopped; FTerminated makes the finish callback that
    // stopping may bring end without messages or hand-off.
    if (FStatus == ytsDownloading)
        FDownload.Stop();
    if (FStatus == ytsAnalysising)
        FAnalysis.Stop();
    FTerminated = true;
    if (OnStateText)
        OnStateText(GetLanguageString(QStringLiteral("rsStopOperate"), QStringLiteral("Stopped.")));
    SetStatus(ytsNone);
}

void TyaRunFlow::AllFinished()
{
    if (FTerminated) {
        SetStatus(ytsNone);
        return;
    }
    // The phase is kept before SetStatus below clears it, since the branches after that depend on
    // it.
    const TyaTaskStatus finished = FStatus;
    // An analysis that could not read its start page found nothing: no success to report.
    if (OnMessage && finished == ytsAnalysising && !FStartFailure.isEmpty())
        OnMessage(GetLanguageString(QStringLiteral("rsStartPageFailed"), QStringLiteral("Cannot fetch the start page: %s"))
                      .replace(QStringLiteral("%s"), FStartFailure));
    else if (OnMessage)
        OnMessage(GetLanguageString(QStringLiteral("rsAllFinished"), QStringLiteral("All done.")));
    SetStatus(ytsNone);
    if (OnStateText)
        OnStateText(GetLanguageString(QStringLiteral("rsFinished"), QStringLiteral("Finished.")));
    if (finished == ytsAnalysising && FDownloadAfterAnalysis) {
        // The hand-off from analysis to download.
        StartDownload(ydmNormal);
        // When the download really started, its own finish comes back here as ytsDownloading;
        // otherwise the run ends now and OnAllFinished reports the analysis.
        if (FStatus == ytsDownloading)
            return;
    }
    if (finished == ytsDownloading) {
        // Without OnDownloadsFinished, offered is false and only the setting decides whether the
        // folder opens.
        const bool offered = OnDownloadsFinished && OnDownloadsFinished(TrimBlanks(ResolveSaveFolder()));
        if (!offered && FSettings.OpenFolderAfterDownload())
            OpenFolder();
    }
    if (OnAllFinished)
        OnAllFinished(finished);
}

void TyaRunFlow::OpenFolder()
{
    const QString folder = MakeSaveFolder();
    if (!folder.isEmpty() && OnOpenFolder)
        OnOpenFolder(folder);
}

void TyaRunFlow::RestartAll()
{
    StartDownload(ydmRestart);
}

void TyaRunFlow::StartSelected(const QList<int> &AIndexes)
{
    QList<TyaDownloadItem *> items;
    // Positions with no row are skipped.
    for (int index : AIndexes) {
        if (TyaDownloadItem *item = FDownload.GetDownloadItem(index))
            items.append(item);
    }
    if (items.isEmpty())
        return;
    if (MakeSaveFolder().isEmpty())
        return;
    FTerminated = false;
    PrepareDownload();
    for (TyaDownloadItem *item : items) {
        // Rows already starting keep their state; every other chosen row, finished or failed too,
        // becomes pending.
        if (item->State() != ypsStarting)
            item->SetState(ypsPending);
    }
    FDownload.Start(ydmSingle);
}

void TyaRunFlow::StopSelected(const QList<int> &AIndexes)
{
    for (int index : AIndexes) {
        if (TyaDownloadItem *item = FDownload.GetDownloadItem(index))
            item->SetState(ypsNone);
    }
}

void TyaRunFlow::RetryFailed()
{
    QList<int> failed;
    for (int i = 0; i < FDownload.DownloadItemCount(); ++i) {
        // The index stays below DownloadItemCount, so the row exists.
        if (FDownload.GetDownloadItem(i)->State() == ypsFailed)
            failed.append(i);
    }
    StartSelected(failed);
}

bool TyaRunFlow::IsStartUrl(QString AUrl) const
{
    QString start = FStartUrl;
    // Both addresses pass through the same CheckUrl on local copies, so FStartUrl itself is not
    // changed and both sides are compared in the same form.
    GetUrlInfo()->CheckUrl(AUrl, QString());
    GetUrlInfo()->CheckUrl(start, QString());
    return AUrl == start;
}

void TyaRunFlow::ReportError(const TyaUrlError &AError)
{
    // An error with neither URL nor message is ignored.
    if (AError.Url.isEmpty() && AError.Message.isEmpty())
        return;
    // Kept only while analysing and only for the start page; AllFinished then reports it instead
    // of "All done.", and StartAnalysis clears it for the next run.
    if (FStatus == ytsAnalysising && IsStartUrl(AError.Url))
        FStartFailure = AError.Message;
    if (OnFailure)
        OnFailure(AError.Url, AError.Message);
    if (FSettings.OutputLog())
        AppendToLog(AError.Message);
}

void TyaRunFlow::AppendToLog(const QString &AMessage)
{
    // AppendErrorLog never throws and caps the file at its default size.
    AppendErrorLog(FSettings.GetLogFileName(), AMessage);
}
