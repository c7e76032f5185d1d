// The ID table of a resource part: resources by ID, the first of an ID
// kept. Parts list their resources mostly in rising ID order, so those go
// into a flat sorted array (appended, found by halving); the few that come
// out of order go into a tree beside it, which keeps a hostile part in any
// order as cheap as a tree alone.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class CXEKIdObject;

class CXEKResourceIdIndex {
public:
    using Entry = std::pair<int32_t, CXEKIdObject*>;

    // False when the ID is present already (the first entry stays). May
    // throw std::bad_alloc.
    bool Insert(int32_t id, CXEKIdObject* object)
    {
        if (m_sorted.empty() || id > m_sorted.back().first) {
            // Every ID of the tree lies below the array's last one.
            m_sorted.emplace_back(id, object);
            return true;
        }
        if (FindSorted(id) != m_sorted.end())
            return false;
        return m_late.emplace(id, object).second;
    }

    CXEKIdObject* Find(int32_t id) const
    {
        const auto found = FindSorted(id);
        if (found != m_sorted.end())
            return found->second;
        if (m_late.empty())
            return nullptr;
        const auto late = m_late.find(id);
        return late != m_late.end() ? late->second : nullptr;
    }

    // Takes out the entry of the ID when it holds the object (any object
    // when null); true when one went.
    bool Erase(int32_t id, const CXEKIdObject* object = nullptr)
    {
        const auto found = FindSorted(id);
        if (found != m_sorted.end()) {
            if (object != nullptr && found->second != object)
                return false;
            m_sorted.erase(found);
            return true;
        }
        const auto late = m_late.find(id);
        if (late == m_late.end() || (object != nullptr && late->second != object))
            return false;
        m_late.erase(late);
        return true;
    }

    void Clear()
    {
        m_sorted.clear();
        m_late.clear();
    }
    bool Empty() const { return m_sorted.empty() && m_late.empty(); }
    size_t Size() const { return m_sorted.size() + m_late.size(); }

    // Calls visit(id, object) in rising ID order until it answers true;
    // true when it did.
    template <class Visit>
    bool Any(Visit visit) const
    {
        auto late = m_late.begin();
        for (const Entry& entry : m_sorted) {
            for (; late != m_late.end() && late->first < entry.first; ++late)
                if (visit(late->first, late->second))
                    return true;
            if (visit(entry.first, entry.second))
                return true;
        }
        for (; late != m_late.end(); ++late)
            if (visit(late->first, late->second))
                return true;
        return false;
    }
    template <class Visit>
    void ForEach(Visit visit) const
    {
        Any([&](int32_t id, CXEKIdObject* object) {
            visit(id, object);
            return false;
        });
    }

private:
    std::vector<Entry>::const_iterator FindSorted(int32_t id) const
    {
        // Pages name the same unit again and again and their draw
        // parameters in rising order: the last hit and the entry after it
        // answer most lookups without a search.
        const size_t hint = m_hint.load(std::memory_order_relaxed);
        const size_t size = m_sorted.size();
        if (hint < size && m_sorted[hint].first == id)
            return m_sorted.begin() + static_cast<std::ptrdiff_t>(hint);
        if (hint + 1 < size && m_sorted[hint + 1].first == id) {
            m_hint.store(hint + 1, std::memory_order_relaxed);
            return m_sorted.begin() + static_cast<std::ptrdiff_t>(hint + 1);
        }
        const auto at = std::lower_bound(m_sorted.begin(), m_sorted.end(), id,
                                         [](const Entry& entry, int32_t wanted) { return entry.first < wanted; });
        if (at == m_sorted.end() || at->first != id)
            return m_sorted.end();
        m_hint.store(static_cast<size_t>(at - m_sorted.begin()), std::memory_order_relaxed);
        return at;
    }

    std::vector<Entry> m_sorted;
    // Where the last lookup hit; any value is safe, lookups on several
    // threads at once only move it.
    mutable std::atomic<size_t> m_hint{0};
    std::map<int32_t, CXEKIdObject*> m_late;
};
