#pragma once

#include <functional>

class TyaAnalysisController;

// -v/--verbose for the crawl: each page or type check answered, with its HTTP status, and each
// link found that is neither a wanted file nor followed, with why, one "trovex-cli: verbose: "
// line each on standard error. ABeforeLine runs before each line (a live line is cleared).
void TellCrawlVerbosely(TyaAnalysisController &AAnalysis, std::function<void()> ABeforeLine);
