// The detail of a library-store book: its fields from the record, the
// button as the cell shows it. The library store is browsed only, so its
// button reads books that are in the library and does nothing else.
#pragma once

#include "Classes/BookStore/Screens/BookStoreOrviaCloudCommonedDetailViewController.h"

class BookStoreOrviaBookDetailViewController : public BookStoreOrviaCloudCommonedDetailViewController {
public:
    static std::shared_ptr<BookStoreOrviaBookDetailViewController> init()
    {
        return std::make_shared<BookStoreOrviaBookDetailViewController>();
    }
    static std::shared_ptr<pf::CViewController> makeForCell(BookListBody& cell);

    const char* ClassName() const override { return "BookStoreOrviaBookDetailViewController"; }

protected:
    void ViewDidLoad() override;
};
