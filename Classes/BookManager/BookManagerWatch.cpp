// The library screen's hook on the file-sharing folder's watcher and its
// entry to the wifi font transfer. Main thread only.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/WifiTransfer/WifiTransferFontsViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Navigation.h"

void BookManagerViewController::directoryDidChange()
{
    // A pass already running catches later changes in its last count.
    if (m_bookSrcData)
        m_bookSrcData->startSharingPass();
}

void BookManagerViewController::popWifiTransferView(pf::CViewController& presenter)
{
    auto fonts = WifiTransferFontsViewController::initWithNibName(WifiTransferFontsViewController::kNibName);
    auto navigation = pf::CNavigationController::Create(fonts);
    if (IsTablet())
        navigation->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
    fonts->setDelegate(std::dynamic_pointer_cast<WifiTransferFontsDelegate>(presenter.shared_from_this()));
    presenter.PresentViewController(navigation, true);
}
