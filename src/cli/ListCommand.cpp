#include "ListCommand.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>

#include <csignal>

#include "Console.h"
#include "FilterOptions.h"
#include "JsonLines.h"
#include "PlugInSwitches.h"
#include "VerboseCrawl.h"
#include "data/Settings.h"
#include "download/yDownload.h"
#include "foundation/yUrlUtils.h"
#include "run/RunFlow.h"
#include "run/StartUrl.h"
#include "platform/QuitSignals.h"
#include "platform/WorkerThread.h"

int RunListCommand(const ListOptions &AOptions)
{
    QString error;
    const CrawlOptions &crawl = AOptions.Crawl;
    if (!CheckCrawlOptions(crawl, error)) {
        Console::WriteError(error);
        return Console::ExitUsage;
    }
    const QString url = NormalizeStartUrl(AOptions.Url, error);
    if (url.isEmpty()) {
        Console::WriteError(error);
        return Console::ExitUsage;
    }

    const std::shared_ptr<CookieStore> cookies = MakeRunCookies(crawl, error);
    if (!cookies) {
        Console::WriteError(error);
        return Console::ExitUsage;
    }

    // The download would fetch these files and judge each as it comes; listed, they are not
    // fetched at all.
    if (const QString unapplied = DownloadOnlyFilterOptions(crawl.FileFilter); !unapplied.isEmpty())
        Console::WriteWarning(QStringLiteral("%1: judged as a file downloads; --list lists the files without it")
                                  .arg(unapplied));
    ApplyRequestOptions(crawl);
    PreparePlugIns(crawl);

    // The settings are read as the window reads them, and never written from here.
    TyaDownloadSettings settings;
    settings.Read();
    ApplyCrawlSettings(crawl, settings);

    // The run flow of a download of the same command, without the download: what it lists
    // is what that download would fetch, in its order.
    TyaDownloadController download;
    TyaRunFlow flow(settings, download);
    flow.SetCookies(cookies);
    flow.OnPrepareAnalysis = [&crawl](TyaAnalysisInfo *AInfo) { ApplyCrawlOptions(crawl, AInfo); };
    if (crawl.Verbose)
        TellCrawlVerbosely(flow.Analysis(), [] {});

    int pageErrors = 0;
    QEventLoop loop;
    // A page of many links gives them all at once: they are written in blocks, and whatever is
    // held is written before the program waits, so a reader still sees each as it is found.
    QString lines;
    const auto writeLines = [&lines, &loop] {
        if (!lines.isEmpty())
            Console::WriteOut(lines);
        lines.clear();
        if (Console::OutputClosed())
            loop.quit();
    };
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &loop,
                     writeLines);
    const auto warn = [](const QString &AUrl, const QString &AMessage) {
        Console::WriteWarning(UrlWithoutPassword(AUrl) + QStringLiteral(": ") + AMessage);
    };
    // The links of a page share it as their referer: its shown form is made once a page.
    QString referer;
    QString shownReferer;
    flow.OnFileFound = [&flow, &crawl, &lines, &writeLines, &warn, &referer, &shownReferer](TyaDownloadItem *AItem) {
        // A link whose type could not be checked is listed all the same, as its download would
        // ask again; the warning tells why the check failed.
        const QString failure = flow.Analysis().CheckFailure();
        if (!failure.isEmpty())
            warn(AItem->Url(), failure);
        if (crawl.Json) {
            lines += JsonLines::Listed(AItem->Url(), AItem->Referer(), AItem->TagText(), AItem->FoundReason());
        } else {
            if (AItem->Referer() != referer) {
                referer = AItem->Referer();
                shownReferer = Console::OneLineField(UrlWithoutPassword(referer));
            }
            // Appended piece by piece: a chain of + made a new string for every piece.
            for (const QString &field : {Console::OneLineField(UrlWithoutPassword(AItem->Url())), shownReferer,
                                         Console::OneLineField(AItem->TagText())}) {
                lines += field;
                lines += u'\t';
            }
            lines += Console::OneLineField(AItem->FoundReason());
            lines += u'\n';
        }
        if (lines.size() >= 16384)
            writeLines();
    };
    flow.OnFailure = [&pageErrors](const QString &AUrl, const QString &AMessage) {
        ++pageErrors;
        Console::WriteErrorLine(UrlWithoutPassword(AUrl) + QStringLiteral(": ") + AMessage);
    };
    flow.OnWarning = warn;
    bool finished = false;
    flow.OnAllFinished = [&loop, &finished](TyaTaskStatus) {
        finished = true;
        loop.quit();
    };
    // Stopped (Ctrl-C, SIGTERM, a closed terminal) or left by the reader of its output, the
    // crawl ends in order, so that nothing it started (a browser rendering pages) outlives it.
    QuitOnStopSignals();
    std::signal(SIGPIPE, SIG_IGN);
    flow.AnalyzeCommand(url);
    if (!finished)
        loop.exec();
    if (!finished)
        flow.Stop();
    writeLines();

    // No worker may outlive the program's globals.
    WorkerThread::WaitForAll();
    if (Console::OutputClosed())
        return Console::ExitOutputClosed;
    if (!finished)
        return Console::ExitStopped;
    return pageErrors > 0 ? Console::ExitFailures : Console::ExitOk;
}
