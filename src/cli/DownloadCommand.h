#pragma once

#include <QString>

#include <optional>

#include "CrawlOptions.h"

// What `trovex-cli URL` was asked; unset values come from Settings.ini, as in the window.
struct DownloadOptions
{
    QString Url;
    QString InputFile; // -i: a list of URLs, "-" for standard input; no analysis
    std::optional<QString> Output; // relative to the current folder; the current folder when unset
    CrawlOptions Crawl;
    std::optional<int> Jobs;
    std::optional<int> Split;
    std::optional<int> Retries;
    std::optional<int> SaveScheme;
    std::optional<int> WaitMs;    // --wait: between two requests to one host
    std::optional<int> LimitRate; // --limit-rate: bytes a second, all downloads together
    bool Quiet = false;
    bool NoClobber = false; // a file whose save name exists is skipped
    bool Overwrite = false; // a file whose save name exists is replaced
    bool KeepDuplicates = false; // a file whose bytes are saved already is written again
};

// trovex-cli [options] URL: the main window's Download command without a window: analysis,
// every found file into the download list, downloading into the save folder, "All done.".
// Returns the Console exit codes: 0 when every wanted file was saved, 1 when some file or the
// start page failed, 2 for bad arguments or a save folder that cannot be made, 130 when stopped.
int RunDownloadCommand(const DownloadOptions &AOptions);
