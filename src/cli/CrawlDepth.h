#pragma once

class TyaUrlNode;

// The deepest level the crawl is working on below ARoot (the start page being level 0): the
// largest level of a node being fetched or waiting for its children; -1 when none is.
int CrawlDepth(const TyaUrlNode *ARoot);
