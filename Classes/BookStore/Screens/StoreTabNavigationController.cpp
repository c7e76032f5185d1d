/*
 * Prepares a store tab: the item and hidden bar at once, the root list at view loading, unless a
 * controller is already there.
 */
#include "Classes/BookStore/Screens/StoreTabNavigationController.h"

#include "Classes/BookStore/Screens/BookStoreTabSet.h"

void StoreTabNavigationController::initTab(std::string_view screen)
{
    SetTabBarItem(BookStoreTabSet::tabItemOf(screen));
    SetNavigationBarHidden(true);
}

void StoreTabNavigationController::LoadView()
{
    if (ViewControllers().empty())
        InitWithRoot(makeRoot());
    pf::CNavigationController::LoadView();
}
