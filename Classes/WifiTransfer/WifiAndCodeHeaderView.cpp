/*
 * Builds and places the header's bar picture, title and optional back button. initWithTitle stores
 * the titles first, then BuildViews calls reloadData to size the bar and centres the other views
 * on it. A tap on the button goes through leftButtonClicked to the weakly held delegate.
 */
#include "Classes/WifiTransfer/WifiAndCodeHeaderView.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Views/ViewController.h"

#include <cmath>

std::shared_ptr<WifiAndCodeHeaderView> WifiAndCodeHeaderView::initWithTitle(std::u16string leftButtonTitle,
                                                                            std::u16string centerTitle)
{
    auto header = std::make_shared<WifiAndCodeHeaderView>();
    header->m_leftButtonTitle = std::move(leftButtonTitle);
    header->m_centerTitle = std::move(centerTitle);
    // Runs after make_shared because BuildViews calls weak_from_this, which would give an empty
    // pointer inside the constructor.
    header->BuildViews();
    return header;
}

void WifiAndCodeHeaderView::reloadData()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    // The picture is made once; later calls only place it again. Index 0 keeps it behind the title
    // and the button.
    if (!m_backgrounderView) {
        m_backgrounderView = std::make_shared<pf::CImageView>();
        m_backgrounderView->SetImage(pf::CImage::Named(tablet ? "Bookstore_BookStoreNavgationBarForipad.png"
                                                              : "Bookstore_BookStoreNavgationBar.png"));
        m_backgrounderView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
        InsertSubviewAt(m_backgrounderView, 0);
    }
    // The screen's width; a tablet turned sideways shows its height.
    const bool sideways = tablet && pf::IsLandscape(pf::EInterfaceOrientation::kPortrait);
    const double width = sideways ? device.screenHeight : device.screenWidth;
    const double y = device.coreFoundationVersion > 793 ? 20 : 0;
    // The header's frame is set first because the picture takes its size from Bounds().
    SetFrame(pf::MakeRect(0, y, width, tablet ? 58 : 44));
    m_backgrounderView->SetFrame(Bounds());
}

void WifiAndCodeHeaderView::BuildViews()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    SetAutoresizesSubviews(true);
    SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    SetBackgroundColor(pf::ClearColor());
    // Must come before the bar's frame is read: it creates the picture and gives it its size.
    reloadData();
    const pf::CRect bar = m_backgrounderView->Frame();
    const double centerX = bar.origin.x + bar.size.width / 2;
    const double centerY = bar.origin.y + bar.size.height / 2;

    // Only the size counts here, as SetCenter replaces the origin.
    m_centerLabel = pf::CLabel::Create(pf::MakeRect(0, 14, 300, 40));
    m_centerLabel->SetCenter(pf::MakePoint(std::floor(centerX), std::floor(centerY)));
    m_centerLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_centerLabel->SetBackgroundColor(pf::ClearColor());
    m_centerLabel->SetTextColor(pf::WhiteColor());
    m_centerLabel->SetFont(pf::CFont::BoldSystemFont(tablet ? 20 : 16));
    m_centerLabel->SetText(m_centerTitle);
    AddSubview(m_centerLabel);

    if (!m_leftButtonTitle.empty()) {
        m_leftButton = pf::CButton::Create(pf::MakeRect(40, 14, 50, 30));
        // The factor applies to half the width: on a bar 320 wide centerX is 160, so the button's
        // centre is at 32 and its left edge at 7.
        m_leftButton->SetCenter(pf::MakePoint(std::floor(centerX * (tablet ? 0.1 : 0.2)), std::floor(centerY)));
        m_leftButton->SetFont(pf::CFont::BoldSystemFont(14));
        m_leftButton->SetTitleColor(pf::BlackColor(), pf::kControlStateNormal);
        m_leftButton->SetTitle(m_leftButtonTitle, pf::kControlStateNormal);
        m_leftButton->SetBackgroundImage(pf::CImage::Named("bookstoreback.png"), pf::kControlStateNormal);
        // The button belongs to the header, so a strong pointer in its action would form a cycle
        // and keep both alive. The cast holds because the pointer came from this very object.
        std::weak_ptr<pf::CView> weak = weak_from_this();
        m_leftButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
            if (const auto self = weak.lock())
                static_cast<WifiAndCodeHeaderView&>(*self).leftButtonClicked();
        });
        AddSubview(m_leftButton);
    }
    SetUserInteractionEnabled(true);
}

void WifiAndCodeHeaderView::leftButtonClicked()
{
    // A delegate that is gone or was never set makes the tap do nothing.
    if (const auto delegate = m_delegate.lock())
        delegate->leftButtonClicked(true);
}
