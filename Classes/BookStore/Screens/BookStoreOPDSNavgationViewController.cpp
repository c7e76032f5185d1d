/*
 * Builds the tab of an OPDS catalogue. init() makes the controller and runs initTab() on it, and
 * makeRoot() supplies the bottom screen, an entry list given this tab's title, navigation
 * controller and delegate.
 */
#include "Classes/BookStore/Screens/BookStoreOPDSNavgationViewController.h"

#include "Classes/BookStore/Screens/BookStoreOPDSPublicBookListViewController.h"

std::shared_ptr<BookStoreOPDSNavgationViewController> BookStoreOPDSNavgationViewController::init()
{
    auto nav = std::make_shared<BookStoreOPDSNavgationViewController>();
    nav->initTab("BookStoreOPDSNavgationViewController");
    return nav;
}

std::shared_ptr<pf::CViewController> BookStoreOPDSNavgationViewController::makeRoot()
{
    auto list = BookStoreOPDSPublicBookListViewController::initWithTitle(Title());
    list->setNavController(navController());
    list->setNavDelegate(navDelegate());
    return list;
}
