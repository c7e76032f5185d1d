/*
 * Lets the reader choose which part of a book page is shown, by dragging a rectangle over a
 * picture of the page. LoadView and ViewDidLoad build the views, setCurrentPage fits the picture
 * into the page box and maps the stored area onto it, and touchesMoved resizes or shifts that
 * area. Changes of the area go through SetDisplayArea, which keeps the handles, the shades and the
 * recorded rectangle in step. Confirming maps the area back to page coordinates and sends it to
 * the delegate, together with its mirror image for facing pages. The page's own rectangle has to
 * be set before setCurrentPage, because the scale between page and screen comes from it.
 */
#include "Classes/Settings/BookDisplayAreaViewController.h"

#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/GraphicsContext.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/Switch.h"

#include <algorithm>
#include <cmath>

namespace {

// The bar of the two interface files and its buttons.
constexpr double kTabletBarHeight = 64;
constexpr double kPhoneBarHeight = 48;
constexpr double kTabletButtonWidth = 120;
constexpr double kPhoneButtonWidth = 84;
constexpr double kButtonHeight = 34;
constexpr double kTabletParityLabelWidth = 90;
constexpr double kPhoneParityLabelWidth = 60;
constexpr double kBarGap = 10;
// The crop mode's usage event: label 0 automatic, 1 the reader's area.
constexpr int kCropModeEvent = 3;
// From this system on the status bar lies over the screen on phones.
constexpr double kOverlayStatusBarPlatform = 793;
constexpr double kStatusBarRoom = 20;

std::u16string CropScreenText(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

bool FiniteRect(const pf::CRect& r)
{
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// The page box: the finger on the page (not on a handle) reaches the screen
// through it, in the box's own points.
class CCropPageBox : public pf::CControl {
public:
    using Handler = std::function<void(bool began, const pf::CPoint&)>;
    // The handler is called without a check, so it must not be empty.
    explicit CCropPageBox(Handler handler) : m_handler(std::move(handler)) {}
    void TouchBegan(const pf::CPoint& point) override
    {
        pf::CControl::TouchBegan(point);
        m_handler(true, point);
    }
    void TouchMoved(const pf::CPoint& point) override
    {
        pf::CControl::TouchMoved(point);
        m_handler(false, point);
    }
    const char* ClassName() const override { return "CCropPageBox"; }

private:
    Handler m_handler;
};

} // namespace

BookDisplayAreaViewController::BookDisplayAreaViewController(std::string nibName) : m_nibName(std::move(nibName)) {}

// The finite test is needed besides the size test, because an infinite width is also greater than
// zero. Callers rely on this check before they divide by a width or height.
bool BookDisplayAreaViewController::IsUsableCropRect(const pf::CRect& rect)
{
    return FiniteRect(rect) && rect.size.width > 0 && rect.size.height > 0;
}

// Any name other than the tablet one gives the phone's sizes.
bool BookDisplayAreaViewController::IsTabletNib() const { return m_nibName == kNibForiPad; }

// The order of adding is the stacking order: page picture, shades, then the area's border;
// ViewDidLoad puts the handles on top. The frames given here are placeholders until LayoutBars and
// setCurrentPage run.
void BookDisplayAreaViewController::LoadView()
{
    auto view = pf::CView::Create(pf::MakeRect(0, 0, 320, 480));
    view->SetBackgroundColor(pf::MakeColor(0.2, 0.2, 0.2, 1));
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    // The page box and everything on it share its coordinates; only the box
    // and the handles take the finger.
    const std::weak_ptr<pf::CViewController> weakSelf = weak_from_this();
    // The box may be held by others after the controller has gone, so the weak pointer is tested
    // before the raw one is used.
    m_viewPageBox = std::make_shared<CCropPageBox>([this, weakSelf](bool began, const pf::CPoint& point) {
        if (weakSelf.expired())
            return;
        if (began)
            touchesBegan(point);
        else
            touchesMoved(m_viewPageBox.get(), point);
    });
    m_viewPageBox->SetBackgroundColor(std::nullopt);
    view->AddSubview(m_viewPageBox);
    m_viewBackground = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, 0, 0));
    m_viewBackground->SetBackgroundColor(pf::MakeColor(1, 1, 1, 1));
    m_viewBackground->SetUserInteractionEnabled(false);
    m_viewPageBox->AddSubview(m_viewBackground);
    for (auto& shade : m_masks) {
        shade = pf::CView::Create(pf::MakeRect(0, 0, 0, 0));
        shade->SetBackgroundColor(pf::MakeColor(0, 0, 0, 0.5));
        shade->SetUserInteractionEnabled(false);
        m_viewPageBox->AddSubview(shade);
    }
    m_viewDisplayArea = pf::CView::Create(pf::MakeRect(0, 0, 0, 0));
    m_viewDisplayArea->SetBackgroundColor(std::nullopt);
    m_viewDisplayArea->SetBorderWidth(2);
    m_viewDisplayArea->SetBorderColor(pf::MakeColor(216 / 255.0, 111 / 255.0, 28 / 255.0, 1));
    m_viewDisplayArea->SetUserInteractionEnabled(false);
    m_viewPageBox->AddSubview(m_viewDisplayArea);

    const bool tablet = IsTabletNib();
    m_bar = pf::CView::Create(pf::MakeRect(0, 0, 320, tablet ? kTabletBarHeight : kPhoneBarHeight));
    m_bar->SetBackgroundColor(pf::MakeColor(0, 0, 0, 0.8));
    view->AddSubview(m_bar);
    const std::weak_ptr<void> owner = weak_from_this();
    // Makes one bar button that calls the given member function. Its position is left to
    // LayoutBars.
    const auto button = [&](void (BookDisplayAreaViewController::*action)()) {
        auto b =
            pf::CButton::Create(pf::MakeRect(0, 0, tablet ? kTabletButtonWidth : kPhoneButtonWidth, kButtonHeight));
        b->SetTitleColor(pf::MakeColor(1, 1, 1, 1), pf::kControlStateNormal);
        b->SetFont(pf::CFont::BoldSystemFont(tablet ? 15 : 12));
        b->AddTarget(owner, pf::kControlEventTouchUpInside, [this, action](pf::CControl&) { (this->*action)(); });
        m_bar->AddSubview(b);
        return b;
    };
    m_btnOriginal = button(&BookDisplayAreaViewController::actionOriginal);
    m_btnAuto = button(&BookDisplayAreaViewController::actionAuto);
    m_btnConfirm = button(&BookDisplayAreaViewController::actionConfirm);
    m_labelEvenOdd = pf::CLabel::Create(
        pf::MakeRect(0, 0, tablet ? kTabletParityLabelWidth : kPhoneParityLabelWidth, kButtonHeight));
    m_labelEvenOdd->SetBackgroundColor(std::nullopt);
    m_labelEvenOdd->SetTextColor(pf::MakeColor(1, 1, 1, 1));
    m_labelEvenOdd->SetFont(pf::CFont::SystemFont(tablet ? 14 : 11));
    m_bar->AddSubview(m_labelEvenOdd);
    m_switchParityEnable = pf::CSwitch::Create();
    m_bar->AddSubview(m_switchParityEnable);
    SetView(view);
}

void BookDisplayAreaViewController::ViewDidLoad()
{
    // Hidden while the screen is up; handleStatusbar puts the reader's setting back when a choice
    // is made.
    if (const auto delegate = m_delegate.lock())
        delegate->showStatusBar(false);
    m_arrayAnchors.clear();
    for (size_t type = 0; type < kAnchorCount; ++type) {
        // A handle's type equals its index in the array, which anchor() and the position tables
        // depend on.
        auto anchor = std::make_shared<UIAnchor>(int32_t(type));
        anchor->setTouchHandler([this](UIAnchor& handle, bool began, const pf::CPoint& point) {
            // The point comes in the handle's own coordinates and is converted, because
            // touchesMoved compares it with the handle's centre in the page box.
            const pf::CPoint inBox = handle.ConvertPointTo(point, m_viewPageBox.get());
            if (began)
                touchesBegan(inBox);
            else
                touchesMoved(&handle, inBox);
        });
        m_viewPageBox->AddSubview(anchor);
        m_arrayAnchors.push_back(anchor);
    }
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    if (device.coreFoundationVersion >= 690)
        m_switchParityEnable->SetOnTintColor(pf::MakeColor(216 / 255.0, 111 / 255.0, 28 / 255.0, 1));
    const pf::CImage confirm = pf::CImage::Named("CloseBtn.png").Stretchable(6, 20);
    const pf::CImage other = pf::CImage::Named("BookView_CropButton.png").Stretchable(6, 20);
    m_btnConfirm->SetBackgroundImage(confirm, pf::kControlStateNormal);
    m_btnOriginal->SetBackgroundImage(other, pf::kControlStateNormal);
    m_btnAuto->SetBackgroundImage(other, pf::kControlStateNormal);
    m_btnConfirm->SetTitle(CropScreenText(u"STRING_DISPLAYAREA_DONE"), pf::kControlStateNormal);
    m_btnOriginal->SetTitle(CropScreenText(u"STRING_DISPLAYAREA_NOCROPS"), pf::kControlStateNormal);
    m_btnAuto->SetTitle(CropScreenText(u"STRING_DISPLAYAREA_AUTO"), pf::kControlStateNormal);
    m_labelEvenOdd->SetText(CropScreenText(u"STRING_DISPLAYAREA_EVENODD"));
    LayoutBars();
}

// Like the accessors that follow, this calls View() first so that the views exist before a pointer
// to one is returned. The pointer is not owned by the caller.
pf::CSwitch* BookDisplayAreaViewController::switchParityEnable()
{
    View();
    return m_switchParityEnable.get();
}

pf::CButton* BookDisplayAreaViewController::btnAuto()
{
    View();
    return m_btnAuto.get();
}

pf::CButton* BookDisplayAreaViewController::btnConfirm()
{
    View();
    return m_btnConfirm.get();
}

pf::CButton* BookDisplayAreaViewController::btnOriginal()
{
    View();
    return m_btnOriginal.get();
}

pf::CView* BookDisplayAreaViewController::viewPageBox()
{
    View();
    return m_viewPageBox.get();
}

pf::CImageView* BookDisplayAreaViewController::viewBackground()
{
    View();
    return m_viewBackground.get();
}

pf::CView* BookDisplayAreaViewController::viewDisplayArea()
{
    View();
    return m_viewDisplayArea.get();
}

// The shades are 0 above, 1 left of, 2 right of and 3 below the area; another index gives null.
pf::CView* BookDisplayAreaViewController::mask(size_t index)
{
    View();
    return index < 4 ? m_masks[index].get() : nullptr;
}

UIAnchor* BookDisplayAreaViewController::anchor(size_t type)
{
    View();
    return type < m_arrayAnchors.size() ? m_arrayAnchors[type].get() : nullptr;
}

// Places the bar at the bottom, the buttons from the left, the parity switch with its label at the
// right, and the page box in the space above. It must run before setCurrentPage measures the box.
void BookDisplayAreaViewController::LayoutBars()
{
    const pf::CRect bounds = View()->Bounds();
    const double w = bounds.size.width, h = bounds.size.height;
    const bool tablet = IsTabletNib();
    const double barHeight = tablet ? kTabletBarHeight : kPhoneBarHeight;
    m_bar->SetFrame(pf::MakeRect(0, std::max(0.0, h - barHeight), w, barHeight));
    const double buttonWidth = tablet ? kTabletButtonWidth : kPhoneButtonWidth;
    const double y = (barHeight - kButtonHeight) / 2;
    double x = kBarGap;
    for (pf::CButton* b : {m_btnOriginal.get(), m_btnAuto.get(), m_btnConfirm.get()}) {
        // A hidden button takes no room. On a phone the three buttons start at 10, 104 and 198;
        // with the first one hidden, the other two start at 10 and 104.
        if (b->IsHidden())
            continue;
        b->SetFrame(pf::MakeRect(x, y, buttonWidth, kButtonHeight));
        x += buttonWidth + kBarGap;
    }
    const double switchX = w - kBarGap - pf::CSwitch::kWidth;
    m_switchParityEnable->SetFrame(
        pf::MakeRect(switchX, (barHeight - pf::CSwitch::kHeight) / 2, pf::CSwitch::kWidth, pf::CSwitch::kHeight));
    const double labelWidth = tablet ? kTabletParityLabelWidth : kPhoneParityLabelWidth;
    m_labelEvenOdd->SetFrame(pf::MakeRect(switchX - labelWidth - 4, y, labelWidth, kButtonHeight));
    // Above the bar; a phone's status bar lies over the top from system 7.
    const double top =
        !tablet && pf::CurrentDevice().coreFoundationVersion > kOverlayStatusBarPlatform ? kStatusBarRoom : 0;
    // On a 320 by 480 phone screen with the status bar room, the box is (0, 20, 320, 412). The
    // height is held at zero when the view is too short for the bar.
    m_viewPageBox->SetFrame(pf::MakeRect(0, top, w, std::max(0.0, h - barHeight - top)));
}

// Both rectangles are divisors or dividends of the page scale, so neither mapping may run unless
// both have a size.
bool BookDisplayAreaViewController::HasUsablePage() const
{
    return IsUsableCropRect(m_rectPageOriginal) && IsUsableCropRect(m_rectBackground);
}

// On a loaded screen that already shows a page, the page is set up again from the new area, which
// replaces what the reader has dragged so far. Otherwise the rectangle waits for the next
// setCurrentPage.
void BookDisplayAreaViewController::setRectPageCrops(const pf::CRect& rect)
{
    m_rectPageCrops = rect;
    if (IsViewLoaded() && (m_imageOriginal || IsUsableCropRect(m_rectBackground)))
        setCurrentPage(m_nPage, m_imageOriginal);
}

// Fits the picture into the page box with its proportions kept and centred, then derives the
// display area from the stored one. A page that cannot be measured leaves the area and the handles
// hidden, and later touches are ignored.
void BookDisplayAreaViewController::setCurrentPage(int32_t page, const pf::CImage& image)
{
    m_nPage = page;
    m_imageOriginal = image;
    View();
    LayoutBars();
    const pf::CSize box = m_viewPageBox->Bounds().size;
    const double PW = box.width, PH = box.height;
    const double iw = image ? image.Size().width : 0, ih = image ? image.Size().height : 0;
    double x = kPageMargin, y = kPageMargin, width = 0, height = 0;
    // A picture or a box without a size fits nowhere: no page, no
    // rectangle, and only the whole-pages action means anything.
    if (iw > 0 && ih > 0 && std::isfinite(iw) && std::isfinite(ih) && PW > 2 * kPageMargin && PH > 2 * kPageMargin) {
        const double freeW = PW - 2 * kPageMargin, freeH = PH - 2 * kPageMargin;
        // Compares the proportions to find the side that limits the fit. With 300 by 500 points
        // free, a 200 by 400 picture has ratio 2 against 1.67 and becomes 250 by 500; a 400 by 600
        // picture has ratio 1.5 and becomes 300 by 450.
        if (ih / iw > freeH / freeW) {
            height = freeH;
            width = std::trunc(iw / ih * freeH);
            x = (PW - width) / 2;
        } else {
            width = freeW;
            height = std::trunc(ih / iw * freeW);
            y = (PH - height) / 2;
        }
    }
    m_viewBackground->SetFrame(pf::MakeRect(x, y, width, height));
    m_rectBackground = m_viewBackground->Frame();
    if (width > 0 && height > 0) {
        const float s = pf::ScreenScale() > 1 ? pf::ScreenScale() : 1;
        // The drawing may run after this method has returned, so the picture and the size are
        // captured by value.
        m_viewBackground->SetImage(pf::DeferredImageFromDrawing(
            pf::MakeSize(width, height), true, s, [image, width, height](pf::CGraphicsContext& c) {
                c.DrawImageUpright(pf::MakeRect(0, 0, width, height), image);
            }));
    } else {
        // Clears the picture of an earlier page, which would otherwise stay in the view.
        m_viewBackground->SetImage(pf::CImage{});
    }
    const bool usable = HasUsablePage();
    m_viewDisplayArea->SetHidden(!usable);
    for (const auto& a : m_arrayAnchors)
        a->SetHidden(!usable);
    m_unmovedArea.reset();
    if (!usable) {
        SetDisplayArea(pf::MakeRect(x, y, 0, 0));
        return;
    }
    const pf::CRect& O = m_rectPageOriginal;
    // Page units for each screen point: a page 600 wide shown 300 wide gives 2, so a stored left
    // edge 100 units into the page lies 50 points into the picture.
    const double ax = O.size.width / width, ay = O.size.height / height;
    // A stored area off the page starts as the part of it on the page; an
    // unusable one as the whole page.
    const pf::CRect on = IsUsableCropRect(m_rectPageCrops) ? pf::Intersection(m_rectPageCrops, O) : pf::CRect{};
    const pf::CRect c = IsUsableCropRect(on) ? on : O;
    SetDisplayArea(pf::MakeRect((c.origin.x - O.origin.x) / ax + x, (c.origin.y - O.origin.y) / ay + y,
                                c.size.width / ax, c.size.height / ay));
    // Remembers the area in exact page units until the reader moves it. Confirming can then return
    // it without the rounding of a trip through screen points.
    m_unmovedArea = c;
}

// The frame is set first because both calculations read it back from the view. Setting the frame
// directly would leave the handles and shades behind.
void BookDisplayAreaViewController::SetDisplayArea(const pf::CRect& frame)
{
    m_viewDisplayArea->SetFrame(frame);
    calculateAnchorPosition();
    calculateDisplayArea();
}

void BookDisplayAreaViewController::calculateAnchorPosition()
{
    const pf::CRect d = m_viewDisplayArea->Frame();
    const double xs[3] = {pf::MinX(d), pf::MidX(d), pf::MaxX(d)};
    const double ys[3] = {pf::MinY(d), pf::MidY(d), pf::MaxY(d)};
    // Column and row of each type's point (0 min, 1 mid, 2 max).
    static constexpr int kColumn[kAnchorCount] = {0, 1, 2, 0, 2, 0, 1, 2};
    static constexpr int kRow[kAnchorCount] = {0, 0, 0, 1, 1, 2, 2, 2};
    for (const auto& a : m_arrayAnchors) {
        const int32_t t = a->type();
        a->SetCenter(pf::MakePoint(xs[kColumn[t]], ys[kRow[t]]));
    }
}

// The upper and lower shades span the page's full width and the side ones fill the band between,
// so no spot is darkened twice. For a page (0, 0, 300, 400) and an area (50, 60, 200, 300) they
// are (0, 0, 300, 60), (0, 60, 50, 300), (250, 60, 50, 300) and (0, 360, 300, 40).
void BookDisplayAreaViewController::calculateDisplayArea()
{
    const pf::CRect B = m_viewBackground->Frame();
    const pf::CRect D = m_viewDisplayArea->Frame();
    const double topH = D.origin.y - B.origin.y;
    const double leftW = D.origin.x - B.origin.x;
    m_masks[0]->SetFrame(pf::MakeRect(B.origin.x, B.origin.y, B.size.width, topH));
    m_masks[1]->SetFrame(pf::MakeRect(B.origin.x, D.origin.y, leftW, D.size.height));
    m_masks[2]->SetFrame(
        pf::MakeRect(D.origin.x + D.size.width, D.origin.y, B.size.width - leftW - D.size.width, D.size.height));
    m_masks[3]->SetFrame(
        pf::MakeRect(B.origin.x, D.origin.y + D.size.height, B.size.width, B.size.height - topH - D.size.height));
    // Kept for reCalculateViewPosition, which needs the area as it was before a new layout.
    m_rectDisplayArea = D;
}

// The reference for moving the whole area. Handle drags do not use it; they measure from the
// handle's centre.
void BookDisplayAreaViewController::touchesBegan(const pf::CPoint& inPageBox) { m_pointOldTouched = inPageBox; }

// Limits a proposed area to the page, each axis on its own. With whole set the rectangle is
// shifted and keeps its size; otherwise it is cut at the page edge while the opposite edge stays.
pf::CRect BookDisplayAreaViewController::KeptOnPage(double nx, double ny, double nw, double nh, bool whole) const
{
    const pf::CRect D = m_viewDisplayArea->Frame();
    const pf::CRect B = m_viewBackground->Frame();
    const double bRight = double(B.origin.x) + B.size.width, bBottom = double(B.origin.y) + B.size.height;
    const auto keep = [whole](double& n, double& size, double old, double low, double high) {
        if (whole) {
            // The rectangle moved as one keeps its size: it stops at the
            // far edge as it stops at the near one.
            if (std::trunc(n + size) > std::trunc(high))
                n = high - size;
            if (std::trunc(n) < std::trunc(low))
                n = low;
            return;
        }
        // The far edge is taken before the start changes, so it stays put. With a page from 10 to
        // 310, a start of 5 and size 205 become 10 and 200; an old start of 100 stretched to size
        // 250 ends at 310 with size 210.
        const double farEdge = std::min(n + size, high);
        if (std::trunc(n) < std::trunc(low)) {
            n = low;
            size = farEdge - n;
        } else if (std::trunc(n + size) > std::trunc(high)) {
            n = old;
            size = farEdge - n;
        }
    };
    if (whole) {
        // Raised to the minimum before the limits are applied, so that the stop at the far edge
        // counts the final size.
        nw = std::max(nw, kMinimumSide);
        nh = std::max(nh, kMinimumSide);
    }
    keep(nx, nw, D.origin.x, B.origin.x, bRight);
    keep(ny, nh, D.origin.y, B.origin.y, bBottom);
    return pf::MakeRect(nx, ny, std::max(nw, kMinimumSide), std::max(nh, kMinimumSide));
}

// Handles one step of a drag. A handle resizes the area, the page box shifts it, and any other
// view is ignored. The points are in the page box's coordinates.
void BookDisplayAreaViewController::touchesMoved(const pf::CView* touched, const pf::CPoint& L)
{
    if (!IsViewLoaded() || !HasUsablePage() || !std::isfinite(L.x) || !std::isfinite(L.y))
        return;
    const pf::CRect D = m_viewDisplayArea->Frame();
    const double x = D.origin.x, y = D.origin.y, w = D.size.width, h = D.size.height;
    const double right = x + w, bottom = y + h;
    const auto handle = std::find_if(m_arrayAnchors.begin(), m_arrayAnchors.end(),
                                     [touched](const auto& a) { return a.get() == touched; });
    if (handle != m_arrayAnchors.end()) {
        const pf::CPoint M = (*handle)->Center();
        // Measured from the handle's centre, which follows the area after each step, so the edge
        // tracks the finger itself and not the sum of its steps.
        const double dx = double(L.x) - M.x, dy = double(L.y) - M.y;
        double nx = x, ny = y, nw = w, nh = h;
        const int32_t type = (*handle)->type();
        // The edges the handle moves; the opposite ones stay.
        const bool left = type == kAnchorTopLeft || type == kAnchorLeft || type == kAnchorBottomLeft;
        const bool top = type == kAnchorTopLeft || type == kAnchorTop || type == kAnchorTopRight;
        const bool rightEdge = type == kAnchorTopRight || type == kAnchorRight || type == kAnchorBottomRight;
        const bool bottomEdge = type == kAnchorBottomLeft || type == kAnchorBottom || type == kAnchorBottomRight;
        if (left) {
            // The width is limited first and the left edge derived from it, so the right edge does
            // not drift. With x 100 and width 200, a finger 30 points to the right gives width 170
            // and x 130.
            nw = std::max(kMinimumSide, w - dx);
            nx = right - nw;
        } else if (rightEdge) {
            // The left edge stays, so a width that is too small can be left to KeptOnPage.
            nw = w + dx;
        }
        if (top) {
            nh = std::max(kMinimumSide, h - dy);
            ny = bottom - nh;
        } else if (bottomEdge) {
            nh = h + dy;
        }
        SetDisplayArea(KeptOnPage(nx, ny, nw, nh, false));
        // From here on the area is the reader's own, and confirming computes it from the screen.
        m_unmovedArea.reset();
        return;
    }
    if (touched != m_viewPageBox.get())
        return;
    const pf::CPoint P = m_pointOldTouched;
    // Updated even when the finger is outside the area. When it comes back in, the area moves by
    // the last step and does not jump by the whole way travelled outside.
    m_pointOldTouched = L;
    if (!pf::Contains(D, L))
        return;
    const pf::CRect B = m_viewBackground->Frame();
    const double nx = std::max(x + L.x - P.x, double(B.origin.x));
    const double ny = std::max(y + L.y - P.y, double(B.origin.y));
    SetDisplayArea(KeptOnPage(nx, ny, w, h, true));
    m_unmovedArea.reset();
}

// Lays the page out again for a changed view size and carries the reader's current area over in
// proportion, where setCurrentPage alone would go back to the stored one.
void BookDisplayAreaViewController::reCalculateViewPosition()
{
    if (!IsViewLoaded())
        return;
    // Copied first because setCurrentPage overwrites both rectangles.
    const pf::CRect B0 = m_rectBackground, D0 = m_rectDisplayArea;
    const std::optional<pf::CRect> unmoved = m_unmovedArea;
    setCurrentPage(m_nPage, m_imageOriginal);
    // setCurrentPage marks the area as unmoved; the earlier state is restored so that an area the
    // reader has dragged is not confirmed as the stored one.
    m_unmovedArea = unmoved;
    const pf::CRect B1 = m_rectBackground;
    if (!HasUsablePage() || !IsUsableCropRect(B0) || !IsUsableCropRect(D0))
        return;
    // Old size over new size: when the picture grows from 300 to 600 wide the factor is 0.5, and
    // an area 50 points in from the left moves to 100.
    const double sx = double(B0.size.width) / B1.size.width, sy = double(B0.size.height) / B1.size.height;
    SetDisplayArea(pf::MakeRect((D0.origin.x - B0.origin.x) / sx + B1.origin.x,
                                (D0.origin.y - B0.origin.y) / sy + B1.origin.y, D0.size.width / sx,
                                D0.size.height / sy));
}

// Without a settings screen or its data the status bar stays hidden.
void BookDisplayAreaViewController::handleStatusbar()
{
    const auto delegate = m_delegate.lock();
    if (!delegate)
        return;
    const SettingViewController* root = delegate->settingViewController();
    const bool shown = root && root->settingData() && root->settingData()->showStatusBar;
    delegate->showStatusBar(shown);
}

// The extra reference keeps the controller alive through both steps, since removing the view or
// the delegate's answer may release it.
void BookDisplayAreaViewController::Send(const CDisplayAreaCrops& crops)
{
    // The screen leaves the reading screen before the choice is applied, so
    // the page redraws uncovered.
    const auto keep = shared_from_this();
    if (IsViewLoaded())
        View()->RemoveFromSuperview();
    if (const auto delegate = m_delegate.lock())
        delegate->saveBookCrops(crops);
}

void BookDisplayAreaViewController::actionAuto()
{
    ORStatistics::event(kCropModeEvent, 0);
    handleStatusbar();
    CDisplayAreaCrops crops;
    crops.eCropsType = kCropsAuto;
    Send(crops);
}

// Unlike the other two choices, this one is not counted as a usage event.
void BookDisplayAreaViewController::actionOriginal()
{
    handleStatusbar();
    CDisplayAreaCrops crops;
    crops.eCropsType = kCropsNone;
    Send(crops);
}

// Turns the area on the screen into page coordinates and works out the rectangles for odd and even
// pages. The reverse of the mapping in setCurrentPage is used only if the area has been moved.
void BookDisplayAreaViewController::actionConfirm()
{
    ORStatistics::event(kCropModeEvent, 1);
    handleStatusbar();
    CDisplayAreaCrops crops;
    if (!IsViewLoaded() || !HasUsablePage()) {
        // Nothing measured the area: the whole pages are all there is.
        Send(crops);
        return;
    }
    crops.eCropsType = kCropsUser;
    crops.isParityEnabled = m_switchParityEnable->IsOn();
    const pf::CRect B = m_viewBackground->Frame();
    const pf::CRect D = m_viewDisplayArea->Frame();
    const pf::CRect& O = m_rectPageOriginal;
    const double ax = double(O.size.width) / B.size.width, ay = double(O.size.height) / B.size.height;
    // With 2 page units to a point, an area 50 points into the picture starts 100 units into the
    // page.
    const pf::CRect A = m_unmovedArea ? *m_unmovedArea
                                      : pf::MakeRect(ax * (D.origin.x - B.origin.x) + O.origin.x,
                                                     ay * (D.origin.y - B.origin.y) + O.origin.y, ax * D.size.width,
                                                     ay * D.size.height);
    // Reflected about the page's vertical middle: on a page from 0 to 600, an area at 100 with
    // width 300 is mirrored to 200. Height and vertical position stay the same.
    const pf::CRect mirror = pf::MakeRect(2.0 * O.origin.x + O.size.width - A.origin.x - A.size.width, A.origin.y,
                                          A.size.width, A.size.height);
    // The area belongs to the parity of the page it was drawn on, and the other parity gets the
    // mirror. With the switch off it goes into the odd slot whatever the page number.
    const bool even = m_nPage % 2 != 1 && crops.isParityEnabled;
    crops.rcCropsOdd = even ? mirror : A;
    crops.rcCropsEven = even ? A : mirror;
    if (m_isPDFFile) {
        // A PDF book keeps its areas from the page's bottom edge.
        const auto flip = [&O](const pf::CRect& r) {
            // On a page from 0 to 800, an area at 100 with height 500 ends 200 units before the
            // far edge, so its new origin is 200.
            return pf::MakeRect(r.origin.x, 2.0 * O.origin.y + O.size.height - r.origin.y - r.size.height, r.size.width,
                                r.size.height);
        };
        crops.rcCropsOdd = flip(crops.rcCropsOdd);
        crops.rcCropsEven = flip(crops.rcCropsEven);
    }
    Send(crops);
}
