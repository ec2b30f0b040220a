#include "CrawlOptions.h"

#include "Console.h"

bool CheckCrawlOptions(const CrawlOptions &AOptions, QString &AError)
{
    return Console::CheckRange(AOptions.Depth, 0, 1000, "--depth", AError)
           && Console::CheckRange(AOptions.Threads, 1, 1000, "--threads", AError)
           && Console::CheckRange(AOptions.TimeOut, 1, 3600000, "--timeout", AError)
           && Console::CheckRange(AOptions.SiteRule, 0, 2, "--site-rule", AError);
}
