/*
 * Checks the crawl options of the command line and applies them to the process's requests, the
 * run's cookie store, the download settings and the analysis info. ApplyCrawlSettings and
 * ApplyCrawlOptions write a value only for an option that was set or turned on, leaving other
 * values as they were. The exceptions are Render, FullSize, UrlPatterns and the file types, which
 * are always written.
 */
#include "CrawlOptions.h"

#include <QFileInfo>

#include "Console.h"
#include "FilterOptions.h"
#include "analysis/yAnalysis.h"
#include "data/Settings.h"
#include "foundation/yUrlInfo.h"
#include "platform/ChromiumProgram.h"
#include "platform/CookieStore.h"
#include "platform/RequestOptions.h"

bool CheckCrawlOptions(const CrawlOptions &AOptions, QString &AError)
{
    // The first failing check stops the chain and leaves its message in AError. --depth and
    // --site-rule have fixed bounds, while --threads and --timeout use the settings' own ranges.
    if (!Console::CheckRange(AOptions.Depth, {0, 1000}, "--depth", AError)
        || !Console::CheckRange(AOptions.Threads, TyaDownloadSettings::AnalysisThreadCountRange, "--threads", AError)
        || !Console::CheckRange(AOptions.TimeOut, TyaDownloadSettings::AnalyzeReadTimeOutRange, "--timeout", AError)
        || !Console::CheckRange(AOptions.SiteRule, {0, 2}, "--site-rule", AError)
        || !CheckFileFilter(AOptions.FileFilter, AError))
        return false;
    // Only readability is checked here; the certificate's contents are not read.
    if (!AOptions.CaCertificate.isEmpty() && !QFileInfo(AOptions.CaCertificate).isReadable()) {
        AError = QStringLiteral("cannot read the certificate file %1").arg(AOptions.CaCertificate);
        return false;
    }
    if (AOptions.Render) {
        // An empty ProblemText means Chromium is usable; any other text is the reason, and it is
        // put after "--render ".
        if (const QString problem = FindChromium().ProblemText(); !problem.isEmpty()) {
            AError = QStringLiteral("--render ") + problem;
            return false;
        }
    }
    return true;
}

void ApplyRequestOptions(const CrawlOptions &AOptions)
{
    RequestOptions request;
    // Without --user-agent, the agent is "Trovex/" followed by the build's TROVEX_VERSION.
    request.UserAgent = AOptions.UserAgent.value_or(QStringLiteral("Trovex/" TROVEX_VERSION));
    request.CaCertificate = AOptions.CaCertificate;
    request.VerifyPeer = !AOptions.NoCheckCertificate;
    request.Headers = AOptions.Headers;
    request.Referer = AOptions.Referer;
    SetRequestOptions(request);
    if (AOptions.NoCheckCertificate)
        Console::WriteWarning(QStringLiteral("certificates are not checked (--no-check-certificate)"));
}

std::shared_ptr<CookieStore> MakeRunCookies(const CrawlOptions &AOptions, QString &AError)
{
    auto cookies = std::make_shared<CookieStore>();
    QString reason;
    // Without a cookie file, the new store is returned as it was made.
    if (AOptions.CookieFile && !cookies->LoadFile(*AOptions.CookieFile, reason)) {
        AError = QStringLiteral("cannot read the cookie file %1: %2").arg(*AOptions.CookieFile, reason);
        return nullptr;
    }
    return cookies;
}

void ApplyCrawlSettings(const CrawlOptions &AOptions, TyaDownloadSettings &ASettings)
{
    if (AOptions.Threads)
        ASettings.SetAnalysisThreadCount(*AOptions.Threads);
    if (AOptions.TimeOut)
        ASettings.SetAnalyzeReadTimeOut(*AOptions.TimeOut);
}

void ApplyCrawlOptions(const CrawlOptions &AOptions, TyaAnalysisInfo *AInfo)
{
    if (AOptions.Depth)
        AInfo->SetMaxDepth(unsigned(*AOptions.Depth));
    // An unset --types falls back to the default file types, but an empty string the user set is
    // kept as given.
    AInfo->SetFileTypes(AOptions.Types.value_or(GetUrlInfo()->GetDefaultFileTypes()));
    if (AOptions.SiteRule)
        AInfo->SetLimits(*AOptions.SiteRule);
    if (AOptions.PlainLinks)
        AInfo->SetWideLinkSearch(false);
    // Render and FullSize are always written, so they replace what the run flow set. PlainLinks
    // and NoRobots can only turn their features off.
    AInfo->SetRender(AOptions.Render);
    AInfo->SetFullSize(AOptions.FullSize);
    if (AOptions.NoRobots)
        AInfo->SetHonorRobots(false);
    AInfo->SetUrlPatterns(AOptions.UrlPatterns);
}
