// A Cloud shop by its typed address: the address row alone, handed on as a
// Cloud shop once it passes the check.
#pragma once

#include "Classes/BookStore/Screens/BookStoreAddShopViewController.h"

class BookStoreAddSiteController : public BookStoreAddShopViewController {
public:
    static std::shared_ptr<BookStoreAddSiteController> init() { return std::make_shared<BookStoreAddSiteController>(); }
    const char* ClassName() const override { return "BookStoreAddSiteController"; }

protected:
    void LoadView() override;
};
