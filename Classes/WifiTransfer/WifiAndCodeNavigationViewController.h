// The get-books screen (wifi transfer and codes) in its least form: what
// the library screen relies on. It is shown as the root of a navigation
// controller whose bar is hidden; it reports to the library screen through
// the delegate, which it does not keep alive.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class WifiAndCodeNavigationViewControllerDelegate {
public:
    virtual ~WifiAndCodeNavigationViewControllerDelegate() = default;
    // The wifi transfer opens: the library screen remembers its group.
    virtual void rememberGroupIDWifiOpenning() = 0;
    // The wifi transfer closed: the remembered group comes back.
    virtual void recoverGroupIDWifiClosed() = 0;
    // The screen is done.
    virtual void flipsideWifiAndCodeViewControllerDidFinish(bool animated) = 0;
    // The wifi row was chosen: the library screen's wifiOpening flag.
    virtual void setWifiOpening(bool opening) = 0;
};

class WifiAndCodeNavigationViewController : public pf::CViewController {
public:
    static std::shared_ptr<WifiAndCodeNavigationViewController> init()
    {
        return std::make_shared<WifiAndCodeNavigationViewController>();
    }

    void setDelegate(std::weak_ptr<WifiAndCodeNavigationViewControllerDelegate> delegate)
    {
        m_delegate = std::move(delegate);
    }

    // The wifi row: the transfer opens.
    void didSelectWifi();
    // The transfer's screen closed.
    void wifiTransferClosed();
    // The done button.
    void doingDone();

    pf::CButton* wifiButton() const { return m_wifi.get(); }
    pf::CButton* doneButton() const { return m_done.get(); }

    const char* ClassName() const override { return "WifiAndCodeNavigationViewController"; }

protected:
    void ViewDidLoad() override;

private:
    std::weak_ptr<WifiAndCodeNavigationViewControllerDelegate> m_delegate;
    std::shared_ptr<pf::CButton> m_wifi;
    std::shared_ptr<pf::CButton> m_done;
};
