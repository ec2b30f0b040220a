#include "DownloadCommand.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>

#include <unistd.h>

#include "Console.h"
#include "data/Settings.h"
#include "foundation/yLanguage.h"
#include "run/RunFlow.h"
#include "run/StartUrl.h"
#include "download/DownloadClient.h"
#include "platform/WorkerThread.h"

namespace {

std::atomic<bool> gInterrupted{false};

void OnInterrupt(int)
{
    gInterrupted.store(true);
}

QString SizeText(qint64 ABytes)
{
    const QString text = GetFileSizeText(ABytes);
    return text.isEmpty() ? QStringLiteral("0") : text;
}

QString DurationText(qint64 AMilliseconds)
{
    const qint64 seconds = AMilliseconds / 1000;
    return seconds >= 60 ? QStringLiteral("%1m%2s").arg(seconds / 60).arg(seconds % 60, 2, 10, QChar(u'0'))
                         : QStringLiteral("%1.%2s").arg(seconds).arg((AMilliseconds % 1000) / 100);
}

// Bytes received so far for every entry of the run (its latest attempt), and what is known
// of the sizes.
struct Progress
{
    QHash<quint64, qint64> Received;
    QHash<quint64, qint64> Total;

    qint64 Bytes() const
    {
        qint64 bytes = 0;
        for (qint64 received : Received)
            bytes += received;
        return bytes;
    }
    qint64 Known() const
    {
        qint64 known = 0;
        for (qint64 total : Total)
            known += total;
        return known;
    }
};

}

int RunDownloadCommand(const DownloadOptions &AOptions)
{
    QString error;
    const CrawlOptions &crawl = AOptions.Crawl;
    if (!CheckCrawlOptions(crawl, error) || !Console::CheckRange(AOptions.Jobs, 1, 1000, "--jobs", error)
        || !Console::CheckRange(AOptions.Split, 1, 10, "--split", error)
        || !Console::CheckRange(AOptions.Retries, 0, 1000, "--retries", error)
        || !Console::CheckRange(AOptions.SaveScheme, 0, 2, "--save-scheme", error)) {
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

    // The settings are read as the window reads them, and never written from here.
    TyaDownloadSettings settings;
    settings.Read();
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

    TyaDownloadController download;
    download.DownloadInfo().SaveType = AOptions.SaveScheme.value_or(0);
    TyaRunFlow flow(settings, download);
    flow.OnPrepareAnalysis = [&](TyaAnalysisInfo *AInfo) {
        if (crawl.Depth)
            AInfo->SetMaxDepth(unsigned(*crawl.Depth));
        if (crawl.Types)
            AInfo->SetFileTypes(*crawl.Types);
        if (crawl.SiteRule)
            AInfo->SetLimits(*crawl.SiteRule);
    };

    const bool live = !AOptions.Quiet && isatty(fileno(stdout));
    const bool lines = !AOptions.Quiet && !live;
    bool folderFailed = false;
    QEventLoop loop;
    QElapsedTimer clock;
    clock.start();
    Progress progress;

    flow.OnShowInfo = [&](const QString &AText) {
        folderFailed = true;
        Console::WriteError(AText);
    };
    int pageErrors = 0;
    flow.OnFailure = [&](const QString &AUrl, const QString &AMessage) {
        if (flow.Status() == ytsAnalysising)
            ++pageErrors;
        if (live)
            Console::WriteOut(QStringLiteral("\r\x1b[K"));
        QString message = AMessage;
        message.replace(QStringLiteral("\r\n"), QStringLiteral(": "));
        Console::WriteErrorLine(AUrl + QStringLiteral(": ") + Console::OneLineField(message));
    };
    bool ended = false;
    bool finishedByItself = false;
    flow.OnAllFinished = [&](TyaTaskStatus) {
        ended = true;
        finishedByItself = !folderFailed;
        loop.quit();
    };
    download.OnProgressChange = [&](TyaDownloadClient *AClient) {
        const quint64 id = AClient->DownloadInfo()->Id();
        progress.Received[id] = AClient->DownloadedBytes();
        progress.Total[id] = AClient->TotalBytes();
    };
    download.OnTaskStateChanged = [&](TyaDownloadItem *AItem) {
        if (AItem->State() == ypsFinished && lines)
            Console::WriteOut(QStringLiteral("finished\t") + Console::OneLineField(AItem->Url()) + u'\n');
        if (AItem->State() == ypsFailed && lines)
            Console::WriteOut(QStringLiteral("failed\t") + Console::OneLineField(AItem->Url()) + u'\n');
        // A file of unannounced size reports no progress; its size counts once it is saved.
        if (AItem->State() == ypsFinished)
            progress.Received[AItem->Id()] = qMax(progress.Received.value(AItem->Id()), AItem->FileSize());
    };

    QTimer ticker;
    ticker.setInterval(200);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        if (gInterrupted.exchange(false)) {
            flow.Stop();
            ended = true;
            loop.quit();
            return;
        }
        if (!live || flow.Status() != ytsDownloading)
            return;
        const int total = download.DownloadItemCount();
        const int ended = download.GetStateCount(ypsFinished) + download.GetStateCount(ypsFailed);
        const qint64 bytes = progress.Bytes();
        const qint64 elapsed = qMax<qint64>(1, clock.elapsed());
        const qint64 speed = bytes * 1000 / elapsed;
        const qint64 known = progress.Known();
        QString left;
        if (speed > 0 && known > bytes)
            left = QStringLiteral(", %1 left").arg(DurationText((known - bytes) * 1000 / speed));
        Console::WriteOut(QStringLiteral("\r\x1b[K%1 of %2 files, %3, %4/s%5")
                              .arg(ended)
                              .arg(total)
                              .arg(SizeText(bytes), SizeText(speed), left));
    });
    ticker.start();
    std::signal(SIGINT, OnInterrupt);
    std::signal(SIGTERM, OnInterrupt);

    if (inputUrls.isEmpty() && AOptions.InputFile.isEmpty())
        flow.DownloadCommand(url, AOptions.Output.value_or(QString()));
    else
        flow.DownloadUrls(inputUrls, AOptions.Output.value_or(QString()));
    if (!ended)
        loop.exec();
    ticker.stop();

    // Stopped or done: nothing may outlive the program's globals.
    WorkerThread::WaitForAll();

    if (live)
        Console::WriteOut(QStringLiteral("\r\x1b[K"));
    if (!AOptions.Quiet && finishedByItself)
        Console::WriteOut(GetLanguageString(QStringLiteral("rsAllFinished"), QStringLiteral("All done.")) + u'\n');
    const int finished = download.GetStateCount(ypsFinished);
    const int failed = download.GetStateCount(ypsFailed);
    const int skipped = download.DownloadItemCount() - finished - failed;
    if (!AOptions.Quiet) {
        Console::WriteOut(QStringLiteral("%1 finished, %2 failed, %3 skipped, %4 in %5\n")
                              .arg(finished)
                              .arg(failed)
                              .arg(skipped)
                              .arg(SizeText(progress.Bytes()), DurationText(clock.elapsed())));
    }
    if (folderFailed)
        return Console::ExitUsage;
    return failed > 0 || skipped > 0 || pageErrors > 0 ? Console::ExitFailures : Console::ExitOk;
}
