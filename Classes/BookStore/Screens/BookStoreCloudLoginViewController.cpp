/*
 * Prepares the shared login screen for a Cloud shop: one hook copies the matching shop's saved
 * name and password into the current login record, the other builds the button whose tap starts
 * the inherited login.
 */
#include "Classes/BookStore/Screens/BookStoreCloudLoginViewController.h"

#include "Classes/BookStore/Records/BookStoreLoadedUserInfo.h"
#include "Classes/Settings/SettingCustomOnlineShop.h"
#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/Device.h"

void BookStoreCloudLoginViewController::prepareStore()
{
    BookStoreLoadedUserInfo& login = BookStoreLoadedUserInfo::getCurrentLoadUserInfo();
    for (int i = 0; i < SettingCustomOnlineShop::getShopCount(); ++i) {
        // The first shop with the login's host wins, so a second account on the same host is not
        // reached. Without a match the record keeps the name and password it had.
        if (SettingCustomOnlineShop::getShopUrl(i) == login.host()) {
            login.setUserName(SettingCustomOnlineShop::getShopUser(i));
            login.setUserPwd(SettingOptionsDataOperation::getOriginalPassword(SettingCustomOnlineShop::getShopPwd(i)));
            break;
        }
    }
    setShoptype(kShopTypeCloud);
    setLoginName(Localized(u"STRING_BOOKSTORE_LOGIN"));
}

void BookStoreCloudLoginViewController::addFootButtons()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    // The screen owns the button, so a strong capture in the handler would keep both alive for
    // good.
    const std::weak_ptr<BookStoreCloudLoginViewController> weak =
        std::static_pointer_cast<BookStoreCloudLoginViewController>(shared_from_this());
    m_loginButton = makeFootButton(Localized(u"STRING_BOOKSTORE_LOGIN"),
                                   tablet ? pf::MakeRect(170, 80, 100, 40) : pf::MakeRect(100, 80, 60, 50),
                                   kDeepButtonPicture, true, pf::BlackColor(), pf::WhiteColor());
    m_loginButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->loginWithPwd();
    });
}
