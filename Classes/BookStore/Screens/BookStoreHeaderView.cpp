/*
 * Builds the store's title bar and keeps its frame in step with rotations. initWithTitle makes the
 * object, subscribes it to the two direction notifications and then runs initView, which sizes the
 * bar and lays a picture view over it holding the title and the optional buttons. A notification
 * leads to reloadData and on to initHeadImage, which only computes the frame again; the
 * autoresizing masks set in initView carry the children along. Button taps travel through the two
 * click methods to a weakly held delegate, so the bar and the screen that owns it do not keep each
 * other alive.
 */
#include "Classes/BookStore/Screens/BookStoreHeaderView.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/ViewController.h"

namespace {

// Above this the platform's bars run under a status bar drawn over them.
constexpr double kStatusBarOverlapsFrom = 793;

// The buttons' centres lie this share of the bar's half-width from its
// left and right ends.
double HeaderButtonShare() { return pf::CurrentDevice().IsTablet() ? 0.1 : 0.2; }

// Keeps the frame's size, ignores its origin and centres it on the point. On a bar 320 wide and 44
// high, a 50 by 30 left button with share 0.2 is centred on (32, 22), so its origin becomes (7,
// 7); the right one is centred on x = 1.8 * 160 = 288 and starts at 263. Integral then puts the
// edges on whole points.
pf::CRect IntegralAround(const pf::CRect& frame, double x, double y)
{
    return pf::Integral(pf::MakeRect(x - double(frame.size.width) / 2, y - double(frame.size.height) / 2,
                                     frame.size.width, frame.size.height));
}

} // namespace

BookStoreHeaderView::BookStoreHeaderView(Text leftTitle, Text centerTitle, Text rightTitle)
    : m_leftButtonTitle(std::move(leftTitle)), m_centerTitle(std::move(centerTitle)),
      m_rightButtonTitle(std::move(rightTitle))
{
}

std::shared_ptr<BookStoreHeaderView> BookStoreHeaderView::initWithTitle(Text leftTitle, Text centerTitle,
                                                                        Text rightTitle)
{
    auto header =
        std::make_shared<BookStoreHeaderView>(std::move(leftTitle), std::move(centerTitle), std::move(rightTitle));
    // The observers hold the bar weakly: the bar keeps their tokens, so a strong capture could
    // keep it alive through its own subscriptions.
    const std::weak_ptr<BookStoreHeaderView> weak = header;
    const auto reload = [weak](const pf::CNotification&) {
        if (const auto self = weak.lock())
            self->reloadData();
    };
    auto& centre = pf::CNotificationCenter::Default();
    header->m_directionChange = centre.Observe(kDirectionChangeNotification, nullptr, reload, weak);
    header->m_directionChangeByBookMgr = centre.Observe(kDirectionChangeByBookMgrNotification, nullptr, reload, weak);
    // Must come after make_shared, since initView calls shared_from_this, which does not work
    // inside the constructor.
    header->initView();
    return header;
}

pf::CRect BookStoreHeaderView::HeaderFrame()
{
    const pf::CDeviceFacts& device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    const bool landscape = pf::IsLandscape(pf::CApplication::Shared().StatusBarOrientation());
    // The device's width and height are taken as portrait measures, so a tablet of 768 by 1024
    // gets a bar 1024 wide in landscape. A phone keeps screenWidth in both orientations.
    const double width = landscape && tablet ? device.screenHeight : device.screenWidth;
    const double y = device.coreFoundationVersion > kStatusBarOverlapsFrom ? 21 : 0;
    return pf::MakeRect(0, y, width, tablet ? 58 : 44);
}

void BookStoreHeaderView::initHeadImage()
{
    // Created on the first call only; calls after a rotation keep the picture view and its
    // children and change just the bar's frame.
    if (!m_backgrounderView) {
        m_backgrounderView = std::make_shared<pf::CImageView>(
            pf::CImage::Named(pf::CurrentDevice().IsTablet() ? kTabletBarPicture : kPhoneBarPicture));
    }
    SetFrame(HeaderFrame());
}

void BookStoreHeaderView::reloadData() { initHeadImage(); }

void BookStoreHeaderView::initView()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    // Has to run first: it creates the picture view and sets the frame whose size is read below.
    initHeadImage();
    SetAutoresizesSubviews(true);
    SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    m_backgrounderView->SetAutoresizesSubviews(true);
    m_backgrounderView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
    m_backgrounderView->SetFrame(pf::MakeRect(0, 0, Frame().size.width, Frame().size.height));
    AddSubview(m_backgrounderView);
    // The buttons are children of the picture view, so it has to accept touches for theirs to
    // arrive.
    m_backgrounderView->SetUserInteractionEnabled(true);
    // The picture view starts at (0, 0), so its centre, given in the bar's coordinates, is also
    // the middle of its own area and can place its children.
    const pf::CPoint centre = m_backgrounderView->Center();
    const unsigned sideMargins = pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin;

    m_titleLabel = pf::CLabel::Create(pf::MakeRect(0, 14, 300, 40));
    m_titleLabel->SetText(m_centerTitle.value_or(u""));
    m_titleLabel->SetFrame(IntegralAround(m_titleLabel->Frame(), centre.x, centre.y));
    m_titleLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_titleLabel->SetBackgroundColor(std::nullopt);
    m_titleLabel->SetTextColor(pf::WhiteColor());
    m_titleLabel->SetFont(pf::CFont::BoldSystemFont(tablet ? 20 : 16));
    m_titleLabel->SetAutoresizingMask(sideMargins);
    m_backgrounderView->AddSubview(m_titleLabel);

    const double k = HeaderButtonShare();
    const std::weak_ptr<BookStoreHeaderView> weak = std::static_pointer_cast<BookStoreHeaderView>(shared_from_this());
    const auto makeButton = [&](const std::u16string& title, const pf::CRect& frame, double x, const char* picture) {
        auto button = pf::CButton::Create(frame);
        button->SetFrame(IntegralAround(frame, x, centre.y));
        button->SetTitle(title, pf::kControlStateNormal);
        button->SetFont(pf::CFont::BoldSystemFont(14));
        button->SetTitleColor(pf::BlackColor(), pf::kControlStateNormal);
        button->SetBackgroundImage(pf::CImage::Named(picture), pf::kControlStateNormal);
        button->SetAutoresizingMask(sideMargins);
        m_backgrounderView->AddSubview(button);
        return button;
    };
    // Without a text the button stays null, and leftButton() returns null; the same holds for the
    // right one.
    if (m_leftButtonTitle) {
        m_leftButton = makeButton(*m_leftButtonTitle, pf::MakeRect(40, 14, 50, 30), k * centre.x, kBackPicture);
        m_leftButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
            if (const auto self = weak.lock())
                self->leftButtonClicked();
        });
    }
    if (m_rightButtonTitle) {
        m_rightButton = makeButton(*m_rightButtonTitle, pf::MakeRect(0, 0, 50, 30), (2 - k) * centre.x, kButtonPicture);
        m_rightButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
            if (const auto self = weak.lock())
                self->rightButtonClicked();
        });
    }
}

// The delegate is looked up at the moment of the tap; if it is gone or was not set, the tap does
// nothing.
void BookStoreHeaderView::leftButtonClicked()
{
    if (const auto delegate = m_delegate.lock())
        delegate->leftButtonClicked();
}

void BookStoreHeaderView::rightButtonClicked()
{
    if (const auto delegate = m_delegate.lock())
        delegate->rightButtonClicked();
}
