#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <memory>
#include <vector>

// The result list of the link extractor while a page is read. An entry is the URL, the
// separator and the title, followed by the separator and the reason when there is one; or the
// URL alone with UrlOnly. Entries are kept one per key: the URL with Uniqued, else the URL and
// title; URLs compare as UrlIdentityKey does (scheme and host without regard to case, the rest
// exactly: "A.jpg" and "a.jpg" are two files), titles without regard to case. With Uniqued a
// link found later with a title replaces one found without. The list comes sorted by a
// case-insensitive, locale-aware comparison, ties broken by the case-folded text, then by the
// key form, so that entries equal without regard to case come in a fixed order.
class TUrlResultSet
{
public:
    static constexpr QChar NameValueSeparator{u'\x10'};

    TUrlResultSet();
    TUrlResultSet(const TUrlResultSet &) = delete;
    TUrlResultSet &operator=(const TUrlResultSet &) = delete;
    ~TUrlResultSet();

    // AReason says why the link was taken (empty: not told); it is not part of the key.
    void Add(QStringView AUrl, QStringView ATitle, QStringView AReason, bool AUniqued, bool AUrlOnly);
    // Room for this many more adds, made at once.
    void Reserve(qsizetype ACount);
    void Clear();
    QStringList SortedTexts() const;
    // The same entries in the order their keys were first added: the order of the page.
    QStringList PageOrderTexts() const;

private:
    // One call of Add. Texts are copies in the blocks. The rules are applied when the list is
    // made: sorting the adds by key once costs less than looking each one up as it comes.
    struct TAdd {
        QStringView Url;
        QStringView Title;
        QStringView Reason;
        // The entry case-folded: URL, or URL, separator, title and any separator and reason.
        QStringView Folded;
        // How much of Folded the key covers: the URL with Uniqued, else URL and title.
        qsizetype FoldedKeyLength = 0;
        // Folded with the URL in its identity form; its first KeyLength units identify the entry.
        QStringView Key;
        qsizetype KeyLength = 0;
        bool Uniqued = false;
        bool UrlOnly = false;
    };

    QStringList Texts(bool APageOrder) const;
    char16_t *Room(qsizetype ALength);
    QString EntryText(const TAdd &AAdd) const;

    std::vector<TAdd> FAdds;
    // Blocks never move, so the views of the adds stay valid until Clear.
    std::vector<std::unique_ptr<char16_t[]>> FBlocks;
    char16_t *FRoom = nullptr;
    qsizetype FRoomLength = 0;
};
