// A store tab that is a navigation controller of its own (an OPDS
// catalogue, the Shucang site's public and private lists): the bar hidden,
// the tab's item from the store tab table, the links to the store
// container, and the root list made when the view is first loaded.
#pragma once

#include "Classes/BookStore/Screens/BookStoreNavigationViewControllerBackDelegate.h"
#include "Platform/Views/Navigation.h"

#include <memory>
#include <string_view>

class StoreTabNavigationController : public pf::CNavigationController {
public:
    BookStoreNavigationViewControllerBackDelegate* navDelegate() const { return m_navDelegate; }
    void setNavDelegate(BookStoreNavigationViewControllerBackDelegate* delegate) { m_navDelegate = delegate; }
    pf::CNavigationController* navController() const { return m_navController; }
    void setNavController(pf::CNavigationController* controller) { m_navController = controller; }

    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }

protected:
    // The tab's item of the screen named in the table, the bar hidden.
    void initTab(std::string_view screen);
    // The list at the root, with the links handed on.
    virtual std::shared_ptr<pf::CViewController> makeRoot() = 0;
    void LoadView() override;

private:
    BookStoreNavigationViewControllerBackDelegate* m_navDelegate = nullptr;
    pf::CNavigationController* m_navController = nullptr;
};
