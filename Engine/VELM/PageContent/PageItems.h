// The items of page blocks told apart, and the depth-first walk below a
// block that every block operation uses: hostile parts may nest blocks
// deeper than the call stack would take, so no operation recurses.
#pragma once

#include <typeinfo>
#include <vector>

#include "Engine/VELM/PageContent/PageContent.h"

// Both classes are final, so the exact type answers what a cast down the
// hierarchy would, without the cast's walk on every item of a page.
inline CXEKPageObject* AsPageObject(CXEKNode* item)
{
    return item != nullptr && typeid(*item) == typeid(CXEKPageObject) ? static_cast<CXEKPageObject*>(item) : nullptr;
}

inline CXEKPageBlock* AsPageBlock(CXEKNode* item)
{
    if (item == nullptr)
        return nullptr;
    // Most items are page objects. Telling two different types apart
    // compares their names, while a match compares addresses: matching the
    // common type first keeps the usual answer cheap.
    const std::type_info& type = typeid(*item);
    if (type == typeid(CXEKPageObject))
        return nullptr;
    return type == typeid(CXEKPageBlock) ? static_cast<CXEKPageBlock*>(item) : nullptr;
}

// The CustomTag children of a block or layer: 0, or failure when the writer
// fails.
int XEKWriteCustomTags(CXMLWriter& writer, const std::vector<XEKCustomTag*>* tags, int failure);

// What a visit tells the walk: go on (into a block's children too), go on
// past the block's children, or stop.
enum class XEKWalk { kContinue, kSkipChildren, kStop };

// Visits every item below root, depth first in list order, with the block
// whose own list holds it: visit(item, holder) -> XEKWalk. False when a visit
// stopped the walk.
template <class Visit>
bool XEKWalkBlock(CXEKPageBlock* root, Visit visit)
{
    struct Level {
        CXEKPageBlock* block;
        size_t pos;
    };
    std::vector<Level> stack;
    if (root != nullptr)
        stack.push_back({root, 0});
    while (!stack.empty()) {
        CXEKPageBlock* holder = stack.back().block;
        const size_t pos = stack.back().pos;
        if (holder->items == nullptr || pos >= holder->items->size()) {
            stack.pop_back();
            continue;
        }
        ++stack.back().pos;
        CXEKNode* item = (*holder->items)[pos];
        const XEKWalk next = visit(item, holder);
        if (next == XEKWalk::kStop)
            return false;
        if (next == XEKWalk::kContinue)
            if (CXEKPageBlock* block = AsPageBlock(item))
                stack.push_back({block, 0});
    }
    return true;
}
