/*
 * Makes the navigation screen of a store tab and, in makeRoot, its root list, which receives this
 * screen's navigation controller and delegate and passes both on to the feeds it pushes.
 */
#include "Classes/BookStore/Screens/BookStoreShucangNavgationViewController.h"

#include "Classes/BookStore/Screens/BookStoreShucangPublicBookListViewController.h"

std::shared_ptr<BookStoreShucangNavgationViewController> BookStoreShucangNavgationViewController::init()
{
    auto nav = std::make_shared<BookStoreShucangNavgationViewController>();
    nav->initTab("BookStoreShucangNavgationViewController");
    return nav;
}

std::shared_ptr<pf::CViewController> BookStoreShucangNavgationViewController::makeRoot()
{
    auto list = BookStoreShucangPublicBookListViewController::init();
    list->setNavController(navController());
    list->setNavDelegate(navDelegate());
    return list;
}
