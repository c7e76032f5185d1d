// The Shucang site's public tab (the first): its root is the site's public
// list, and the feeds below it are pushed onto it.
#pragma once

#include "Classes/BookStore/Screens/StoreTabNavigationController.h"

class BookStoreShucangNavgationViewController : public StoreTabNavigationController {
public:
    static std::shared_ptr<BookStoreShucangNavgationViewController> init();

    const char* ClassName() const override { return "BookStoreShucangNavgationViewController"; }

protected:
    std::shared_ptr<pf::CViewController> makeRoot() override;
};
