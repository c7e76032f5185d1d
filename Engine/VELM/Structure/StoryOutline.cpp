/*
 * Flattens the loaded story into an array of outline entries, a section first and then its groups
 * depth-first. The structure document must be loaded before its sections are counted. The entries
 * build up in a vector and move to a new[] array at the end, so a failure on the way leaves the
 * caller with null and 0. The names are borrowed from the story, while the array belongs to the
 * caller until XEKFreeStoryOutline.
 */
#include "Engine/VELM/Structure/StoryOutline.h"

#include <algorithm>
#include <new>
#include <vector>

#include "Engine/Base/EngineResult.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

// The structure document object is the interface's only implementation.
CXEKStructureDoc* ObjectOf(IXEKStructureDoc* doc) { return static_cast<CXEKStructureDoc*>(doc); }

// The entry of a section or group whose paragraph-level items are items.
XEKStoryOutlineEntry EntryOf(CXEKStructureDoc& structure, int depth, const CWideString& name,
                             const std::vector<CXEKStructItem*>& items)
{
    XEKStoryOutlineEntry entry;
    entry.depth = depth;
    entry.name = name.GetStringOrNull();
    if (items.empty())
        return entry;
    // The first item alone decides where the entry starts, even when it has no fragments; page
    // then stays 0.
    const CXEKStructItem* first = items.front();
    const CXEKDoc* owner = structure.GetOwner();
    if (owner != nullptr && first->fragment != nullptr && !first->fragment->empty())
        entry.page = owner->GetPageIndex(first->fragment->front()->pageID);
    // Without a match paragraph stays 0, so callers must test hasParagraph before using it.
    uint32_t index = 0;
    if (structure.FindParagraphIndex(items.front(), false, &index) == EngineResult::kOk) {
        entry.hasParagraph = 1;
        entry.paragraph = index;
    }
    return entry;
}

// The group's entry and its sub-groups'; the binding bounds the story's
// depth, so the recursion is bounded too.
void AddGroup(CXEKStructureDoc& structure, const CXEKStructGroup& group, int depth,
              std::vector<XEKStoryOutlineEntry>& out)
{
    std::vector<CXEKStructItem*> items;
    XEKCollectGroupItems(group, items);
    // The group goes in before its sub-groups: a section at depth 0 with a group holding another
    // group gives depths 0, 1, 2 in that order.
    out.push_back(EntryOf(structure, depth, group.name, items));
    if (group.items != nullptr)
        for (const CXEKNode* node : *group.items)
            if (const auto* nested = dynamic_cast<const CXEKStructGroup*>(node))
                AddGroup(structure, *nested, depth + 1, out);
}

} // namespace

int XEKGetStoryMode(IXEKStructureDoc* doc)
{
    const CXEKStructureDoc* structure = ObjectOf(doc);
    return structure != nullptr ? structure->GetMode() : -1;
}

uint32_t XEKGetStoryParagraphCount(IXEKStructureDoc* doc)
{
    CXEKStructureDoc* structure = ObjectOf(doc);
    return structure != nullptr ? structure->GetParagraphCount() : 0;
}

int XEKGetStoryOutline(IXEKStructureDoc* doc, XEKStoryOutlineEntry** entries, int* count)
{
    CXEKStructureDoc* structure = ObjectOf(doc);
    if (structure == nullptr || entries == nullptr || count == nullptr)
        return EngineResult::kInvalidArgument;
    *entries = nullptr;
    *count = 0;
    // The outputs are already cleared here, so they can be passed on to the free function after
    // this or a later failure.
    if (structure->GetMode() != 0)
        return EngineResult::kInvalidArgument;
    if (const int loaded = structure->EnsureLoaded(); loaded != EngineResult::kOk)
        return loaded;
    try {
        std::vector<XEKStoryOutlineEntry> found;
        for (int n = 0, sections = structure->GetSectionCount(); n < sections; ++n) {
            const CXEKSection* section = structure->GetSection(static_cast<unsigned>(n));
            std::vector<CXEKStructItem*> items;
            XEKCollectSectionItems(*section, items);
            found.push_back(EntryOf(*structure, 0, section->name, items));
            if (section->section != nullptr)
                for (const CXEKStructGroup* group : *section->section)
                    AddGroup(*structure, *group, 1, found);
        }
        // A story without sections is a success with null and 0.
        if (found.empty())
            return EngineResult::kOk;
        auto* array = new XEKStoryOutlineEntry[found.size()];
        std::copy(found.begin(), found.end(), array);
        *entries = array;
        *count = static_cast<int>(found.size());
    } catch (const std::bad_alloc&) {
        return EngineResult::kOutOfMemory;
    }
    return EngineResult::kOk;
}

// The names are not freed here; null is accepted, as delete[] does nothing with it.
void XEKFreeStoryOutline(XEKStoryOutlineEntry* entries) { delete[] entries; }
