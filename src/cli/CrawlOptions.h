#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

#include "analysis/UrlPatterns.h"
#include "download/FileFilter.h"

class CookieStore;
class TyaAnalysisInfo;
class TyaDownloadSettings;

// The options of the crawl, its requests and what they tell, the same for `trovex-cli URL` and
// `--list`; unset values come from Settings.ini and the defaults of the main window.
struct CrawlOptions
{
    std::optional<int> Depth;
    std::optional<QString> Types; // ";"-joined extensions; empty wants every link
    std::optional<int> Threads;
    std::optional<int> TimeOut;
    std::optional<int> SiteRule;
    QString CaCertificate;
    bool NoCheckCertificate = false;
    std::optional<QString> UserAgent;
    bool PlainLinks = false; // only plain href/src links, as with WideLinkSearch=0
    std::optional<QString> CookieFile; // a Netscape cookie file the run starts with
    bool NoPlugIns = false; // no parse plug-in is loaded
    bool Render = false; // pages are also rendered in headless Chromium
    QList<QByteArray> Headers; // request header lines sent with every request
    QString Referer; // sent with every request instead of the page a link was found on
    bool NoRobots = false; // pages are followed whatever robots.txt says
    bool FullSize = false; // links that wrap thumbnails are taken instead of the thumbnails
    bool Verbose = false; // requests and skipped links are told on standard error
    bool Json = false; // files found or downloaded are told as JSON lines
    TyaUrlPatterns UrlPatterns; // --accept-regex, --reject-regex on a found file's URL
    // --min-width, --min-height, --min-size, --max-size: judged as a file downloads, so --list
    // cannot apply them.
    TyaFileFilter FileFilter;
};

// Every set value within its range, the file filter's bounds agreeing, the certificate file
// readable and Chromium ready for --render; otherwise false, with the message in AError.
bool CheckCrawlOptions(const CrawlOptions &AOptions, QString &AError);
// Hands the user agent, the headers, the referer and the certificate options to every request
// of the process; warns on standard error when certificates go unchecked.
void ApplyRequestOptions(const CrawlOptions &AOptions);
// The cookie store of the run, holding the cookies of the cookie file when one was given; null,
// with the message in AError, when that file cannot be read.
std::shared_ptr<CookieStore> MakeRunCookies(const CrawlOptions &AOptions, QString &AError);
// The crawl's settings the options replace, for a run that reads them from ASettings.
void ApplyCrawlSettings(const CrawlOptions &AOptions, TyaDownloadSettings &ASettings);
// The options that set the analysis of a run up, over the settings the run flow gave it.
void ApplyCrawlOptions(const CrawlOptions &AOptions, TyaAnalysisInfo *AInfo);
