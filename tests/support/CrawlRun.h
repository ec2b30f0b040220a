#pragma once

#include <QString>
#include <QStringList>

#include <functional>

#include "analysis/yAnalysis.h"

// Runs a crawl to its end (or until a time limit) on the event loop and records its events.
struct CrawlRun
{
    struct Found {
        QString Url;
        QString Referer;
        QString Title;
    };

    explicit CrawlRun(TyaAnalysisController &AController);

    // Prepare, Start and wait for OnAllFinished; false when it did not come in time.
    bool Run(const QString &AUrl, int ATimeoutMs = 20000);
    // Waits until no worker thread is left, so a test ends with nothing running.
    static void WaitForWorkers();

    QStringList FoundUrls() const;
    const Found *FindUrl(const QString &AUrl) const;

    TyaAnalysisController &Controller;
    QList<Found> Reports;
    QStringList Errors; // LastError texts
    int Finished = 0;
};
