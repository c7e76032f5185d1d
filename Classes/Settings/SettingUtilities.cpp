/*
 * Builds the layered picture backgrounds, header buttons and title labels of the settings look
 * from bundled images and fixed frames in points. The helpers at the top make a transparent
 * container and stretched pictures; the getters pick frames by device kind, platform version or
 * given height and stack the pictures in them. The order of adding subviews decides which picture
 * covers the other where frames overlap. The phone colour wheel background reworks the plain phone
 * one, so it relies on that container's subview order. The getters here neither read nor change
 * the instance's lock flag.
 */
#include "Classes/Settings/SettingUtilities.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Graphics/Image.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/ImageView.h"

#include <vector>

namespace {

// The tall status bar overlays the screen from platform 7 on.
bool IsOverlayPlatform() { return pf::CurrentDevice().coreFoundationVersion > 793.0; }

pf::CColor SettingBrown() { return pf::MakeColor(122 / 255.0, 83 / 255.0, 45 / 255.0, 1); }

std::u16string Localized(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

std::shared_ptr<pf::CView> ClearContainer(const pf::CRect& frame)
{
    auto view = pf::CView::Create(frame);
    view->SetBackgroundColor(pf::ClearColor());
    return view;
}

// A picture stretched with caps 10 and 10 over the frame.
std::shared_ptr<pf::CImageView> Strip(std::string_view name, const pf::CRect& frame, int leftCap = 10, int topCap = 10)
{
    auto view = std::make_shared<pf::CImageView>(frame);
    view->SetImage(pf::CImage::Named(name).Stretchable(leftCap, topCap));
    view->SetBackgroundColor(pf::ClearColor());
    return view;
}

// The top picture and a body under it, the body in front.
std::shared_ptr<pf::CView> TopAndBody(std::string_view body, const pf::CRect& topFrame, const pf::CRect& bodyFrame)
{
    // The container ends where the body ends: a body at y 45 that is 345 high gives a container
    // 390 high.
    auto container = ClearContainer(pf::MakeRect(0, 0, topFrame.size.width, MaxY(bodyFrame)));
    container->AddSubview(Strip("BookView_SettingTop.png", topFrame));
    container->AddSubview(Strip(body, bodyFrame));
    return container;
}

// Stacks a 45 point top, a middle and a 45 point bottom. The caller must pass a middle height of
// the box height less 90, or the strips will not end at the container's edge.
std::shared_ptr<pf::CView> CatalogBox(const pf::CSize& size, double middleHeight)
{
    auto container = ClearContainer(pf::MakeRect(0, 0, size.width, size.height));
    container->AddSubview(Strip("BookView_SettingTop.png", pf::MakeRect(0, 0, size.width, 45)));
    container->AddSubview(Strip("BookView_SettingMiddle.png", pf::MakeRect(0, 45, size.width, middleHeight)));
    container->AddSubview(Strip("BookView_SettingsBottom.png", pf::MakeRect(0, 45 + middleHeight, size.width, 45)));
    // By now the container holds just the three strips, so the loop reaches no other view.
    for (const auto& strip : container->Subviews()) {
        strip->SetContentMode(pf::EContentMode::kScaleToFill);
    }
    return container;
}

} // namespace

std::u16string SettingUtilities::localized(std::u16string_view key) { return Localized(key); }

std::string SettingUtilities::firstLanguage()
{
    // If the device facts come back by value, binding this reference to their member keeps the
    // whole temporary alive until the function returns.
    const std::vector<std::string>& languages = pf::CurrentDevice().languages;
    return languages.empty() ? std::string() : languages.front();
}

SettingUtilities& SettingUtilities::sharedInstance()
{
    // The local static is set up once, even when several threads ask at the same time. The object
    // is never deleted, so late callers at exit still find it.
    static SettingUtilities* instance = new SettingUtilities();
    return *instance;
}

std::shared_ptr<pf::CView> SettingUtilities::getBackgroundImageViewForiPhone(float height) const
{
    auto container = ClearContainer(pf::MakeRect(0, 0, 320, height));
    container->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    // The body starts at 45 even when the top strip is 65 high. With a height of 480 it runs from
    // 45 to 480, and the taller strip hides its first 20 points.
    auto body = Strip("BookView_TableViewBackground.png", pf::MakeRect(0, 45, 320, height - 45.0));
    body->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    // The body must go in first: the strip added later then covers the overlap, and the colour
    // wheel variant looks for the body at the front of the subviews.
    container->AddSubview(body);
    auto top = Strip("BookView_SettingTop.png", pf::MakeRect(0, 0, 320, IsOverlayPlatform() ? 65 : 45));
    top->SetTag(200);
    container->AddSubview(top);
    return container;
}

std::shared_ptr<pf::CView> SettingUtilities::getBackgroundImageView() const
{
    return TopAndBody("BookView_TableViewBackground.png", pf::MakeRect(0, 0, 290, 45), pf::MakeRect(0, 45, 290, 345));
}

std::shared_ptr<pf::CView> SettingUtilities::getColorWheelBackgroundImageView() const
{
    return TopAndBody("BookView_ColorWheelBackground.png", pf::MakeRect(0, 0, 434, 45), pf::MakeRect(0, 45, 434, 475));
}

std::shared_ptr<pf::CView> SettingUtilities::getColorWheelBackgroundImageViewForiPhone(float height) const
{
    auto container = getBackgroundImageViewForiPhone(height);
    // The body is the first subview; it takes the wheel's picture.
    const double top = IsOverlayPlatform() ? 65 : 45;
    // The cast is unchecked and holds because the first subview added by the plain phone
    // background is an image view made by Strip.
    auto& body = static_cast<pf::CImageView&>(*container->Subviews().front());
    body.SetImage(pf::CImage::Named("BookView_ColorWheelBackground.png").Stretchable(10, 10));
    // The wheel's picture starts right below the strip, so none of it is covered. For a height of
    // 480 it is 415 high under the 65 point strip and 435 high under the 45 point one.
    body.SetFrame(pf::MakeRect(0, top, 320, height - top));
    return container;
}

std::shared_ptr<pf::CView> SettingUtilities::getCatalogBackgroundImageViewForiPhone(const pf::CSize& size) const
{
    // The 90 is the top and bottom strips together, so the height has to be at least 90 for the
    // middle not to turn negative.
    return CatalogBox(size, double(size.height) - 90);
}

std::shared_ptr<pf::CView> SettingUtilities::getCatalogBackgroundImageView() const
{
    // 389 less the two 45 point strips leaves 299, putting the bottom strip at y 344.
    return CatalogBox(pf::MakeSize(290, 389), 299);
}

std::shared_ptr<pf::CButton> SettingUtilities::getSettingButton() const
{
    const bool phone7 = !pf::CurrentDevice().IsTablet() && IsOverlayPlatform();
    auto button = getButtonWithTitle(Localized(u"STRING_BACK"));
    // The button comes with an empty frame and needs one here. On an overlay phone it sits 20
    // points lower, at 28 instead of 8.
    button->SetFrame(pf::MakeRect(10, phone7 ? 28 : 8, 53, 31));
    return button;
}

std::shared_ptr<pf::CButton> SettingUtilities::getBackButton() const
{
    auto button = pf::CButton::Create(pf::MakeRect(10, 8, 50, 30));
    button->SetBackgroundImage(pf::CImage::Named("CloseBtn.png").Stretchable(6, 10), pf::kControlStateNormal);
    button->SetTitle(Localized(u"STRING_BACK"), pf::kControlStateNormal);
    button->SetTitleColor(pf::WhiteColor(), pf::kControlStateNormal);
    button->SetFont(pf::CFont::BoldSystemFont(15));
    return button;
}

std::shared_ptr<pf::CButton> SettingUtilities::getSettingDoneButton() const
{
    const bool phone7 = !pf::CurrentDevice().IsTablet() && IsOverlayPlatform();
    auto button = getButtonWithTitle(Localized(u"STRING_DONE"));
    // 257 plus 53 ends at 310, which leaves the same 10 points at the right of a 320 wide header
    // as the back button has at its left.
    button->SetFrame(pf::MakeRect(257, phone7 ? 28 : 8, 53, 31));
    button->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
    return button;
}

std::shared_ptr<pf::CButton> SettingUtilities::getButtonWithTitle(std::u16string_view title) const
{
    // The frame stays empty, so a caller has to set one before the button takes any room.
    auto button = pf::CButton::Create(pf::CRect{});
    button->SetBackgroundImage(pf::CImage::Named("BookView_NavigationButton.png"), pf::kControlStateNormal);
    button->SetTitle(std::u16string(title), pf::kControlStateNormal);
    button->SetTitleColor(SettingBrown(), pf::kControlStateNormal);
    button->SetFont(pf::CFont::BoldSystemFont(12));
    return button;
}

std::shared_ptr<pf::CLabel> SettingUtilities::getWhiteTitleLabel(const std::u16string& text)
{
    auto label = std::make_shared<pf::CLabel>(pf::MakeRect(80, 0, 160, 44));
    label->SetBackgroundColor(pf::ClearColor());
    label->SetFont(pf::CFont::BoldSystemFont(18));
    label->SetTextColor(pf::WhiteColor());
    label->SetShadow(pf::BlackColor(), pf::MakeSize(0, -1));
    label->SetTextAlignment(pf::ETextAlignment::kCenter);
    label->SetText(text);
    return label;
}

std::shared_ptr<pf::CLabel> SettingUtilities::getSettingTitleLabel() const
{
    // The tablet frame is centred at x 145, half of the 290 wide popover; the phone frame below is
    // centred at 160, half of 320. The text is left for the caller to set.
    auto label = std::make_shared<pf::CLabel>(pf::MakeRect(80, 0, 130, 44));
    if (!pf::CurrentDevice().IsTablet()) {
        label->SetFrame(pf::MakeRect(95, IsOverlayPlatform() ? 20 : 0, 130, 45));
        label->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                   pf::kAutoresizingFlexibleBottomMargin);
    }
    label->SetBackgroundColor(pf::ClearColor());
    label->SetFont(pf::CFont::BoldSystemFont(18));
    label->SetTextAlignment(pf::ETextAlignment::kCenter);
    label->SetTextColor(SettingBrown());
    return label;
}

std::shared_ptr<pf::CView> SettingUtilities::getGeneralSettingBackgroundImageView() const
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool modern = IsOverlayPlatform();
    const bool tall = device.IsTallPhone();
    // The bar picture is loaded before the frames are chosen because the newer tablet layout takes
    // the bar's size from it.
    const pf::CImage bar = pf::CImage::Named("BigNavigationBar.png");
    pf::CRect barFrame = pf::MakeRect(0, 0, 320, 46);
    pf::CRect body;
    if (device.IsTablet()) {
        if (modern) {
            barFrame = pf::MakeRect(0, 0, bar.Size().width, bar.Size().height);
        }
        body = pf::MakeRect(0, modern ? 44 : 45, 320, 343);
    } else if (modern) {
        barFrame = pf::MakeRect(0, 20, 320, 46);
        body = pf::MakeRect(0, 65, 320, tall ? 503 : 415);
    } else {
        const bool hidden = pf::CApplication::Shared().IsStatusBarHidden();
        // The body fills the screen below the bar: 45 + 435 is 480 and 45 + 523 is 568 on a tall
        // phone. A visible status bar takes 20 points off either height.
        body = pf::MakeRect(0, 45, 320, hidden ? (tall ? 523 : 435) : (tall ? 503 : 415));
    }
    // The container grows past 320 when the bar picture is wider. The explicit double lets
    // std::max take an integer and a floating-point argument together.
    auto container = ClearContainer(pf::MakeRect(0, 0, std::max<double>(320, MaxX(barFrame)), MaxY(body)));
    auto top = std::make_shared<pf::CImageView>(barFrame);
    top->SetImage(bar);
    top->SetBackgroundColor(pf::ClearColor());
    container->AddSubview(top);
    // Added last, the body covers the bar's lowest point where the two overlap, such as y 45 to 46
    // in the older layouts.
    container->AddSubview(Strip("BookshelfTableViewBackground.png", body));
    return container;
}
