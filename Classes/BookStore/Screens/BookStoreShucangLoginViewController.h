// The Shucang site's login: the saved Shucang account filled in.
#pragma once

#include "Classes/BookStore/Screens/BookStoreLoginViewController.h"

// Adapts the general login screen to a Shucang account through its two set-up hooks. init makes
// the screen as a shared_ptr, which addFootButtons relies on when it takes a weak pointer for the
// button's handler.
class BookStoreShucangLoginViewController : public BookStoreLoginViewController {
public:
    static constexpr const char* kPressedPicture = "bookbuttonstoreclicked.png";

    static std::shared_ptr<BookStoreShucangLoginViewController> init()
    {
        return std::make_shared<BookStoreShucangLoginViewController>();
    }
    pf::CButton* loginButton() const { return m_loginButton.get(); }
    const char* ClassName() const override { return "BookStoreShucangLoginViewController"; }

protected:
    void prepareStore() override;
    void addFootButtons() override;
};
