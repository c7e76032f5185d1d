/*
 * Serves an outline tree by serial number, reading it from the document level by level. Init
 * creates only the root; asking GetRelatedItem for a first child makes ExpandItem read that item's
 * whole chain of children and append it to m_items. A serial is an index into m_items, and items
 * are not removed or reordered, so serials stay valid as the outline grows. The title, action and
 * page queries, and the search by page, see only items that have been read so far.
 */
#include "Engine/PDF/Document/Outline.h"

#include <cstdlib>
#include <cwchar>
#include <set>
#include <utility>

#include "Engine/Base/WideString.h"
#include "Engine/PDF/Core/TextString.h"
#include "Engine/PDF/Document/CatalogState.h"
#include "Engine/PDF/Object/BuiltinNames.h"
#include "Engine/PDF/Object/PdfDict.h"
#include "Engine/PDF/Object/PdfString.h"

namespace {

// An outline dictionary's identity: indirect ones by object number, direct
// ones by address (a direct dictionary cannot be reached twice).
std::pair<int, const void*> Identity(const CDPKValue& value)
{
    const CDPKObject* object = value.GetObject();
    if (object != nullptr && object->IsIndirect())
        return {object->GetObjNum(), nullptr};
    return {-1, object};
}

} // namespace

// Without an integer Count the result depends on First, so a leaf with no Count gives false
// although its title, action and links are already filled in. ExpandItem keeps such an item, while
// CDPKOutline::Init gives up on a root like that.
bool CDPKOutlineItem::Init(CDPKParser* itemParser, const CDPKValue& itemDictionary, DPKCatalogState* document)
{
    dictionary = itemDictionary;
    parser = itemParser;
    expanded = 0;
    const CDPKDict* dict = itemDictionary.GetDict();
    if (dict == nullptr)
        return false;

    CDPKValue text;
    dict->Get(text, DPKNames::Title);
    if (const CDPKString* s = text.GetString(); s != nullptr)
        title = DPKDecodeTextCopy(s->GetBytes(), s->GetLength());

    CDPKValue dest;
    dict->Get(dest, DPKNames::Dest);
    // Dest wins over A: the action dictionary is looked at only when Dest is absent or null.
    if (!dest.IsNone() && !dest.IsNull()) {
        action = CDPKAction::CreateFromDest(dest, document);
    } else {
        CDPKValue a;
        dict->Get(a, DPKNames::A);
        if (a.IsDict())
            action = CDPKAction::Create(a, document, "");
    }

    dict->Get(first, DPKNames::First);
    dict->Get(next, DPKNames::Next);

    CDPKValue count;
    dict->Get(count, DPKNames::Count);
    if (count.IsInteger()) {
        open = count.GetInteger() > 0 ? 1 : 0;
        return true;
    }
    open = 0;
    return first.IsDict();
}

bool CDPKOutline::Init(CDPKParser* parser, const CDPKValue& outlines, DPKCatalogState* document)
{
    m_outlines = outlines;
    m_parser = parser;
    m_document = document;
    m_nextSerial = 1;
    auto root = std::make_unique<CDPKOutlineItem>();
    if (!root->Init(parser, outlines, document))
        return false;
    root->serial = 0;
    root->parent = 0;
    // The root has to land at index 0, and m_nextSerial starts at 1 to match the next index.
    m_items.push_back(std::move(root));
    return true;
}

void* CDPKOutline::GetInterface(int id)
{
    if (id == kDPKOutlineInterfaceObject || id == kDPKOutlineInterfaceOutline)
        return this;
    return nullptr;
}

int CDPKOutline::Release()
{
    // The count is kept in a local because the object may be gone by the time it is returned.
    const int left = --m_refCount;
    if (left <= 0)
        delete this;
    return left;
}

CDPKOutlineItem* CDPKOutline::ItemAt(int serial)
{
    return serial >= 0 && serial < ItemCount() ? m_items[static_cast<size_t>(serial)].get() : nullptr;
}

int CDPKOutline::GetChildCount()
{
    const CDPKDict* dict = m_outlines.GetDict();
    if (dict != nullptr) {
        CDPKValue count;
        dict->Get(count, DPKNames::Count);
        if (count.IsInteger()) {
            // |INT_MIN| does not fit an int.
            const long long magnitude = std::llabs(static_cast<long long>(count.GetInteger()));
            // A Count of -5 gives 5, and INT_MIN is cut to 2147483647.
            return magnitude > INT32_MAX ? INT32_MAX : static_cast<int>(magnitude);
        }
    }
    return ItemCount();
}

void CDPKOutline::FillInfo(const CDPKOutlineItem& item, __DPK_OUTLINEINFO* info) const
{
    if (info == nullptr)
        return;
    info->serial = item.serial;
    info->title = item.title.get();
    // Tells only that First is a dictionary. GetRelatedItem can still find no child, for example
    // when the item is at the depth limit or First leads back to an ancestor.
    info->hasChildren = item.first.IsDict() ? 1 : 0;
    info->open = item.open;
}

int CDPKOutline::GetChildTitle(int serial, __DPK_OUTLINEINFO* info)
{
    if (serial < 1 || serial >= ItemCount())
        return 0;
    FillInfo(*m_items[static_cast<size_t>(serial)], info);
    return 1;
}

int CDPKOutline::HasChildAction(int serial)
{
    const CDPKOutlineItem* item = ItemAt(serial);
    return item != nullptr && item->action != nullptr ? 1 : 0;
}

int CDPKOutline::GetChildAction(int serial, int ignored, int* kind, void* block)
{
    (void)ignored;
    const CDPKOutlineItem* item = ItemAt(serial);
    if (item == nullptr || item->action == nullptr)
        return 0;
    // A block takes precedence, and the kind is then not written.
    if (block != nullptr)
        return item->action->GetInfo(block);
    if (kind != nullptr)
        *kind = item->action->GetType();
    return 1;
}

int CDPKOutline::GetChildPage(int serial)
{
    const CDPKOutlineItem* item = ItemAt(serial);
    if (item == nullptr || item->action == nullptr)
        return 0;
    const CDPKDestination* destination = item->action->GetDestination();
    if (destination == nullptr)
        return 0;
    return CDPKAction::DestinationPage(*destination, m_document);
}

// Counts the steps up to the root: the root gives 0, its children 1. The bound on depth ends the
// walk even if the parent links formed a loop.
int CDPKOutline::Depth(const CDPKOutlineItem& item) const
{
    int depth = 0;
    for (int serial = item.serial; serial > 0 && depth <= ItemCount(); ++depth)
        serial = m_items[static_cast<size_t>(serial)]->parent;
    return depth;
}

void CDPKOutline::ExpandItem(CDPKOutlineItem& item)
{
    // New children are stamped with m_expansions, so raising it here makes a child's stamp always
    // differ from its parent's. Expanding an item stamped 2 while the number is 2 stamps its
    // children 3; expanding its sibling next stamps 3 again.
    if (item.stamp == m_expansions)
        ++m_expansions;
    if (Depth(item) >= kMaxDepth)
        return;
    // Dictionaries the chain must not come back to: the item's ancestors,
    // the item itself and the chain's own items.
    std::set<std::pair<int, const void*>> seen;
    for (int serial = item.serial;; serial = m_items[static_cast<size_t>(serial)]->parent) {
        seen.insert(Identity(m_items[static_cast<size_t>(serial)]->dictionary));
        if (serial == 0)
            break;
    }
    const int parentSerial = item.serial;
    CDPKValue current = item.first;
    while (current.IsDict() && seen.insert(Identity(current)).second) {
        auto child = std::make_unique<CDPKOutlineItem>();
        // A child that fails its initialisation is kept all the same.
        child->Init(m_parser, current, m_document);
        // The whole chain is read in one go, so siblings get consecutive serials; the next-sibling
        // lookup in GetRelatedItem relies on this.
        child->serial = m_nextSerial++;
        child->parent = parentSerial;
        child->stamp = m_expansions;
        // Copied before the move below, which leaves child null.
        CDPKValue following = child->next;
        m_items[static_cast<size_t>(parentSerial)]->children.push_back(child->serial);
        m_items.push_back(std::move(child));
        current = following;
    }
}

int CDPKOutline::GetRelatedItem(int serial, __DPK_OUTLINEINFO* info, int how)
{
    if (m_items.empty())
        return 0;
    if (how == kDPKOutlineRoot) {
        if (info != nullptr) {
            info->serial = 0;
            info->title = nullptr;
            info->hasChildren = 1;
            info->open = 1;
        }
        return 1;
    }
    CDPKOutlineItem* item = ItemAt(serial);
    if (item == nullptr)
        return 0;
    if (how == kDPKOutlineNextSibling) {
        CDPKOutlineItem* sibling = ItemAt(serial + 1);
        // If the root's children are 1 to 3 and expanding 2 added 4 and 5, then 5 follows 4, but 3
        // has no next sibling because 4 has parent 2. The root is excluded by hand: its own parent
        // is 0, so item 1 would otherwise pass as its sibling.
        if (serial + 1 >= 1 && sibling != nullptr && sibling->parent == item->parent && serial != 0) {
            FillInfo(*sibling, info);
            return 1;
        }
        return 0;
    }
    if (how == kDPKOutlineFirstChild) {
        if (!item->first.IsDict())
            return 0;
        // The mark is set even when no child could be read, so the chain is tried only once. The
        // item pointer survives the growth of m_items because the items are allocated separately.
        if (item->expanded == 0) {
            ExpandItem(*item);
            item->expanded = 1;
        }
        if (item->children.empty())
            return 0;
        FillInfo(*m_items[static_cast<size_t>(item->children.front())], info);
        return 1;
    }
    return 0;
}

int CDPKOutline::FindChildByPage(int page)
{
    // Without a document the count is 0, so the range check below rejects any page.
    const int count = m_document != nullptr ? m_document->PageCount() : 0;
    if (m_items.empty() || page < 1 || page > count)
        return -1;
    int best = kMaxPagesBack;
    int previous = -1;
    int result = -1;
    for (int i = 1; i < ItemCount(); ++i) {
        const CDPKOutlineItem& item = *m_items[static_cast<size_t>(i)];
        if (item.action == nullptr || item.action->GetDestination() == nullptr)
            continue;
        const int e = GetChildPage(i);
        if (e == page)
            return i;
        // Equal distances go to the later serial: for page 9 and items 1 to 3 leading to pages 3,
        // 7 and 7, item 3 is kept, provided kMaxPagesBack is at least 2. An item that leads past
        // the page is not taken here.
        if (e < page && page - e <= best) {
            best = page - e;
            result = i;
        }
        if (!item.children.empty() && previous != -1 && item.stamp == m_expansions && previous <= page && page < e)
            return i - 1;
        previous = e;
    }
    return result;
}
