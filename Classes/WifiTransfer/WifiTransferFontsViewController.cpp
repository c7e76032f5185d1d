#include "Classes/WifiTransfer/WifiTransferFontsViewController.h"

#include "Platform/Views/Navigation.h"

void WifiTransferFontsViewController::doingDone()
{
    // Shown inside a navigation controller presented modally: the presenter
    // takes the whole stack down.
    if (auto presenter = delegate(); presenter && presenter->PresentedViewController()) {
        presenter->DismissViewController(true);
        return;
    }
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->DismissViewController(true);
    else
        DismissViewController(true);
}
