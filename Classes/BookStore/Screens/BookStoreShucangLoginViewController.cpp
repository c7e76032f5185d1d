/*
 * Sets the login screen up for a Shucang account: it loads the settings, sets shop type and name,
 * and adds one login button whose tap runs loginWithPwd.
 */
#include "Classes/BookStore/Screens/BookStoreShucangLoginViewController.h"

#include "Classes/Settings/SettingBookStoreShucang.h"
#include "Platform/Foundation/Device.h"

void BookStoreShucangLoginViewController::prepareStore()
{
    SettingBookStoreShucang::loadSettings();
    setShoptype(kShopTypeShucang);
    setLoginName(Localized(u"STRING_BOOKSTORE_SHUCANG"));
}

void BookStoreShucangLoginViewController::addFootButtons()
{
    const bool tablet = pf::CurrentDevice().IsTablet();
    // The screen owns the button, so a strong pointer in the handler would keep both alive.
    const std::weak_ptr<BookStoreShucangLoginViewController> weak =
        std::static_pointer_cast<BookStoreShucangLoginViewController>(shared_from_this());
    m_loginButton = makeFootButton(Localized(u"STRING_BOOKSTORE_LOGIN"),
                                   tablet ? pf::MakeRect(170, 80, 100, 40) : pf::MakeRect(100, 80, 80, 40),
                                   kDeepButtonPicture, true, pf::BlackColor(), pf::WhiteColor());
    m_loginButton->SetBackgroundImage(pf::CImage::Named(kPressedPicture), pf::kControlStateHighlighted);
    // Only x changes: a foot view 320 wide puts the centre at x 160, while y stays at 80 + 20 =
    // 100.
    m_loginButton->SetCenter(pf::MakePoint(double(footView()->Bounds().size.width) / 2, m_loginButton->Center().y));
    m_loginButton->AddTarget(weak, pf::kControlEventTouchUpInside, [weak](pf::CControl&) {
        if (const auto self = weak.lock())
            self->loginWithPwd();
    });
}
