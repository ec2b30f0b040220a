/*
 * Hooks two callbacks of the analysis so that each answered page and each skipped link is told as
 * a verbose line, any password of the URL hidden.
 */
#include "VerboseCrawl.h"

#include "Console.h"
#include "analysis/yAnalysis.h"
#include "foundation/yUrlUtils.h"

void TellCrawlVerbosely(TyaAnalysisController &AAnalysis, std::function<void()> ABeforeLine)
{
    AAnalysis.OnPageAnswered = [ABeforeLine](const QString &AUrl, int AStatusCode) {
        // First, so that a live progress line is cleared before the verbose line is written.
        ABeforeLine();
        // An FTP answer has no HTTP status.
        const QString status =
            AStatusCode > 0 ? QStringLiteral("HTTP %1").arg(AStatusCode) : QStringLiteral("answered");
        Console::WriteVerbose(QStringLiteral("page %1: %2").arg(UrlWithoutPassword(AUrl), status));
    };
    AAnalysis.OnLinkSkipped = [ABeforeLine](const QString &AUrl, const QString &AReason) {
        ABeforeLine();
        Console::WriteVerbose(QStringLiteral("skipped %1: %2").arg(UrlWithoutPassword(AUrl), AReason));
    };
}
