// The detail of a Cloud store book: a bought book (state 1) downloads from
// here, with the user-book id and the saved token, and the detail closes;
// "buy" closes the detail and the order starts from the list cell once the
// detail has gone.
#pragma once

#include "Classes/BookStore/Screens/BookStoreOrviaCloudCommonedDetailViewController.h"

class BookStoreCloudBookDetailViewController : public BookStoreOrviaCloudCommonedDetailViewController {
public:
    static std::shared_ptr<BookStoreCloudBookDetailViewController> init()
    {
        return std::make_shared<BookStoreCloudBookDetailViewController>();
    }
    static std::shared_ptr<pf::CViewController> makeForCell(BookListBody& cell);

    bool clickPay() const { return m_clickPay; }
    void onclickButton() override;
    void ViewDidDisappear(bool animated) override;

    const char* ClassName() const override { return "BookStoreCloudBookDetailViewController"; }

protected:
    void ViewDidLoad() override;

private:
    bool m_clickPay = false;
};
