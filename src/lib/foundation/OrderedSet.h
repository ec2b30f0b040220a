#pragma once

#include <QHash>

#include <list>

// A set that keeps its members in the order they were added. Adding, finding and removing a
// member take constant time, so a queue of a hundred thousand entries stays cheap to keep.
// Removing a member leaves iterators to the other members valid.
template <typename T>
class TyaOrderedSet
{
public:
    using const_iterator = typename std::list<T>::const_iterator;

    bool Contains(const T &AValue) const { return FPositions.contains(AValue); }
    // Appends AValue unless it is a member already; a member keeps its place.
    void Append(const T &AValue)
    {
        if (Contains(AValue))
            return;
        FPositions.insert(AValue, FOrder.insert(FOrder.end(), AValue));
    }
    // False when AValue was no member.
    bool Remove(const T &AValue)
    {
        const auto it = FPositions.constFind(AValue);
        if (it == FPositions.cend())
            return false;
        FOrder.erase(it.value());
        FPositions.erase(it);
        return true;
    }
    void Clear()
    {
        FPositions.clear();
        FOrder.clear();
    }
    qsizetype Count() const { return FPositions.size(); }
    bool IsEmpty() const { return FOrder.empty(); }
    const_iterator begin() const { return FOrder.cbegin(); }
    const_iterator end() const { return FOrder.cend(); }

private:
    std::list<T> FOrder;
    QHash<T, typename std::list<T>::iterator> FPositions;
};
