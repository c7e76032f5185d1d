/*
 * Builds and tears down the plain records of a chapter: selector keys are packed into one text
 * buffer per element, subtrees are freed through a work list, and SVG ellipses and rectangles
 * become path commands. Each shape writes an opening command and then kContinue entries for the
 * numbers that do not fit its two fields, so the entries of one shape must stay together and in
 * order.
 */
#include "Engine/EPUB/Style/ContentRecords.h"

#include <cmath>
#include <cwchar>
#include <new>

namespace {

// The limit is tested after the insert, so an element at depth 5 still enters the set but its
// children do not: a walk begun at depth 0 takes in six levels.
constexpr int kCollectDepth = 4;

} // namespace

EPKElement::~EPKElement()
{
    // Children are moved onto a work list and freed one by one once they
    // hold no children of their own.
    std::vector<std::unique_ptr<EPKElement>> pending = std::move(children);
    while (!pending.empty()) {
        std::unique_ptr<EPKElement> next = std::move(pending.back());
        pending.pop_back();
        for (auto& child : next->children)
            pending.push_back(std::move(child));
        // The element dies at the end of this pass with an empty list, so its own destructor has
        // nothing to walk and the call depth stays constant.
        next->children.clear();
    }
}

void EPKElement::AddSelectorKey(std::wstring_view sign, const wchar_t* name, size_t length, int order)
{
    // Offsets are 32-bit: no element's keys come near that.
    if (keyText.size() + sign.size() + length > UINT32_MAX)
        throw std::bad_alloc();
    EPKSelectorKey key;
    // The offset is taken before the text grows. On an empty element "#a" gets offset 0 and length
    // 2, and ".note" after it offset 2 and length 5.
    key.offset = static_cast<uint32_t>(keyText.size());
    keyText.append(sign);
    keyText.append(name, length);
    key.length = static_cast<uint32_t>(keyText.size() - key.offset);
    key.order = order;
    selectorKeys.push_back(key);
}

void DestroyElementTree(EPKElement* element) { delete element; }

void DestroyElementChildren(EPKElement* element)
{
    if (element == nullptr)
        return;
    std::vector<std::unique_ptr<EPKElement>> children = std::move(element->children);
    element->children.clear();
    // Each child frees its own subtree without recursion.
    children.clear();
}

void CollectElements(const EPKElement* element, std::set<const EPKElement*>& set, int depth)
{
    if (element == nullptr)
        return;
    set.insert(element);
    if (depth > kCollectDepth)
        return;
    for (const auto& child : element->children)
        CollectElements(child.get(), set, depth + 1);
}

EPKContentItem* ReleaseItemPayload(EPKContentItem* item)
{
    if (item == nullptr)
        return nullptr;
    // Read before the reset, which leaves the pointer null either way.
    const bool carries = item->data != nullptr;
    item->data.reset();
    return carries ? nullptr : item;
}

void EPKSvgShape::AddEllipse(double cx, double cy, double rx, double ry)
{
    const double larger = std::fmax(rx, ry);
    const double smaller = std::fmin(rx, ry);
    // Radii 3 and 5 give ratio 0.6 and eccentricity 0.8, turned by 90 degrees because ry is the
    // larger. Two zero radii take ratio 1, which avoids dividing by zero.
    const double ratio = larger > 0 ? smaller / larger : 1;
    const double eccentricity = std::sqrt(std::fmax(0.0, 1 - ratio * ratio));
    commands.push_back({EPKPathOp::kEllipse, cx, cy});
    commands.push_back({EPKPathOp::kContinue, larger, eccentricity});
    commands.push_back({EPKPathOp::kContinue, ry > rx ? 90.0 : 0.0, 0});
}

void EPKSvgShape::AddRectangle(double x, double y, double width, double height)
{
    commands.push_back({EPKPathOp::kRectangle, x, y});
    commands.push_back({EPKPathOp::kContinue, width, height});
}
