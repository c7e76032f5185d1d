/*
 * Sets up the shared transfer screen for font files and reports its closing and its disappearance
 * to the font list, if that still lives.
 */
#include "Classes/WifiTransfer/WifiTransferFontsViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"

WifiTransferFontsViewController::WifiTransferFontsViewController(std::string nibName)
    : WifiTransferViewController(std::move(nibName), {"ttf", "ttc"}, ORGloble::getDocumentsPath() + "/Resources/Fonts",
                                 kServerFile, kMaxUpload)
{
}

void WifiTransferFontsViewController::ViewDidLoad()
{
    WifiTransferViewController::ViewDidLoad();
    View()->SetBackgroundColor(pf::MakeColor255(235, 230, 226));
}

void WifiTransferFontsViewController::ViewDidDisappear(bool animated)
{
    WifiTransferViewController::ViewDidDisappear(animated);
    // This hangs on the view going away, not on doingDone, so the list is refreshed however the
    // screen left.
    if (const auto list = delegate())
        list->refreshFontList();
}

void WifiTransferFontsViewController::willClose()
{
    if (const auto list = delegate())
        list->recoverGroupIDWifiClosed();
}
