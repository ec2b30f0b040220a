/*
 * Keeps waiting pages in a deque, oldest first: a plain link is copied into a few fields and
 * parked off its parent, then rebuilt as that parent's last child when taken. Reason texts are
 * stored once each, and pages hold their index.
 */
#include "analysis/PendingPages.h"

#include <utility>

qsizetype TyaPendingPages::Count() const
{
    return qsizetype(FPages.size());
}

bool TyaPendingPages::IsEmpty() const
{
    return FPages.empty();
}

void TyaPendingPages::Append(TyaUrlNode *ANode, bool AStarted)
{
    if (!ANode->IsPlainLink()) {
        FPages.push_back({ANode, {}, {}, 0, 0, false, false, AStarted});
        return;
    }
    TyaUrlNode *parent = ANode->ParentUrlNode();
    FPages.push_back({parent, ANode->Url(), ANode->Title(), ANode->Level(), ReasonIndex(ANode->Reason()), true,
                      ANode->IsLast(), AStarted});
    // ParkChild frees ANode, so its fields are copied into the queue first.
    parent->ParkChild(ANode);
}

TyaUrlNode *TyaPendingPages::TakeFirst(bool &AStarted)
{
    if (FPages.empty())
        return nullptr;
    TyaWaitingPage page = std::move(FPages.front());
    FPages.pop_front();
    AStarted = page.Started;
    if (!page.Parked)
        return page.Node;
    TyaUrlNode *node = page.Node->ReturnWaitingChild();
    node->SetUrl(page.Url);
    node->SetTitle(page.Title);
    // The index came from ReasonIndex; Clear empties the reasons only together with the pages that
    // point into them.
    node->SetReason(FReasons.at(page.Reason));
    node->SetLevel(page.Level);
    node->SetIsLast(page.IsLast);
    return node;
}

void TyaPendingPages::Clear()
{
    // The pages of parked links are still in the tree: nothing frees a page while it waits
    // for a child.
    for (const TyaWaitingPage &page : FPages) {
        if (page.Parked)
            page.Node->DropWaitingChild();
    }
    FPages.clear();
    FReasons.clear();
    FReasonIndexes.clear();
}

// The first "a href" gets 0, then "img src" gets 1, and a later "a href" gets 0 again.
int TyaPendingPages::ReasonIndex(const QString &AReason)
{
    const auto found = FReasonIndexes.constFind(AReason);
    if (found != FReasonIndexes.cend())
        return *found;
    FReasons.append(AReason);
    FReasonIndexes.insert(AReason, int(FReasons.size() - 1));
    return int(FReasons.size() - 1);
}
