#include "DownloadCommand.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

#include <unistd.h>

#include "Console.h"
#include "CrawlDepth.h"
#include "DownloadProgress.h"
#include "FileTypeList.h"
#include "ProgressText.h"
#include "SaveFolder.h"
#include "data/Settings.h"
#include "download/DownloadClient.h"
#include "download/SaveNames.h"
#include "foundation/yLanguage.h"
#include "foundation/yUrlInfo.h"
#include "platform/WorkerThread.h"
#include "run/RunFlow.h"
#include "run/StartUrl.h"

namespace {

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int ASignal)
{
    gInterrupted.store(true);
    // A second Ctrl-C ends the program at once, should stopping hang.
    std::signal(ASignal, SIG_DFL);
}

// The reason of a failure on one line.
QString Reason(QString AMessage)
{
    AMessage.replace(QStringLiteral("\r\n"), QStringLiteral(": "));
    return Console::OneLineField(AMessage.trimmed());
}

bool SameUrl(QString AFirst, QString ASecond)
{
    GetUrlInfo()->CheckUrl(AFirst, QString());
    GetUrlInfo()->CheckUrl(ASecond, QString());
    return AFirst == ASecond;
}

bool CheckOptions(const DownloadOptions &AOptions, QString &AError)
{
    if (!CheckCrawlOptions(AOptions.Crawl, AError)
        || !Console::CheckRange(AOptions.Jobs, TyaDownloadSettings::DownloadCountRange, "--jobs", AError)
        || !Console::CheckRange(AOptions.Split, {1, 10}, "--split", AError)
        || !Console::CheckRange(AOptions.Retries, {0, TyaDownloadSettings::RetryCountRange.Max}, "--retries", AError)
        || !Console::CheckRange(AOptions.SaveScheme, {0, 2}, "--save-scheme", AError))
        return false;
    if (AOptions.NoClobber && AOptions.Overwrite) {
        AError = QStringLiteral("--no-clobber and --overwrite exclude each other");
        return false;
    }
    return true;
}

}

int RunDownloadCommand(const DownloadOptions &AOptions)
{
    QString error;
    if (!CheckOptions(AOptions, error)) {
        Console::WriteError(error);
        return Console::ExitUsage;
    }
    QStringList inputUrls;
    QString url;
    if (!AOptions.InputFile.isEmpty()) {
        QByteArray data;
        if (!Console::ReadInput(AOptions.InputFile, data, error)) {
            Console::WriteError(QStringLiteral("cannot read %1: %2").arg(AOptions.InputFile, error));
            return Console::ExitUsage;
        }
        inputUrls = QString::fromUtf8(data).split(u'\n');
    } else {
        url = NormalizeStartUrl(AOptions.Url, error);
        if (url.isEmpty()) {
            Console::WriteError(error);
            return Console::ExitUsage;
        }
    }
    SaveFolder folder(AOptions.Output.value_or(QString()));
    if (!folder.Make()) {
        Console::WriteError(QStringLiteral("cannot make the save folder %1").arg(folder.Path()));
        return Console::ExitUsage;
    }

    ApplyRequestOptions(AOptions.Crawl);

    // The settings are read as the window reads them, and never written from here.
    TyaDownloadSettings settings;
    settings.Read();
    const CrawlOptions &crawl = AOptions.Crawl;
    if (AOptions.Jobs)
        settings.SetDownloadCount(*AOptions.Jobs);
    if (AOptions.Split)
        settings.SetPerThreadCount(*AOptions.Split);
    if (AOptions.Retries)
        settings.SetRetryCount(*AOptions.Retries);
    if (crawl.Threads)
        settings.SetAnalysisThreadCount(*crawl.Threads);
    if (crawl.TimeOut)
        settings.SetAnalyzeReadTimeOut(*crawl.TimeOut);
    settings.SetOpenFolderAfterDownload(false);

    const int saveScheme = AOptions.SaveScheme.value_or(0);
    TyaDownloadController download;
    download.DownloadInfo().SaveType = saveScheme;
    TyaRunFlow flow(settings, download);
    flow.OnPrepareAnalysis = [&](TyaAnalysisInfo *AInfo) {
        if (crawl.Depth)
            AInfo->SetMaxDepth(unsigned(*crawl.Depth));
        AInfo->SetFileTypes(crawl.Types.value_or(DefaultCliFileTypes()));
        if (crawl.SiteRule)
            AInfo->SetLimits(*crawl.SiteRule);
    };

    const bool live = !AOptions.Quiet && isatty(fileno(stdout));
    const bool lines = !AOptions.Quiet && !live;
    const auto clearLine = [live] {
        if (live)
            Console::WriteOut(QStringLiteral("\r\x1b[K"));
    };
    const auto saveName = [&](const TyaDownloadItem *AItem) {
        return GetUrlHelper()->GetSaveFileName(AItem->Url(), AItem->TagText(), folder.Path(), saveScheme);
    };
    if (!AOptions.Quiet)
        Console::WriteOut(QStringLiteral("Saving to: %1\n").arg(folder.Path()));

    bool folderFailed = false;
    flow.OnShowInfo = [&](const QString &AText) {
        folderFailed = true;
        clearLine();
        Console::WriteError(AText);
    };
    int filesFound = 0;
    int kept = 0; // skipped because the file exists
    flow.OnFileFound = [&](TyaDownloadItem *AItem) {
        ++filesFound;
        const int last = download.DownloadItemCount() - 1;
        if (!AOptions.NoClobber || download.GetDownloadItem(last) != AItem || !QFileInfo::exists(saveName(AItem)))
            return;
        ++kept;
        if (lines)
            Console::WriteOut(QStringLiteral("exists\t") + Console::OneLineField(AItem->Url()) + u'\n');
        download.DeleteTask(last);
    };
    bool startFailed = false;
    flow.OnFailure = [&](const QString &AUrl, const QString &AMessage) {
        // Files are told once they have failed for good, below; pages fail only once.
        if (flow.Status() != ytsAnalysising)
            return;
        clearLine();
        if (SameUrl(AUrl, url)) {
            startFailed = true;
            Console::WriteError(QStringLiteral("cannot fetch the start page: ") + Reason(AMessage));
            return;
        }
        // Another page that cannot be read costs only the files it would have named.
        Console::WriteErrorLine(AUrl + QStringLiteral(": ") + Reason(AMessage));
    };
    QSet<quint64> toldFailed;
    const auto tellIfFailed = [&](TyaDownloadItem *AItem) {
        if (AItem->State() != ypsFailed || toldFailed.contains(AItem->Id()))
            return;
        toldFailed.insert(AItem->Id());
        clearLine();
        if (lines)
            Console::WriteOut(QStringLiteral("failed\t") + Console::OneLineField(AItem->Url()) + u'\n');
        Console::WriteErrorLine(AItem->Url() + QStringLiteral(": ") + Reason(AItem->ErrorMsg()));
    };

    QEventLoop loop;
    bool ended = false;
    bool finishedByItself = false;
    bool stopped = false;
    flow.OnAllFinished = [&](TyaTaskStatus) {
        ended = true;
        finishedByItself = !folderFailed;
        loop.quit();
    };
    DownloadProgress progress;
    download.OnProgressChange = [&](TyaDownloadClient *AClient) {
        const quint64 id = AClient->DownloadInfo()->Id();
        progress.SetReceived(id, AClient->DownloadedBytes());
        progress.SetSize(id, AClient->TotalBytes());
    };
    download.OnTaskStateChanged = [&](TyaDownloadItem *AItem) {
        switch (AItem->State()) {
        case ypsStarting:
            if (AOptions.Overwrite && QFileInfo(saveName(AItem)).isFile())
                QFile::remove(saveName(AItem));
            break;
        case ypsFinished:
            progress.SetSaved(AItem);
            if (lines)
                Console::WriteOut(QStringLiteral("finished\t") + Console::OneLineField(AItem->Url()) + u'\n');
            break;
        case ypsFailed:
            // A retry takes the entry back to pending within this report: only what stays failed
            // afterwards has failed for good.
            QTimer::singleShot(0, &loop, [&tellIfFailed, AItem] { tellIfFailed(AItem); });
            break;
        default:
            break;
        }
    };

    QElapsedTimer clock;
    clock.start();
    QTimer ticker;
    // At most five redraws a second.
    ticker.setInterval(200);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (gInterrupted.load()) {
            stopped = true;
            flow.Stop();
            loop.quit();
            return;
        }
        if (!live)
            return;
        QString text;
        if (flow.Status() == ytsAnalysising) {
            const TyaAnalysisHelper *helper = flow.Analysis().Helper();
            // A file checked below the last level sits one level deeper than any page fetched.
            const int depth = qMin(CrawlDepth(helper->RootNode()), int(flow.Analysis().AnalysisInfo()->MaxDepth()));
            text = ProgressText::Analysis(depth, helper->ReadedCount(), helper->PendingCount(), filesFound);
        } else if (flow.Status() == ytsDownloading) {
            text = ProgressText::Download(progress.State(download, clock.elapsed()));
        } else {
            return;
        }
        Console::WriteOut(QStringLiteral("\r\x1b[K") + ProgressText::FitToWidth(text, ProgressText::TerminalWidth()));
    });
    ticker.start();
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    if (AOptions.InputFile.isEmpty())
        flow.DownloadCommand(url, folder.Path());
    else
        flow.DownloadUrls(inputUrls, folder.Path());
    if (!ended)
        loop.exec();
    ticker.stop();

    // Stopped or done: nothing may outlive the program's globals.
    WorkerThread::WaitForAll();
    for (int i = 0; i < download.DownloadItemCount(); ++i)
        tellIfFailed(download.GetDownloadItem(i));
    folder.RemoveIfEmpty();

    clearLine();
    const int finished = download.GetStateCount(ypsFinished);
    const int failed = download.GetStateCount(ypsFailed);
    const int skipped = download.DownloadItemCount() - finished - failed;
    if (!AOptions.Quiet) {
        if (stopped)
            Console::WriteOut(GetLanguageString(QStringLiteral("rsStopOperate"), QStringLiteral("Stopped.")) + u'\n');
        else if (finishedByItself && !startFailed)
            Console::WriteOut(GetLanguageString(QStringLiteral("rsAllFinished"), QStringLiteral("All done.")) + u'\n');
        Console::WriteOut(QStringLiteral("%1 finished, %2 failed, %3 skipped, %4 in %5\n")
                              .arg(finished)
                              .arg(failed)
                              .arg(skipped + kept)
                              .arg(ProgressText::Bytes(progress.Bytes()), ProgressText::Duration(clock.elapsed())));
        if (finished > 0)
            Console::WriteOut(QStringLiteral("Saved to: %1\n").arg(folder.Path()));
    }
    if (stopped)
        return Console::ExitStopped;
    if (folderFailed)
        return Console::ExitUsage;
    return startFailed || failed > 0 || skipped > 0 ? Console::ExitFailures : Console::ExitOk;
}
