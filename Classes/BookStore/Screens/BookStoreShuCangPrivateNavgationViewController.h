// The Shucang site's "my books" tab (the second): its root is the private
// list of the signed-in account.
#pragma once

#include "Classes/BookStore/Screens/StoreTabNavigationController.h"

class BookStoreShuCangPrivateNavgationViewController : public StoreTabNavigationController {
public:
    static std::shared_ptr<BookStoreShuCangPrivateNavgationViewController> init();

    const char* ClassName() const override { return "BookStoreShuCangPrivateNavgationViewController"; }

protected:
    std::shared_ptr<pf::CViewController> makeRoot() override;
};
