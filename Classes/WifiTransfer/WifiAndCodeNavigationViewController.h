// The get-books menu's container, which the library's tool bar presents in
// a navigation controller whose bar is hidden: it holds a navigation
// controller of its own (bar hidden) with the menu screen as its root, and
// passes the menu's reports on to the library screen, which it does not
// keep alive.
#pragma once

#include "Classes/WifiTransfer/WifiAndCodeListViewController.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class WifiAndCodeNavigationViewController : public pf::CViewController,
                                            public WifiAndCodeNavigationViewControllerBackDelegate {
public:
    static std::shared_ptr<WifiAndCodeNavigationViewController> init()
    {
        return std::make_shared<WifiAndCodeNavigationViewController>();
    }

    void setDelegate(std::weak_ptr<WifiAndCodeNavigationViewControllerDelegate> delegate);

    // The menu's wifi row: the books transfer opens over the menu.
    void didSelectWifi();
    // The transfer screen closed: the library gets its group back.
    void wifiTransferClosed();
    // The menu is done: the library closes it (animated).
    void doingDone() { flipsideWifiAndCodeViewControllerDidFinish(true); }

    // WifiAndCodeNavigationViewControllerBackDelegate
    void flipsideWifiAndCodeViewControllerDidFinish(bool animated) override;

    pf::CNavigationController* navController() const { return m_navController.get(); }
    WifiAndCodeListViewController* listViewController() const { return m_list.get(); }

    unsigned SupportedInterfaceOrientations() override;
    bool ShouldAutorotate() override;
    const char* ClassName() const override { return "WifiAndCodeNavigationViewController"; }

protected:
    void LoadView() override;

private:
    std::weak_ptr<WifiAndCodeNavigationViewControllerDelegate> m_delegate;
    std::shared_ptr<pf::CNavigationController> m_navController;
    std::shared_ptr<WifiAndCodeListViewController> m_list;
};
