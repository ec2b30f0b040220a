#pragma once

#include <QString>

#include "CrawlOptions.h"

// What `trovex-cli --list` was asked; unset values come from Settings.ini and the defaults of
// the main window (depth 1, the same-site rule); the types are the web's image formats.
struct ListOptions
{
    QString Url;
    CrawlOptions Crawl;
};

// trovex-cli --list: the run flow of `trovex-cli URL` with the same options, without the
// download: prints every file that download would fetch, in its order, as it is found: URL,
// TAB, referer, TAB, tag text, TAB, why the link was taken from its page ("img srcset 1600w";
// empty for the start page and with plain links); a URL's password shows as "***". Page
// errors go to standard error as "URL: message"; a last-level link that could not be checked
// for its type, or a page robots.txt keeps out, only as a warning.
// Returns 0 when no page failed, 1 when some did, 2 for bad options, a cookie file that cannot
// be read or a URL that cannot be analysed, 130 when stopped, 141 when the reader of the
// output went away.
int RunListCommand(const ListOptions &AOptions);
