// An item of a toolbar or navigation bar: a titled or pictured button, a
// view of the caller's, or a fixed or flexible space. The bar that shows it
// makes its view; a tap on that view runs the item's action.
#pragma once

#include "Platform/Graphics/Image.h"
#include "Platform/Views/View.h"

#include <functional>
#include <memory>
#include <string>

namespace pf {

enum class EBarButtonItemStyle { kPlain, kBordered, kDone };
enum class EBarButtonSystemItem { kNone, kFlexibleSpace, kFixedSpace, kDone, kCancel, kEdit, kAdd, kAction };

class CBarButtonItem : public std::enable_shared_from_this<CBarButtonItem> {
public:
    using Action = std::function<void(CBarButtonItem&)>;

    static std::shared_ptr<CBarButtonItem> WithTitle(std::u16string title,
                                                     EBarButtonItemStyle style = EBarButtonItemStyle::kBordered);
    static std::shared_ptr<CBarButtonItem> WithImage(const CImage& image,
                                                     EBarButtonItemStyle style = EBarButtonItemStyle::kPlain);
    // Spaces take no touches; the others get the system's title.
    static std::shared_ptr<CBarButtonItem> WithSystemItem(EBarButtonSystemItem item);
    static std::shared_ptr<CBarButtonItem> WithCustomView(ViewPtr view);

    const std::u16string& Title() const { return m_title; }
    void SetTitle(std::u16string title) { m_title = std::move(title); }
    const CImage& Image() const { return m_image; }
    EBarButtonItemStyle Style() const { return m_style; }
    EBarButtonSystemItem SystemItem() const { return m_system; }
    bool IsSpace() const
    {
        return m_system == EBarButtonSystemItem::kFlexibleSpace || m_system == EBarButtonSystemItem::kFixedSpace;
    }
    // The width of a fixed space or button; 0 lets the bar size it.
    double width = 0;
    int tag = 0;
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool enabled);
    const ViewPtr& CustomView() const { return m_custom; }

    // Runs while the target lives (no target: always).
    void SetAction(std::weak_ptr<void> target, Action action);
    // What a tap on the item's view does.
    void Perform();

    // The view a bar made for the item, or null when no bar shows it.
    CView* View() const { return m_view.lock().get(); }
    void SetView(const ViewPtr& view) { m_view = view; }

private:
    CBarButtonItem() = default;

    std::u16string m_title;
    CImage m_image;
    EBarButtonItemStyle m_style = EBarButtonItemStyle::kPlain;
    EBarButtonSystemItem m_system = EBarButtonSystemItem::kNone;
    bool m_enabled = true;
    ViewPtr m_custom;
    std::weak_ptr<void> m_target;
    bool m_hadTarget = false;
    Action m_action;
    std::weak_ptr<CView> m_view;
};

using BarButtonItemPtr = std::shared_ptr<CBarButtonItem>;

// A button view for an item (its title or picture), or the item's own view;
// null for a space. Used by the bars.
ViewPtr MakeBarItemView(const BarButtonItemPtr& item, const CColor& tint);
// The width an item takes in a bar when it sets none.
double BarItemWidth(const CBarButtonItem& item);

} // namespace pf
