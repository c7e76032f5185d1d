/*
 * Builds the tab for the account's private Shucang list. init() makes the controller and passes
 * its class name to initTab(), while makeRoot() creates the list and hands it this tab's
 * navigation controller and delegate.
 */
#include "Classes/BookStore/Screens/BookStoreShuCangPrivateNavgationViewController.h"

#include "Classes/BookStore/Screens/BookStoreShucangPrivateBookListViewController.h"

std::shared_ptr<BookStoreShuCangPrivateNavgationViewController> BookStoreShuCangPrivateNavgationViewController::init()
{
    auto nav = std::make_shared<BookStoreShuCangPrivateNavgationViewController>();
    nav->initTab("BookStoreShuCangPrivateNavgationViewController");
    return nav;
}

std::shared_ptr<pf::CViewController> BookStoreShuCangPrivateNavgationViewController::makeRoot()
{
    auto list = BookStoreShucangPrivateBookListViewController::init();
    list->setNavController(navController());
    list->setNavDelegate(navDelegate());
    return list;
}
