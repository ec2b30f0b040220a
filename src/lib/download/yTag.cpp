/*
 * Keeps a table of URLs with a tag text each, held as owned entries in a vector, with a hash from
 * case-folded URL to vector position for lookup. Every add, delete and clear updates both
 * together, so the hash always points at current positions.
 */
#include "download/yTag.h"

#include "foundation/yUrlUtils.h"

namespace {

// Case folding gives URLs that differ only in letter case one key.
QString TagKey(const QString &AUrl)
{
    return AUrl.toCaseFolded();
}

}

void TyaTagItem::Assign(const TyaTagItem &ASource)
{
    Tag = ASource.Tag;
    Url = ASource.Url;
}

int TyaTagManager::TagCount() const
{
    return int(FTagList.size());
}

TyaTagItem *TyaTagManager::AddTag(const QString &AUrl, const QString &ATag)
{
    if (TrimBlanks(AUrl).isEmpty())
        return nullptr;
    // An unknown URL gives -1, which GetTagItem turns into null; a known entry keeps any tag it
    // already has.
    if (TyaTagItem *item = GetTagItem(IndexOfUrl(AUrl))) {
        if (item->Tag.isEmpty())
            item->Tag = ATag;
        return item;
    }
    auto item = std::make_unique<TyaTagItem>();
    item->Url = AUrl;
    item->Tag = ATag;
    // The count before the push is the new entry's position: with 3 entries it goes to index 3.
    FIndexByUrl.insert(TagKey(AUrl), TagCount());
    FTagList.push_back(std::move(item));
    return FTagList.back().get();
}

void TyaTagManager::DeleteTag(int AItemIndex)
{
    if (!CheckTagIndex(AItemIndex))
        return;
    FIndexByUrl.remove(TagKey(FTagList[AItemIndex]->Url));
    FTagList.erase(FTagList.begin() + AItemIndex);
    // Erasing shifts later entries down by one, so their positions are rewritten: deleting entry 1
    // of 4 renumbers entries 2 and 3 to 1 and 2.
    for (int i = AItemIndex; i < TagCount(); ++i)
        FIndexByUrl[TagKey(FTagList[i]->Url)] = i;
}

int TyaTagManager::IndexOfUrl(const QString &AUrl) const
{
    return FIndexByUrl.value(TagKey(AUrl), -1);
}

TyaTagItem *TyaTagManager::GetTagItem(int AIndex) const
{
    return CheckTagIndex(AIndex) ? FTagList[AIndex].get() : nullptr;
}

bool TyaTagManager::CheckTagIndex(int AIndex) const
{
    return AIndex >= 0 && AIndex < TagCount();
}

void TyaTagManager::Clear()
{
    FIndexByUrl.clear();
    while (!FTagList.empty())
        FTagList.pop_back();
}

TyaTagManager *GetTagManager()
{
    // A function-local static, built on the first call and shared after that.
    static TyaTagManager instance;
    return &instance;
}
