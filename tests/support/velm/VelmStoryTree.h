// Small story trees for tests: groups and paragraph items made through the
// group companion, items named and placed on a page, and stand-ins for the
// paragraph items' own operations where the tree hands work to them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Engine/VELM/Binding/IDMap.h"
#include "Engine/VELM/Structure/Story.h"

// A new group at the end of parent's children.
inline CXEKStructGroup* VelmAddGroup(CXEKStructGroup& parent, const wchar_t* name, int32_t type = 0)
{
    CXEKStructGroup* group = nullptr;
    EXPECT_EQ(parent.EnsureElement()->NewGroup(parent.GetChildCount(), &group), 0);
    if (group != nullptr) {
        group->EnsureElement()->SetName(name);
        group->EnsureElement()->SetType(type);
    }
    return group;
}

inline CXEKStructGroup* VelmAddGroup(CXEKSection& parent, const wchar_t* name)
{
    CXEKStructGroup* group = nullptr;
    EXPECT_EQ(parent.EnsureElement()->InsertNewGroup(parent.GetGroupCount(), &group), 0);
    if (group != nullptr)
        group->EnsureElement()->SetName(name);
    return group;
}

// A new item at the end of parent's children; the stand-in operations take
// its style ID for the page it lies on.
inline CXEKStructItem* VelmAddItem(CXEKStructGroup& parent, const wchar_t* name, int32_t page = 0)
{
    CXEKStructItem* item = nullptr;
    EXPECT_EQ(parent.EnsureElement()->NewItem(parent.GetChildCount(), &item), 0);
    if (item != nullptr) {
        if (name != nullptr)
            item->name = new CWideString(name);
        item->styleID = page;
    }
    return item;
}

inline std::wstring VelmNodeName(const CXEKNode* node)
{
    if (const auto* group = dynamic_cast<const CXEKStructGroup*>(node))
        return group->name.GetString();
    const auto* item = dynamic_cast<const CXEKStructItem*>(node);
    return item != nullptr && item->name != nullptr ? item->name->GetString() : L"?";
}

// The children's names joined by blanks.
inline std::wstring VelmChildNames(const CXEKStructGroup& group)
{
    std::wstring out;
    for (int i = 0; i < group.GetChildCount(); ++i)
        out += (i ? L" " : L"") + VelmNodeName(group.GetChild(i));
    return out;
}

inline std::wstring VelmGroupNames(const CXEKSection& section)
{
    std::wstring out;
    for (int i = 0; i < section.GetGroupCount(); ++i)
        out += (i ? L" " : L"") + std::wstring(section.GetGroup(i)->name.GetString());
    return out;
}

// While alive, items lie whole on the page their style ID names: pruning a
// range holding it empties them, copying a range copies them with their
// name, and renumbering renumbers the page.
class VelmPagedItems {
public:
    VelmPagedItems()
    {
        XEKStructItemOps ops;
        ops.prune = [](CXEKStructItem* item, int32_t from, int32_t to) {
            return item->styleID >= from && item->styleID < to;
        };
        ops.clone = [](CXEKStructItem* item, CXEKDocContext* context, int32_t from, int32_t to) -> CXEKStructItem* {
            if (item->styleID < from || item->styleID >= to)
                return nullptr;
            auto* copy = new CXEKStructItem;
            copy->SetContext(context);
            copy->styleID = item->styleID;
            if (item->name != nullptr)
                copy->name = new CWideString(*item->name);
            return copy;
        };
        ops.remap = [](CXEKStructItem* item, const CXEKIDMap& map) { item->styleID = map.Translate(item->styleID); };
        XEKSetStructItemOps(&ops);
    }
    ~VelmPagedItems() { XEKSetStructItemOps(nullptr); }
    VelmPagedItems(const VelmPagedItems&) = delete;
    VelmPagedItems& operator=(const VelmPagedItems&) = delete;
};
