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
        FPages.push_back({ANode, nullptr, {}, {}, {}, 0, false, AStarted});
        return;
    }
    TyaUrlNode *parent = ANode->ParentUrlNode();
    FPages.push_back(
        {nullptr, parent, ANode->Url(), ANode->Title(), ANode->Reason(), ANode->Level(), ANode->IsLast(), AStarted});
    parent->ParkChild(ANode);
}

TyaUrlNode *TyaPendingPages::TakeFirst(bool &AStarted)
{
    if (FPages.empty())
        return nullptr;
    TyaWaitingPage page = std::move(FPages.front());
    FPages.pop_front();
    AStarted = page.Started;
    if (page.Node)
        return page.Node;
    TyaUrlNode *node = page.Parent->ReturnWaitingChild();
    node->SetUrl(page.Url);
    node->SetTitle(page.Title);
    node->SetReason(page.Reason);
    node->SetLevel(page.Level);
    node->SetIsLast(page.IsLast);
    return node;
}

void TyaPendingPages::Clear()
{
    // The pages of parked links are still in the tree: nothing frees a page while it waits
    // for a child.
    for (const TyaWaitingPage &page : FPages) {
        if (page.Parent)
            page.Parent->DropWaitingChild();
    }
    FPages.clear();
}
