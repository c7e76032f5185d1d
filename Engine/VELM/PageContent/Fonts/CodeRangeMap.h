// Values by character code kept as ranges of codes: a width table may give
// one width to every code of a huge range ("0 2000000 500"), which stays one
// entry here instead of one per code. Ranges never overlap; a code that
// already has a value keeps it (the first value given wins).
#pragma once

#include <cstdint>
#include <iterator>
#include <map>

template <class Value>
class CXEKCodeRangeMap {
public:
    struct Range {
        uint32_t last = 0;
        Value value{};
    };

    bool IsEmpty() const { return m_ranges.empty(); }
    size_t GetRangeCount() const { return m_ranges.size(); }
    const std::map<uint32_t, Range>& GetRanges() const { return m_ranges; }

    // Gives value to the codes of first..last that have none yet.
    void Insert(uint32_t first, uint32_t last, const Value& value)
    {
        uint32_t code = first;
        auto next = m_ranges.upper_bound(code);
        if (next != m_ranges.begin()) {
            auto before = std::prev(next);
            if (before->second.last >= code) {
                if (before->second.last >= last)
                    return;
                code = before->second.last + 1;
            }
        }
        while (code <= last) {
            if (next == m_ranges.end() || next->first > last) {
                m_ranges.emplace(code, Range{last, value});
                return;
            }
            if (next->first > code)
                m_ranges.emplace(code, Range{next->first - 1, value});
            if (next->second.last >= last)
                return;
            code = next->second.last + 1;
            ++next;
        }
    }

    const Value* Find(uint32_t code) const
    {
        auto next = m_ranges.upper_bound(code);
        if (next == m_ranges.begin())
            return nullptr;
        const auto& before = *std::prev(next);
        return before.second.last >= code ? &before.second.value : nullptr;
    }

    // Takes the code out; true when it had a value (stored in *value).
    bool Erase(uint32_t code, Value* value)
    {
        auto next = m_ranges.upper_bound(code);
        if (next == m_ranges.begin())
            return false;
        auto it = std::prev(next);
        if (it->second.last < code)
            return false;
        const uint32_t first = it->first;
        const Range range = it->second;
        *value = range.value;
        m_ranges.erase(it);
        if (first < code)
            m_ranges.emplace(first, Range{code - 1, range.value});
        if (range.last > code)
            m_ranges.emplace(code + 1, Range{range.last, range.value});
        return true;
    }

private:
    std::map<uint32_t, Range> m_ranges; // first code -> range
};
