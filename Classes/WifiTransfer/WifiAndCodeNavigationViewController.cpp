/*
 * Builds the menu screen inside an inner navigation controller and stands between it and the
 * library. LoadView creates both and gives the menu its weak references; calls from outside force
 * that loading first, and the menu's closing report goes up to the library if it still lives.
 */
#include "Classes/WifiTransfer/WifiAndCodeNavigationViewController.h"

#include "Platform/Foundation/Device.h"

void WifiAndCodeNavigationViewController::LoadView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    auto view = std::make_shared<pf::CView>(pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    SetView(view);
    m_list = std::make_shared<WifiAndCodeListViewController>();
    m_list->setDelegate(std::static_pointer_cast<WifiAndCodeNavigationViewController>(shared_from_this()));
    m_list->setLibrary(m_delegate);
    m_navController = pf::CNavigationController::Create(m_list);
    m_navController->SetNavigationBarHidden(true);
    m_list->setNavController(m_navController);
    m_navController->View()->SetFrame(view->Bounds());
    view->AddSubview(m_navController->View());
}

void WifiAndCodeNavigationViewController::setDelegate(
    std::weak_ptr<WifiAndCodeNavigationViewControllerDelegate> delegate)
{
    m_delegate = std::move(delegate);
    // Before LoadView there is no menu screen to tell; LoadView then hands on the m_delegate
    // stored here.
    if (m_list)
        m_list->setLibrary(m_delegate);
}

void WifiAndCodeNavigationViewController::didSelectWifi()
{
    // Asking for the view runs LoadView if it has not run yet; until then m_list is null.
    View();
    m_list->didSelectWifi();
}

void WifiAndCodeNavigationViewController::wifiTransferClosed()
{
    View();
    // A living transfer screen makes both reports itself through doingDone; without one they are
    // made here.
    if (const auto transfer = m_list->transfer()) {
        transfer->doingDone();
        return;
    }
    m_list->setWifiOpening(false);
    m_list->recoverGroupIDWifiClosed();
}

void WifiAndCodeNavigationViewController::flipsideWifiAndCodeViewControllerDidFinish(bool animated)
{
    if (const auto library = m_delegate.lock())
        library->flipsideWifiAndCodeViewControllerDidFinish(animated);
}

unsigned WifiAndCodeNavigationViewController::SupportedInterfaceOrientations()
{
    return pf::CurrentDevice().IsTablet() ? pf::kOrientationMaskAll : pf::kOrientationMaskPortrait;
}

bool WifiAndCodeNavigationViewController::ShouldAutorotate() { return pf::CurrentDevice().IsTablet(); }
