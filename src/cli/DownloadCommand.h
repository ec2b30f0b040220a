#pragma once

#include <QString>

#include <optional>

#include "CrawlOptions.h"

// What `trovex-cli URL` was asked; unset values come from Settings.ini, as in the window.
struct DownloadOptions
{
    QString Url;
    QString InputFile; // -i: a list of URLs, "-" for standard input; no analysis
    std::optional<QString> Output;
    CrawlOptions Crawl;
    std::optional<int> Jobs;
    std::optional<int> Split;
    std::optional<int> Retries;
    std::optional<int> SaveScheme;
    bool Quiet = false;
};

// trovex-cli [options] URL: the main window's Download command without a window: analysis,
// every found file into the download list, downloading into the save folder, "All done.".
// Returns 0 when every file finished, 1 when some file or page failed, 2 for bad arguments or
// a save folder that cannot be created.
int RunDownloadCommand(const DownloadOptions &AOptions);
