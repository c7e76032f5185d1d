/*
 * Owns the painted items of one list and answers point lookups on them. Append takes a reference
 * on the object and takes over the state, and ReleaseAll gives both up again. A lookup walks the
 * items from first to last and goes down into the list that a form item's own run produced.
 */
#include "Engine/PDF/Graphics/ResourceUseList.h"

#include "Engine/PDF/Graphics/Form.h"
#include "Engine/PDF/Graphics/GraphicsState.h"
#include "Engine/PDF/Graphics/ResourceObject.h"

#include <new>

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

int CDPKResourceUseList::Add(const DPKPaintedItem& item) { return Append(item, kDPKItemNested) ? 1 : 0; }

bool CDPKResourceUseList::Append(const DPKPaintedItem& item, int32_t stateWord)
{
    if (item.object == nullptr)
        return false;
    try {
        // The push comes before AddRef, so when memory runs out the object's count and the
        // ownership of the state are unchanged.
        m_items.push_back(item);
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_items.back().stateWord = stateWord;
    item.object->AddRef();
    return true;
}

const CDPKResourceUseList* CDPKResourceUseList::FormItems(const DPKPaintedItem& item)
{
    return item.object->GetKind() == kDPKResourceForm ? static_cast<CDPKForm*>(item.object)->FindUseList(item.state)
                                                      : nullptr;
}

CDPKResourceObject* CDPKResourceUseList::FindObject(int kind, const double* key) const
{
    return FindObjectAt(kind, key, 0);
}

CDPKResourceObject* CDPKResourceUseList::FindObjectAt(int kind, const double* key, int depth) const
{
    for (const DPKPaintedItem& item : m_items) {
        if (item.object == nullptr)
            continue;
        // A form's inner items are tried before the form itself, so a hit inside wins. The depth
        // limit also ends the descent when forms contain each other.
        if (const CDPKResourceUseList* inner = FormItems(item); inner != nullptr && depth < kMaxFormDepth) {
            if (CDPKResourceObject* found = inner->FindObjectAt(kind, key, depth + 1))
                return found;
        }
        if (item.state == nullptr || item.object->GetKind() != kind)
            continue;
        if (!item.object->HitTest(key[0], key[1], item.state->ctm))
            continue;
        if (item.state->type3Glyph != 0)
            return nullptr;
        return item.object;
    }
    return nullptr;
}

void CDPKResourceUseList::ReleaseAll()
{
    for (DPKPaintedItem& item : m_items) {
        // Append refuses items without an object, so no null test is needed.
        item.object->Release();
        delete item.state;
    }
    m_items.clear();
}

void CDPKResourceUseList::Destroy()
{
    m_name.reset();
    // Swapping with an empty temporary frees the capacity, which clear() would keep.
    std::vector<DPKPaintedItem>().swap(m_items);
}

void CDPKResourceUseList::SetName(const char* name)
{
    if (name == nullptr)
        m_name.reset();
    else
        m_name = std::make_unique<std::string>(name);
}
