// The Cloud shops' login: the shop's saved account (found by the current
// login's host) filled in.
#pragma once

#include "Classes/BookStore/Screens/BookStoreLoginViewController.h"

class BookStoreCloudLoginViewController : public BookStoreLoginViewController {
public:
    static std::shared_ptr<BookStoreCloudLoginViewController> init()
    {
        return std::make_shared<BookStoreCloudLoginViewController>();
    }
    pf::CButton* loginButton() const { return m_loginButton.get(); }
    const char* ClassName() const override { return "BookStoreCloudLoginViewController"; }

protected:
    void prepareStore() override;
    void addFootButtons() override;
};
