/*
 * Looks up a CMap by the digest of its embedded text, its collection and its name in the shared
 * slots, and on a miss makes one and stores it for later calls.
 */
#include "Engine/PDF/Font/CMapCache.h"

#include "Engine/PDF/Font/CMap.h"

CDPKCMap* CDPKCMapCache::Get(const char* collection, const char* name, const char* embeddedText)
{
    const std::string wantedCollection = collection != nullptr ? collection : "";
    const std::string wantedName = name != nullptr ? name : "";
    const uint64_t textKey = DPKCMapTextKey(embeddedText);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        CDPKCMap* found = m_slots.Find([&](const CDPKCMap& cmap) {
            return cmap.GetTextKey() == textKey && cmap.GetCollection() == wantedCollection &&
                   cmap.GetName() == wantedName;
        });
        if (found != nullptr)
            return found;
    }
    CDPKCMap* made = CDPKCMap::Create(this, collection, name, embeddedText);
    if (made == nullptr)
        return nullptr;
    // The lock was free while the CMap was made, so two threads that miss on one key can both get
    // here, and each returns the CMap it made.
    std::lock_guard<std::mutex> guard(m_lock);
    m_slots.Insert(made);
    return made;
}

void CDPKCMapCache::Destroy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_slots.Clear();
}
