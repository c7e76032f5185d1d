/*
 * Numbers copied IDs from a running counter and remembers the old-to-new pairs, so Add must see an
 * ID before Translate can change a reference to it.
 */
#include "Engine/VELM/Binding/IDMap.h"

#include <new>

void CXEKIDMap::Init(int32_t value)
{
    counter = value;
    startValue = value;
    m_map.reset(new (std::nothrow) std::map<int32_t, int32_t>());
    m_units.clear();
}

void CXEKIDMap::Destroy()
{
    m_map.reset();
    m_units.clear();
}

int32_t CXEKIDMap::Add(int32_t old)
{
    if (m_map == nullptr)
        return old;
    ++counter;
    try {
        // emplace keeps an existing entry: with the counter at 10, adding 7 twice returns 11 and
        // 12, yet 7 still translates to 11.
        m_map->emplace(old, counter);
    } catch (const std::bad_alloc&) {
        // The number is handed out; only its later translation is lost.
    }
    return counter;
}

int32_t CXEKIDMap::Translate(int32_t old) const
{
    if (m_map == nullptr)
        return old;
    const auto found = m_map->find(old);
    return found != m_map->end() ? found->second : old;
}

void CXEKIDMap::Reset() { m_map.reset(new (std::nothrow) std::map<int32_t, int32_t>()); }
