/*
 * Builds bar items, measures them and turns them into views for a bar. A factory fills in the
 * item; MakeBarItemView later makes a button from it, or hands over its custom view, and records
 * that view in the item. The button copies the title, image, tint and tag as they are at that
 * moment. A tap goes from the button to Perform, which checks the item and its target before it
 * runs the action.
 */
#include "Platform/Views/Controls/BarButtonItem.h"

#include "Platform/Views/Controls/Button.h"

#include <algorithm>

namespace pf {

namespace {
std::u16string SystemTitle(EBarButtonSystemItem item)
{
    switch (item) {
    case EBarButtonSystemItem::kDone:
        return u"Done";
    case EBarButtonSystemItem::kCancel:
        return u"Cancel";
    case EBarButtonSystemItem::kEdit:
        return u"Edit";
    case EBarButtonSystemItem::kAdd:
        return u"+";
    case EBarButtonSystemItem::kAction:
        return u"\u2191";
    default:
        return {};
    }
}
} // namespace

std::shared_ptr<CBarButtonItem> CBarButtonItem::WithTitle(std::u16string title, EBarButtonItemStyle style)
{
    // The constructor is private, out of make_shared's reach, hence the plain new. The shared_ptr
    // must own the item from the start, because Perform calls shared_from_this.
    std::shared_ptr<CBarButtonItem> item(new CBarButtonItem());
    item->m_title = std::move(title);
    item->m_style = style;
    return item;
}

std::shared_ptr<CBarButtonItem> CBarButtonItem::WithImage(const CImage& image, EBarButtonItemStyle style)
{
    std::shared_ptr<CBarButtonItem> item(new CBarButtonItem());
    item->m_image = image;
    item->m_style = style;
    return item;
}

std::shared_ptr<CBarButtonItem> CBarButtonItem::WithSystemItem(EBarButtonSystemItem system)
{
    std::shared_ptr<CBarButtonItem> item(new CBarButtonItem());
    item->m_system = system;
    item->m_title = SystemTitle(system);
    item->m_style = system == EBarButtonSystemItem::kDone ? EBarButtonItemStyle::kDone : EBarButtonItemStyle::kBordered;
    return item;
}

std::shared_ptr<CBarButtonItem> CBarButtonItem::WithCustomView(ViewPtr view)
{
    std::shared_ptr<CBarButtonItem> item(new CBarButtonItem());
    item->m_custom = std::move(view);
    return item;
}

void CBarButtonItem::SetEnabled(bool enabled)
{
    m_enabled = enabled;
    // With no button yet, only the flag is kept, and MakeBarItemView applies it later. A custom
    // view that is not a CButton is left as it is, but Perform still obeys the flag.
    if (auto* button = dynamic_cast<CButton*>(View())) {
        button->SetEnabled(enabled);
    }
}

void CBarButtonItem::SetAction(std::weak_ptr<void> target, Action action)
{
    std::weak_ptr<void> none;
    // A weak_ptr that differs in ownership from an empty one was given a target, even if that has
    // since died; expired() could not tell the two cases apart. This must run before the move
    // empties the argument.
    m_hadTarget = target.owner_before(none) || none.owner_before(target);
    m_target = std::move(target);
    m_action = std::move(action);
}

void CBarButtonItem::Perform()
{
    if (!m_enabled || !m_action || IsSpace()) {
        return;
    }
    // Holding the lock keeps the target alive until the action returns.
    const auto held = m_target.lock();
    if (m_hadTarget && !held) {
        return;
    }
    // The action may drop the last reference to the item.
    const auto self = shared_from_this();
    // Run from a copy, since the action may call SetAction and replace the function being
    // executed.
    const Action action = m_action;
    action(*this);
}

double BarItemWidth(const CBarButtonItem& item)
{
    if (item.width > 0) {
        return item.width;
    }
    if (item.IsSpace()) {
        return 0;
    }
    if (item.CustomView()) {
        return item.CustomView()->Frame().size.width;
    }
    if (item.Image().IsValid()) {
        // An image 40 wide takes 52; one 10 wide would take 22 and is raised to 30.
        return std::max(30.0, double(item.Image().Size().width) + 12);
    }
    CTextStyle style;
    style.font = CFont::BoldSystemFont(12);
    // A title measuring 50 takes 70; one measuring 20 is raised to 44.
    return std::max(44.0, double(MeasureText(item.Title(), style, CSize{}).size.width) + 20);
}

ViewPtr MakeBarItemView(const BarButtonItemPtr& item, const CColor& tint)
{
    if (!item || item->IsSpace()) {
        return nullptr;
    }
    if (item->CustomView()) {
        item->SetView(item->CustomView());
        return item->CustomView();
    }
    auto button = CButton::Create();
    button->SetFont(item->Style() == EBarButtonItemStyle::kDone ? CFont::BoldSystemFont(12) : CFont::SystemFont(12));
    button->SetTitle(item->Title(), kControlStateNormal);
    button->SetTitleColor(tint, kControlStateNormal);
    if (item->Image().IsValid()) {
        button->SetImage(item->Image(), kControlStateNormal);
    }
    button->SetEnabled(item->IsEnabled());
    button->SetTag(item->tag);
    // Weak, so that the button does not keep the item alive; a tap after the item has gone does
    // nothing.
    const std::weak_ptr<CBarButtonItem> weak = item;
    button->AddTarget(item, kControlEventTouchUpInside, [weak](CControl&) {
        if (const auto held = weak.lock()) {
            held->Perform();
        }
    });
    // The item refers to the button only weakly, so the returned pointer is what keeps the button
    // alive.
    item->SetView(button);
    return button;
}

} // namespace pf
