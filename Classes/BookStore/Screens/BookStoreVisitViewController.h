// One opened store: a tab bar whose tabs are the store kind's screens
// (BookStoreTabSet), made by the store list, given the kind, the links back
// to the container and the shop's title, built and pushed in one step.
#pragma once

#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/TabBarController.h"

#include <memory>
#include <vector>

class BookStoreVisitViewController : public pf::CTabBarController, public pf::ITabBarControllerDelegate {
public:
    static std::shared_ptr<BookStoreVisitViewController> init()
    {
        return std::make_shared<BookStoreVisitViewController>();
    }
    ~BookStoreVisitViewController() override;

    // 0 library store, 1 Cloud store, 2 OPDS catalogue, 3 the Shucang site.
    int shoptype() const { return m_shoptype; }
    void setShoptype(int type) { m_shoptype = type; }
    // The container, not kept alive.
    BookStoreNavigationViewControllerBackDelegate* navDelegate() const { return m_navDelegate; }
    void setNavDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_navDelegate = delegate; }
    // The container's navigation controller, onto which deeper screens go;
    // the container outlives every store it pushes.
    pf::CNavigationController* navController() const { return m_navController; }
    void setNavController(pf::CNavigationController* controller) { m_navController = controller; }
    // The tabs in display order.
    const std::vector<std::shared_ptr<pf::CViewController>>& arrayViewControllers() const
    {
        return m_arrayViewControllers;
    }

    // Builds the tab set of the store kind on this device and installs it.
    void addSubView();

    void DidSelectViewController(pf::CTabBarController& bar, pf::CViewController& selected) override;

    const char* ClassName() const override { return "BookStoreVisitViewController"; }

    // Platforms before 5.0 did not tell a tab it appeared when the tab bar
    // was filled or switched; the tab bar then tells it itself.
    static bool appearanceCallsNeeded();

protected:
    void LoadView() override;

private:
    int m_shoptype = 0;
    BookStoreNavigationViewControllerBackDelegate* m_navDelegate = nullptr;
    pf::CNavigationController* m_navController = nullptr;
    std::vector<std::shared_ptr<pf::CViewController>> m_arrayViewControllers;
};
