// A store tab's item: its title and picture, and a second picture shown
// while the tab is selected (the store's tabs light up in their own colour
// instead of the bar's tint).
#pragma once

#include "Platform/Views/Controls/TabBar.h"

#include <memory>
#include <string>
#include <string_view>

class GRCustomUITabBarItem : public pf::CTabBarItem {
public:
    // Title and pictures as given (already localised, already loaded).
    static std::shared_ptr<GRCustomUITabBarItem> initWithTitle(std::u16string title, pf::CImage image,
                                                               pf::CImage highlighted);
    // A store tab's item from its localisation key and the bundle's pictures.
    static std::shared_ptr<GRCustomUITabBarItem> initWithKey(std::u16string_view titleKey, std::string_view image,
                                                             std::string_view highlightedImage);

    const pf::CImage& customHighlightedImage() const { return m_customHighlightedImage; }
    void setCustomHighlightedImage(pf::CImage image) { m_customHighlightedImage = std::move(image); }

    pf::CImage SelectedImage() const override { return m_customHighlightedImage; }

private:
    pf::CImage m_customHighlightedImage;
};
