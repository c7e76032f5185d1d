/*
 * Assembles the common frame of a settings screen around a table the caller has made, and hands
 * the parts back in a struct. The title and back button are made for both kinds of device; then
 * the tablet and phone branches choose the background, the table's frame and, on a phone, the Done
 * button. The order in which views are added sets what lies on top.
 */
#include "Classes/Settings/SettingScreenChrome.h"

#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Device.h"

CSettingScreenChrome BuildSettingScreenChrome(pf::CViewController& screen, const std::shared_ptr<pf::CTableView>& table,
                                              const std::u16string& titleKey, std::function<void()> back,
                                              std::function<void()> done, double phoneBackgroundHeight)
{
    CSettingScreenChrome chrome;
    const pf::ViewPtr& view = screen.View();
    const SettingUtilities& artwork = SettingUtilities::sharedInstance();
    chrome.titleLabel = artwork.getSettingTitleLabel();
    chrome.titleLabel->SetText(SettingUtilities::localized(titleKey));
    view->AddSubview(chrome.titleLabel);
    chrome.backButton = artwork.getSettingButton();
    // The callback is moved into the button's action, so back must not be used after this point.
    chrome.backButton->AddTarget(screen.weak_from_this(), pf::kControlEventTouchUpInside,
                                 [back = std::move(back)](pf::CControl&) { back(); });
    view->AddSubview(chrome.backButton);
    const pf::CDeviceFacts device = pf::CurrentDevice();
    if (device.IsTablet()) {
        chrome.popoverSize = pf::MakeSize(CSettingScreenChrome::kPopoverWidth, CSettingScreenChrome::kPopoverHeight);
        chrome.background = artwork.getBackgroundImageView();
        table->SetFrame(pf::MakeRect(0, CSettingScreenChrome::kHeaderHeight, CSettingScreenChrome::kPopoverWidth,
                                     CSettingScreenChrome::kPopoverHeight - 10));
    } else {
        // Only this branch uses done; on a tablet the callback is dropped and doneButton stays
        // null.
        chrome.doneButton = artwork.getSettingDoneButton();
        chrome.doneButton->AddTarget(screen.weak_from_this(), pf::kControlEventTouchUpInside,
                                     [done = std::move(done)](pf::CControl&) { done(); });
        view->AddSubview(chrome.doneButton);
        chrome.background = artwork.getBackgroundImageViewForiPhone(float(phoneBackgroundHeight));
        const double top = device.coreFoundationVersion > 793.0 ? CSettingScreenChrome::kModernPhoneHeaderHeight
                                                                : CSettingScreenChrome::kHeaderHeight;
        // The table takes what is left below the header: a view 480 high with top 65 gives 415.
        table->SetFrame(
            pf::MakeRect(0, top, CSettingScreenChrome::kPhoneWidth, double(view->Frame().size.height) - top));
        table->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    }
    view->AddSubview(chrome.background);
    // The background was added after the title and buttons and would cover them if it were not
    // sent to the back.
    view->SendSubviewToBack(chrome.background.get());
    view->AddSubview(table);
    view->SetBackgroundColor(pf::ClearColor());
    return chrome;
}
