/*
 * Drives one crawl of a TyaAnalysisController on the main thread's event loop. The constructor
 * hooks the controller's callbacks to record each reported URL, each error text and each finish.
 * Run prepares and starts the crawl, turns the loop until a new finish is counted or the time runs
 * out, and then waits for worker threads to end.
 */
#include "support/CrawlRun.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QTimer>

#include "platform/WorkerThread.h"

CrawlRun::CrawlRun(TyaAnalysisController &AController)
    : Controller(AController)
{
    Controller.OnGetUrlNotify = [this](const QString &AUrl, const QString &AReferer, const QString &ATitle, bool &) {
        Reports.append({AUrl, AReferer, ATitle});
    };
    Controller.OnError = [this](TyaAnalysisController *ASender) { Errors.append(ASender->LastError()); };
    Controller.OnAllFinished = [this](TyaAnalysisController *) { ++Finished; };
}

bool CrawlRun::Run(const QString &AUrl, int ATimeoutMs)
{
    // Comparing against the count from before lets one CrawlRun run several crawls without an
    // earlier finish ending this one.
    const int before = Finished;
    Controller.Prepare();
    Controller.Start(AUrl, true);
    QDeadlineTimer deadline(ATimeoutMs);
    while (Finished == before && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    WaitForWorkers();
    return Finished > before;
}

void CrawlRun::WaitForWorkers()
{
    QDeadlineTimer deadline(20000);
    while (WorkerThread::LiveCount() > 0 && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // processEvents leaves deleteLater requests pending, so they are sent here to delete those
    // objects before the test goes on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QStringList CrawlRun::FoundUrls() const
{
    QStringList urls;
    for (const Found &found : Reports)
        urls.append(found.Url);
    // Sorted so that a test can compare against a fixed list whatever order the threads reported
    // in.
    urls.sort();
    return urls;
}

// Returns the first report of that URL, as a pointer into Reports that holds only while Reports is
// unchanged.
const CrawlRun::Found *CrawlRun::FindUrl(const QString &AUrl) const
{
    for (const Found &found : Reports) {
        if (found.Url == AUrl)
            return &found;
    }
    return nullptr;
}
