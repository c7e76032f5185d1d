/*
 * Builds tab items in two steps: initWithKey turns a key and picture names into text and images,
 * then hands them to initWithTitle, which fills the item.
 */
#include "Classes/BookStore/Screens/GRCustomUITabBarItem.h"

#include "Platform/Foundation/Bundle.h"

std::shared_ptr<GRCustomUITabBarItem> GRCustomUITabBarItem::initWithTitle(std::u16string title, pf::CImage image,
                                                                          pf::CImage highlighted)
{
    auto item = std::make_shared<GRCustomUITabBarItem>();
    item->title = std::move(title);
    // The normal picture goes into the base item's own field, the highlighted one into the field
    // that SelectedImage() returns.
    item->image = std::move(image);
    item->m_customHighlightedImage = std::move(highlighted);
    return item;
}

std::shared_ptr<GRCustomUITabBarItem> GRCustomUITabBarItem::initWithKey(std::u16string_view titleKey,
                                                                        std::string_view image,
                                                                        std::string_view highlightedImage)
{
    return initWithTitle(pf::CBundle::Main().LocalizedString(titleKey), pf::CImage::Named(image),
                         pf::CImage::Named(highlightedImage));
}
