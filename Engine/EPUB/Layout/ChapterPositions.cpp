#include "Engine/EPUB/Layout/ChapterPositions.h"

#include <algorithm>
#include <cmath>

#include "Engine/EPUB/Style/ContentRecords.h"

namespace {

// The entry at or just before the key: the first entry not less than it,
// the last one when none is, stepped back once when it is not an exact match
// (unless it is the first).
template <typename Map, typename Key>
typename Map::const_iterator FindCovering(const Map& map, const Key& key)
{
    auto found = map.lower_bound(key);
    if (found == map.end()) return std::prev(map.end());
    bool exact = !map.key_comp()(key, found->first) && !map.key_comp()(found->first, key);
    if (!exact && found != map.begin()) --found;
    return found;
}

} // namespace

// An offset of -1 ("the end of the preceding item") sorts as the largest
// offset of the item before.
static __EKFLOWPOSITION NormalizePosition(const __EKFLOWPOSITION& position)
{
    if (position.lSubIndex < 0 && position.lMainIndex > INT32_MIN) return {position.lMainIndex - 1, position.lSubIndex};
    return position;
}

bool EPKChapterLayout::PageOfPosition(const __EKFLOWPOSITION& position, int& page) const
{
    if (positions.empty()) return false;
    page = FindCovering(positions, NormalizePosition(position))->second.page;
    return true;
}

bool EPKChapterLayout::PositionOfPage(int page, __EKFLOWPOSITION& position) const
{
    if (pageStarts.empty()) return false;
    position = FindCovering(pageStarts, page)->second;
    return true;
}

bool EPKChapterLayout::PositionAtPercent(double fraction, __EKFLOWPOSITION& position) const
{
    position = {0, 0};
    if (!(fraction > 0) || weights.empty() || weights.back() <= 0) return true;
    double scaled = static_cast<double>(weights.back()) * std::min(fraction, 1.0);
    auto target = static_cast<int64_t>(scaled);
    size_t lo = 0, hi = weights.size() - 1;
    while (lo + 1 < hi) {
        size_t mid = (lo + hi) / 2;
        if (weights[mid] < target)
            lo = mid;
        else
            hi = mid;
    }
    // Below the first item's weight the search still answers item 0; a
    // negative offset there would read as "the end of item -1".
    int64_t offset = std::max<int64_t>(target - weights[lo], 0);
    position = {static_cast<int>(lo), static_cast<int>(std::clamp<int64_t>(offset, INT32_MIN, INT32_MAX))};
    return true;
}

bool EPKChapterLayout::PercentOfPosition(const __EKFLOWPOSITION& position, double& fraction) const
{
    fraction = 0;
    if (position.lMainIndex < 0 || weights.empty() || weights.back() <= 0) return true;
    auto index = static_cast<size_t>(position.lMainIndex);
    if (index >= weights.size()) {
        fraction = 1.0;
        return true;
    }
    fraction = std::clamp(static_cast<double>(weights[index]) / static_cast<double>(weights.back()), 0.0, 1.0);
    return true;
}

int64_t EPKItemWeight(int type, int textLength)
{
    switch (type) {
    case EPKItemType::kTextRun:
    case EPKItemType::kListItemStart: return std::max(textLength, 0);
    case EPKItemType::kPicture:
    case EPKItemType::kSvgPicture: return 100;
    case EPKItemType::kTablePartStart:
    case EPKItemType::kTablePartEnd: return 3;
    default: return 10;
    }
}

std::vector<int64_t> ComputeChapterWeights(const EPKChapterContent& content)
{
    std::vector<int64_t> weights(content.items.size(), 0);
    int64_t total = 0;
    for (size_t i = 0; i < content.items.size(); ++i) {
        const EPKContentItem* item = content.items[i].get();
        if (!item) continue;
        int length = 0;
        if (auto* text = dynamic_cast<const EPKTextData*>(item->data.get())) length = text->text.GetLength();
        total += EPKItemWeight(item->type, length);
        weights[i] = total;
    }
    return weights;
}
