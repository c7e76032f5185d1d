// The store's tab bar in the form the store list uses: the store kind, the
// links back to the container, the title, and the tabs built before it is
// pushed. The tabs themselves belong to each store's screens.
#pragma once

#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class BookStoreVisitViewController : public pf::CViewController {
public:
    static std::shared_ptr<BookStoreVisitViewController> init()
    {
        return std::make_shared<BookStoreVisitViewController>();
    }

    // 0 library store, 1 Cloud store, 2 OPDS catalogue, 3 the Shucang site.
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    // The container, not kept alive.
    BookStoreNavigationViewControllerBackDelegate* navDelegate() const { return m_navDelegate; }
    void setNavDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_navDelegate = delegate; }
    // The container's navigation controller, onto which deeper screens go.
    pf::CNavigationController* navController() const { return m_navController; }
    void setNavController(pf::CNavigationController* controller) { m_navController = controller; }
    // Builds the tabs for the type; false while they are not built.
    void addSubView() { m_tabsBuilt = true; }
    bool tabsBuilt() const { return m_tabsBuilt; }

    const char* ClassName() const override { return "BookStoreVisitViewController"; }

private:
    int m_type = 0;
    BookStoreNavigationViewControllerBackDelegate* m_navDelegate = nullptr;
    pf::CNavigationController* m_navController = nullptr;
    bool m_tabsBuilt = false;
};
