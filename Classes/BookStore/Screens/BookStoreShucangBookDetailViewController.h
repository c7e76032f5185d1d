// The detail of a Shucang book: its download comes from the site; its
// links open Shucang feeds.
#pragma once

#include "Classes/BookStore/Screens/BookStoreCustomBookDetailViewController.h"

class BookStoreShucangBookDetailViewController : public BookStoreCustomBookDetailViewController {
public:
    static std::shared_ptr<BookStoreShucangBookDetailViewController> init()
    {
        return std::make_shared<BookStoreShucangBookDetailViewController>();
    }
    static std::shared_ptr<pf::CViewController> makeForCell(BookListBody& cell);

    void onActionButton() override;

    const char* ClassName() const override { return "BookStoreShucangBookDetailViewController"; }

protected:
    std::shared_ptr<pf::CViewController> makeLinkList(const CustomStoreLinkInformation& link) override;
};
