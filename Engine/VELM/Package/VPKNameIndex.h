// The package's index from part names to their entries (oldest first:
// sections in chain order, then table order).
//
// A book's open looks up a handful of its hundreds of parts, so the index is
// a flat table of parts found through a hash of the name: filling it costs a
// hash and an append per entry, not a tree of copied keys. Walks in name
// order (saving, listing, the folder tree, checksums) sort the parts when
// first asked and keep that order until a part comes or goes.
//
// A part's key is the name of the entry that made it, wide or as the ASCII
// bytes a name read from the file stays in; entries and the tables they
// were read from stay alive until the index is cleared (the package retires
// sections, never frees them, while it is open), so the key does too.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <vector>

#include "Engine/Base/WideString.h"
#include "Engine/VELM/Package/VPKEntry.h"

// A part's entries, oldest first. Nearly every part of a book has one or two:
// those are held in place, so indexing a part allocates nothing.
class CVPKEntryList {
public:
    using const_iterator = CVPKEntry* const*;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    size_t size() const { return m_size; }
    bool empty() const { return m_size == 0; }
    CVPKEntry* const* data() const { return m_size <= kInline ? m_inline : m_heap.data(); }
    CVPKEntry* operator[](size_t i) const { return data()[i]; }
    CVPKEntry* front() const { return data()[0]; }
    CVPKEntry* back() const { return data()[m_size - 1]; }
    const_iterator begin() const { return data(); }
    const_iterator end() const { return data() + m_size; }
    const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
    const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }
    // Throws std::bad_alloc, leaving the list as it was, as a vector would.
    void push_back(CVPKEntry* entry);
    void pop_back();

private:
    static constexpr size_t kInline = 2;
    CVPKEntry* m_inline[kInline] = {};
    std::vector<CVPKEntry*> m_heap; // every entry, once there are more than kInline
    size_t m_size = 0;
};

// A part's name as the index holds it: a wide string's characters, or the
// bytes of a plain ASCII name, each byte one character.
class VPKPartName {
public:
    static VPKPartName Of(const CWideString& name);
    static VPKPartName Of(const CVPKEntry& entry);

    uint32_t Length() const { return m_length; }
    uint32_t At(uint32_t i) const
    {
        return m_wide != nullptr ? static_cast<uint32_t>(m_wide[i]) : static_cast<uint8_t>(m_ascii[i]);
    }
    CWideString ToString() const;
    bool operator==(const VPKPartName& other) const;
    // The order of CWideString::Compare: character by character, a name
    // before the longer names it begins.
    bool operator<(const VPKPartName& other) const;
    bool StartsWith(const VPKPartName& prefix) const;
    uint64_t Hash() const;

private:
    const wchar_t* m_wide = nullptr;
    const char* m_ascii = nullptr;
    uint32_t m_length = 0;
};

class CVPKNameIndex {
public:
    using EntryList = CVPKEntryList;
    struct Part {
        VPKPartName name;
        uint64_t hash;
        EntryList entries;
    };

    CVPKNameIndex() = default;
    CVPKNameIndex(const CVPKNameIndex&) = delete;
    CVPKNameIndex& operator=(const CVPKNameIndex&) = delete;

    // The part of that name, or null.
    Part* Find(const CWideString& name);
    const Part* Find(const CWideString& name) const;
    bool Contains(const CWideString& name) const { return Find(name) != nullptr; }
    // The part of that name, made with no entries when absent; the name must
    // live as long as the part (an entry's own name). Null when memory runs
    // out. The pointer holds until the next Obtain, Add or Erase.
    Part* Obtain(const CWideString& name) { return Obtain(VPKPartName::Of(name)); }
    Part* Obtain(const VPKPartName& name);
    // Appends the entry to its name's part; false when memory runs out.
    bool Add(CVPKEntry* entry);
    // Room for parts: a package's open knows how many entries it reads.
    void Reserve(size_t parts);
    // Takes the part out (a pointer from Find or Obtain).
    void Erase(Part* part);
    void Clear();
    size_t Size() const { return m_parts.size(); }

    // The parts in name order; safe to call from several readers at once.
    const std::vector<const Part*>& Ordered() const;
    // The position in Ordered() of the first part whose name is not less
    // than name.
    size_t LowerBound(const std::vector<const Part*>& ordered, const CWideString& name) const;
    // Whether some part whose name begins with prefix passes keep (called
    // with the part's entries). Through the name order when it is at hand;
    // else one pass over the parts: a single question about a folder, as a
    // book's open asks, costs less than sorting every name of the package.
    template <class Keep>
    bool AnyStartingWith(const CWideString& prefix, Keep&& keep) const;

private:
    // The slot of the table where name is or would go.
    size_t Probe(const VPKPartName& name, uint64_t hash) const;
    bool Grow(size_t parts);
    void Rehash();

    std::vector<Part> m_parts;
    // Open addressing with linear probing: 0 empty, else a part's index + 1.
    std::vector<uint32_t> m_slots;
    mutable std::mutex m_orderMutex;
    mutable std::vector<const Part*> m_ordered;
    mutable bool m_orderValid = false;
};

template <class Keep>
bool CVPKNameIndex::AnyStartingWith(const CWideString& prefix, Keep&& keep) const
{
    const VPKPartName key = VPKPartName::Of(prefix);
    bool sorted = false;
    {
        const std::lock_guard<std::mutex> hold(m_orderMutex);
        sorted = m_orderValid;
    }
    // The order, once valid, changes only with the parts, under the
    // package's write lock: the caller's read lock keeps it.
    if (sorted) {
        for (size_t i = LowerBound(m_ordered, prefix); i < m_ordered.size() && m_ordered[i]->name.StartsWith(key); ++i)
            if (keep(m_ordered[i]->entries))
                return true;
        return false;
    }
    for (const Part& part : m_parts)
        if (part.name.StartsWith(key) && keep(part.entries))
            return true;
    return false;
}
