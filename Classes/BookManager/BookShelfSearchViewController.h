// The search-bar view of the bookshelf: a search field, a sort button that
// alternates between the two sort choices and a button that shows the list.
// The library screen matches the typed text and sorts.
#pragma once

#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/SearchBar.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class BookManagerViewController;

class BookShelfSearchViewController : public pf::CViewController {
public:
    // The view is as wide as the screen in landscape (orientations other
    // than 1 and 2 when made).
    BookShelfSearchViewController();

    std::shared_ptr<pf::CSearchBar> searchBar;
    // The sort toggle's state: YES asks for choice 0 next, NO for 2.
    bool sorttype = true;
    // Not kept alive.
    BookManagerViewController* bookManger = nullptr;
    std::shared_ptr<pf::CButton> buttonSwitchView;
    std::shared_ptr<pf::CButton> buttonSort;

    void toggleSort();
    void toggleSwitchView();
    void viewDidUnload();

    const char* ClassName() const override { return "BookShelfSearchViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    double m_width = 0;
};
