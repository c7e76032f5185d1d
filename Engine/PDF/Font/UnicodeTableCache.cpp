#include "Engine/PDF/Font/UnicodeTableCache.h"

#include <string>

#include "Engine/PDF/Font/UnicodeTable.h"

CDPKUnicodeTable* CDPKUnicodeTableCache::Get(const char* collection)
{
    // An empty name never matches: it is looked for in the resource folder
    // (where it names no file) each time.
    if (collection != nullptr && collection[0] != '\0') {
        const std::string wanted = collection;
        std::lock_guard<std::mutex> guard(m_lock);
        CDPKUnicodeTable* found =
            m_slots.Find([&](const CDPKUnicodeTable& table) { return table.GetName() == wanted; });
        if (found != nullptr)
            return found;
    }
    CDPKUnicodeTable* made = CDPKUnicodeTable::LoadCIDToUnicodeFile(collection);
    if (made == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    m_slots.Insert(made);
    return made;
}

void CDPKUnicodeTableCache::Destroy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_slots.Clear();
}
