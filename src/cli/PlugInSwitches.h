#pragma once

#include <QString>

#include "CrawlOptions.h"

// Before a crawl: with NoPlugIns, the run loads no parse plug-in; otherwise each plug-in held
// off since it crashed the program is named on standard error.
void PreparePlugIns(const CrawlOptions &AOptions);

// trovex-cli --enable-plugin NAME: the plug-in of that file name, held off since it crashed the
// program, is used again. Returns 0, or 2 when no plug-in of that name was held off.
int RunEnablePlugInCommand(const QString &AName);
