// The unit IDs of a package: the running maximum handed out so far, from
// which new resources and graphic units take theirs.
#pragma once

#include <cstdint>
#include <map>

class CXEKIDMap {
public:
    // Counter and start value become value; the map is emptied.
    void Init(int32_t value);
    // Frees the map.
    void Destroy();
    // Enters the object under its unit ID: false when the ID is taken (the
    // first object keeps it). Out of memory raises std::bad_alloc.
    bool Register(int32_t id, void* object) { return m_units.emplace(id, object).second; }

    int32_t counter = 0; // the running maximum
    int32_t startValue = 0;

private:
    std::map<int32_t, void*> m_units;
};
