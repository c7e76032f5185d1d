// The four most recently used CID-to-Unicode tables of the resource folder,
// keyed by collection name, the most recent first; each occupied slot holds
// one reference. Every lookup takes the cache's lock; a table is read
// outside it.
#pragma once

#include <mutex>

#include "Engine/PDF/Font/RecentSlots.h"

class CDPKUnicodeTable;

class CDPKUnicodeTableCache {
public:
    static constexpr int kSlotCount = 4;

    CDPKUnicodeTableCache() = default;
    CDPKUnicodeTableCache(const CDPKUnicodeTableCache&) = delete;
    CDPKUnicodeTableCache& operator=(const CDPKUnicodeTableCache&) = delete;
    ~CDPKUnicodeTableCache() { Destroy(); }

    // The collection's table with one reference for the caller; null when
    // there is none. An empty name never matches a slot.
    CDPKUnicodeTable* Get(const char* collection);
    // Releases every slot (engine shutdown).
    void Destroy();

private:
    std::mutex m_lock;
    CDPKRecentSlots<CDPKUnicodeTable, kSlotCount> m_slots;
};
