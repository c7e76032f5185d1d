// The unit IDs of a package and the renumbering of IDs in a copy.
//
// The counter is the last ID handed out. The old-to-new map renumbers the
// IDs of resources, page objects and story objects copied or merged into
// another document: each old ID gets the next number once, and later
// references to it translate to that number. Apart from it stands the
// document's table of the objects known by each unit ID.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

class CXEKIDMap {
public:
    // Counter and start value become value; a new empty map, an empty unit
    // table.
    void Init(int32_t value);
    // Frees the map (no renumbering after it) and the unit table.
    void Destroy();
    // The next number for old: a repeated old ID still takes a number and
    // keeps its first one in the map. Without a map, old itself.
    int32_t Add(int32_t old);
    // The new number of old; old itself without a map or an entry.
    int32_t Translate(int32_t old) const;
    // Starts a new empty map; the counter stays.
    void Reset();
    // The renumbering so far, and a map set back to it: several copies of
    // one source start from the same entries (those shared by all of them)
    // and each numbers the rest anew. Out of memory raises std::bad_alloc.
    std::map<int32_t, int32_t> SaveMap() const { return m_map != nullptr ? *m_map : std::map<int32_t, int32_t>(); }
    void RestoreMap(const std::map<int32_t, int32_t>& saved)
    {
        if (m_map != nullptr)
            *m_map = saved;
    }
    bool HasMap() const { return m_map != nullptr; }

    // Enters the object under its unit ID: false when the ID is taken (the
    // first object keeps it). Out of memory raises std::bad_alloc.
    bool Register(int32_t id, void* object) { return m_units.emplace(id, object).second; }

    int32_t counter = 0; // the last ID handed out
    int32_t startValue = 0;

private:
    std::unique_ptr<std::map<int32_t, int32_t>> m_map;
    std::map<int32_t, void*> m_units;
};
