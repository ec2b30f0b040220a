#pragma once

#include <QString>

#include <optional>

// The crawl's options, the same for `trovex-cli URL` and `--list`; unset values come from
// Settings.ini and the defaults of the main window.
struct CrawlOptions
{
    std::optional<int> Depth;
    std::optional<QString> Types; // ";"-joined extensions; empty wants every link
    std::optional<int> Threads;
    std::optional<int> TimeOut;
    std::optional<int> SiteRule;
};

// Every set value within its range; otherwise false, with the message in AError.
bool CheckCrawlOptions(const CrawlOptions &AOptions, QString &AError);
