/*
 * Keeps a stack of items and rebuilds the bar's subviews from the top item when the stack or the
 * tint changes. Each such change ends in Refresh, which drops the old views, makes new ones and
 * has them laid out. LayoutSubviews then places the side views, gives the title what is left and
 * runs the hook shared by the whole process. PushItem and PopItem ask the delegate before they
 * change the stack and tell it afterwards, while SetItems replaces the stack without consulting
 * it.
 */
#include "Platform/Views/Controls/NavigationBar.h"

#include <algorithm>

namespace pf {

namespace {
// The hook is a static inside a function, so it is built on first use and can be set even while
// other static objects are being constructed.
std::function<void(CNavigationBar&)>& LayoutHook()
{
    static std::function<void(CNavigationBar&)> hook;
    return hook;
}
} // namespace

void CNavigationBar::SetLayoutHook(std::function<void(CNavigationBar&)> hook) { LayoutHook() = std::move(hook); }

CNavigationBar::CNavigationBar(const CRect& frame)
    : CView(MakeRect(frame.origin.x, frame.origin.y, frame.size.width,
                     frame.size.height > 0 ? frame.size.height : kHeight))
{
    SetBackgroundColor(MakeColor255(247, 247, 247));
    m_titleLabel = CLabel::Create();
    m_titleLabel->SetBackgroundColor(std::nullopt);
    m_titleLabel->SetFont(CFont::BoldSystemFont(17));
    m_titleLabel->SetTextAlignment(ETextAlignment::kCenter);
    m_titleLabel->SetNumberOfLines(1);
}

void CNavigationBar::SetItems(std::vector<NavigationItemPtr> items, bool)
{
    // PopItem passes the top item to the delegate by reference, so a null must not get into the
    // stack.
    std::erase(items, nullptr);
    m_items = std::move(items);
    Refresh();
}

void CNavigationBar::PushItem(const NavigationItemPtr& item, bool)
{
    if (!item || std::find(m_items.begin(), m_items.end(), item) != m_items.end()) {
        return;
    }
    // Holds a shared owner of the bar to the end of the call, since the delegate may release the
    // last other one.
    const auto self = weak_from_this().lock();
    // Locked once, so the delegate that was asked is also the one told, even if it is replaced in
    // between.
    const auto d = m_delegate.lock();
    if (d && !d->ShouldPushItem(*this, *item)) {
        return;
    }
    m_items.push_back(item);
    Refresh();
    if (d) {
        d->DidPushItem(*this, *item);
    }
}

NavigationItemPtr CNavigationBar::PopItem(bool)
{
    if (m_items.empty()) {
        return nullptr;
    }
    const auto self = weak_from_this().lock();
    // A copy rather than a reference: the item has to outlive its removal from the vector for
    // DidPopItem and the return value.
    NavigationItemPtr top = m_items.back();
    const auto d = m_delegate.lock();
    if (d && !d->ShouldPopItem(*this, *top)) {
        return nullptr;
    }
    // The delegate may have changed the items meanwhile.
    std::erase(m_items, top);
    Refresh();
    if (d) {
        d->DidPopItem(*this, *top);
    }
    return top;
}

void CNavigationBar::BackTapped()
{
    // With a single item there is nothing to go back to, so the tap is ignored.
    if (m_items.size() >= 2) {
        PopItem(true);
    }
}

void CNavigationBar::Clear()
{
    // Goes through the addresses of the members so that reset empties the members themselves. The
    // title label is only taken off the bar, as Refresh uses it again.
    for (ViewPtr* view : {&m_titleView, &m_backView, &m_leftView, &m_rightView}) {
        if (*view) {
            (*view)->RemoveFromSuperview();
            view->reset();
        }
    }
    m_titleLabel->RemoveFromSuperview();
    // LayoutSubviews prefers this item when it measures the left side, so one left over would give
    // a left item the back button's width.
    m_backItem.reset();
}

void CNavigationBar::Refresh()
{
    Clear();
    const CNavigationItem* top = TopItem();
    if (!top) {
        SetNeedsLayout();
        return;
    }
    if (top->titleView) {
        m_titleView = top->titleView;
        AddSubview(m_titleView);
    } else {
        m_titleLabel->SetText(top->title);
        AddSubview(m_titleLabel);
    }
    // A left item takes the back button's place, whatever hidesBackButton says.
    if (top->leftBarButtonItem) {
        m_leftView = MakeBarItemView(top->leftBarButtonItem, m_tint);
    } else if (const CNavigationItem* below = BackItem(); below && !top->hidesBackButton) {
        // Below an item titled "Inbox" with no back item of its own, the button reads "‹ Inbox";
        // with an empty title it reads "‹ Back".
        const std::u16string title = below->backBarButtonItem ? below->backBarButtonItem->Title()
                                     : below->title.empty()   ? std::u16string(u"Back")
                                                              : below->title;
        m_backItem = CBarButtonItem::WithTitle(u"\u2039 " + title);
        // The bar owns the back item, so the item gets only a weak pointer and a plain this; a
        // shared pointer here would make the two keep each other alive.
        const std::weak_ptr<CView> weak = weak_from_this();
        m_backItem->SetAction(weak, [this](CBarButtonItem&) { BackTapped(); });
        m_backView = MakeBarItemView(m_backItem, m_tint);
    }
    if (top->rightBarButtonItem) {
        m_rightView = MakeBarItemView(top->rightBarButtonItem, m_tint);
    }
    for (const ViewPtr& view : {m_backView, m_leftView, m_rightView}) {
        if (view) {
            AddSubview(view);
        }
    }
    SetNeedsLayout();
    // Laid out now rather than later, so that the delegate calls following a Refresh find the new
    // views in place.
    LayoutIfNeeded();
}

void CNavigationBar::SetTintColor(const CColor& color)
{
    m_tint = color;
    // The side views take the tint when they are made, so they have to be made again.
    Refresh();
}

void CNavigationBar::SetBackgroundImage(const CImage& image)
{
    m_background = image;
    SetNeedsDisplay();
}

void CNavigationBar::LayoutSubviews()
{
    const CRect b = Bounds();
    const double h = b.size.height;
    double left = kMargin, right = b.size.width - kMargin;
    // Each view placed moves left or right inwards by its width; the title is fitted to what
    // remains. Custom views keep their height and are centred, so one 30 high in a bar of 44 sits
    // at y 7, while other views get the full height.
    auto place = [&](const ViewPtr& view, const CNavigationItem* owner, bool atLeft) {
        if (!view) {
            return;
        }
        const BarButtonItemPtr& item =
            atLeft ? (m_backItem ? m_backItem : owner->leftBarButtonItem) : owner->rightBarButtonItem;
        const double w = item ? BarItemWidth(*item) : double(view->Frame().size.width);
        const double vh = item && item->CustomView() ? double(view->Frame().size.height) : h;
        if (atLeft) {
            view->SetFrame(MakeRect(left, (h - vh) / 2, w, vh));
            left += w;
        } else {
            view->SetFrame(MakeRect(right - w, (h - vh) / 2, w, vh));
            right -= w;
        }
    };
    if (const CNavigationItem* top = TopItem()) {
        place(m_backView ? m_backView : m_leftView, top, true);
        place(m_rightView, top, false);
    }
    // The title centred on the bar as far as the side items allow.
    const double side = std::max(left, b.size.width - right);
    const double titleWidth = std::max(0.0, b.size.width - 2 * side);
    const CRect titleRect = MakeRect(side, 0, titleWidth, h);
    if (m_titleView) {
        m_titleView->SetCenter(MakePoint(MidX(titleRect), h / 2));
    } else {
        m_titleLabel->SetFrame(titleRect);
    }
    // Runs last so that this layout pass doesn't overwrite its adjustments. It runs again on each
    // pass, so it must bear being repeated.
    if (const auto& hook = LayoutHook()) {
        hook(*this);
    }
}

void CNavigationBar::Draw(CGraphicsContext& context, const CRect&)
{
    const CRect b = Bounds();
    if (m_background.IsValid()) {
        context.DrawImageUpright(b, m_background);
    }
    context.SetFillColor(MakeColor(0, 0, 0, 0.3));
    context.FillRect(MakeRect(b.origin.x, MaxY(b) - 0.5, b.size.width, 0.5));
}

} // namespace pf
