// CDPKXrefTable: the parser's cross-reference entries by object number.
// Object numbers run up to the format's maximum whatever the file's length
// (a writer may number the objects of a small file in the thousands, or
// leave gaps), so the table is held in two parts: a dense array for the low
// numbers, never longer than the file has bytes, and a map for the entries
// above it that the file actually names. A tiny file naming a huge number
// therefore costs one map entry, not an array up to that number.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "Engine/PDF/Object/PdfValue.h"

// One entry of the cross-reference table, indexed by object number.
struct DPKXrefEntry {
    // Entry types.
    static constexpr int32_t kUnset = -1;
    static constexpr int32_t kFree = 0;
    static constexpr int32_t kInUse = 1;
    static constexpr int32_t kCompressed = 2;

    // Where the object's header ("n g obj") starts; -1 for none (free and
    // compressed entries, entries not set).
    int32_t offset = -1;
    // In use: the object's own number; free: the next free object number;
    // compressed: the number of the object stream that holds it.
    int32_t number = 0;
    // The generation the object must be asked for with (0 when compressed).
    int32_t generation = 0;
    int32_t type = kUnset;
    // The loaded object, or none while it is not loaded.
    CDPKValue cached;
};

class CDPKXrefTable {
public:
    // The dense part holds at most this many entries (the file's length:
    // below it every number may be used).
    void SetDenseLimit(size_t limit) { m_denseLimit = limit; }

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    // No entries, and the memory they held given back.
    void clear();
    // n unset entries.
    void assign(size_t n);
    // The table's length becomes n: new entries are unset, entries at n and
    // above go.
    void resize(size_t n);

    // Entry i (below size()), made when the file never named it.
    DPKXrefEntry& operator[](size_t i);
    // Entry i, or an unset entry when it was never made.
    const DPKXrefEntry& operator[](size_t i) const;

    // Calls visit(number, entry) for every entry made, lowest number first.
    template <typename Visit>
    void ForEach(Visit&& visit)
    {
        for (size_t i = 0; i < m_dense.size(); ++i)
            visit(i, m_dense[i]);
        for (auto& [number, entry] : m_sparse)
            visit(number, entry);
    }
    template <typename Visit>
    void ForEach(Visit&& visit) const
    {
        for (size_t i = 0; i < m_dense.size(); ++i)
            visit(i, m_dense[i]);
        for (const auto& [number, entry] : m_sparse)
            visit(number, entry);
    }

private:
    size_t m_size = 0;
    size_t m_denseLimit = 0;
    std::vector<DPKXrefEntry> m_dense;
    std::map<size_t, DPKXrefEntry> m_sparse;
};
