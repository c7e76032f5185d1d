#include "Engine/PDF/Font/UnicodeTableCache.h"

#include "Engine/PDF/Font/UnicodeTable.h"

CDPKUnicodeTable* CDPKUnicodeTableCache::Get(const char* collection)
{
    if (collection != nullptr && collection[0] != '\0') {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < kSlotCount; ++i) {
            CDPKUnicodeTable* table = m_slots[i];
            if (table != nullptr && table->GetName() == collection) {
                for (int j = i; j > 0; --j)
                    m_slots[j] = m_slots[j - 1];
                m_slots[0] = table;
                table->AddRef();
                return table;
            }
        }
    }
    CDPKUnicodeTable* made = CDPKUnicodeTable::LoadCIDToUnicodeFile(collection);
    if (made == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_slots[kSlotCount - 1] != nullptr)
        m_slots[kSlotCount - 1]->Release();
    for (int j = kSlotCount - 1; j > 0; --j)
        m_slots[j] = m_slots[j - 1];
    m_slots[0] = made;
    made->AddRef();
    return made;
}

void CDPKUnicodeTableCache::Destroy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (CDPKUnicodeTable*& slot : m_slots) {
        if (slot != nullptr)
            slot->Release();
        slot = nullptr;
    }
}
