#include "CrawlOptions.h"

#include "Console.h"
#include "data/Settings.h"

bool CheckCrawlOptions(const CrawlOptions &AOptions, QString &AError)
{
    return Console::CheckRange(AOptions.Depth, {0, 1000}, "--depth", AError)
           && Console::CheckRange(AOptions.Threads, TyaDownloadSettings::AnalysisThreadCountRange, "--threads", AError)
           && Console::CheckRange(AOptions.TimeOut, TyaDownloadSettings::AnalyzeReadTimeOutRange, "--timeout", AError)
           && Console::CheckRange(AOptions.SiteRule, {0, 2}, "--site-rule", AError);
}
