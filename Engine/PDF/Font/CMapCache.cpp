#include "Engine/PDF/Font/CMapCache.h"

CDPKCMap* CDPKCMapCache::Get(const char* collection, const char* name, const char* embeddedText)
{
    (void)collection;
    (void)name;
    (void)embeddedText;
    std::lock_guard<std::mutex> guard(m_lock);
    return nullptr;
}

void CDPKCMapCache::Destroy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // No slot is ever filled while CMaps are not read.
    for (CDPKCMap*& slot : m_slots)
        slot = nullptr;
}
