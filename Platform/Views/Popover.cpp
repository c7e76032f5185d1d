/*
 * Places a controller's view in a panel beside an anchor rectangle, over a catcher that covers the
 * root view. Presenting picks a side, makes the views only if none are up, sets the frames and
 * then places the arrow, which depends on them. An outside touch goes from the catcher to
 * OutsideTouch, which asks the delegate, calls Dismiss and reports afterwards. A non-null m_panel
 * is what marks the popover as up, so Dismiss resets it together with the other views.
 */
#include "Platform/Views/Popover.h"

#include "Platform/Views/Controls/Control.h"
#include "Platform/Views/Controls/ImageView.h"

#include <algorithm>

namespace pf {

// Under the panel and over everything else: takes touches outside the
// panel, except where a passthrough view lies.
class CPopoverController::CCatcher : public CControl {
public:
    CCatcher(const CRect& frame, std::weak_ptr<CPopoverController> owner) : CControl(frame), m_owner(std::move(owner))
    {
    }
    CView* HitTest(const CPoint& point) override
    {
        // A null answer lets the touch reach the views below. That happens outside the catcher,
        // over a passthrough view, or when the popover is gone.
        const auto owner = m_owner.lock();
        if (!owner || !PointInside(point) || owner->InPassthrough(*Root(), ConvertPointTo(point, nullptr))) {
            return nullptr;
        }
        return this;
    }
    void TouchBegan(const CPoint&) override
    {
        if (const auto owner = m_owner.lock()) {
            owner->OutsideTouch();
        }
    }
    const char* ClassName() const override { return "CPopoverCatcher"; }

private:
    // Weak because the popover owns the catcher; a strong reference would be a cycle.
    std::weak_ptr<CPopoverController> m_owner;
};

std::shared_ptr<CPopoverController> CPopoverController::Create(std::shared_ptr<CViewController> content)
{
    // The constructor is private, so make_shared cannot reach it.
    std::shared_ptr<CPopoverController> popover(new CPopoverController());
    popover->m_content = std::move(content);
    return popover;
}

CPopoverController::~CPopoverController()
{
    // The root view shares ownership of these views, so they would stay on screen if they were not
    // removed here.
    if (m_panel) {
        m_panel->RemoveFromSuperview();
    }
    if (m_catcher) {
        m_catcher->RemoveFromSuperview();
    }
    if (m_arrowView) {
        m_arrowView->RemoveFromSuperview();
    }
}

bool CPopoverController::InPassthrough(CView& root, const CPoint& point) const
{
    for (const auto& weak : m_passthrough) {
        const auto view = weak.lock();
        // The point is in the root's coordinates, so a view under another root, or under none,
        // cannot be tested against it and is skipped.
        if (view && view->Root() == &root && view->PointInside(view->ConvertPointFrom(point, nullptr))) {
            return true;
        }
    }
    return false;
}

void CPopoverController::PresentFromRect(const CRect& rect, CView& view, unsigned arrows, bool)
{
    if (!m_content) {
        return;
    }
    CView* root = view.Root();
    const CRect area = root->Bounds();
    const CRect anchor = view.ConvertRectTo(rect, nullptr);
    const ViewPtr& content = m_content->View();
    CSize size = m_contentSize;
    // One missing dimension is enough to take both from the content view.
    if (size.width <= 0 || size.height <= 0) {
        size = content->Bounds().size;
    }
    // The panel holds the content, its margins and the background's.
    const CEdgeInsets& bm = m_appearance.backgroundMargins;
    const CEdgeInsets& cm = m_appearance.contentMargins;
    // Content of 200 by 100 with background margins of 10 and content margins of 5 on every side
    // gives a panel of 230 by 130, with the content at 15, 15.
    const double insetLeft = double(bm.left) + cm.left, insetTop = double(bm.top) + cm.top;
    const double w = std::max(0.0, size.width + insetLeft + bm.right + cm.right);
    const double h = std::max(0.0, size.height + insetTop + bm.bottom + cm.bottom);
    if (arrows == 0) {
        arrows = kPopoverArrowAny;
    }
    // Room on each side of the anchor; the panel takes the first allowed
    // side that fits, else the allowed side with the most room.
    struct CSide {
        unsigned arrow;
        double room, need;
    };
    // The order is the order of preference. An up arrow means a panel below the anchor. In an area
    // 480 high with an anchor from 300 to 340, below has 480 - 340 - 13 = 127 and above has 300 -
    // 13 = 287, so a panel 200 high goes above.
    const CSide sides[] = {
        {kPopoverArrowUp, double(MaxY(area)) - MaxY(anchor) - kArrowSize, h},
        {kPopoverArrowDown, double(MinY(anchor)) - MinY(area) - kArrowSize, h},
        {kPopoverArrowLeft, double(MaxX(area)) - MaxX(anchor) - kArrowSize, w},
        {kPopoverArrowRight, double(MinX(anchor)) - MinX(area) - kArrowSize, w},
    };
    const CSide* pick = nullptr;
    for (const CSide& side : sides) {
        if ((arrows & side.arrow) && side.room >= side.need) {
            pick = &side;
            break;
        }
    }
    if (!pick) {
        for (const CSide& side : sides) {
            // The strict comparison leaves a tie with the earlier side.
            if ((arrows & side.arrow) && (!pick || side.room > pick->room)) {
                pick = &side;
            }
        }
    }
    double x = 0, y = 0;
    switch (pick->arrow) {
    case kPopoverArrowUp:
        y = MaxY(anchor) + kArrowSize;
        x = MidX(anchor) - w / 2;
        break;
    case kPopoverArrowDown:
        y = MinY(anchor) - kArrowSize - h;
        x = MidX(anchor) - w / 2;
        break;
    case kPopoverArrowLeft:
        x = MaxX(anchor) + kArrowSize;
        y = MidY(anchor) - h / 2;
        break;
    default:
        x = MinX(anchor) - kArrowSize - w;
        y = MidY(anchor) - h / 2;
        break;
    }
    // Slides the panel back into the area: 230 wide around a middle of 300 starts at 185 and moves
    // to 90 in a width of 320. The inner max keeps the upper bound from falling below the lower,
    // which std::clamp requires; a panel too large for the area starts at its left or top edge.
    x = std::clamp(x, double(MinX(area)), std::max(double(MinX(area)), double(MaxX(area)) - w));
    y = std::clamp(y, double(MinY(area)), std::max(double(MinY(area)), double(MaxY(area)) - h));
    m_arrow = pick->arrow;
    // Read before the panel is made, because both appear callbacks depend on it: presenting again
    // only moves the popover and sends neither.
    const bool shown = m_panel != nullptr;
    if (!shown) {
        // Added before the panel, so that the panel lies over it and gets its own touches.
        m_catcher = std::make_shared<CCatcher>(area, weak_from_this());
        root->AddSubview(m_catcher);
        m_panel = CView::Create();
        m_background = CView::Create();
        m_background->SetCornerRadius(8);
        m_background->SetClipsToBounds(true);
        m_background->SetBackgroundColor(WhiteColor());
        m_background->SetShadowOpacity(0.3);
        m_panel->AddSubview(m_background);
        root->AddSubview(m_panel);
        m_content->ViewWillAppear(false);
    }
    m_panel->SetFrame(MakeRect(x, y, w, h));
    // The sheet spans the content's width: a side margin moves the content
    // (and its sheet) away from the anchor, never leaves a bare strip of
    // sheet beside a content that draws its own background.
    const double sheetLeft = double(bm.left) + std::max(0.0, double(cm.left));
    const double sheetRight = double(bm.right) + std::max(0.0, double(cm.right));
    m_background->SetFrame(
        MakeRect(sheetLeft, bm.top, std::max(0.0, w - sheetLeft - sheetRight), std::max(0.0, h - bm.top - bm.bottom)));
    content->SetFrame(MakeRect(insetLeft, insetTop, size.width, size.height));
    if (content->Superview() != m_panel.get()) {
        m_panel->AddSubview(content);
    }
    PlaceArrow(*root, anchor);
    if (!shown) {
        m_content->ViewDidAppear(false);
    }
}

// The picture for the arrow's side points at the anchor's middle from the
// background's edge, kept within the background's straight part.
void CPopoverController::PlaceArrow(CView& root, const CRect& anchor)
{
    const std::string* name = m_arrow == kPopoverArrowUp     ? &m_appearance.upArrowImage
                              : m_arrow == kPopoverArrowDown ? &m_appearance.downArrowImage
                                                             : nullptr;
    // Only the up and down arrows have pictures. For the other sides, or a missing picture, an
    // arrow left from an earlier presentation is taken down.
    const CImage picture = name && !name->empty() ? CImage::Named(*name) : CImage();
    if (!picture) {
        if (m_arrowView) {
            m_arrowView->RemoveFromSuperview();
            m_arrowView.reset();
        }
        return;
    }
    if (!m_arrowView) {
        m_arrowView = std::make_shared<CImageView>(picture);
        // The arrow is a child of the root, not of the panel, so its frame is worked out in the
        // root's coordinates.
        root.AddSubview(m_arrowView);
    } else {
        static_cast<CImageView&>(*m_arrowView).SetImage(picture);
    }
    const CRect sheet = m_panel->ConvertRectTo(m_background->Frame(), nullptr);
    const CSize size = picture.Size();
    // The cap keeps the arrow off the rounded ends. For a sheet from 100 to 300, a cap of 20 and a
    // picture 30 wide, x stays within 120 to 250, so an anchor middle of 290 gives 275, held to
    // 250. On a sheet too narrow for that, max makes both bounds equal to low.
    const double low = double(MinX(sheet)) + m_appearance.backgroundLeftCap;
    const double high = std::max(low, double(MaxX(sheet)) - m_appearance.backgroundLeftCap - size.width);
    const double x = std::clamp(double(MidX(anchor)) - size.width / 2, low, high);
    const double y = m_arrow == kPopoverArrowUp ? double(MinY(sheet)) - size.height - m_appearance.arrowMargin
                                                : double(MaxY(sheet)) + m_appearance.arrowMargin;
    m_arrowView->SetFrame(MakeRect(x, y, size.width, size.height));
}

CRect CPopoverController::ContentFrame() const
{
    return m_panel && m_content ? m_content->View()->ConvertRectTo(m_content->View()->Bounds(), nullptr) : CRect{};
}

void CPopoverController::PresentFromBarButtonItem(const CBarButtonItem& item, unsigned arrows, bool animated)
{
    // An item with no view yet has nothing to anchor to, so nothing is shown.
    if (CView* view = item.View()) {
        PresentFromRect(view->Bounds(), *view, arrows, animated);
    }
}

CRect CPopoverController::SheetFrame() const
{
    return m_panel && m_background ? m_panel->ConvertRectTo(m_background->Frame(), nullptr) : CRect{};
}

CRect CPopoverController::PanelFrame() const { return m_panel ? m_panel->Frame() : CRect{}; }

void CPopoverController::Dismiss(bool)
{
    // A second dismissal ends here, so the content does not get its disappear callbacks twice.
    if (!m_panel) {
        return;
    }
    // Keeps the popover alive if a callback drops its last other owner.
    const auto self = shared_from_this();
    m_content->ViewWillDisappear(false);
    m_panel->RemoveFromSuperview();
    m_catcher->RemoveFromSuperview();
    if (m_arrowView) {
        m_arrowView->RemoveFromSuperview();
    }
    // Cleared before the last callback, so IsPopoverVisible() is already false when the content
    // hears that it disappeared.
    m_panel.reset();
    m_catcher.reset();
    m_background.reset();
    m_arrowView.reset();
    m_arrow = 0;
    m_content->ViewDidDisappear(false);
}

void CPopoverController::OutsideTouch()
{
    const auto self = shared_from_this();
    // Held across the dismissal, so the delegate that was asked is also the one told. With no
    // delegate the touch simply dismisses.
    const auto delegate = m_delegate.lock();
    if (delegate && !delegate->ShouldDismissPopover(*this)) {
        return;
    }
    Dismiss(true);
    if (delegate) {
        delegate->DidDismissPopover(*this);
    }
}

} // namespace pf
