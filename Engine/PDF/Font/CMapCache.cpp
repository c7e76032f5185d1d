#include "Engine/PDF/Font/CMapCache.h"

#include "Engine/PDF/Font/CMap.h"

namespace {

bool SameKey(const CDPKCMap* cmap, const char* collection, const char* name, uint64_t textKey)
{
    return cmap != nullptr && cmap->GetTextKey() == textKey && cmap->GetCollection() == (collection != nullptr ? collection : "") &&
           cmap->GetName() == (name != nullptr ? name : "");
}

} // namespace

CDPKCMap* CDPKCMapCache::Get(const char* collection, const char* name, const char* embeddedText)
{
    const uint64_t textKey = DPKCMapTextKey(embeddedText);
    {
        std::lock_guard<std::mutex> guard(m_lock);
        for (int i = 0; i < kSlotCount; ++i) {
            if (SameKey(m_slots[i], collection, name, textKey)) {
                CDPKCMap* found = m_slots[i];
                for (int j = i; j > 0; --j)
                    m_slots[j] = m_slots[j - 1];
                m_slots[0] = found;
                found->AddRef();
                return found;
            }
        }
    }
    CDPKCMap* made = CDPKCMap::Create(this, collection, name, embeddedText);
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

void CDPKCMapCache::Destroy()
{
    std::lock_guard<std::mutex> guard(m_lock);
    for (CDPKCMap*& slot : m_slots) {
        if (slot != nullptr)
            slot->Release();
        slot = nullptr;
    }
}
