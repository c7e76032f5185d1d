#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"

#include "Platform/Views/Navigation.h"

void WifiTransferBooksViewController::doingDone()
{
    if (m_closed)
        return;
    m_closed = true;
    // Held while it closes: the presenter lets go of the stack on the way.
    const auto keep = shared_from_this();
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->DismissViewController(true);
    else
        DismissViewController(true);
    if (const auto library = delegate()) {
        library->recoverGroupIDWifiClosed();
        library->setWifiOpening(false);
    }
}
