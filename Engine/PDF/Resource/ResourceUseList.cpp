/*
 * Keeps a list of painted items and what they hold: Add takes a reference on the object, and
 * ReleaseAll gives it back and deletes the item's state. Destroy only frees storage, so ReleaseAll
 * has to run before it, or before Init on a filled list.
 */
#include "Engine/PDF/Resource/ResourceUseList.h"

#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"

void CDPKResourceUseList::Init()
{
    m_name.reset();
    key = 0;
    m_items.clear();
    visible = 1;
    value = 0;
}

void CDPKResourceUseList::GetAt(int index, DPKPaintedItem& out) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_items.size())
        out = DPKPaintedItem{};
    else
        out = m_items[static_cast<size_t>(index)];
}

int CDPKResourceUseList::Add(const DPKPaintedItem& item)
{
    if (item.object == nullptr)
        return 0;
    m_items.push_back(item);
    m_items.back().stateWord = kDPKItemNested;
    // Taken only after the push, so a throwing push_back leaves the count unchanged.
    item.object->AddRef();
    return 1;
}

void CDPKResourceUseList::ReleaseAll()
{
    for (DPKPaintedItem& item : m_items) {
        item.object->Release();
        delete item.state;
    }
    m_items.clear();
}

void CDPKResourceUseList::Destroy()
{
    m_name.reset();
    std::vector<DPKPaintedItem>().swap(m_items);
}

void CDPKResourceUseList::SetName(const char* name)
{
    if (name == nullptr)
        m_name.reset();
    else
        m_name = std::make_unique<std::string>(name);
}
