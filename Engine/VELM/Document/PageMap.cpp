#include "Engine/VELM/Document/PageMap.h"

#include <limits>
#include <utility>

#include "Engine/Base/EngineResult.h"

CXEKPageSet::~CXEKPageSet()
{
    delete templateIDs;
    // Nested sets are taken apart one at a time, never recursively.
    std::vector<std::vector<CXEKNode*>*> pending;
    if (entries != nullptr)
        pending.push_back(entries);
    entries = nullptr;
    while (!pending.empty()) {
        std::vector<CXEKNode*>* list = pending.back();
        pending.pop_back();
        for (CXEKNode* entry : *list) {
            if (auto* set = dynamic_cast<CXEKPageSet*>(entry); set != nullptr && set->entries != nullptr) {
                pending.push_back(set->entries);
                set->entries = nullptr;
            }
            delete entry;
        }
        delete list;
    }
}

int CXEKPageSet::CountPages()
{
    // Nested sets ended before this one and hold their own counts; the sum
    // saturates rather than overflow on a hostile tree.
    int64_t total = 0;
    if (entries != nullptr) {
        for (const CXEKNode* entry : *entries) {
            const auto* set = dynamic_cast<const CXEKPageSet*>(entry);
            total += set != nullptr ? set->count : 1;
            if (total > std::numeric_limits<int32_t>::max())
                total = std::numeric_limits<int32_t>::max();
        }
    }
    count = static_cast<int32_t>(total);
    return EngineResult::kOk;
}

XEKPageMap::~XEKPageMap()
{
    delete pageSections;
    delete pageSet;
}

int XEKPageMapBuild(XEKPageMap* map) { return map != nullptr ? map->Build() : EngineResult::kFailed; }

int XEKPageMap::Build()
{
    XEKPageMap* map = this;
    map->pageTable.clear();
    if (map->pageSet != nullptr)
        map->pageTable.reserve(static_cast<size_t>(map->pageSet->count) + 1);
    // Depth first in document order, with an explicit stack of positions.
    std::vector<std::pair<const CXEKPageSet*, size_t>> stack;
    if (map->pageSet != nullptr)
        stack.emplace_back(map->pageSet, 0);
    while (!stack.empty()) {
        auto& [set, next] = stack.back();
        if (set->entries == nullptr || next >= set->entries->size()) {
            stack.pop_back();
            continue;
        }
        CXEKNode* entry = (*set->entries)[next++];
        if (auto* nested = dynamic_cast<const CXEKPageSet*>(entry); nested != nullptr)
            stack.emplace_back(nested, 0);
        else if (auto* page = dynamic_cast<CXEKPageRef*>(entry); page != nullptr)
            map->pageTable.push_back(page);
    }
    map->pageTable.push_back(nullptr);
    return EngineResult::kOk;
}
