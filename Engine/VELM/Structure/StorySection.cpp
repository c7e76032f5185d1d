/*
 * Manages a named, ordered list of structure groups that forms the top level of an outline.
 * CXEKSection answers questions by walking its groups in order: flattening the outline, gathering
 * items, and turning an outline position into a range of items. CXEKSectionElement, its companion,
 * edits the same list and also writes, prunes, remaps and copies it by passing the work down to
 * the groups' companions. A group belongs to one list at a time, so moves between owners insert
 * first and remove from the source afterwards.
 */
#include <new>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Binding/DocContext.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/XML/XMLWriter.h"

namespace {

constexpr int kStorySectionFile = EngineResult::LocationFile::kXEKStoryTree;

bool StorySectionOk(int result) { return result == EngineResult::kOk; }

} // namespace

// These numbers share the kXEKStoryTree location file with the group and item codes in
// StoryTree.cpp, which use 1 to 6 and 41 to 46; a new code here must not collide with those.
const int CXEKSectionElement::kNoGroups = EngineResult::Location(kStorySectionFile, 20);
const int CXEKSectionElement::kInsertFailed = EngineResult::Location(kStorySectionFile, 21);
const int CXEKSectionElement::kWriteName = EngineResult::Location(kStorySectionFile, 22);
const int CXEKSectionElement::kWriteGroup = EngineResult::Location(kStorySectionFile, 23);
const int CXEKSectionElement::kWriteGroupContent = EngineResult::Location(kStorySectionFile, 24);

CXEKElement* CXEKSection::GetElement() { return EnsureElement(); }

CXEKSectionElement* CXEKSection::EnsureElement() { return EnsureCompanion<CXEKSectionElement>(); }

void* CXEKSection::QueryInterface(int interfaceId)
{
    if (interfaceId == 0 || interfaceId == kInterfaceId)
        return this;
    if (interfaceId == kEditInterfaceId)
        return EnsureElement();
    return nullptr;
}

CXEKStructGroup* CXEKSection::GetGroup(int index) const
{
    if (index < 0 || index >= GetGroupCount())
        return nullptr;
    return (*section)[static_cast<size_t>(index)];
}

// Finds which items lie under the outline entry at position number, where 0 is the section itself
// and its groups follow depth first. On success counter is the first item and end is one past the
// last. With group A of 2 items and group B of 3, number 2 and counter 0 skip the section and A,
// then give 2 and 5 for B.
int CXEKSection::FindRange(int& number, int& counter, int& end) const
{
    if (number == 0) {
        int count = 0;
        for (int i = 0; i < GetGroupCount(); ++i)
            count += GetGroup(i)->CountItems();
        end = counter + count;
        return 1;
    }
    --number;
    for (int i = 0; i < GetGroupCount(); ++i) {
        if (GetGroup(i)->FindGroupItemRange(number, counter, end))
            return 1;
    }
    // A miss leaves number reduced by the entries passed and counter raised by the items passed,
    // so the same variables can be carried on to a following section.
    return 0;
}

void CXEKSection::CollectItems(std::vector<CXEKStructItem*>& out) const
{
    for (int i = 0; i < GetGroupCount(); ++i)
        GetGroup(i)->CollectItems(out);
}

// Appends the section at depth 0 and then its groups from depth 1, in the same order FindRange
// counts.
int CXEKSection::AddTreeEntries(std::vector<__EK_FLOWSECTIONENTRY>& entries) const
{
    __EK_FLOWSECTIONENTRY entry;
    entry.kind = 0;
    // The index is the position in the shared list: with 4 entries already present, the section
    // gets 4 and its first group 5.
    entry.index = static_cast<int32_t>(entries.size());
    entry.depth = 0;
    entry.name = GetName();
    entries.push_back(entry);
    for (int i = 0; i < GetGroupCount(); ++i)
        GetGroup(i)->CollectOutline(1, entries);
    return EngineResult::kOk;
}

// ---------------------------------------------------------------- companion

void* CXEKSectionElement::QueryInterface(int interfaceId)
{
    if (interfaceId == CXEKSection::kEditInterfaceId)
        return this;
    if (interfaceId == CXEKSection::kInterfaceId)
        return &Section();
    return Section().QueryInterface(interfaceId);
}

// A section without a context has nobody to notify, and the call does nothing.
void CXEKSectionElement::ChangedStructure()
{
    if (CXEKDocContext* context = Section().GetContext())
        context->NotifyStructureChanged();
}

int CXEKSectionElement::SetName(const wchar_t* value)
{
    Section().name = value;
    SetModified();
    return EngineResult::kOk;
}

// The section owns the group only after kOk. On failure the parent is left as it was and the
// caller still has to dispose of the group.
int CXEKSectionElement::InsertGroup(int index, CXEKStructGroup* group)
{
    CXEKSection& owner = Section();
    if (const int inserted = XEKInsertIntoList(owner.section, index, group); inserted != EngineResult::kOk)
        return inserted;
    group->SetParent(&owner);
    SetModified();
    return EngineResult::kOk;
}

// Passes ownership to the caller. The group's parent still points at this section until another
// insertion replaces it.
CXEKStructGroup* CXEKSectionElement::DetachGroup(int index)
{
    CXEKSection& owner = Section();
    if (index < 0 || index >= owner.GetGroupCount())
        return nullptr;
    CXEKStructGroup* group = (*owner.section)[static_cast<size_t>(index)];
    owner.section->erase(owner.section->begin() + index);
    SetModified();
    return group;
}

int CXEKSectionElement::InsertNewGroup(int index, CXEKStructGroup** out)
{
    if (out != nullptr)
        *out = nullptr;
    auto* group = new (std::nothrow) CXEKStructGroup;
    if (group == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = InsertGroup(index, group);
    if (!StorySectionOk(result)) {
        // The failed insertion did not take the group, so it is freed here.
        delete group;
        return EngineResult::Propagate(result, kInsertFailed);
    }
    if (out != nullptr)
        *out = group;
    return EngineResult::kOk;
}

int CXEKSectionElement::MoveGroup(int from, int to)
{
    const int result = MovePointerInVector(Section().section, from, to);
    if (!StorySectionOk(result))
        return EngineResult::Propagate(result, kNoGroups);
    SetModified();
    ChangedStructure();
    return EngineResult::kOk;
}

int CXEKSectionElement::TakeGroupFromSection(int index, CXEKSection* source, int sourceIndex)
{
    // From this very section the insertion would shift the source index and
    // the removal take out another group: one group twice, one lost.
    if (source == nullptr || source == &Section())
        return EngineResult::kInvalidArgument;
    CXEKStructGroup* group = source->GetGroup(sourceIndex);
    // A section is not a group, so the moved group lands at depth 1 and its height alone is
    // compared with the limit.
    if (group == nullptr || group->GetHeight() > CXEKStructGroup::MaxDepth())
        return EngineResult::kInvalidArgument;
    // The source's companion is obtained before either list changes, so lack of memory cannot
    // interrupt a half-done move.
    CXEKSectionElement* sourceElement = source->EnsureElement();
    if (sourceElement == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = InsertGroup(index, group);
    if (!StorySectionOk(result))
        return EngineResult::Propagate(result, kInsertFailed);
    std::vector<CXEKStructGroup*>& list = *source->section;
    // Until this line both lists hold the group; removing it without deleting it leaves the new
    // section as sole owner.
    list.erase(list.begin() + sourceIndex);
    sourceElement->SetModified();
    return EngineResult::kOk;
}

int CXEKSectionElement::TakeGroupFromGroup(int index, CXEKStructGroup* source, int sourceIndex)
{
    if (source == nullptr)
        return EngineResult::kInvalidArgument;
    // A bad index and a child that is an item both end up as null here and are refused alike.
    CXEKStructGroup* group = CXEKStructGroup::AsGroup(source->GetChild(sourceIndex));
    if (group == nullptr || group->GetHeight() > CXEKStructGroup::MaxDepth())
        return EngineResult::kInvalidArgument;
    CXEKStructGroupElement* sourceElement = source->EnsureElement();
    if (sourceElement == nullptr)
        return EngineResult::kOutOfMemory;
    const int result = InsertGroup(index, group);
    if (!StorySectionOk(result))
        return EngineResult::Propagate(result, kInsertFailed);
    std::vector<CXEKNode*>& list = *source->items;
    list.erase(list.begin() + sourceIndex);
    sourceElement->SetModified();
    return EngineResult::kOk;
}

int CXEKSectionElement::RemoveGroup(int index)
{
    // A section that has no list reports kNoGroups, which differs from the invalid argument given
    // for a bad index.
    if (Section().section == nullptr)
        return kNoGroups;
    CXEKStructGroup* group = DetachGroup(index);
    if (group == nullptr)
        return EngineResult::kInvalidArgument;
    delete group;
    ChangedStructure();
    return EngineResult::kOk;
}

int CXEKSectionElement::Write(CXMLWriter* writer, int32_t profile, int32_t version)
{
    if (writer == nullptr)
        return EngineResult::kInvalidArgument;
    const CXEKSection& owner = Section();
    // Goes onto the element that is open in the writer, so the caller must have started the
    // section's own element and must end it.
    int result = WriteTextAttribute(*writer, L"Name", owner.name);
    if (!StorySectionOk(result))
        return EngineResult::Propagate(result, kWriteName);
    for (int i = 0; i < owner.GetGroupCount(); ++i) {
        // Fetched before StartElement so that a failed allocation does not leave a new element
        // open.
        CXEKStructGroupElement* element = owner.GetGroup(i)->EnsureElement();
        if (element == nullptr)
            return EngineResult::kOutOfMemory;
        result = writer->StartElement(L"Section");
        if (!StorySectionOk(result))
            return EngineResult::Propagate(result, kWriteGroup);
        result = element->Write(writer, profile, version);
        if (!StorySectionOk(result))
            return EngineResult::Propagate(result, kWriteGroupContent);
        result = writer->EndElement(L"Section");
        if (!StorySectionOk(result))
            return EngineResult::Propagate(result, kWriteGroup);
    }
    return EngineResult::kOk;
}

// Removes what lies on the pages from first up to but not including end. Returns 1 when no group
// remains, including when there was none to begin with, so the caller can drop the section.
int CXEKSectionElement::PruneGroups(int32_t first, int32_t end)
{
    CXEKSection& owner = Section();
    bool removed = false;
    for (int i = 0; i < owner.GetGroupCount();) {
        CXEKStructGroup* group = owner.GetGroup(i);
        CXEKStructGroupElement* element = group->EnsureElement();
        // Without a companion the walk stops, and this group and those after it stay unpruned.
        if (element == nullptr)
            break;
        if (!element->PruneRange(first, end)) {
            ++i;
            continue;
        }
        // The index is not advanced after a removal: with A, B and C, erasing A moves B to
        // position 0, which is looked at next.
        owner.section->erase(owner.section->begin() + i);
        delete group;
        removed = true;
    }
    if (removed)
        SetModified();
    return owner.GetGroupCount() == 0 ? 1 : 0;
}

void CXEKSectionElement::UpdateGroups(const CXEKIDMap& map)
{
    const CXEKSection& owner = Section();
    for (int i = 0; i < owner.GetGroupCount(); ++i) {
        CXEKStructGroupElement* element = owner.GetGroup(i)->EnsureElement();
        if (element == nullptr)
            return;
        element->RemapIds(map);
    }
}

// Builds a section holding just the content on the given pages. Null means either that nothing
// lies there or that memory ran out; the two are not told apart.
CXEKSection* CXEKSectionElement::CopyForRange(CXEKDocContext* context, int32_t first, int32_t end) const
{
    const CXEKSection& owner = Section();
    auto* copy = new (std::nothrow) CXEKSection;
    if (copy == nullptr)
        return nullptr;
    copy->SetContext(context);
    copy->name = owner.name;
    CXEKSectionElement* target = copy->EnsureElement();
    if (target == nullptr) {
        delete copy;
        return nullptr;
    }
    for (int i = 0; i < owner.GetGroupCount(); ++i) {
        CXEKStructGroupElement* element = owner.GetGroup(i)->EnsureElement();
        if (element == nullptr) {
            delete copy;
            return nullptr;
        }
        CXEKStructGroup* group = element->Clone(context, first, end);
        // A null group had nothing to contribute and is passed over. InsertGroup sets the new
        // parent, and a group it refuses must be freed separately from the copy.
        if (group != nullptr && !StorySectionOk(target->InsertGroup(copy->GetGroupCount(), group))) {
            delete group;
            delete copy;
            return nullptr;
        }
    }
    if (copy->GetGroupCount() == 0) {
        delete copy;
        return nullptr;
    }
    return copy;
}
