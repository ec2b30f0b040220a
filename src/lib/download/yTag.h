#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <vector>

// One URL with the tag text (folder name) given to it. The table finds entries by their URL:
// it is set when the entry is added and not changed after.
class TyaTagItem
{
public:
    QString Tag;
    QString Url;

    void Assign(const TyaTagItem &ASource);
};

// A table of URLs with a tag text each, consulted first when tag texts are derived.
// One shared instance: GetTagManager.
class TyaTagManager
{
public:
    int TagCount() const;
    // The entry of AUrl (its empty tag filled with ATag), or a new entry; nothing for a blank URL.
    TyaTagItem *AddTag(const QString &AUrl, const QString &ATag);
    void DeleteTag(int AItemIndex);
    // The entry whose URL equals AUrl without regard to case, or -1; looked up by hash.
    int IndexOfUrl(const QString &AUrl) const;
    TyaTagItem *GetTagItem(int AIndex) const;
    bool CheckTagIndex(int AIndex) const;
    void Clear();

private:
    std::vector<std::unique_ptr<TyaTagItem>> FTagList;
    // Positions by case-folded URL; the table holds each URL once.
    QHash<QString, int> FIndexByUrl;
};

TyaTagManager *GetTagManager();
