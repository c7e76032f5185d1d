#include "Engine/PDF/Font/UnicodeTableCache.h"

CDPKUnicodeTable* CDPKUnicodeTableCache::Get(const char* collection)
{
    (void)collection;
    std::lock_guard<std::mutex> guard(m_lock);
    return nullptr;
}

void CDPKUnicodeTableCache::Destroy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    // No slot is ever filled while the tables are not read.
    for (CDPKUnicodeTable*& slot : m_slots)
        slot = nullptr;
}
