/*
 * Implements the tree of groups and items beneath a section, with the paragraph fragments its
 * items own. Groups recurse over mixed children, telling subgroups from items by dynamic_cast,
 * while writing, pruning, cloning and remapping of items go through a replaceable table of
 * functions. The table is shared by the whole process and is copied out under a lock before use.
 * Page ranges are half open and are applied at the fragments; an item or group left empty reports
 * so, and its owner removes it. Companions carry out the edits, handing over ownership only once
 * an insertion has succeeded.
 */
#include <algorithm>
#include <mutex>
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/Converters.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Binding/SaxHandler.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Structure/FragmentElement.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kStoryTreeFile = EngineResult::LocationFile::kXEKStoryTree;

// The version from which group types 5 to 20 and the StyleID of an item are written.
constexpr int32_t kStoryTreeVersion12 = 0x102;

bool StoryTreeOk(int result) { return result == EngineResult::kOk; }

// The four default operations forward to the item's companion. If it cannot be made, writing
// reports lack of memory, pruning keeps the item, cloning gives null and remapping does nothing.
int DefaultItemWrite(CXEKStructItem* item, CXMLWriter* writer, int32_t format, int32_t version)
{
    CXEKStructItemElement* element = item->EnsureElement();
    return element != nullptr ? element->Write(writer, format, version) : EngineResult::kOutOfMemory;
}

bool DefaultItemPrune(CXEKStructItem* item, int32_t from, int32_t to)
{
    CXEKStructItemElement* element = item->EnsureElement();
    return element != nullptr && element->PruneRange(from, to);
}

CXEKStructItem* DefaultItemClone(CXEKStructItem* item, CXEKDocContext* context, int32_t from, int32_t to)
{
    CXEKStructItemElement* element = item->EnsureElement();
    return element != nullptr ? element->Clone(context, from, to) : nullptr;
}

void DefaultItemRemap(CXEKStructItem* item, const CXEKIDMap& map)
{
    if (CXEKStructItemElement* element = item->EnsureElement())
        element->RemapIds(map);
}

// The book whose pages the item's fragments name: the owner of the
// structure document above the item, else of the context's.
const CXEKDoc* BookOf(const CXEKNode& node)
{
    // The nearest structure document decides, even if it has no owner; the context is asked only
    // when the parent chain holds no such document.
    for (const CXEKNode* up = node.GetParent(); up != nullptr; up = up->GetParent()) {
        if (const auto* doc = dynamic_cast<const CXEKStructureDoc*>(up))
            return doc->GetOwner();
    }
    CXEKDocContext* context = node.GetContext();
    const CXEKStructureDoc* doc = context != nullptr ? context->GetStructureDoc() : nullptr;
    return doc != nullptr ? doc->GetOwner() : nullptr;
}

// Whether the fragment's page has an index in [from, to); a page the book
// does not hold (index 0) lies in no range.
bool OnPages(const CXEKDoc& book, const CXEKFragment& fragment, int32_t from, int32_t to)
{
    // The signed 64-bit type avoids mixing signed and unsigned values in the comparisons, where a
    // negative from would turn into a huge number. The range 3 to 5 accepts pages 3 and 4.
    const int64_t index = book.GetPageIndex(fragment.pageID);
    return index > 0 && index >= from && index < to;
}

XEKStructItemOps MakeDefaultItemOps()
{
    XEKStructItemOps ops;
    ops.write = DefaultItemWrite;
    ops.prune = DefaultItemPrune;
    ops.clone = DefaultItemClone;
    ops.remap = DefaultItemRemap;
    return ops;
}

// Tests set the table while a story may be written on another thread (a
// background loader, a second engine instance); the lock keeps every reader's
// copy whole.
std::mutex g_itemOpsLock;
XEKStructItemOps g_itemOps = MakeDefaultItemOps();

const wchar_t* GroupTypeWord(int32_t type, int32_t version)
{
    // Types 1 to 4 get a word in any version, 5 to 20 only from kStoryTreeVersion12. Type 7 in an
    // older version gives null, and the group is then written without a Type.
    if (type < 1 || type > 20 || (type > 4 && version < kStoryTreeVersion12))
        return nullptr;
    return XEKEnumWordOf(type, XEKWords::kSectionType);
}

// The height a node adds below its new parent: a group's levels, 0 for an
// item.
int HeightOf(const CXEKNode* node)
{
    // The cast is needed because AsGroup takes a non-const node; only the height is read.
    const CXEKStructGroup* group = CXEKStructGroup::AsGroup(const_cast<CXEKNode*>(node));
    return group != nullptr ? group->GetHeight() : 0;
}

} // namespace

// Codes 1 to 6 belong to groups and 41 to 46 to items. The section codes 20 to 24 use the same
// location file, so the three ranges must stay apart.
const int CXEKStructGroupElement::kInsertFailed = EngineResult::Location(kStoryTreeFile, 1);
const int CXEKStructGroupElement::kWriteName = EngineResult::Location(kStoryTreeFile, 2);
const int CXEKStructGroupElement::kWriteType = EngineResult::Location(kStoryTreeFile, 3);
const int CXEKStructGroupElement::kWriteChild = EngineResult::Location(kStoryTreeFile, 4);
const int CXEKStructGroupElement::kWriteChildContent = EngineResult::Location(kStoryTreeFile, 5);
const int CXEKStructGroupElement::kNoChildren = EngineResult::Location(kStoryTreeFile, 6);
const int CXEKStructItemElement::kWriteName = EngineResult::Location(kStoryTreeFile, 41);
const int CXEKStructItemElement::kWriteStyle = EngineResult::Location(kStoryTreeFile, 42);
const int CXEKStructItemElement::kWriteFragment = EngineResult::Location(kStoryTreeFile, 43);
const int CXEKStructItemElement::kWriteFragmentContent = EngineResult::Location(kStoryTreeFile, 44);
const int CXEKStructItemElement::kFragmentInsertFailed = EngineResult::Location(kStoryTreeFile, 45);
const int CXEKStructItemElement::kNoFragments = EngineResult::Location(kStoryTreeFile, 46);

// Replaces the whole table: null restores the defaults, and a null member selects the default for
// that operation. A later call that sets just write therefore also undoes an earlier replacement
// of prune.
void XEKSetStructItemOps(const XEKStructItemOps* ops)
{
    const XEKStructItemOps defaults = MakeDefaultItemOps();
    std::lock_guard<std::mutex> guard(g_itemOpsLock);
    if (ops == nullptr) {
        g_itemOps = defaults;
        return;
    }
    g_itemOps.write = ops->write != nullptr ? ops->write : defaults.write;
    g_itemOps.prune = ops->prune != nullptr ? ops->prune : defaults.prune;
    g_itemOps.clone = ops->clone != nullptr ? ops->clone : defaults.clone;
    g_itemOps.remap = ops->remap != nullptr ? ops->remap : defaults.remap;
}

// Returns a copy, and the lock is released before the caller runs an operation from it. An
// operation can thus come back here itself, which would deadlock on this non-recursive mutex if it
// were still held.
XEKStructItemOps XEKGetStructItemOps()
{
    std::lock_guard<std::mutex> guard(g_itemOpsLock);
    return g_itemOps;
}

// ---------------------------------------------------------------- group

CXEKElement* CXEKStructGroup::GetElement() { return EnsureElement(); }

CXEKStructGroupElement* CXEKStructGroup::EnsureElement() { return EnsureCompanion<CXEKStructGroupElement>(); }

void* CXEKStructGroup::QueryInterface(int interfaceId)
{
    if (interfaceId == 0 || interfaceId == kGroupInterfaceId || interfaceId == kNodeInterfaceId)
        return this;
    if (interfaceId == kEditInterfaceId)
        return EnsureElement();
    return nullptr;
}

// The nine reserved levels are two above the groups, six below and one spare. Any longer chain of
// elements under a paragraph needs a larger reserve.
int CXEKStructGroup::MaxDepth()
{
    // Around the groups: StructureRoot and Story; below the deepest group
    // the longest chain is Paragraph, Fragment, RubyGroup, Ruby, GuideText,
    // ReferenceObj; one more level is kept for the reader's own frame.
    return kXEKMaxElementDepth - 9;
}

CXEKStructGroup* CXEKStructGroup::AsGroup(CXEKNode* node) { return dynamic_cast<CXEKStructGroup*>(node); }

CXEKNode* CXEKStructGroup::GetChild(int index) const
{
    if (index < 0 || index >= GetChildCount())
        return nullptr;
    return (*items)[static_cast<size_t>(index)];
}

// Counts this group and the groups directly above it, stopping at the first parent of another
// kind. In a section holding A, which holds B, A has depth 1 and B depth 2; a group without a
// parent also has depth 1.
int CXEKStructGroup::GetDepth() const
{
    int depth = 1;
    for (const CXEKNode* node = GetParent(); node != nullptr; node = node->GetParent()) {
        if (dynamic_cast<const CXEKStructGroup*>(node) == nullptr)
            break;
        ++depth;
    }
    return depth;
}

// Counts levels of groups only, so a group that is empty or holds just items has height 1, and one
// with a single level of subgroups has 2.
int CXEKStructGroup::GetHeight() const
{
    int below = 0;
    if (items != nullptr) {
        for (const CXEKNode* child : *items) {
            if (const auto* group = dynamic_cast<const CXEKStructGroup*>(child))
                below = std::max(below, group->GetHeight());
        }
    }
    return below + 1;
}

// A group counts as within itself, which lets CheckPlacement refuse a group as its own child with
// the same test.
bool CXEKStructGroup::IsWithin(const CXEKStructGroup* ancestor) const
{
    for (const CXEKNode* node = this; node != nullptr; node = node->GetParent()) {
        if (node == ancestor)
            return true;
        // The comparison comes first, so the node that ends the chain of groups has been checked
        // too before the walk stops.
        if (dynamic_cast<const CXEKStructGroup*>(node) == nullptr)
            break;
    }
    return false;
}

// Adds the group before its subgroups, which gives depth-first order with parents ahead of
// children. Items get no entry; FindGroupItemRange relates the entries to them.
void CXEKStructGroup::CollectOutline(int depth, std::vector<__EK_FLOWSECTIONENTRY>& entries) const
{
    __EK_FLOWSECTIONENTRY entry;
    entry.kind = 1;
    entry.index = static_cast<int32_t>(entries.size());
    entry.depth = depth;
    entry.name = GetName();
    entries.push_back(entry);
    if (items == nullptr)
        return;
    for (const CXEKNode* child : *items) {
        if (const auto* group = dynamic_cast<const CXEKStructGroup*>(child))
            group->CollectOutline(depth + 1, entries);
    }
}

// Gathers items depth first in child order. FindGroupItemRange counts in that order too, so its
// ranges can index a list collected from the same starting point.
void CXEKStructGroup::CollectItems(std::vector<CXEKStructItem*>& out) const
{
    if (items == nullptr)
        return;
    for (CXEKNode* child : *items) {
        if (auto* group = dynamic_cast<CXEKStructGroup*>(child))
            group->CollectItems(out);
        else if (auto* item = dynamic_cast<CXEKStructItem*>(child))
            out.push_back(item);
    }
}

int CXEKStructGroup::CountItems() const
{
    int count = 0;
    if (items == nullptr)
        return 0;
    for (const CXEKNode* child : *items) {
        if (const auto* group = dynamic_cast<const CXEKStructGroup*>(child))
            count += group->CountItems();
        else if (dynamic_cast<const CXEKStructItem*>(child) != nullptr)
            ++count;
    }
    return count;
}

// Uses up n as it passes groups and raises before as it passes items. Take a group with one item,
// a subgroup of 2 items and another item: n 1 and before 0 become n 0 and before 1 at the
// subgroup, which then sets end to 3.
bool CXEKStructGroup::FindGroupItemRange(int& n, int& before, int& end) const
{
    if (n == 0) {
        end = before + CountItems();
        return true;
    }
    --n;
    if (items == nullptr)
        return false;
    for (const CXEKNode* child : *items) {
        if (const auto* group = dynamic_cast<const CXEKStructGroup*>(child)) {
            // A subgroup that does not match has already added its items to before and taken its
            // groups off n, so nothing is added again here.
            if (group->FindGroupItemRange(n, before, end))
                return true;
        } else if (dynamic_cast<const CXEKStructItem*>(child) != nullptr) {
            ++before;
        }
    }
    // The changed n and before are meant to survive a miss; the caller carries them into the next
    // sibling.
    return false;
}

// ---------------------------------------------------------------- group companion

void* CXEKStructGroupElement::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKStructGroup::kEditInterfaceId)
        return this;
    if (interfaceId == CXEKStructGroup::kGroupInterfaceId)
        return &Group();
    return Group().QueryInterface(interfaceId);
}

void CXEKStructGroupElement::ChangedStructure()
{
    if (CXEKDocContext* context = Group().GetContext())
        context->NotifyStructureChanged();
}

int CXEKStructGroupElement::SetName(const wchar_t* value)
{
    Group().name = value;
    SetModified();
    return EngineResult::kOk;
}

// Stores any number without checking it; GroupTypeWord decides at writing time whether it has a
// word.
void CXEKStructGroupElement::SetType(int32_t value)
{
    Group().type = value;
    SetModified();
}

// Decides whether a child may be put under this group. Anything that is not a group passes, since
// items add no group level and cannot contain this group.
int CXEKStructGroupElement::CheckPlacement(const CXEKNode* child) const
{
    const auto* group = dynamic_cast<const CXEKStructGroup*>(child);
    if (group == nullptr)
        return EngineResult::kOk;
    // A group taken into itself or below itself would make the tree a
    // cycle that no walk ends and no owner frees.
    if (Group().IsWithin(group))
        return EngineResult::kInvalidArgument;
    // The deepest level after the move is this depth plus the child's height: under a group at
    // depth 3, a child of height 2 reaches level 5. Equality with the limit is still allowed.
    if (Group().GetDepth() + HeightOf(child) > CXEKStructGroup::MaxDepth())
        return EngineResult::kInvalidArgument;
    return EngineResult::kOk;
}

// Checks neither depth nor cycles, so a caller inserting an existing group must call
// CheckPlacement first. The group owns the child only after kOk; until then the caller does.
int CXEKStructGroupElement::InsertChild(int index, CXEKNode* child)
{
    CXEKStructGroup& group = Group();
    if (const int inserted = XEKInsertIntoList(group.items, index, child); inserted != EngineResult::kOk)
        return inserted;
    child->SetParent(&group);
    SetModified();
    return EngineResult::kOk;
}

// Hands the child to the caller without deleting it. Its parent pointer stays as it was until the
// child is inserted elsewhere.
CXEKNode* CXEKStructGroupElement::DetachChild(int index)
{
    CXEKStructGroup& group = Group();
    if (index < 0 || index >= group.GetChildCount())
        return nullptr;
    CXEKNode* child = (*group.items)[static_cast<size_t>(index)];
    group.items->erase(group.items->begin() + index);
    SetModified();
    return child;
}

int CXEKStructGroupElement::NewGroup(int index, CXEKStructGroup** out)
{
    if (out != nullptr)
        *out = nullptr;
    // A new group has height 1 and no children, so the depth limit is the whole check and no cycle
    // is possible.
    if (Group().GetDepth() + 1 > CXEKStructGroup::MaxDepth())
        return EngineResult::kInvalidArgument;
    auto* group = new (std::nothrow) CXEKStructGroup;
    if (group == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = InsertChild(index, group);
    if (!StoryTreeOk(result)) {
        // The list did not accept the group, so nobody else would free it.
        delete group;
        return EngineResult::Propagate(result, kInsertFailed);
    }
    if (out != nullptr)
        *out = group;
    return EngineResult::kOk;
}

int CXEKStructGroupElement::NewItem(int index, CXEKStructItem** out)
{
    if (out != nullptr)
        *out = nullptr;
    auto* item = new (std::nothrow) CXEKStructItem;
    if (item == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = InsertChild(index, item);
    if (!StoryTreeOk(result)) {
        delete item;
        return EngineResult::Propagate(result, kInsertFailed);
    }
    if (out != nullptr)
        *out = item;
    // Sent after the item is linked and out is filled, so whoever reacts to the notice finds the
    // finished tree.
    ChangedStructure();
    return EngineResult::kOk;
}

int CXEKStructGroupElement::MoveChild(int from, int to)
{
    const int result = MovePointerInVector(Group().items, from, to);
    if (!StoryTreeOk(result))
        return EngineResult::Propagate(result, kNoChildren);
    SetModified();
    ChangedStructure();
    return EngineResult::kOk;
}

// Moves a group or item from another group without copying it. All checks and allocations that can
// fail come before the source's list is touched, so an error leaves the child where it was.
int CXEKStructGroupElement::TakeGroupChild(int index, CXEKStructGroup* source, int sourceIndex)
{
    // Taking from this very group would insert before the source index and
    // then take out another child: one child twice, one lost.
    if (source == nullptr || source == &Group())
        return EngineResult::kInvalidArgument;
    CXEKNode* child = source->GetChild(sourceIndex);
    if (child == nullptr)
        return EngineResult::kInvalidArgument;
    // Also catches the case where this group lies somewhere below the child it is asked to take.
    const int checked = CheckPlacement(child);
    if (!StoryTreeOk(checked))
        return checked;
    // Has to exist before the insertion, because after it a failure would leave the child in two
    // lists.
    CXEKStructGroupElement* sourceElement = source->EnsureElement();
    if (sourceElement == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = InsertChild(index, child);
    if (!StoryTreeOk(result))
        return EngineResult::Propagate(result, kInsertFailed);
    // InsertChild made the group the parent; the source's list still holds
    // the child at the same place.
    std::vector<CXEKNode*>& list = *source->items;
    list.erase(list.begin() + sourceIndex);
    // InsertChild has already marked this group; the source still needs its own mark.
    sourceElement->SetModified();
    return EngineResult::kOk;
}

// Turns a top-level group of a section into a subgroup. The section's list is separate from this
// group's children, so the insertion cannot shift sourceIndex and no same-owner test is needed.
int CXEKStructGroupElement::TakeSectionChild(int index, CXEKSection* source, int sourceIndex)
{
    if (source == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKStructGroup* child = source->GetGroup(sourceIndex);
    if (child == nullptr)
        return EngineResult::kInvalidArgument;
    // This group may itself sit beneath the group being taken, so the cycle test matters here as
    // well as the depth test.
    const int checked = CheckPlacement(child);
    if (!StoryTreeOk(checked))
        return checked;
    CXEKSectionElement* sourceElement = source->EnsureElement();
    if (sourceElement == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = InsertChild(index, child);
    if (!StoryTreeOk(result))
        return EngineResult::Propagate(result, kInsertFailed);
    std::vector<CXEKStructGroup*>& list = *source->section;
    list.erase(list.begin() + sourceIndex);
    sourceElement->SetModified();
    return EngineResult::kOk;
}

int CXEKStructGroupElement::RemoveChild(int index)
{
    CXEKStructGroup& group = Group();
    // Having no list at all gives kNoChildren, while an index outside an existing list gives an
    // invalid argument.
    if (group.items == nullptr)
        return kNoChildren;
    CXEKNode* child = DetachChild(index);
    if (child == nullptr)
        return EngineResult::kInvalidArgument;
    delete child;
    ChangedStructure();
    return EngineResult::kOk;
}

// Writes attributes and children into an element the caller has already opened and will close. The
// attributes must come first, since starting a child element ends the part where they can be
// added.
int CXEKStructGroupElement::Write(CXMLWriter* writer, int32_t format, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKStructGroup& group = Group();
    int result = WriteTextAttribute(*writer, L"Name", group.name);
    if (!StoryTreeOk(result))
        return EngineResult::Propagate(result, kWriteName);
    if (const wchar_t* word = GroupTypeWord(group.type, version)) {
        result = WriteTextAttribute(*writer, L"Type", CWideString(word));
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteType);
    }
    if (group.items == nullptr)
        return EngineResult::kOk;
    for (CXEKNode* child : *group.items) {
        auto* subgroup = dynamic_cast<CXEKStructGroup*>(child);
        auto* item = dynamic_cast<CXEKStructItem*>(child);
        // Skipped before StartElement, so a child of another kind leaves no empty element behind.
        if (subgroup == nullptr && item == nullptr)
            continue;
        const wchar_t* name = subgroup != nullptr ? L"SubSection" : L"Paragraph";
        result = writer->StartElement(name);
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteChild);
        if (subgroup != nullptr) {
            CXEKStructGroupElement* element = subgroup->EnsureElement();
            if (element == nullptr)
                return EngineResult::kOutOfMemory;
            result = element->Write(writer, format, version);
        } else {
            // Items go through the table so that a replaced operation takes effect at any depth,
            // while subgroups recurse directly.
            result = XEKGetStructItemOps().write(item, writer, format, version);
        }
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteChildContent);
        result = writer->EndElement(name);
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteChild);
    }
    return EngineResult::kOk;
}

// Removes content on pages from up to but not including to, and returns whether nothing is left,
// which tells the owner to delete this group. A group that was empty beforehand also returns true.
bool CXEKStructGroupElement::PruneRange(int32_t from, int32_t to)
{
    CXEKStructGroup& group = Group();
    if (group.items == nullptr)
        return true;
    bool removed = false;
    for (size_t i = 0; i < group.items->size();) {
        CXEKNode* child = (*group.items)[i];
        bool empty = false;
        if (auto* subgroup = dynamic_cast<CXEKStructGroup*>(child)) {
            CXEKStructGroupElement* element = subgroup->EnsureElement();
            // Without a companion the subgroup could not be examined, so it counts as not empty
            // and is kept.
            empty = element != nullptr && element->PruneRange(from, to);
        } else if (auto* item = dynamic_cast<CXEKStructItem*>(child)) {
            empty = XEKGetStructItemOps().prune(item, from, to);
        }
        if (!empty) {
            ++i;
            continue;
        }
        // The next child moves into position i, which is why the index stays put. The pointer is
        // taken out of the list before the child is deleted.
        group.items->erase(group.items->begin() + static_cast<std::ptrdiff_t>(i));
        delete child;
        removed = true;
    }
    if (removed)
        SetModified();
    return group.items->empty();
}

// Groups just pass the map down; it is applied where the items' fragments are reached.
void CXEKStructGroupElement::RemapIds(const CXEKIDMap& map)
{
    CXEKStructGroup& group = Group();
    if (group.items == nullptr)
        return;
    for (CXEKNode* child : *group.items) {
        if (auto* subgroup = dynamic_cast<CXEKStructGroup*>(child)) {
            if (CXEKStructGroupElement* element = subgroup->EnsureElement())
                element->RemapIds(map);
        } else if (auto* item = dynamic_cast<CXEKStructItem*>(child)) {
            XEKGetStructItemOps().remap(item, map);
        }
    }
}

// Copies the group with just the children that have content on the given pages. Null means nothing
// in range, a group without a list, or no memory, and the caller cannot tell which.
CXEKStructGroup* CXEKStructGroupElement::Clone(CXEKDocContext* context, int32_t from, int32_t to) const
{
    const CXEKStructGroup& group = Group();
    auto* copy = new (std::nothrow) CXEKStructGroup;
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    copy->name = group.name;
    copy->type = group.type;
    CXEKStructGroupElement* target = copy->EnsureElement();
    if (target == nullptr || group.items == nullptr) {
        delete copy;
        return nullptr;
    }
    for (CXEKNode* child : *group.items) {
        CXEKNode* made = nullptr;
        if (auto* subgroup = dynamic_cast<CXEKStructGroup*>(child)) {
            CXEKStructGroupElement* element = subgroup->EnsureElement();
            made = element != nullptr ? element->Clone(context, from, to) : nullptr;
        } else if (auto* item = dynamic_cast<CXEKStructItem*>(child)) {
            made = XEKGetStructItemOps().clone(item, context, from, to);
        }
        // The current child count as index appends, which keeps the original order. A null child
        // had nothing to copy and is passed over.
        if (made != nullptr && !StoryTreeOk(target->InsertChild(target->Group().GetChildCount(), made))) {
            delete made;
            delete copy;
            return nullptr;
        }
    }
    // Dropping childless copies at each level keeps empty groups out of the copied tree.
    if (copy->GetChildCount() == 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// ---------------------------------------------------------------- item companion

CXEKElement* CXEKStructItem::GetElement() { return EnsureElement(); }

CXEKStructItemElement* CXEKStructItem::EnsureElement() { return EnsureCompanion<CXEKStructItemElement>(); }

void* CXEKStructItemElement::QueryInterface(int interfaceId)
{
    // The cast to the interface comes before the conversion to void, because with several base
    // classes the interface part may lie at another address than this. Callers must cast back to
    // IXEKStructItemEdit.
    if (interfaceId == IXEKStructItemEdit::kInterfaceId)
        return static_cast<IXEKStructItemEdit*>(this);
    return Item().QueryInterface(interfaceId);
}

// The string is allocated the first time a name is set. A null value stores an empty string rather
// than freeing it, and Write omits a null and an empty name alike.
int CXEKStructItemElement::SetName(const wchar_t* value)
{
    CXEKStructItem& item = Item();
    if (item.name == nullptr && (item.name = new (std::nothrow) CWideString) == nullptr)
        return EngineResult::kOutOfMemory;
    *item.name = value != nullptr ? value : L"";
    SetModified();
    return EngineResult::kOk;
}

int CXEKStructItemElement::SetStyleID(int32_t id)
{
    Item().styleID = id;
    SetModified();
    return EngineResult::kOk;
}

// Creates a blank fragment that the item owns; out receives a pointer for filling it in, not
// ownership.
int CXEKStructItemElement::NewFragment(int index, IXEKFragment** out)
{
    if (out != nullptr)
        *out = nullptr;
    CXEKStructItem& item = Item();
    auto* fragment = new (std::nothrow) CXEKFragment;
    if (fragment == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = XEKInsertIntoList(item.fragment, index, fragment);
    if (!StoryTreeOk(result)) {
        delete fragment;
        return EngineResult::Propagate(result, kFragmentInsertFailed);
    }
    // Set only once the list holds the fragment, so a failed insertion never leaves a link to this
    // item.
    fragment->SetParent(&item);
    SetModified();
    if (out != nullptr)
        *out = fragment;
    return EngineResult::kOk;
}

int CXEKStructItemElement::MoveFragment(int from, int to)
{
    const int result = MovePointerInVector(Item().fragment, from, to);
    if (!StoryTreeOk(result))
        return EngineResult::Propagate(result, kNoFragments);
    SetModified();
    return EngineResult::kOk;
}

// Moves a fragment between two items without copying it. As with groups, everything that can fail
// is done before the source's list changes.
int CXEKStructItemElement::TakeFragment(int index, CXEKStructItem* source, int sourceIndex)
{
    CXEKStructItem& item = Item();
    // Taking from this very item would insert before the source index and
    // then take out another fragment: one held twice, one lost.
    if (source == nullptr || source == &item)
        return EngineResult::kInvalidArgument;
    CXEKFragment* fragment = source->GetFragment(sourceIndex);
    if (fragment == nullptr)
        return EngineResult::kInvalidArgument;
    CXEKStructItemElement* sourceElement = source->EnsureElement();
    if (sourceElement == nullptr)
        return EngineResult::kOutOfMemory;
    // From here until the erase below, both items list the fragment, so no early return may be
    // added in between.
    const int result = XEKInsertIntoList(item.fragment, index, fragment);
    if (!StoryTreeOk(result))
        return EngineResult::Propagate(result, kFragmentInsertFailed);
    source->fragment->erase(source->fragment->begin() + sourceIndex);
    fragment->SetParent(&item);
    sourceElement->SetModified();
    SetModified();
    return EngineResult::kOk;
}

// With release true the fragment is deleted. With false it is just unlinked, and since it is not
// returned, the caller must already hold the pointer and take over ownership.
int CXEKStructItemElement::RemoveFragmentEx(int index, bool release)
{
    CXEKStructItem& item = Item();
    if (item.fragment == nullptr)
        return kNoFragments;
    CXEKFragment* fragment = item.GetFragment(index);
    if (fragment == nullptr)
        return EngineResult::kInvalidArgument;
    item.fragment->erase(item.fragment->begin() + index);
    SetModified();
    if (!release)
        return EngineResult::kOk;
    // The page's story link table lists the fragment's pieces; it must not
    // be read again before it is rebuilt without them.
    if (const CXEKDoc* book = BookOf(item)) {
        // The page ID is read from the fragment, so this has to happen before the delete. Index 0
        // means the book does not hold the page, and then there is no content to drop.
        const uint32_t pageIndex = book->GetPageIndex(fragment->pageID);
        if (CXEKPage* page = pageIndex != 0 ? book->GetLoadedPage(pageIndex) : nullptr)
            page->DropContent();
    }
    delete fragment;
    return EngineResult::kOk;
}

int CXEKStructItemElement::Write(CXMLWriter* writer, int32_t format, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKStructItem& item = Item();
    // An item without a name or with an empty one gets no Name attribute.
    if (item.name != nullptr && !item.name->IsEmpty()) {
        const int result = WriteTextAttribute(*writer, L"Name", *item.name);
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteName);
    }
    // Both conditions must hold: style 5 is written for kStoryTreeVersion12 and later but left out
    // for an older version, and style 0 is left out always.
    if (version >= kStoryTreeVersion12 && item.styleID != 0) {
        const int result = WriteIntAttribute(*writer, L"StyleID", item.styleID);
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteStyle);
    }
    for (int n = 0; n < item.GetFragmentCount(); ++n) {
        // Obtained before StartElement, so a failed allocation does not leave a Fragment element
        // open.
        CXEKFragmentElement* element = item.GetFragment(n)->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        int result = writer->StartElement(L"Fragment");
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteFragment);
        result = element->Write(writer, format, version);
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteFragmentContent);
        result = writer->EndElement(L"Fragment");
        if (!StoryTreeOk(result))
            return EngineResult::Propagate(result, kWriteFragment);
    }
    return EngineResult::kOk;
}

// Deletes the fragments on pages from up to but not including to, and returns whether the item is
// now empty. With fragments on pages 2, 3 and 5 and the range 2 to 4, the first two go and the
// item stays because of the third.
bool CXEKStructItemElement::PruneRange(int32_t from, int32_t to)
{
    CXEKStructItem& item = Item();
    // Without the page table no fragment can be placed on a page; dropping
    // them all would lose the paragraph for pages it may not touch.
    const CXEKDoc* book = BookOf(item);
    // Tested before the fragment list, so an item without a book is kept even if it has no
    // fragments.
    if (book == nullptr)
        return false;
    if (item.fragment == nullptr)
        return true;
    std::vector<CXEKFragment*>& list = *item.fragment;
    bool removed = false;
    for (size_t i = 0; i < list.size();) {
        // A fragment whose page the book does not know counts as outside the range and is kept.
        if (!OnPages(*book, *list[i], from, to)) {
            ++i;
            continue;
        }
        CXEKFragment* fragment = list[i];
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        delete fragment;
        removed = true;
    }
    if (removed)
        SetModified();
    return list.empty();
}

// Copies the item with its fragments on the given pages. From pages 2, 3 and 5, the range 3 to 6
// gives a copy with the last two. Null stands for no book, no fragments in range, or no memory for
// the item, its name or its list.
CXEKStructItem* CXEKStructItemElement::Clone(CXEKDocContext* context, int32_t from, int32_t to) const
{
    const CXEKStructItem& item = Item();
    const CXEKDoc* book = BookOf(item);
    // The count test also makes the dereference of the fragment list in the loop below valid.
    if (book == nullptr || item.GetFragmentCount() == 0)
        return nullptr;
    auto* copy = new (std::nothrow) CXEKStructItem;
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    copy->styleID = item.styleID;
    // The condition allocates and tests in one step. An item that never had a name keeps a null
    // name in the copy and is not a failure.
    if (item.name != nullptr && (copy->name = new (std::nothrow) CWideString(*item.name)) == nullptr) {
        delete copy;
        return nullptr;
    }
    for (const CXEKFragment* fragment : *item.fragment) {
        if (!OnPages(*book, *fragment, from, to))
            continue;
        CXEKFragment* made = fragment->Clone(context);
        // A fragment that yields no copy is left out, and the remaining ones are still tried.
        if (made == nullptr)
            continue;
        if (!StoryTreeOk(XEKInsertIntoList(copy->fragment, copy->GetFragmentCount(), made))) {
            delete made;
            delete copy;
            return nullptr;
        }
        // The copied fragment must point at the new item, as the original's parent is a different
        // one.
        made->SetParent(copy);
    }
    // An item without fragments on these pages would be an empty paragraph in the copied tree, so
    // it is discarded.
    if (copy->GetFragmentCount() == 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}

// The end of the descent that began at a section: the map has passed through the groups and the
// operation table and now goes to each fragment in turn.
void CXEKStructItemElement::RemapIds(const CXEKIDMap& map)
{
    CXEKStructItem& item = Item();
    for (int n = 0; n < item.GetFragmentCount(); ++n)
        item.GetFragment(n)->RemapIDs(map);
}
