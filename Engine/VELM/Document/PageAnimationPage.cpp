// The members of a page's animation that read the page it belongs to: its
// objects by ID and their order on the page. The animation is an
// interactive object held by the page; these members are defined here,
// beside the page, so that the interactive objects include nothing above
// them.
#include "Engine/VELM/Interactive/Animation.h"

#include <algorithm>
#include <unordered_map>

#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/PageContent/PageContent.h"
#include "Engine/VELM/PageContent/PageObjectIterator.h"

CXEKPageObject* CXEKPageAnimation::FindPageObject(int32_t id) const
{
    auto* page = dynamic_cast<CXEKPage*>(GetParent());
    return page != nullptr ? page->GetObjectById(id) : nullptr;
}

void CXEKPageAnimation::SortInPageOrder(std::vector<CXEKPageObject*>& objects) const
{
    const auto* page = dynamic_cast<const CXEKPage*>(GetParent());
    if (page == nullptr || page->content == nullptr || objects.size() < 2)
        return;
    // Overlapping animated objects must stack as the page stacks them, not
    // by where they happen to lie in memory.
    std::unordered_map<const CXEKPageObject*, size_t> order;
    CXEKPageObjectIterator iterator;
    iterator.Init(page->content->layer);
    for (size_t index = 0; iterator.Next(); ++index)
        order.emplace(iterator.GetObject(), index);
    const auto rank = [&](const CXEKPageObject* object) {
        const auto found = order.find(object);
        return found != order.end() ? found->second : order.size();
    };
    std::stable_sort(objects.begin(), objects.end(),
                     [&](const CXEKPageObject* a, const CXEKPageObject* b) { return rank(a) < rank(b); });
}
