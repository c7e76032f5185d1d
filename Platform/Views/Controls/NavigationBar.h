// The bar over a navigation stack: a stack of items, the top one's title in
// the middle, its left item (or a back button titled after the item below)
// and its right item at the sides. Every bar of the process passes through
// one layout hook after laying itself out, where an application adjusts
// all its bars at once.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/Controls/BarButtonItem.h"
#include "Platform/Views/Controls/Label.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf {

class CNavigationBar;

class CNavigationItem {
public:
    explicit CNavigationItem(std::u16string title = {}) : title(std::move(title)) {}

    std::u16string title;
    // Shown in place of the title when set.
    ViewPtr titleView;
    BarButtonItemPtr leftBarButtonItem;
    BarButtonItemPtr rightBarButtonItem;
    // What the back button shows while this item is below the top; none:
    // a button titled with this item's title.
    BarButtonItemPtr backBarButtonItem;
    bool hidesBackButton = false;
};

using NavigationItemPtr = std::shared_ptr<CNavigationItem>;

// Every method has a default: allow, or do nothing.
class INavigationBarDelegate {
public:
    virtual ~INavigationBarDelegate() = default;
    virtual bool ShouldPushItem(CNavigationBar&, CNavigationItem&) { return true; }
    virtual void DidPushItem(CNavigationBar&, CNavigationItem&) {}
    virtual bool ShouldPopItem(CNavigationBar&, CNavigationItem&) { return true; }
    virtual void DidPopItem(CNavigationBar&, CNavigationItem&) {}
};

class CNavigationBar : public CView {
public:
    static constexpr double kHeight = 44;
    static constexpr double kMargin = 5;

    explicit CNavigationBar(const CRect& frame = CRect{});
    static std::shared_ptr<CNavigationBar> Create(const CRect& frame = CRect{})
    {
        return std::make_shared<CNavigationBar>(frame);
    }

    // Run after every bar's own layout, on the main thread; empty for none.
    static void SetLayoutHook(std::function<void(CNavigationBar&)> hook);

    void SetDelegate(std::weak_ptr<INavigationBarDelegate> delegate) { m_delegate = std::move(delegate); }
    const std::vector<NavigationItemPtr>& Items() const { return m_items; }
    void SetItems(std::vector<NavigationItemPtr> items, bool animated = false);
    CNavigationItem* TopItem() const { return m_items.empty() ? nullptr : m_items.back().get(); }
    CNavigationItem* BackItem() const { return m_items.size() < 2 ? nullptr : m_items[m_items.size() - 2].get(); }
    // An item already on the bar is not pushed again.
    void PushItem(const NavigationItemPtr& item, bool animated = false);
    // The popped item, or null for an empty bar or a refusing delegate.
    NavigationItemPtr PopItem(bool animated = false);
    // Shows the top item's current title and buttons again.
    void Refresh();

    CColor TintColor() const { return m_tint; }
    void SetTintColor(const CColor& color);
    void SetBackgroundImage(const CImage& image);

    // The views now shown, for tests and for anchoring popovers.
    CLabel& TitleLabel() { return *m_titleLabel; }
    CView* BackButton() const { return m_backView.get(); }
    CView* LeftView() const { return m_leftView.get(); }
    CView* RightView() const { return m_rightView.get(); }

    const char* ClassName() const override { return "CNavigationBar"; }

protected:
    void LayoutSubviews() override;
    void Draw(CGraphicsContext& context, const CRect& rect) override;

private:
    void BackTapped();
    void Clear();

    std::weak_ptr<INavigationBarDelegate> m_delegate;
    std::vector<NavigationItemPtr> m_items;
    std::shared_ptr<CLabel> m_titleLabel;
    ViewPtr m_titleView;
    ViewPtr m_backView, m_leftView, m_rightView;
    BarButtonItemPtr m_backItem; // the button made for the item below
    CColor m_tint = MakeColor255(0, 122, 255);
    CImage m_background;
};

} // namespace pf
