#pragma once

#include <QHash>
#include <QList>
#include <QSet>

#include <initializer_list>

namespace ql::json {

/// A set that keeps its elements in insertion order (a record's set member is written as a JSON list in
/// that order). Adding an element it already holds changes nothing. Two sets are equal when they hold
/// the same elements, in whatever order.
template<typename T>
class OrderedSet {
public:
    OrderedSet() = default;
    OrderedSet(std::initializer_list<T> values)
    {
        for (const T& value : values)
            insert(value);
    }

    /// Adds a value; false when it was already there.
    bool insert(const T& value)
    {
        if (m_index.contains(value))
            return false;
        m_index.insert(value);
        m_items.append(value);
        return true;
    }

    bool contains(const T& value) const { return m_index.contains(value); }
    qsizetype size() const { return m_items.size(); }
    bool isEmpty() const { return m_items.isEmpty(); }
    /// The elements in insertion order.
    const QList<T>& values() const { return m_items; }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

    friend bool operator==(const OrderedSet& a, const OrderedSet& b) { return a.m_index == b.m_index; }

    /// Independent of the order, as equality is.
    friend size_t qHash(const OrderedSet& set, size_t seed = 0)
    {
        size_t sum = 0;
        for (const T& value : set.m_items)
            sum += qHash(value);
        return qHash(sum, seed);
    }

private:
    QList<T> m_items;
    QSet<T> m_index;
};

} // namespace ql::json
