// The object type of our JSON values: members in insertion order (replies and what we write keep
// their order on the wire) with lookups that stay fast in large objects. Small objects are searched
// front to back; once an object has more than `kIndexFrom` members it also keeps a hash index of
// positions. Members are stored as movable pairs, so growing an object moves its values instead of
// copying whole subtrees. Erasing is linear (the index is rebuilt); nothing else is.
//
// The interface mirrors what the JSON library asks of an object type (that of its own ordered map).
// Lookups never modify the map, so a value may be read from several threads at once.
#pragma once

#include <nlohmann/json.hpp>

#include <algorithm>
#include <compare>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace tovalia {

// Keeps the members in one vector and, for larger objects, an open-addressing table of positions
// into it. Each keyed call goes through indexOf, which scans the vector while the table is empty
// and probes the table otherwise. Additions end in appended and removals in rebuildIndex, so table
// and vector stay in step. A key must not be changed through an iterator, because the table would
// not follow. Adding or erasing can move members, so iterators and references taken earlier may no
// longer hold. The ordering and allocator parameters are accepted but unused.
template <class Key, class T, class IgnoredLess = std::less<Key>,
          class IgnoredAllocator = std::allocator<std::pair<const Key, T>>>
class IndexedOrderedMap {
public:
    using key_type = Key;
    using mapped_type = T;
    using value_type = std::pair<Key, T>;
    using Container = std::vector<value_type>;
    using iterator = typename Container::iterator;
    using const_iterator = typename Container::const_iterator;
    using reverse_iterator = typename Container::reverse_iterator;
    using const_reverse_iterator = typename Container::const_reverse_iterator;
    using size_type = typename Container::size_type;
    using difference_type = typename Container::difference_type;
    using reference = value_type &;
    using const_reference = const value_type &;
    using key_compare = std::equal_to<>;

    // Objects up to this many members are searched without an index.
    static constexpr size_type kIndexFrom = 12;

    IndexedOrderedMap() noexcept = default;
    // Values are copied from the range, and emplace keeps the first of any duplicate keys.
    template <class It>
    IndexedOrderedMap(It first, It last)
    {
        for (; first != last; ++first)
            emplace(first->first, T(first->second));
    }
    IndexedOrderedMap(std::initializer_list<value_type> init)
        : IndexedOrderedMap(init.begin(), init.end())
    {
    }

    iterator begin() noexcept { return m_items.begin(); }
    iterator end() noexcept { return m_items.end(); }
    const_iterator begin() const noexcept { return m_items.begin(); }
    const_iterator end() const noexcept { return m_items.end(); }
    const_iterator cbegin() const noexcept { return m_items.cbegin(); }
    const_iterator cend() const noexcept { return m_items.cend(); }
    reverse_iterator rbegin() noexcept { return m_items.rbegin(); }
    reverse_iterator rend() noexcept { return m_items.rend(); }
    const_reverse_iterator rbegin() const noexcept { return m_items.rbegin(); }
    const_reverse_iterator rend() const noexcept { return m_items.rend(); }

    bool empty() const noexcept { return m_items.empty(); }
    size_type size() const noexcept { return m_items.size(); }
    // A slot stores position + 1 in 32 bits with 0 kept for empty, which bounds the count as well
    // as the vector does.
    size_type max_size() const noexcept { return std::min<size_type>(m_items.max_size(), UINT32_MAX - 1); }
    void reserve(size_type n) { m_items.reserve(n); }
    void clear() noexcept
    {
        m_items.clear();
        // The slots must go with the members; left behind, they would point at positions that no
        // longer exist.
        m_slots.clear();
    }
    void swap(IndexedOrderedMap &other) noexcept
    {
        m_items.swap(other.m_items);
        m_slots.swap(other.m_slots);
    }

    // A key already present keeps its old value: the result is false with an iterator to that
    // member, and neither argument is moved from. A new key goes to the end.
    template <class KeyType>
    std::pair<iterator, bool> emplace(KeyType &&key, T &&t)
    {
        const size_type at = indexOf(key);
        if (at != npos)
            return {m_items.begin() + difference_type(at), false};
        m_items.emplace_back(std::forward<KeyType>(key), std::forward<T>(t));
        appended();
        return {std::prev(m_items.end()), true};
    }

    // An absent key is added with a default value, whereas the const overload cannot add and
    // throws std::out_of_range through at.
    template <class KeyType>
    T &operator[](KeyType &&key)
    {
        return emplace(std::forward<KeyType>(key), T{}).first->second;
    }
    template <class KeyType>
    const T &operator[](KeyType &&key) const
    {
        return at(std::forward<KeyType>(key));
    }

    template <class KeyType>
    T &at(KeyType &&key)
    {
        const size_type i = indexOf(key);
        if (i == npos)
            throw std::out_of_range("key not found");
        return m_items[i].second;
    }
    template <class KeyType>
    const T &at(KeyType &&key) const
    {
        const size_type i = indexOf(key);
        if (i == npos)
            throw std::out_of_range("key not found");
        return m_items[i].second;
    }

    template <class KeyType>
    size_type count(KeyType &&key) const
    {
        return indexOf(key) == npos ? 0 : 1;
    }

    template <class KeyType>
    iterator find(KeyType &&key)
    {
        const size_type i = indexOf(key);
        return i == npos ? m_items.end() : m_items.begin() + difference_type(i);
    }
    template <class KeyType>
    const_iterator find(KeyType &&key) const
    {
        const size_type i = indexOf(key);
        return i == npos ? m_items.end() : m_items.begin() + difference_type(i);
    }

    // The constraint leaves iterators to the overloads below; without it this template would be
    // the better match for some of them and treat the iterator as a key.
    template <class KeyType, std::enable_if_t<!std::is_convertible_v<KeyType, const_iterator>, int> = 0>
    size_type erase(KeyType &&key)
    {
        const size_type i = indexOf(key);
        if (i == npos)
            return 0;
        erase(m_items.begin() + difference_type(i));
        return 1;
    }
    iterator erase(iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(const_iterator pos) { return erase(pos, std::next(pos)); }
    iterator erase(const_iterator first, const_iterator last)
    {
        const auto it = m_items.erase(first, last);
        // Erasing shifts every later member down, so their stored positions are stale and the
        // table is built anew. Going from 13 members to 12 drops it altogether, and lookups scan
        // again.
        rebuildIndex();
        return it;
    }

    std::pair<iterator, bool> insert(value_type &&value)
    {
        return emplace(std::move(value.first), std::move(value.second));
    }
    // Looks the key up before copying, so a duplicate costs no copy of the value.
    std::pair<iterator, bool> insert(const value_type &value)
    {
        const size_type at = indexOf(value.first);
        if (at != npos)
            return {m_items.begin() + difference_type(at), false};
        m_items.push_back(value);
        appended();
        return {std::prev(m_items.end()), true};
    }
    template <typename InputIt>
    using require_input_iter = std::enable_if_t<
        std::is_convertible_v<typename std::iterator_traits<InputIt>::iterator_category, std::input_iterator_tag>>;
    template <typename InputIt, typename = require_input_iter<InputIt>>
    void insert(InputIt first, InputIt last)
    {
        for (; first != last; ++first)
            insert(*first);
    }

    // Compares the vectors alone, so order counts: the same members inserted in a different order
    // make unequal objects.
    friend bool operator==(const IndexedOrderedMap &a, const IndexedOrderedMap &b) { return a.m_items == b.m_items; }
    friend auto operator<=>(const IndexedOrderedMap &a, const IndexedOrderedMap &b) { return a.m_items <=> b.m_items; }

private:
    static constexpr size_type npos = size_type(-1);
    static constexpr std::uint32_t kEmpty = 0; // slots hold position + 1

    // Lookups take whatever std::string_view can be built from, so a literal or a view needs no
    // temporary Key.
    template <class KeyType>
    static std::string_view viewOf(const KeyType &key)
    {
        return std::string_view(key);
    }
    static std::size_t hashOf(std::string_view key) { return std::hash<std::string_view>{}(key); }

    template <class KeyType>
    size_type indexOf(const KeyType &key) const
    {
        const std::string_view wanted = viewOf(key);
        if (m_slots.empty()) {
            for (size_type i = 0; i < m_items.size(); ++i)
                if (std::string_view(m_items[i].first) == wanted)
                    return i;
            return npos;
        }
        // The slot count is a power of two, so masking with count - 1 gives the remainder and
        // wraps the probe at the end.
        const std::size_t mask = m_slots.size() - 1;
        // The loop has no bound of its own; it ends because at least half of the slots are empty.
        for (std::size_t s = hashOf(wanted) & mask;; s = (s + 1) & mask) {
            const std::uint32_t slot = m_slots[s];
            if (slot == kEmpty)
                return npos;
            // Different keys can share a run of slots, so the key text decides, not the hash.
            if (std::string_view(m_items[slot - 1].first) == wanted)
                return slot - 1;
        }
    }

    // Expects the member to be in the vector already, its key not yet in the table, and a free
    // slot to exist; it checks for no duplicates.
    void place(size_type position)
    {
        const std::size_t mask = m_slots.size() - 1;
        std::size_t s = hashOf(std::string_view(m_items[position].first)) & mask;
        while (m_slots[s] != kEmpty)
            s = (s + 1) & mask;
        m_slots[s] = std::uint32_t(position + 1);
    }

    // Keeps the index (when the object is large enough for one) at most half full.
    void rebuildIndex()
    {
        m_slots.clear();
        if (m_items.size() <= kIndexFrom)
            return;
        std::size_t capacity = 32;
        // Doubles until there are two slots per member: 13 members need 26 and fit in 32, while 17
        // need 34 and get 64.
        while (capacity < m_items.size() * 2)
            capacity *= 2;
        m_slots.assign(capacity, kEmpty);
        for (size_type i = 0; i < m_items.size(); ++i)
            place(i);
    }

    void appended()
    {
        // A vector that grows copies its elements when their move may throw and a copy is
        // possible, which here would duplicate whole subtrees.
        static_assert(std::is_nothrow_move_constructible_v<value_type>,
                      "members must move without copying when an object grows");
        // Runs after the member is in the vector. The 13th member creates the table, 14 to 16 are
        // just placed, and the 17th (34 > 32) forces a larger one. A rebuild places the new member
        // too, hence the else.
        if (m_slots.empty() ? m_items.size() > kIndexFrom : m_items.size() * 2 > m_slots.size())
            rebuildIndex();
        else if (!m_slots.empty())
            place(m_items.size() - 1);
    }

    Container m_items;
    std::vector<std::uint32_t> m_slots; // open addressing; empty while the object is small
};

} // namespace tovalia
