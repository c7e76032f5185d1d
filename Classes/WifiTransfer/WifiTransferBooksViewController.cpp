/*
 * Sets up the shared transfer screen for books and wraps it for presentation. The constructor
 * hands the base its file types, folder, page and size limit, and the base then does the serving
 * and the listing. During doingDone the base calls willClose before it stops the server and
 * didClose after it has asked for the dismissal, so the library gets its group back first and its
 * open flag cleared last.
 */
#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"

#include "Classes/AppShell/Global/BookMgrNavigationForiOS7ViewController.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"

// The types are lower case and without a dot, because the base compares them with the lowered text
// after a name's last dot.
WifiTransferBooksViewController::WifiTransferBooksViewController(std::string nibName)
    : WifiTransferViewController(std::move(nibName), {"velm", "pdf", "txt", "epub"}, ORGloble::getDocumentsPath(),
                                 kServerFile, kMaxUpload)
{
}

void WifiTransferBooksViewController::willClose()
{
    if (const auto library = delegate())
        library->recoverGroupIDWifiClosed();
}

void WifiTransferBooksViewController::didClose()
{
    if (const auto library = delegate())
        library->setWifiOpening(false);
}

std::shared_ptr<pf::CNavigationController>
WifiTransferBooksViewController::hostInNavigation(const std::shared_ptr<WifiTransferBooksViewController>& transfer)
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const bool tablet = device.IsTablet();
    const bool modern = device.coreFoundationVersion > 793;
    // Asking for the view loads it, so the base's ViewDidLoad has already tried to start the
    // server before the screen is presented.
    const pf::ViewPtr& view = transfer->View();
    if (!tablet) {
        const std::shared_ptr<pf::CView> background =
            SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView();
        view->AddSubview(background);
        view->SendSubviewToBack(background.get());
    }
    view->SetBackgroundColor(pf::MakeColor255(235, 230, 226));
    const std::shared_ptr<pf::CNavigationController> navigation =
        BookMgrNavigationForiOS7ViewController::WrapForPresentation(transfer);
    navigation->View();
    std::shared_ptr<pf::CImageView> titleBar;
    if (tablet) {
        const pf::CImage picture = pf::CImage::Named("BigNavigationBar.png");
        titleBar = std::make_shared<pf::CImageView>(pf::MakeRect(-4, 0, 548, picture.Size().height));
        titleBar->SetImage(picture);
        // The close button becomes a child of this picture on tablets, so the picture has to let
        // touches through.
        titleBar->SetUserInteractionEnabled(true);
        if (const auto& bar = navigation->NavigationBar()) {
            // Laid under the bar's title and buttons; it follows the bar
            // when the sheet widens it.
            titleBar->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth);
            bar->InsertSubviewAt(titleBar, 0);
        }
        navigation->modalPresentationStyle = pf::EModalPresentationStyle::kFormSheet;
    } else {
        navigation->SetNavigationBarHidden(true);
        view->SetBackgroundColor(modern ? pf::ClearColor() : pf::BlackColor());
    }
    const pf::CBundle bundle = pf::CBundle::Main();
    // On phones the title ends where BuildViews of the base starts its first table: 20 + 44 = 64
    // when modern, 0 + 44 = 44 otherwise. Change both together.
    auto title = pf::CLabel::Create(tablet ? pf::MakeRect(0, 0, 540, 44) : pf::MakeRect(0, modern ? 20 : 0, 320, 44));
    title->SetBackgroundColor(pf::ClearColor());
    title->SetFont(pf::CFont::BoldSystemFont(20));
    title->SetTextColor(pf::WhiteColor());
    title->SetTextAlignment(pf::ETextAlignment::kCenter);
    title->SetText(bundle.LocalizedString(u"STRING_BOOKMANAGER_WIFITRANSFER"));
    title->SetShadow(pf::BlackColor(), pf::MakeSize(0, -1));
    // Where the title starts at 20 the button moves down by the same amount, 8 + 20 = 28, and so
    // keeps its place beside it.
    auto close = pf::CButton::Create(!tablet && modern ? pf::MakeRect(15, 28, 50, 30) : pf::MakeRect(15, 8, 50, 30));
    close->SetBackgroundImage(pf::CImage::Named("CloseBtn.png").Stretchable(6, 20), pf::kControlStateNormal);
    close->SetTitle(bundle.LocalizedString(u"STRING_CLOSE"), pf::kControlStateNormal);
    close->SetTitleColor(pf::WhiteColor(), pf::kControlStateNormal);
    close->SetFont(pf::CFont::BoldSystemFont(15));
    // On phones the button sits in the screen's own view, so a strong reference in its action
    // would keep the screen alive in a circle.
    const std::weak_ptr<WifiTransferBooksViewController> weak = transfer;
    close->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto screen = weak.lock())
            screen->doingDone();
    });
    pf::CView& holder = tablet ? static_cast<pf::CView&>(*titleBar) : *view;
    holder.AddSubview(title);
    holder.AddSubview(close);
    return navigation;
}
