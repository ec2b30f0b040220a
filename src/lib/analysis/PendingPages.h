#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <deque>

#include "analysis/CrawlTree.h"

// A page waiting for a fetch thread. A plain link (TyaUrlNode::IsPlainLink) waits as the few
// fields its node is made again from, parked outside the tree; any other waits as its node.
struct TyaWaitingPage
{
    TyaUrlNode *Node = nullptr; // the node itself, or a parked link's page
    QString Url;                // a parked link's, as Title and the rest
    QString Title;
    int Level = 0;
    int Reason = 0; // in the queue's reasons
    bool Parked = false;
    bool IsLast = false;
    bool Started = false; // started, reported and let through before it came to wait
};

// The pages of a crawl waiting for a fetch thread, oldest first. A crawl may queue tens of
// thousands at once, nearly all plain links: a node of each would cost several times what
// its link does. Main thread only.
class TyaPendingPages
{
public:
    qsizetype Count() const;
    bool IsEmpty() const;
    // Queues ANode, which waits for no fetch yet; AStarted when the engine started, reported
    // and let it through already. A plain link is freed here: ANode is not to be used after
    // the call.
    void Append(TyaUrlNode *ANode, bool AStarted);
    // The oldest page, out of the queue, and whether it was started; a plain link is made a
    // node again, the last child of its page, not yet connected to the engine's events.
    TyaUrlNode *TakeFirst(bool &AStarted);
    // Forgets every page; a parked link's page does not end by it.
    void Clear();

private:
    int ReasonIndex(const QString &AReason);

    std::deque<TyaWaitingPage> FPages;
    // The few reasons links are taken for ("a href"), each kept once.
    QStringList FReasons;
    QHash<QString, int> FReasonIndexes;
};
