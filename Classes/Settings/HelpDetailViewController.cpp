/*
 * Shows one page of the help: the picture's name and the close area's rectangle are chosen from
 * the page index, the kind of device, the screen height and the orientation. Loading the view
 * makes an empty picture view; updateHelpViewDetail then sizes it, sets the image and replaces the
 * close area. Where no orientation is given, a tablet goes by the status bar's. A tap on the close
 * area passes through the page's closeHelp to the help screen.
 */
#include "Classes/Settings/HelpDetailViewController.h"

#include "Classes/Settings/HelpViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Animation.h"
#include "Platform/Views/Application.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// True for a phone 568 points high, within rounding; other heights, taller ones included, get the
// ordinary phone pictures.
bool HelpPageOnTallPhone()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    return !device.IsTablet() && std::fabs(device.screenHeight - 568.0) < 0.000001;
}

pf::EInterfaceOrientation HelpPageOrientation(std::optional<pf::EInterfaceOrientation> orientation)
{
    return orientation ? *orientation : pf::CApplication::Shared().StatusBarOrientation();
}

// Sorting the two sides makes the result independent of which way round the device reports them:
// 768 by 1024 and 1024 by 768 both give 1024 by 768 in landscape.
pf::CSize HelpPageScreen(pf::EInterfaceOrientation orientation)
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const double w = device.screenWidth, h = device.screenHeight;
    return pf::IsLandscape(orientation) ? pf::MakeSize(std::max(w, h), std::min(w, h))
                                        : pf::MakeSize(std::min(w, h), std::max(w, h));
}

} // namespace

std::string HelpDetailViewController::PictureName(int n, std::optional<pf::EInterfaceOrientation> orientation)
{
    char name[64];
    if (!pf::CurrentDevice().IsTablet())
        std::snprintf(name, sizeof name, HelpPageOnTallPhone() ? "iPhone5HelpPic%d.png" : "iPhoneHelpPic%d.png", n);
    else
        std::snprintf(name, sizeof name,
                      pf::IsLandscape(HelpPageOrientation(orientation)) ? "iPadHelpPic_H%d.png" : "iPadHelpPic_V%d.png",
                      n);
    return name;
}

std::optional<pf::CRect> HelpDetailViewController::CloseAreaFrame(int n,
                                                                  std::optional<pf::EInterfaceOrientation> orientation)
{
    // Indexes outside 0 to 2 have no close area, and addCloseButtonWithOrientation makes no button
    // for them.
    if (n < 0 || n > 2)
        return std::nullopt;
    const bool last = n == 2;
    if (pf::CurrentDevice().IsTablet()) {
        if (pf::IsLandscape(HelpPageOrientation(orientation)))
            return last ? pf::MakeRect(280, 460, 450, 120) : pf::MakeRect(814, 688, 60, 60);
        return last ? pf::MakeRect(160, 590, 450, 120) : pf::MakeRect(678, 944, 60, 60);
    }
    // Phone frames are measured in the picture view, which is 20 shorter than the screen: 498 + 50
    // = 548 = 568 - 20, so the small area ends at its bottom edge.
    if (HelpPageOnTallPhone())
        return last ? pf::MakeRect(20, 320, 280, 80) : pf::MakeRect(240, 498, 50, 50);
    return last ? pf::MakeRect(20, 280, 280, 80) : pf::MakeRect(240, 410, 50, 50);
}

void HelpDetailViewController::ViewDidLoad()
{
    pf::CViewController::ViewDidLoad();
    const pf::CDeviceFacts device = pf::CurrentDevice();
    m_helpView = std::make_shared<pf::CImageView>(pf::CRect{});
    if (device.IsTablet()) {
        const pf::CSize screen = HelpPageScreen(HelpPageOrientation(std::nullopt));
        m_helpView->SetFrame(pf::MakeRect(0, 0, screen.width, screen.height));
    } else {
        m_helpView->SetFrame(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight - 20));
    }
    m_helpView->SetAlpha(kPictureAlpha);
    m_helpView->SetBackgroundColor(pf::ClearColor());
    // The close area lies on the picture, which passes touches on to it.
    m_helpView->SetUserInteractionEnabled(true);
    View()->SetBackgroundColor(pf::ClearColor());
    View()->AddSubview(m_helpView);
}

void HelpDetailViewController::resizeViewFrameWithOrientation(pf::EInterfaceOrientation orientation)
{
    // View() comes first because it loads the view, and ViewDidLoad is what makes m_helpView.
    View();
    const pf::CSize screen = HelpPageScreen(orientation);
    m_helpView->SetFrame(pf::MakeRect(0, 0, screen.width, screen.height));
}

void HelpDetailViewController::updateHelpViewDetail(int n, std::optional<pf::EInterfaceOrientation> orientation)
{
    View();
    const pf::CDeviceFacts device = pf::CurrentDevice();
    if (!device.IsTablet()) {
        m_helpView->SetFrame(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight - 20));
    } else if (orientation) {
        // Turning: the old picture fades out, the view takes the new
        // screen, and the new picture fades in.
        pf::CImageView* view = m_helpView.get();
        pf::AnimateWithDuration(kTurnFade, 0, [view] { view->SetAlpha(0); });
        resizeViewFrameWithOrientation(*orientation);
        pf::AnimateWithDuration(kTurnFade, 0, [view] { view->SetAlpha(kPictureAlpha); });
    } else {
        resizeViewFrameWithOrientation(HelpPageOrientation(std::nullopt));
    }
    m_pictureName = PictureName(n, orientation);
    // A missing picture leaves the page blank.
    m_helpView->SetImage(pf::CImage::Named(m_pictureName));
    addCloseButtonWithOrientation(device.IsTablet() ? orientation : std::nullopt);
}

void HelpDetailViewController::addCloseButtonWithOrientation(std::optional<pf::EInterfaceOrientation> orientation)
{
    View();
    // One close area at a time: the one of the former orientation goes.
    if (m_closeButton) {
        m_closeButton->RemoveFromSuperview();
        m_closeButton.reset();
    }
    // The frame goes by _pageIndex, not by the n given to updateHelpViewDetail, so _pageIndex has
    // to be set before the picture is asked for.
    const std::optional<pf::CRect> frame = CloseAreaFrame(_pageIndex, orientation);
    if (!frame)
        return;
    m_closeButton = pf::CButton::Create(*frame);
    m_closeButton->SetBackgroundColor(pf::ClearColor());
    // The handler holds a bare this: an owning pointer would close a cycle from page to button to
    // handler and back.
    m_closeButton->AddTarget(weak_from_this(), pf::kControlEventTouchUpInside, [this](pf::CControl&) { closeHelp(); });
    m_helpView->AddSubview(m_closeButton);
}

void HelpDetailViewController::closeHelp()
{
    // The help owns its pages, so a page holds it weakly; the lock keeps the help alive while it
    // closes, and a help already gone is left alone.
    if (const auto help = m_help.lock())
        help->closeHelp();
}
