// A bar of tab items of equal width, one of them selected; a tap on an item
// selects it and tells the delegate.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/Button.h"

#include <memory>
#include <string>
#include <vector>

namespace pf {

class CTabBar;

struct CTabBarItem {
    virtual ~CTabBarItem() = default;
    // The picture while the item is selected: its own image unless a kind of
    // item keeps another.
    virtual CImage SelectedImage() const { return image; }

    std::u16string title;
    CImage image;
    int tag = 0;
    // The badge text callers set; empty for none.
    std::u16string badgeValue;
    bool enabled = true;
};

using TabBarItemPtr = std::shared_ptr<CTabBarItem>;

class ITabBarDelegate {
public:
    virtual ~ITabBarDelegate() = default;
    virtual void DidSelectItem(CTabBar&, CTabBarItem&) {}
};

class CTabBar : public CView {
public:
    static constexpr double kHeight = 49;

    explicit CTabBar(const CRect& frame = CRect{});
    static std::shared_ptr<CTabBar> Create(const CRect& frame = CRect{}) { return std::make_shared<CTabBar>(frame); }

    void SetDelegate(std::weak_ptr<ITabBarDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<TabBarItemPtr>& Items() const { return m_items; }
    // The selection stays when its item remains, else none.
    void SetItems(std::vector<TabBarItemPtr> items, bool animated = false);
    CTabBarItem* SelectedItem() const { return m_selected.get(); }
    // An item not on the bar selects none.
    void SetSelectedItem(const CTabBarItem* item);
    CColor TintColor() const { return m_tint; }
    void SetTintColor(const CColor& color);
    // The frame of an item's button, or an empty one.
    CRect RectForItem(const CTabBarItem* item) const;

    const char* ClassName() const override { return "CTabBar"; }

protected:
    void LayoutSubviews() override;

private:
    void Tapped(const TabBarItemPtr& item);
    void Rebuild();

    std::weak_ptr<ITabBarDelegate> m_delegate;
    std::vector<TabBarItemPtr> m_items;
    std::vector<std::shared_ptr<CButton>> m_buttons;
    TabBarItemPtr m_selected;
    CColor m_tint = MakeColor255(0, 122, 255);
};

} // namespace pf
