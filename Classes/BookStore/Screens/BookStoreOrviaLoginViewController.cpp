/*
 * Sets up the library store's login form. prepareStore() sets the shop type and a fallback name;
 * addFootButtons() makes the guest and login buttons, then adapts them to a built-in or an added
 * shop.
 */
#include "Classes/BookStore/Screens/BookStoreOrviaLoginViewController.h"

#include "Classes/Settings/SettingOptionsDataOperation.h"
#include "Platform/Foundation/Device.h"

void BookStoreOrviaLoginViewController::loadUserInfo() { SettingOptionsDataOperation().loadOrviaUerInfo(); }

void BookStoreOrviaLoginViewController::prepareStore()
{
    setShoptype(kShopTypeOrvia);
    // A name that is already set stays; only an empty one gets the localized default.
    if (loginName().empty())
        setLoginName(Localized(u"STRING_BOOKSTORE_ORVIA"));
}

void BookStoreOrviaLoginViewController::addFootButtons()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    // The controller keeps these buttons, so a strong capture in their handlers would form an
    // ownership cycle. A tap after the controller has gone finds lock() empty and does nothing.
    const std::weak_ptr<BookStoreOrviaLoginViewController> weak =
        std::static_pointer_cast<BookStoreOrviaLoginViewController>(shared_from_this());
    m_guestButton = makeFootButton(Localized(u"STRING_BOOKSTORE_GUEST"),
                                   tablet ? pf::MakeRect(75, 80, 100, 40) : pf::MakeRect(40, 80, 70, 40),
                                   kButtonPicture, false, pf::BlackColor(), pf::WhiteColor());
    m_guestButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->loginWithOutPwd();
    });
    m_loginButton = makeFootButton(Localized(u"STRING_BOOKSTORE_LOGIN"),
                                   tablet ? pf::MakeRect(270, 80, 100, 40) : pf::MakeRect(170, 80, 70, 40),
                                   kDeepButtonPicture, true, pf::WhiteColor(), pf::BlackColor());
    m_loginButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->loginWithPwd();
    });
    if (builtInStore()) {
        loadUserInfo();
    } else {
        m_guestButton->SetHidden(true);
        // Only x changes: in a foot view 320 wide, the phone button's centre moves from 205 to 160
        // while y stays at 100.
        m_loginButton->SetCenter(pf::MakePoint(double(footView()->Bounds().size.width) / 2, m_loginButton->Center().y));
    }
}
