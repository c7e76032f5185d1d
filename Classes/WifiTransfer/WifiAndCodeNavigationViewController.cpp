#include "Classes/WifiTransfer/WifiAndCodeNavigationViewController.h"

#include "Platform/Foundation/Bundle.h"

namespace {

std::u16string Text(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

} // namespace

void WifiAndCodeNavigationViewController::ViewDidLoad()
{
    const pf::ViewPtr& view = View();
    view->SetBackgroundColor(pf::MakeColor255(235, 230, 226));
    const double width = view->Bounds().size.width;
    std::weak_ptr<pf::CViewController> weak = weak_from_this();
    m_wifi = pf::CButton::Create(pf::MakeRect(20, 80, width - 40, 44));
    m_wifi->SetTitle(Text(u"STRING_WIFI_TRANSFER"), pf::kControlStateNormal);
    m_wifi->AddTarget(weak, pf::kControlEventTouchUpInside, [this, weak](pf::CControl&) {
        if (weak.lock())
            didSelectWifi();
    });
    view->AddSubview(m_wifi);
    m_done = pf::CButton::Create(pf::MakeRect(width - 70, 26, 60, 30));
    m_done->SetTitle(Text(u"STRING_DONE"), pf::kControlStateNormal);
    m_done->AddTarget(weak, pf::kControlEventTouchUpInside, [this, weak](pf::CControl&) {
        if (weak.lock())
            doingDone();
    });
    view->AddSubview(m_done);
}

void WifiAndCodeNavigationViewController::didSelectWifi()
{
    if (const auto delegate = m_delegate.lock()) {
        delegate->setWifiOpening(true);
        delegate->rememberGroupIDWifiOpenning();
    }
}

void WifiAndCodeNavigationViewController::wifiTransferClosed()
{
    if (const auto delegate = m_delegate.lock()) {
        delegate->setWifiOpening(false);
        delegate->recoverGroupIDWifiClosed();
    }
}

void WifiAndCodeNavigationViewController::doingDone()
{
    if (const auto delegate = m_delegate.lock())
        delegate->flipsideWifiAndCodeViewControllerDidFinish(true);
}
