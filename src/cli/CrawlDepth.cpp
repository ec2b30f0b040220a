/*
 * Walks the crawl tree depth-first with an explicit stack. It descends only through nodes whose
 * state is unsStart and returns the largest Level among them. A null root, or a root not in that
 * state, gives -1.
 */
#include "CrawlDepth.h"

#include <QList>

#include "analysis/CrawlTree.h"

int CrawlDepth(const TyaUrlNode *ARoot)
{
    int depth = -1;
    QList<const TyaNode *> nodes;
    if (ARoot)
        nodes.append(ARoot);
    while (!nodes.isEmpty()) {
        const auto *node = static_cast<const TyaUrlNode *>(nodes.takeLast());
        if (node->NodeState() != unsStart)
            continue;
        depth = qMax(depth, node->Level());
        for (int i = 0; i < node->ChildCount(); ++i)
            nodes.append(node->ChildNode(i));
    }
    return depth;
}
