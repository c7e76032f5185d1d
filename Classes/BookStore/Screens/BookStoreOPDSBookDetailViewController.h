// The detail of an OPDS catalogue's book: its download comes from the
// catalogue's host; its links open catalogue feeds.
#pragma once

#include "Classes/BookStore/Screens/BookStoreCustomBookDetailViewController.h"

class BookStoreOPDSBookDetailViewController : public BookStoreCustomBookDetailViewController {
public:
    static std::shared_ptr<BookStoreOPDSBookDetailViewController> init()
    {
        return std::make_shared<BookStoreOPDSBookDetailViewController>();
    }
    // The detail of the book a cell shows, with the cell's links.
    static std::shared_ptr<pf::CViewController> makeForCell(BookListBody& cell);

    void onActionButton() override;

    const char* ClassName() const override { return "BookStoreOPDSBookDetailViewController"; }

protected:
    std::shared_ptr<pf::CViewController> makeLinkList(const CustomStoreLinkInformation& link) override;
};
