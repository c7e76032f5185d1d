/*
 * Shows each item as a button and keeps one item, or none, selected. Rebuild creates the buttons
 * in item order, so m_items and m_buttons share indexes, which selection and RectForItem depend
 * on. A button's action leads to Tapped, which selects the item and then calls the delegate;
 * SetSelectedItem alone calls no delegate.
 */
#include "Platform/Views/Controls/TabBar.h"

#include <algorithm>

namespace pf {

// A height of zero or less is replaced by kHeight.
CTabBar::CTabBar(const CRect& frame)
    : CView(MakeRect(frame.origin.x, frame.origin.y, frame.size.width,
                     frame.size.height > 0 ? frame.size.height : kHeight))
{
    SetBackgroundColor(MakeColor255(247, 247, 247));
}

void CTabBar::SetItems(std::vector<TabBarItemPtr> items, bool)
{
    // Null items go first because Rebuild dereferences each one.
    std::erase(items, nullptr);
    m_items = std::move(items);
    // Items are matched by pointer, so a new item with the same title or tag does not keep the
    // selection.
    if (std::find(m_items.begin(), m_items.end(), m_selected) == m_items.end()) {
        m_selected.reset();
    }
    Rebuild();
}

void CTabBar::Rebuild()
{
    for (const auto& button : m_buttons) {
        button->RemoveFromSuperview();
    }
    m_buttons.clear();
    for (const TabBarItemPtr& item : m_items) {
        auto button = CButton::Create();
        button->SetFont(CFont::SystemFont(10));
        button->SetTitle(item->title, kControlStateNormal);
        button->SetTitleColor(MakeColor255(146, 146, 146), kControlStateNormal);
        button->SetTitleColor(m_tint, kControlStateSelected);
        if (item->image.IsValid()) {
            button->SetImage(item->image, kControlStateNormal);
        }
        if (const CImage selected = item->SelectedImage(); selected.IsValid()) {
            button->SetImage(selected, kControlStateSelected);
        }
        button->SetTag(item->tag);
        button->SetEnabled(item->enabled);
        button->SetSelected(item == m_selected);
        // Held weakly so that the handler does not keep the item alive; locking it then holds the
        // item for the whole of Tapped.
        const std::weak_ptr<CTabBarItem> weakItem = item;
        button->AddTarget(weak_from_this(), kControlEventTouchUpInside, [this, weakItem](CControl&) {
            if (const auto held = weakItem.lock()) {
                Tapped(held);
            }
        });
        AddSubview(button);
        m_buttons.push_back(button);
    }
    SetNeedsLayout();
    // Layout is forced now so that RectForItem can give the new frames straight away.
    LayoutIfNeeded();
}

void CTabBar::SetSelectedItem(const CTabBarItem* item)
{
    m_selected.reset();
    for (size_t i = 0; i < m_items.size(); ++i) {
        const bool on = m_items[i].get() == item;
        if (on) {
            m_selected = m_items[i];
        }
        m_buttons[i]->SetSelected(on);
    }
}

void CTabBar::Tapped(const TabBarItemPtr& item)
{
    // Keeps the bar alive if the delegate drops its last outside reference.
    const auto self = weak_from_this().lock();
    SetSelectedItem(item.get());
    if (const auto d = m_delegate.lock()) {
        d->DidSelectItem(*this, *item);
    }
}

void CTabBar::SetTintColor(const CColor& color)
{
    m_tint = color;
    // Buttons receive the selected title colour when they are built, so a new tint needs new
    // buttons.
    Rebuild();
}

CRect CTabBar::RectForItem(const CTabBarItem* item) const
{
    for (size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i].get() == item) {
            return m_buttons[i]->Frame();
        }
    }
    return CRect{};
}

void CTabBar::LayoutSubviews()
{
    // Without buttons the width below would be divided by zero.
    if (m_buttons.empty()) {
        return;
    }
    const CRect b = Bounds();
    // With 320 across and five items each button is 64 wide, and the third starts at 128.
    const double w = double(b.size.width) / double(m_buttons.size());
    for (size_t i = 0; i < m_buttons.size(); ++i) {
        m_buttons[i]->SetFrame(MakeRect(w * double(i), 0, w, b.size.height));
    }
}

} // namespace pf
