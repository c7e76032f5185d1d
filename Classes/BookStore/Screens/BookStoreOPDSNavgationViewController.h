// An OPDS catalogue's one tab: its root is the catalogue's entry list,
// titled with the shop's title, and every further catalogue level is
// pushed onto it.
#pragma once

#include "Classes/BookStore/Screens/StoreTabNavigationController.h"

class BookStoreOPDSNavgationViewController : public StoreTabNavigationController {
public:
    static std::shared_ptr<BookStoreOPDSNavgationViewController> init();

    const char* ClassName() const override { return "BookStoreOPDSNavgationViewController"; }

protected:
    std::shared_ptr<pf::CViewController> makeRoot() override;
};
