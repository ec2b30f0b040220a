#include "html/UrlResultSet.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <numeric>
#include <utility>

#include "foundation/AsciiText.h"
#include "foundation/UrlIdentity.h"

namespace {

constexpr qsizetype BlockLength = 32 * 1024;

// Writes the text folded code point by code point, as Qt compares without regard to case,
// and returns the units written: at most twice as many as read. ASCII text, the common case,
// takes one branch-free pass.
qsizetype FoldInto(char16_t *AOut, QStringView AText)
{
    const char16_t *in = AText.utf16();
    const qsizetype length = AText.size();
    char16_t nonAscii = 0;
    for (qsizetype i = 0; i < length; ++i) {
        nonAscii |= in[i] & 0xff80;
        AOut[i] = LowerAscii(in[i]);
    }
    if (nonAscii == 0)
        return length;
    char16_t *out = AOut;
    for (qsizetype i = 0; i < length; ++i) {
        char32_t code = in[i];
        if (QChar::isHighSurrogate(code) && i + 1 < length && QChar::isLowSurrogate(in[i + 1])) {
            code = QChar::surrogateToUcs4(in[i], in[i + 1]);
            ++i;
        }
        const char32_t folded = code < 128 ? LowerAscii(char16_t(code)) : QChar::toCaseFolded(code);
        if (QChar::requiresSurrogates(folded)) {
            *out++ = QChar::highSurrogate(folded);
            *out++ = QChar::lowSurrogate(folded);
        } else {
            *out++ = char16_t(folded);
        }
    }
    return out - AOut;
}

// A text to sort and the index of its add, which is also the order in which the adds came.
struct TSortItem {
    QStringView Text;
    qsizetype Index;
};

// The unit at ADepth, or -1 past the end, so that a text sorts before the texts it begins.
int UnitAt(const TSortItem &AItem, qsizetype ADepth)
{
    return ADepth < AItem.Text.size() ? AItem.Text[ADepth].unicode() : -1;
}

// Items that agree in their first ADepth units, ordered by the rest, then by Index.
void CompareSort(TSortItem *ABegin, TSortItem *AEnd, qsizetype ADepth)
{
    std::sort(ABegin, AEnd, [ADepth](const TSortItem &ALeft, const TSortItem &ARight) {
        const int compared = ALeft.Text.sliced(ADepth).compare(ARight.Text.sliced(ADepth));
        return compared != 0 ? compared < 0 : ALeft.Index < ARight.Index;
    });
}

// Multikey quicksort by text, then by Index: links share long prefixes, which it reads once
// per level instead of once per comparison. Small ranges, and ranges after too many uneven
// splits, go to a comparison sort, which bounds the recursion.
void SortFrom(TSortItem *ABegin, TSortItem *AEnd, qsizetype ADepth, int ASplits)
{
    while (AEnd - ABegin > 1) {
        if (AEnd - ABegin <= 16 || ASplits == 0) {
            CompareSort(ABegin, AEnd, ADepth);
            return;
        }
        const int first = UnitAt(*ABegin, ADepth);
        const int middle = UnitAt(ABegin[(AEnd - ABegin) / 2], ADepth);
        const int last = UnitAt(AEnd[-1], ADepth);
        const int pivot = std::max(std::min(first, middle), std::min(std::max(first, middle), last));
        TSortItem *less = ABegin;
        TSortItem *item = ABegin;
        TSortItem *greater = AEnd;
        while (item < greater) {
            const int unit = UnitAt(*item, ADepth);
            if (unit < pivot)
                std::swap(*less++, *item++);
            else if (unit > pivot)
                std::swap(*item, *--greater);
            else
                ++item;
        }
        SortFrom(ABegin, less, ADepth, ASplits - 1);
        SortFrom(greater, AEnd, ADepth, ASplits - 1);
        if (pivot < 0) {
            // Equal texts.
            CompareSort(less, greater, ADepth);
            return;
        }
        ABegin = less;
        AEnd = greater;
        ++ADepth;
    }
}

void SortItems(std::vector<TSortItem> &AItems)
{
    SortFrom(AItems.data(), AItems.data() + AItems.size(), 0, 64);
}

// Items of equal text, sorted by Index, ordered instead by the text AKeyOf gives for their
// index, then by Index: "A.jpg" before "a.jpg", whatever came first.
template <typename KeyOf>
void OrderTies(std::vector<TSortItem> &AItems, KeyOf AKeyOf)
{
    for (size_t i = 0; i < AItems.size();) {
        size_t end = i + 1;
        while (end < AItems.size() && AItems[end].Text == AItems[i].Text)
            ++end;
        if (end - i > 1) {
            std::sort(AItems.begin() + qsizetype(i), AItems.begin() + qsizetype(end),
                      [&](const TSortItem &ALeft, const TSortItem &ARight) {
                          const int compared = AKeyOf(ALeft.Index).compare(AKeyOf(ARight.Index));
                          return compared != 0 ? compared < 0 : ALeft.Index < ARight.Index;
                      });
        }
        i = end;
    }
}

// AUrl with scheme and host in lower case, written to AOut; returns the units written.
qsizetype IdentityInto(char16_t *AOut, QStringView AUrl)
{
    std::copy(AUrl.utf16(), AUrl.utf16() + AUrl.size(), AOut);
    const UrlCaseBlindParts parts = GetLinkCaseBlindParts(AUrl);
    for (qsizetype i = 0; i < AUrl.size(); ++i) {
        if (i < parts.SchemeEnd || (i >= parts.HostBegin && i < parts.HostEnd))
            AOut[i] = QChar(AOut[i]).toLower().unicode();
    }
    return AUrl.size();
}

}

TUrlResultSet::TUrlResultSet() = default;

TUrlResultSet::~TUrlResultSet() = default;

void TUrlResultSet::Add(QStringView AUrl, QStringView ATitle, QStringView AReason, bool AUniqued, bool AUrlOnly)
{
    // The entry as it is listed is written once, and its URL, title and reason are views of
    // it. The folded entry and the key form follow it, each only where it differs from the
    // text before it: most links are in lower case, and then one copy serves all three.
    const qsizetype restLength = 2 * (2 + ATitle.size() + AReason.size());
    char16_t *text = Room(AUrl.size() + restLength / 2 + 3 * AUrl.size() + 2 * restLength);
    qsizetype used = 0;
    const auto write = [text, &used](QStringView APart) {
        std::copy(APart.utf16(), APart.utf16() + APart.size(), text + used);
        used += APart.size();
        return QStringView(text + used - APart.size(), APart.size());
    };
    TAdd add;
    add.Url = write(AUrl);
    text[used++] = NameValueSeparator.unicode();
    add.Title = write(ATitle);
    if (!AReason.isEmpty())
        text[used++] = NameValueSeparator.unicode();
    add.Reason = write(AReason);

    char16_t *folded = text + used;
    const qsizetype urlLength = FoldInto(folded, AUrl);
    qsizetype length = urlLength;
    qsizetype keyLength = urlLength;
    if (!AUrlOnly) {
        folded[length++] = NameValueSeparator.unicode();
        length += FoldInto(folded + length, ATitle);
        keyLength = AUniqued ? urlLength : length;
        if (!AReason.isEmpty()) {
            folded[length++] = NameValueSeparator.unicode();
            length += FoldInto(folded + length, AReason);
        }
    }
    if (length <= used && QStringView(folded, length) == QStringView(text, length))
        folded = text;
    else
        used += length;
    add.Folded = QStringView(folded, length);
    add.FoldedKeyLength = keyLength;

    // The key form: the URL's identity and the same folded rest.
    char16_t *key = text + used;
    const qsizetype identityLength = IdentityInto(key, AUrl);
    if (QStringView(key, identityLength) == QStringView(folded, urlLength)) {
        add.Key = add.Folded;
    } else {
        std::copy(folded + urlLength, folded + length, key + identityLength);
        add.Key = QStringView(key, identityLength + length - urlLength);
        used += add.Key.size();
    }
    add.KeyLength = identityLength + keyLength - urlLength;
    FRoom += used;
    FRoomLength -= used;
    add.Uniqued = AUniqued;
    add.UrlOnly = AUrlOnly;
    FAdds.push_back(add);
}

void TUrlResultSet::Reserve(qsizetype ACount)
{
    FAdds.reserve(FAdds.size() + size_t(ACount));
}

void TUrlResultSet::Clear()
{
    FAdds.clear();
    FBlocks.clear();
    FRoom = nullptr;
    FRoomLength = 0;
}

QStringList TUrlResultSet::SortedTexts() const
{
    return Texts(false);
}

QStringList TUrlResultSet::PageOrderTexts() const
{
    return Texts(true);
}

QStringList TUrlResultSet::Texts(bool APageOrder) const
{
    const auto keyOf = [this](qsizetype AIndex) {
        const TAdd &add = FAdds[size_t(AIndex)];
        return add.Key.first(add.KeyLength);
    };
    const auto entryKeyOf = [this](qsizetype AIndex) { return FAdds[size_t(AIndex)].Key; };
    // Sorted by the folded key, then by the key itself, each run of adds with equal keys lies
    // together, in the order they came, and decides one entry.
    std::vector<TSortItem> items;
    items.reserve(FAdds.size());
    for (const TAdd &add : FAdds)
        items.push_back({add.Folded.first(add.FoldedKeyLength), qsizetype(&add - FAdds.data())});
    SortItems(items);
    OrderTies(items, keyOf);
    std::vector<TSortItem> entries;
    // The first add of each entry's key: the runs keep the order the adds came in.
    std::vector<qsizetype> firsts;
    bool keysAreEntries = true;
    for (size_t i = 0; i < items.size();) {
        const TAdd *entry = &FAdds[size_t(items[i].Index)];
        size_t next = i + 1;
        for (; next < items.size() && keyOf(items[next].Index) == keyOf(items[i].Index); ++next) {
            // With Uniqued a link found later with a title replaces the one found without.
            const TAdd &add = FAdds[size_t(items[next].Index)];
            const bool hasTitle = !entry->UrlOnly && !entry->Title.isEmpty();
            if (add.Uniqued && !hasTitle && !add.Title.isEmpty())
                entry = &add;
        }
        keysAreEntries = keysAreEntries && entry->KeyLength == entry->Key.size();
        entries.push_back({entry->Folded, qsizetype(entry - FAdds.data())});
        firsts.push_back(items[i].Index);
        i = next;
    }

    QStringList texts;
    texts.reserve(qsizetype(entries.size()));
    if (APageOrder) {
        // By the first add of the key, then the add that decides the entry.
        std::vector<std::pair<qsizetype, qsizetype>> placed;
        placed.reserve(entries.size());
        for (size_t i = 0; i < entries.size(); ++i)
            placed.emplace_back(firsts[i], entries[i].Index);
        std::sort(placed.begin(), placed.end());
        for (const auto &[first, index] : placed)
            texts.append(EntryText(FAdds[size_t(index)]));
        return texts;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Qt compares without regard to case in the C locale but makes case-sensitive sort keys
    // there, so that locale sorts by the case-folded texts, which gives the same order.
    if (collator.locale().language() == QLocale::C) {
        if (!keysAreEntries) {
            SortItems(entries);
            OrderTies(entries, entryKeyOf);
        }
        for (const TSortItem &entry : entries)
            texts.append(EntryText(FAdds[size_t(entry.Index)]));
        return texts;
    }
    // Entries that only the locale's collation finds equal (it ignores some characters, the
    // separator among them) are different links: both stay, in case-folded order.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(entries.size());
    for (const TSortItem &entry : entries)
        keys.push_back(collator.sortKey(EntryText(FAdds[size_t(entry.Index)])));
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](size_t ALeft, size_t ARight) {
        int compared = keys[ALeft].compare(keys[ARight]);
        if (compared == 0)
            compared = entries[ALeft].Text.compare(entries[ARight].Text);
        if (compared == 0)
            compared = entryKeyOf(entries[ALeft].Index).compare(entryKeyOf(entries[ARight].Index));
        return compared != 0 ? compared < 0 : entries[ALeft].Index < entries[ARight].Index;
    });
    for (size_t i : order)
        texts.append(EntryText(FAdds[size_t(entries[i].Index)]));
    return texts;
}

// Room for ALength units where the last block's room begins.
char16_t *TUrlResultSet::Room(qsizetype ALength)
{
    if (FRoomLength < ALength) {
        FRoomLength = std::max(BlockLength, ALength);
        FBlocks.push_back(std::make_unique_for_overwrite<char16_t[]>(size_t(FRoomLength)));
        FRoom = FBlocks.back().get();
    }
    return FRoom;
}

QString TUrlResultSet::EntryText(const TAdd &AAdd) const
{
    if (AAdd.UrlOnly)
        return AAdd.Url.toString();
    QString text;
    text.reserve(AAdd.Url.size() + 2 + AAdd.Title.size() + AAdd.Reason.size());
    text += AAdd.Url;
    text += NameValueSeparator;
    text += AAdd.Title;
    if (!AAdd.Reason.isEmpty()) {
        text += NameValueSeparator;
        text += AAdd.Reason;
    }
    return text;
}
