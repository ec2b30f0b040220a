#include "download/yTag.h"

#include "foundation/yUrlUtils.h"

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
    if (TyaTagItem *item = GetTagItem(IndexOfUrl(AUrl))) {
        if (item->Tag.isEmpty())
            item->Tag = ATag;
        return item;
    }
    auto item = std::make_unique<TyaTagItem>();
    item->Url = AUrl;
    item->Tag = ATag;
    FTagList.push_back(std::move(item));
    return FTagList.back().get();
}

void TyaTagManager::DeleteTag(int AItemIndex)
{
    if (CheckTagIndex(AItemIndex))
        FTagList.erase(FTagList.begin() + AItemIndex);
}

int TyaTagManager::IndexOfUrl(const QString &AUrl) const
{
    for (int i = 0; i < TagCount(); ++i) {
        if (FTagList[i]->Url.compare(AUrl, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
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
    while (!FTagList.empty())
        FTagList.pop_back();
}

TyaTagManager *GetTagManager()
{
    static TyaTagManager instance;
    return &instance;
}
