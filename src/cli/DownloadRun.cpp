#include "DownloadRun.h"

#include <QFileInfo>

#include <atomic>
#include <csignal>

#include "Console.h"
#include "CrawlDepth.h"
#include "FileTypeList.h"
#include "JsonLines.h"
#include "ProgressText.h"
#include "VerboseCrawl.h"
#include "data/Settings.h"
#include "download/DownloadClient.h"
#include "download/FileFilter.h"
#include "download/SaveNames.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlUtils.h"
#include "platform/WorkerThread.h"

namespace {

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int ASignal)
{
    gInterrupted.store(true);
    // A second Ctrl-C ends the program at once, should stopping hang.
    std::signal(ASignal, SIG_DFL);
}

// A signal the program was started ignoring (nohup, a background job) stays ignored.
void StopOn(int ASignal)
{
    struct sigaction old = {};
    if (sigaction(ASignal, nullptr, &old) == 0 && old.sa_handler != SIG_IGN)
        std::signal(ASignal, OnInterrupt);
}

// The reason of a failure on one line.
QString Reason(QString AMessage)
{
    AMessage.replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    return Console::OneLineField(AMessage.trimmed());
}

void WriteFileLine(const QString &AWhat, const QString &AUrl)
{
    Console::WriteOut(Console::OneLineField(AWhat) + u'\t' + Console::OneLineField(UrlWithoutPassword(AUrl)) + u'\n');
}

// The state a finished file's JSON result gives.
const char *SavedState(TyaKeptFile AKept)
{
    switch (AKept) {
    case ykfAlreadyThere:
        return "already there";
    case ykfSameAs:
        return "same as";
    case ykfNone:
        break;
    }
    return "saved";
}

}

DownloadRun::DownloadRun(const DownloadOptions &AOptions, TyaDownloadSettings &ASettings, const QString &ASaveFolder,
                         std::shared_ptr<CookieStore> ACookies)
    : FOptions(AOptions)
    , FSaveFolder(ASaveFolder)
    , FSaveScheme(AOptions.SaveScheme.value_or(0))
    , FLive(!AOptions.Quiet && !AOptions.Crawl.Json && Console::OutputIsTerminal())
    , FLines(!AOptions.Quiet && !FLive)
    , FFlow(ASettings, FDownload)
{
    FDownload.DownloadInfo().SaveType = FSaveScheme;
    FDownload.DownloadInfo().ReplaceFiles = AOptions.Overwrite;
    // The least pixels come with the settings the run flow hands over (MinImageWidth).
    FDownload.DownloadInfo().FileFilter.MinSize = AOptions.Crawl.FileFilter.MinSize;
    FDownload.DownloadInfo().FileFilter.MaxSize = AOptions.Crawl.FileFilter.MaxSize;
    FDownload.DownloadInfo().KeepDuplicates = AOptions.KeepDuplicates;
    FFlow.SetCookies(std::move(ACookies));
    FFlow.OnPrepareAnalysis = [this](TyaAnalysisInfo *AInfo) { ApplyCrawlOptions(FOptions.Crawl, AInfo); };
    if (AOptions.Crawl.Verbose)
        TellCrawlVerbosely(FFlow.Analysis(), [this] { ClearLine(); });
    FFlow.OnShowInfo = [this](const QString &AText) {
        FFolderFailed = true;
        ClearLine();
        Console::WriteError(AText);
    };
    FFlow.OnFileFound = [this](TyaDownloadItem *AItem) { FileFound(AItem); };
    FFlow.OnFailure = [this](const QString &AUrl, const QString &AMessage) { Failure(AUrl, AMessage); };
    FFlow.OnWarning = [this](const QString &AUrl, const QString &AMessage) { Warning(AUrl, AMessage); };
    FFlow.OnAllFinished = [this](TyaTaskStatus) {
        FEnded = true;
        FFinishedByItself = !FFolderFailed;
        FLoop.quit();
    };
    FDownload.OnProgressChange = [this](TyaDownloadClient *AClient) {
        const quint64 id = AClient->DownloadInfo()->Id();
        FProgress.SetReceived(id, AClient->DownloadedBytes());
        FProgress.SetSize(id, AClient->TotalBytes());
    };
    FDownload.OnTaskStateChanged = [this](TyaDownloadItem *AItem) { TaskStateChanged(AItem); };
    // At most five redraws a second.
    FTicker.setInterval(200);
    QObject::connect(&FTicker, &QTimer::timeout, [this] { Tick(); });
}

int DownloadRun::Exec(const QString &AUrl, const QStringList &AUrls)
{
    // The JSON lines are all standard output carries, on a terminal too.
    if (FOptions.Crawl.Json)
        Console::KeepReportOffOutput();
    if (!FOptions.Quiet)
        Console::WriteReport(QStringLiteral("Saving to: %1\n").arg(FSaveFolder));
    FClock.start();
    FTicker.start();
    // A closed terminal, or a reader of the output that went away, stops the run as Ctrl-C
    // does: only part files the next run can go on with stay behind.
    for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        StopOn(signal);
    std::signal(SIGPIPE, SIG_IGN);
    if (AUrl.isEmpty())
        FFlow.DownloadUrls(AUrls, FSaveFolder);
    else
        FFlow.DownloadCommand(AUrl, FSaveFolder);
    if (!FEnded)
        FLoop.exec();
    FTicker.stop();

    // Stopped or done: nothing may outlive the program's globals.
    WorkerThread::WaitForAll();
    for (int i = 0; i < FDownload.DownloadItemCount(); ++i)
        TellIfFailed(FDownload.GetDownloadItem(i));
    ClearLine();
    if (!FOptions.Quiet)
        WriteSummary();
    return ExitCode();
}

void DownloadRun::FileFound(TyaDownloadItem *AItem)
{
    ++FFilesFound;
    const int last = FDownload.DownloadItemCount() - 1;
    if (!FOptions.NoClobber || FDownload.GetDownloadItem(last) != AItem || !QFileInfo::exists(SaveName(AItem)))
        return;
    ++FKept;
    TellFile(AItem, "exists", SaveName(AItem));
    FDownload.DeleteTask(last);
}

void DownloadRun::Failure(const QString &AUrl, const QString &AMessage)
{
    // Files are told once they have failed for good; pages fail only once.
    if (FFlow.Status() != ytsAnalysising)
        return;
    ClearLine();
    if (FFlow.IsStartUrl(AUrl)) {
        FStartFailed = true;
        Console::WriteError(QStringLiteral("cannot fetch the start page: ") + Reason(AMessage));
        return;
    }
    // Another page that cannot be read costs only the files it would have named.
    Console::WriteErrorLine(UrlWithoutPassword(AUrl) + QStringLiteral(": ") + Reason(AMessage));
}

void DownloadRun::Warning(const QString &AUrl, const QString &AMessage)
{
    ClearLine();
    Console::WriteWarning(UrlWithoutPassword(AUrl) + QStringLiteral(": ") + Reason(AMessage));
}

void DownloadRun::TaskStateChanged(TyaDownloadItem *AItem)
{
    switch (AItem->State()) {
    case ypsFinished:
        if (AItem->FilteredOut() != yfoNone) {
            if (FOptions.Crawl.Verbose)
                Verbose(QStringLiteral("file %1: %2").arg(UrlWithoutPassword(AItem->Url()), AItem->ErrorMsg()));
            TellFile(AItem, "filtered", QString());
            break;
        }
        // A file kept as it was brought no bytes but those its answer had.
        if (AItem->Kept() == ykfNone)
            FProgress.SetSaved(AItem);
        if (FOptions.Crawl.Verbose)
            Verbose(QStringLiteral("file %1: saved as %2")
                        .arg(UrlWithoutPassword(AItem->Url()), AItem->LocalFileName()));
        TellFile(AItem, "finished", AItem->LocalFileName());
        break;
    case ypsFailed:
        // Each try, retried or not: its request's status or error.
        if (FOptions.Crawl.Verbose)
            Verbose(QStringLiteral("file %1: %2").arg(UrlWithoutPassword(AItem->Url()), Reason(AItem->ErrorMsg())));
        // A retry takes the entry back to pending within this report: only what stays failed
        // afterwards has failed for good.
        QTimer::singleShot(0, &FLoop, [this, AItem] { TellIfFailed(AItem); });
        break;
    default:
        break;
    }
}

void DownloadRun::TellIfFailed(TyaDownloadItem *AItem)
{
    if (AItem->State() != ypsFailed || FToldFailed.contains(AItem->Id()))
        return;
    FToldFailed.insert(AItem->Id());
    ClearLine();
    TellFile(AItem, "failed", QString());
    Console::WriteErrorLine(UrlWithoutPassword(AItem->Url()) + QStringLiteral(": ") + Reason(AItem->ErrorMsg()));
}

void DownloadRun::Tick()
{
    if (gInterrupted.load() || Console::OutputClosed()) {
        FStopped = true;
        FFlow.Stop();
        FLoop.quit();
        return;
    }
    if (!FLive)
        return;
    QString text;
    if (FFlow.Status() == ytsAnalysising) {
        const TyaAnalysisHelper *helper = FFlow.Analysis().Helper();
        // A file checked below the last level sits one level deeper than any page fetched.
        const int depth = qMin(CrawlDepth(helper->RootNode()), int(FFlow.Analysis().AnalysisInfo()->MaxDepth()));
        text = ProgressText::Analysis(depth, helper->ReadedCount(), helper->PendingCount(), FFilesFound);
    } else if (FFlow.Status() == ytsDownloading) {
        text = ProgressText::Download(FProgress.State(FDownload, FClock.elapsed()));
    } else {
        return;
    }
    Console::WriteOut(QStringLiteral("\r\x1b[K") + ProgressText::FitToWidth(text, ProgressText::TerminalWidth()));
}

void DownloadRun::TellFile(const TyaDownloadItem *AItem, const char *AWhat, const QString &APath) const
{
    if (FOptions.Crawl.Json) {
        const bool kept = qstrcmp(AWhat, "exists") == 0;
        const char *state = kept ? "skipped" : qstrcmp(AWhat, "finished") == 0 ? SavedState(AItem->Kept()) : AWhat;
        Console::WriteOut(JsonLines::FileResult(AItem, state, APath));
    } else if (FLines) {
        const QString kept = qstrcmp(AWhat, "finished") == 0 ? KeptFileText(AItem->Kept(), APath) : QString();
        WriteFileLine(kept.isEmpty() ? QString::fromLatin1(AWhat) : kept, AItem->Url());
    }
}

void DownloadRun::Verbose(const QString &AMessage) const
{
    ClearLine();
    Console::WriteVerbose(AMessage);
}

void DownloadRun::ClearLine() const
{
    if (FLive)
        Console::WriteOut(QStringLiteral("\r\x1b[K"));
}

QString DownloadRun::SaveName(const TyaDownloadItem *AItem) const
{
    return FileSaveName(AItem->Url(), AItem->TagText(), FSaveFolder, FSaveScheme);
}

void DownloadRun::WriteSummary() const
{
    // The finished files that were not written, by why: one pass over the list.
    int tooSmall = 0;
    int outOfSize = 0;
    int alreadyThere = 0;
    int sameAs = 0;
    for (int i = 0; i < FDownload.DownloadItemCount(); ++i) {
        const TyaDownloadItem *item = FDownload.GetDownloadItem(i);
        if (item->State() != ypsFinished)
            continue;
        tooSmall += item->FilteredOut() == yfoTooSmall;
        outOfSize += item->FilteredOut() == yfoSize;
        alreadyThere += item->Kept() == ykfAlreadyThere;
        sameAs += item->Kept() == ykfSameAs;
    }
    // Finished counts the files written; those kept out or kept as they were are counted apart.
    const int finished = FDownload.GetStateCount(ypsFinished) - tooSmall - outOfSize - alreadyThere - sameAs;
    const int failed = FDownload.GetStateCount(ypsFailed);
    if (FStopped)
        Console::WriteReport(GetLanguageString(QStringLiteral("rsStopOperate"), QStringLiteral("Stopped.")) + u'\n');
    else if (FFinishedByItself && !FStartFailed)
        Console::WriteReport(GetLanguageString(QStringLiteral("rsAllFinished"), QStringLiteral("All done.")) + u'\n');
    // Skipped are the files --no-clobber kept; those a stop left are no such thing.
    const int left = FDownload.DownloadItemCount() - FDownload.GetStateCount(ypsFinished) - failed;
    QString kept;
    if (alreadyThere + sameAs > 0)
        kept += QStringLiteral("%1 already there, %2 same as another, ").arg(alreadyThere).arg(sameAs);
    if (const QString keptOut = FilteredOutCountText(tooSmall, outOfSize); !keptOut.isEmpty())
        kept += keptOut + QStringLiteral(", ");
    if (left > 0)
        kept += QStringLiteral("%1 not downloaded, ").arg(left);
    Console::WriteReport(QStringLiteral("%1 finished, %2 failed, %3 skipped, %4%5 in %6\n")
                             .arg(finished)
                             .arg(failed)
                             .arg(FKept)
                             .arg(kept)
                             .arg(ProgressText::Bytes(FProgress.Bytes()), ProgressText::Duration(FClock.elapsed())));
    if (finished > 0)
        Console::WriteReport(QStringLiteral("Saved to: %1\n").arg(FSaveFolder));
}

int DownloadRun::ExitCode() const
{
    if (Console::OutputClosed())
        return Console::ExitOutputClosed;
    if (FStopped)
        return Console::ExitStopped;
    if (FFolderFailed)
        return Console::ExitUsage;
    const int unfinished = FDownload.DownloadItemCount() - FDownload.GetStateCount(ypsFinished);
    return FStartFailed || unfinished > 0 ? Console::ExitFailures : Console::ExitOk;
}
