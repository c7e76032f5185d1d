// The four most recently used CMaps, the most recent first; each occupied
// slot holds one reference. Pages render on worker threads, so every request
// takes the cache's lock.
#pragma once

#include <mutex>

class CDPKCMap;

class CDPKCMapCache {
public:
    static constexpr int kSlotCount = 4;

    CDPKCMapCache() = default;
    CDPKCMapCache(const CDPKCMapCache&) = delete;
    CDPKCMapCache& operator=(const CDPKCMapCache&) = delete;
    ~CDPKCMapCache() { Destroy(); }

    // The CMap of the collection with the name (from embeddedText when given),
    // with one reference for the caller; null when there is none. CMaps are
    // not read yet, so every request answers null.
    CDPKCMap* Get(const char* collection, const char* name, const char* embeddedText);
    // Releases every slot (engine shutdown).
    void Destroy();

private:
    std::mutex m_lock;
    CDPKCMap* m_slots[kSlotCount] = {};
};
