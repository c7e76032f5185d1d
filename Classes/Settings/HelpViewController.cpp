#include "Classes/Settings/HelpViewController.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Gestures.h"

#include <algorithm>

namespace {

std::weak_ptr<HelpViewControllerHost>& HelpHost()
{
    static std::weak_ptr<HelpViewControllerHost> host;
    return host;
}

pf::CSize HelpScreenSize(pf::EInterfaceOrientation orientation)
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const double w = device.screenWidth, h = device.screenHeight;
    return pf::IsLandscape(orientation) ? pf::MakeSize(std::max(w, h), std::min(w, h))
                                        : pf::MakeSize(std::min(w, h), std::max(w, h));
}

} // namespace

void HelpViewController::setHost(std::weak_ptr<HelpViewControllerHost> host) { HelpHost() = std::move(host); }

std::shared_ptr<HelpViewController> HelpViewController::init()
{
    auto help = std::make_shared<HelpViewController>();
    if (const auto host = HelpHost().lock())
        host->setIsShowingHelpview(true);
    return help;
}

void HelpViewController::LoadView()
{
    const pf::CSize size = HelpScreenSize(pf::EInterfaceOrientation::kPortrait);
    auto view = pf::CView::Create(pf::MakeRect(0, 0, size.width, size.height));
    view->SetBackgroundColor(pf::MakeColor(0, 0, 0, 0.75));
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    m_hint = pf::CLabel::Create(pf::MakeRect(20, size.height / 2 - 40, size.width - 40, 80));
    m_hint->SetBackgroundColor(pf::ClearColor());
    m_hint->SetTextColor(pf::WhiteColor());
    m_hint->SetFont(pf::CFont::BoldSystemFont(18));
    m_hint->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_hint->SetNumberOfLines(0);
    m_hint->SetText(pf::CBundle::Main().LocalizedString(u"STRING_HELP_TAP_TO_CLOSE"));
    m_hint->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleTopMargin |
                                pf::kAutoresizingFlexibleBottomMargin);
    view->AddSubview(m_hint);
    auto tap = std::make_shared<pf::CTapGestureRecognizer>();
    const std::weak_ptr<HelpViewController> weak = std::static_pointer_cast<HelpViewController>(shared_from_this());
    tap->SetAction([weak](pf::CGestureRecognizer&) {
        if (const auto self = weak.lock())
            self->closeHelp();
    });
    view->AddGestureRecognizer(tap);
    SetView(view);
}

void HelpViewController::resizeViewFrame(pf::EInterfaceOrientation orientation)
{
    const pf::CSize size = HelpScreenSize(orientation);
    View()->SetFrame(pf::MakeRect(0, 0, size.width, size.height));
}

void HelpViewController::closeHelp()
{
    if (m_closed)
        return;
    m_closed = true;
    // Held to the end: the host lets go of its reference on the way.
    const auto keep = shared_from_this();
    if (IsViewLoaded())
        View()->RemoveFromSuperview();
    const auto host = HelpHost().lock();
    if (!host)
        return;
    host->clearHelpViewcontroller();
    host->opentheOppointedBook();
    host->setIsShowingHelpview(false);
}
