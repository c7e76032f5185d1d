// The library store's login: for the built-in store (organisation code,
// guest button, the saved account filled in) or for a shop the user added
// (two rows, its title, the login button alone and centred).
#pragma once

#include "Classes/BookStore/Screens/BookStoreLoginViewController.h"

class BookStoreOrviaLoginViewController : public BookStoreLoginViewController {
public:
    static std::shared_ptr<BookStoreOrviaLoginViewController> init()
    {
        return std::make_shared<BookStoreOrviaLoginViewController>();
    }

    // Reads the saved library-store account into the current login.
    static void loadUserInfo();

    pf::CButton* guestButton() const { return m_guestButton.get(); }
    pf::CButton* loginButton() const { return m_loginButton.get(); }

    const char* ClassName() const override { return "BookStoreOrviaLoginViewController"; }

protected:
    void prepareStore() override;
    void addFootButtons() override;
};
