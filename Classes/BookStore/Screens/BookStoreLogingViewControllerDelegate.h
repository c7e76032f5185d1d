// What a store login screen hands to the screen that opened it. The login
// screen only collects and checks what the user typed; its delegate closes
// it, saves what is to be saved and signs in. isRememberPassword and
// guestLogin are always sent; the others do nothing unless overridden.
#pragma once

#include <string>

class BookStoreLogingViewControllerDelegate {
public:
    virtual ~BookStoreLogingViewControllerDelegate() = default;
    virtual void cancelLogin() {}
    // The remember-password box: its state when the password row is built,
    // then after every tap.
    virtual void isRememberPassword(bool remember) = 0;
    virtual void orviaLogin(const std::u16string& /*organization*/, const std::u16string& /*userName*/,
                            const std::u16string& /*password*/)
    {
    }
    virtual void orviaLogin(const std::u16string& /*userName*/, const std::u16string& /*password*/) {}
    virtual void cloudLogin(const std::u16string& /*userName*/, const std::u16string& /*password*/) {}
    virtual void shuCangLogin(const std::u16string& /*userName*/, const std::u16string& /*password*/) {}
    virtual void guestLogin() {}
};
