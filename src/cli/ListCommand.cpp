#include "ListCommand.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QUrl>

#include <csignal>

#include "Console.h"
#include "FileTypeList.h"
#include "PlugInSwitches.h"
#include "data/Settings.h"
#include "analysis/yAnalysis.h"
#include "foundation/yUrlInfo.h"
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

    ApplyRequestOptions(crawl);
    PreparePlugIns(crawl);

    // The settings are read as the window reads them, and never written from here.
    TyaDownloadSettings settings;
    settings.Read();

    TyaAnalysisController controller;
    TyaAnalysisInfo *info = controller.AnalysisInfo();
    info->SetFileTypes(crawl.Types.value_or(GetUrlInfo()->GetDefaultFileTypes()));
    info->SetMaxDepth(unsigned(crawl.Depth.value_or(1)));
    info->SetThreadCount(unsigned(qMax(1, crawl.Threads.value_or(settings.AnalysisThreadCount()))));
    info->SetReadTimeOut(crawl.TimeOut.value_or(settings.AnalyzeReadTimeOut()));
    info->SetLimits(crawl.SiteRule.value_or(1));
    info->SetWideLinkSearch(settings.WideLinkSearch() && !crawl.PlainLinks);
    info->SetRender(crawl.Render);
    info->SetHonorRobots(settings.HonorRobotsTxt() && !crawl.NoRobots);
    info->SetCookies(cookies);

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
        Console::WriteWarning(AUrl + QStringLiteral(": ") + AMessage);
    };
    controller.OnGetUrlNotify = [&controller, &lines, &writeLines, &warn](const QString &AUrl, const QString &AReferer,
                                                                         const QString &ATitle, bool &) {
        // A link whose type could not be checked is listed all the same, as its download would
        // ask again; the warning tells why the check failed.
        if (!controller.CheckFailure().isEmpty())
            warn(AUrl, controller.CheckFailure());
        // Appended piece by piece: a chain of + made a new string for every piece.
        for (const QString &field : {AUrl, AReferer, ATitle}) {
            lines += Console::OneLineField(field);
            lines += u'\t';
        }
        lines += Console::OneLineField(controller.FoundReason());
        lines += u'\n';
        if (lines.size() >= 16384)
            writeLines();
    };
    controller.OnError = [&pageErrors](TyaAnalysisController *ASender) {
        ++pageErrors;
        const TyaUrlError &error = ASender->LastUrlError();
        Console::WriteErrorLine(error.Url + QStringLiteral(": ") + error.Message);
    };
    controller.OnWarning = [&warn](const TyaUrlError &AWarning) { warn(AWarning.Url, AWarning.Message); };
    bool finished = false;
    controller.OnAllFinished = [&loop, &finished](TyaAnalysisController *) {
        finished = true;
        loop.quit();
    };
    // Stopped (Ctrl-C, SIGTERM, a closed terminal) or left by the reader of its output, the
    // crawl ends in order, so that nothing it started (a browser rendering pages) outlives it.
    QuitOnStopSignals();
    std::signal(SIGPIPE, SIG_IGN);
    controller.Prepare();
    controller.Start(url, true);
    loop.exec();
    if (!finished)
        controller.Stop();
    writeLines();

    // No worker may outlive the program's globals.
    WorkerThread::WaitForAll();
    if (Console::OutputClosed())
        return Console::ExitOutputClosed;
    if (!finished)
        return Console::ExitStopped;
    return pageErrors > 0 ? Console::ExitFailures : Console::ExitOk;
}
