// The four most recently used CMaps, the most recent first; each occupied
// slot holds one reference. Pages render on worker threads, so every lookup
// takes the cache's lock; a CMap is made outside it, since its usecmap
// entries ask this cache again.
#pragma once

#include <mutex>

#include "Engine/PDF/Font/IDPKCMapSource.h"
#include "Engine/PDF/Font/RecentSlots.h"

class CDPKCMap;

class CDPKCMapCache final : public IDPKCMapSource {
public:
    static constexpr int kSlotCount = 4;

    CDPKCMapCache() = default;
    CDPKCMapCache(const CDPKCMapCache&) = delete;
    CDPKCMapCache& operator=(const CDPKCMapCache&) = delete;
    ~CDPKCMapCache() { Destroy(); }

    // The CMap of the collection with the name, with one reference for the
    // caller; null when there is none. The key is the collection, the name
    // (exact) and a digest of embeddedText: embedded CMaps that share a name
    // but differ in content are different CMaps.
    CDPKCMap* Get(const char* collection, const char* name, const char* embeddedText) override;
    // Releases every slot (engine shutdown).
    void Destroy();

private:
    std::mutex m_lock;
    CDPKRecentSlots<CDPKCMap, kSlotCount> m_slots;
};
