#include "Classes/Settings/BookDisplayAreaViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/Switch.h"

#include <algorithm>
#include <cmath>

namespace {

// The bar of the two interface files, its buttons and the margin round the
// page's picture.
constexpr double kTabletBarHeight = 64;
constexpr double kPhoneBarHeight = 48;
constexpr double kTabletButtonWidth = 120;
constexpr double kPhoneButtonWidth = 64;
constexpr double kButtonHeight = 34;
constexpr double kParityLabelWidth = 90;
constexpr double kPictureMargin = 10;

std::u16string CropScreenText(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

} // namespace

BookDisplayAreaViewController::BookDisplayAreaViewController(std::string nibName) : m_nibName(std::move(nibName)) {}

bool BookDisplayAreaViewController::IsUsableCropRect(const pf::CRect& rect)
{
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
           std::isfinite(rect.size.height) && rect.size.width > 0 && rect.size.height > 0;
}

bool BookDisplayAreaViewController::IsTabletNib() const { return m_nibName == kNibForiPad; }

void BookDisplayAreaViewController::LoadView()
{
    auto view = pf::CView::Create(pf::MakeRect(0, 0, 320, 480));
    view->SetBackgroundColor(pf::MakeColor(0.2, 0.2, 0.2, 1));
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    m_pageImageView = std::make_shared<pf::CImageView>(pf::MakeRect(0, 0, 0, 0));
    m_pageImageView->SetBackgroundColor(pf::MakeColor(1, 1, 1, 1));
    view->AddSubview(m_pageImageView);
    m_areaView = pf::CView::Create(pf::MakeRect(0, 0, 0, 0));
    m_areaView->SetBackgroundColor(pf::MakeColor(0.3, 0.5, 0.9, 0.2));
    m_areaView->SetBorderWidth(2);
    m_areaView->SetBorderColor(pf::MakeColor(0.2, 0.4, 0.9, 1));
    view->AddSubview(m_areaView);

    const bool tablet = IsTabletNib();
    m_bar = pf::CView::Create(pf::MakeRect(0, 0, 320, tablet ? kTabletBarHeight : kPhoneBarHeight));
    m_bar->SetBackgroundColor(pf::MakeColor(0, 0, 0, 0.8));
    view->AddSubview(m_bar);
    const std::weak_ptr<void> owner = weak_from_this();
    const auto button = [&](const char16_t* key, void (BookDisplayAreaViewController::*action)()) {
        auto b =
            pf::CButton::Create(pf::MakeRect(0, 0, tablet ? kTabletButtonWidth : kPhoneButtonWidth, kButtonHeight));
        b->SetTitle(CropScreenText(key), pf::kControlStateNormal);
        b->SetTitleColor(pf::MakeColor(1, 1, 1, 1), pf::kControlStateNormal);
        b->SetFont(pf::CFont::BoldSystemFont(tablet ? 15 : 12));
        b->AddTarget(owner, pf::kControlEventTouchUpInside, [this, action](pf::CControl&) { (this->*action)(); });
        m_bar->AddSubview(b);
        return b;
    };
    m_btnOriginal = button(u"STRING_CROPS_ORIGINAL", &BookDisplayAreaViewController::actionOriginal);
    m_btnAuto = button(u"STRING_CROPS_AUTO", &BookDisplayAreaViewController::actionAuto);
    m_btnConfirm = button(u"STRING_CROPS_CONFIRM", &BookDisplayAreaViewController::actionConfirm);
    m_parityLabel = pf::CLabel::Create(pf::MakeRect(0, 0, kParityLabelWidth, kButtonHeight));
    m_parityLabel->SetBackgroundColor(std::nullopt);
    m_parityLabel->SetTextColor(pf::MakeColor(1, 1, 1, 1));
    m_parityLabel->SetFont(pf::CFont::SystemFont(tablet ? 14 : 11));
    m_parityLabel->SetText(CropScreenText(u"STRING_CROPS_PARITY"));
    m_bar->AddSubview(m_parityLabel);
    if (!m_switchParityEnable)
        m_switchParityEnable = pf::CSwitch::Create();
    m_bar->AddSubview(m_switchParityEnable);
    SetView(view);
    reCalculateViewPosition();
}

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

void BookDisplayAreaViewController::setRectPageOriginal(const pf::CRect& rect)
{
    m_rectPageOriginal = rect;
    if (IsViewLoaded())
        reCalculateViewPosition();
}

void BookDisplayAreaViewController::setRectPageCrops(const pf::CRect& rect)
{
    m_rectPageCrops = rect;
    m_areaOdd = rect;
    m_areaEven = rect;
    if (IsViewLoaded())
        reCalculateViewPosition();
}

void BookDisplayAreaViewController::setIsPDFFile(bool pdf) { m_isPDFFile = pdf; }

void BookDisplayAreaViewController::setCurrentPage(int32_t page, const pf::CImage& image)
{
    m_currentPage = page;
    m_pageImage = image;
    View();
    m_pageImageView->SetImage(image);
    reCalculateViewPosition();
}

void BookDisplayAreaViewController::reCalculateViewPosition()
{
    if (!IsViewLoaded())
        return;
    const pf::CRect bounds = View()->Bounds();
    const double w = bounds.size.width, h = bounds.size.height;
    const bool tablet = IsTabletNib();
    const double barHeight = tablet ? kTabletBarHeight : kPhoneBarHeight;
    m_bar->SetFrame(pf::MakeRect(0, std::max(0.0, h - barHeight), w, barHeight));
    // Buttons from the left, the switch and its label at the right.
    const double buttonWidth = tablet ? kTabletButtonWidth : kPhoneButtonWidth;
    const double y = (barHeight - kButtonHeight) / 2;
    double x = kPictureMargin;
    for (pf::CButton* b : {m_btnOriginal.get(), m_btnAuto.get(), m_btnConfirm.get()}) {
        if (b->IsHidden())
            continue;
        b->SetFrame(pf::MakeRect(x, y, buttonWidth, kButtonHeight));
        x += buttonWidth + kPictureMargin;
    }
    const double switchX = w - kPictureMargin - pf::CSwitch::kWidth;
    m_switchParityEnable->SetFrame(
        pf::MakeRect(switchX, (barHeight - pf::CSwitch::kHeight) / 2, pf::CSwitch::kWidth, pf::CSwitch::kHeight));
    m_parityLabel->SetFrame(pf::MakeRect(switchX - kParityLabelWidth - 4, y, kParityLabelWidth, kButtonHeight));

    // The page's picture fitted above the bar, keeping the page's shape.
    const double areaW = std::max(0.0, w - 2 * kPictureMargin);
    const double areaH = std::max(0.0, h - barHeight - 2 * kPictureMargin);
    const pf::CRect page = m_rectPageOriginal;
    const double pageW = IsUsableCropRect(page) ? page.size.width : m_pageImage ? m_pageImage.Size().width : 0;
    const double pageH = IsUsableCropRect(page) ? page.size.height : m_pageImage ? m_pageImage.Size().height : 0;
    if (!(pageW > 0 && pageH > 0) || areaW <= 0 || areaH <= 0) {
        m_pageImageView->SetFrame(pf::MakeRect(kPictureMargin, kPictureMargin, 0, 0));
        m_areaView->SetFrame(pf::MakeRect(kPictureMargin, kPictureMargin, 0, 0));
        return;
    }
    const double fit = std::min(areaW / pageW, areaH / pageH);
    const double shownW = pageW * fit, shownH = pageH * fit;
    const double left = kPictureMargin + (areaW - shownW) / 2, top = kPictureMargin + (areaH - shownH) / 2;
    m_pageImageView->SetFrame(pf::MakeRect(left, top, shownW, shownH));
    const pf::CRect area = (m_currentPage % 2 == 0 && m_switchParityEnable->IsOn()) ? m_areaEven : m_areaOdd;
    if (!IsUsableCropRect(area)) {
        m_areaView->SetFrame(m_pageImageView->Frame());
        return;
    }
    const double originX = IsUsableCropRect(page) ? page.origin.x : 0;
    const double originY = IsUsableCropRect(page) ? page.origin.y : 0;
    m_areaView->SetFrame(pf::MakeRect(left + (area.origin.x - originX) * fit, top + (area.origin.y - originY) * fit,
                                      area.size.width * fit, area.size.height * fit));
}

pf::CRect BookDisplayAreaViewController::AreaToStore(const pf::CRect& area) const
{
    const pf::CRect page = m_rectPageOriginal;
    if (!IsUsableCropRect(page))
        return IsUsableCropRect(area) ? area : pf::CRect{};
    if (!IsUsableCropRect(area))
        return page;
    const pf::CRect within = pf::Intersection(page, area);
    return IsUsableCropRect(within) ? within : page;
}

void BookDisplayAreaViewController::Send(const CDisplayAreaCrops& crops)
{
    // Every action ends the screen's work: it leaves the reading screen
    // before the choice is applied, so the page redraws uncovered.
    const auto keep = shared_from_this();
    if (IsViewLoaded())
        View()->RemoveFromSuperview();
    if (const auto delegate = m_delegate.lock())
        delegate->saveBookCrops(crops);
}

void BookDisplayAreaViewController::actionAuto()
{
    CDisplayAreaCrops crops;
    crops.eCropsType = kCropsAuto;
    crops.isParityEnabled = m_switchParityEnable && m_switchParityEnable->IsOn();
    Send(crops);
}

void BookDisplayAreaViewController::actionOriginal()
{
    CDisplayAreaCrops crops;
    crops.eCropsType = kCropsNone;
    crops.isParityEnabled = m_switchParityEnable && m_switchParityEnable->IsOn();
    Send(crops);
}

void BookDisplayAreaViewController::actionConfirm()
{
    CDisplayAreaCrops crops;
    crops.isParityEnabled = m_switchParityEnable && m_switchParityEnable->IsOn();
    pf::CRect odd = AreaToStore(m_areaOdd);
    pf::CRect even = crops.isParityEnabled ? AreaToStore(m_areaEven) : odd;
    // Without a page and without a usable area there is nothing to crop to.
    if (!IsUsableCropRect(odd) || !IsUsableCropRect(even)) {
        crops.eCropsType = kCropsNone;
        Send(crops);
        return;
    }
    if (m_isPDFFile) {
        // The screen works top-down; a PDF page counts from its bottom edge.
        const double height = m_rectPageOriginal.size.height;
        const auto flip = [height](const pf::CRect& r) {
            return pf::MakeRect(r.origin.x, height - r.origin.y - r.size.height, r.size.width, r.size.height);
        };
        odd = flip(odd);
        even = flip(even);
    }
    crops.eCropsType = kCropsUser;
    crops.rcCropsOdd = odd;
    crops.rcCropsEven = even;
    Send(crops);
}
