// The shared edit menu: items shown at a target rectangle with an arrow.
// Showing and hiding post will/did notices on the default notification
// centre (the did notice after the fade on the clock when animated); the
// items shown are those the first responder can perform.
#pragma once

#include "Platform/Graphics/Geometry.h"
#include "Platform/Views/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace pf {

enum class EMenuArrow { kDefault, kUp, kDown, kLeft, kRight };

struct CMenuItem {
    std::u16string title;
    std::string action; // the key the first responder performs
};

class CEditMenu {
public:
    static constexpr const char16_t* kWillShow = u"EditMenuWillShow";
    static constexpr const char16_t* kDidShow = u"EditMenuDidShow";
    static constexpr const char16_t* kWillHide = u"EditMenuWillHide";
    static constexpr const char16_t* kDidHide = u"EditMenuDidHide";
    static constexpr double kFadeDuration = 0.25;

    static CEditMenu& Shared();

    void SetMenuItems(std::vector<CMenuItem> items) { m_items = std::move(items); }
    const std::vector<CMenuItem>& MenuItems() const { return m_items; }
    // The rectangle in the view's bounds, kept in the view's root.
    void SetTargetRect(const CRect& rect, const CView& view);
    CRect TargetRect() const { return m_target; }
    EMenuArrow ArrowDirection() const { return m_arrow; }
    void SetArrowDirection(EMenuArrow arrow) { m_arrow = arrow; }
    // Asked per item when shown; without it the first responder's
    // CanPerformAction decides, and with no first responder every item
    // shows.
    void SetCanPerform(std::function<bool(const std::string& action)> canPerform)
    {
        m_canPerform = std::move(canPerform);
    }
    // The items shown: those the responder can perform.
    std::vector<CMenuItem> VisibleItems() const;

    bool IsMenuVisible() const { return m_visible; }
    // Nothing when it is already in that state, or when showing with no
    // item the responder can perform.
    void SetMenuVisible(bool visible, bool animated);
    // Runs the item's action through the callback and hides the menu.
    void Choose(size_t index, const std::function<void(const std::string&)>& perform);

private:
    std::vector<CMenuItem> m_items;
    CRect m_target;
    EMenuArrow m_arrow = EMenuArrow::kDefault;
    std::function<bool(const std::string&)> m_canPerform;
    bool m_visible = false;
    unsigned m_generation = 0;
};

} // namespace pf
