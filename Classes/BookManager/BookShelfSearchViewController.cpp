/*
 * Builds the search strip and passes its actions to the library screen through bookManger.
 * LoadView makes the two buttons and ViewDidLoad adds the search field, whose delegate is taken
 * from bookManger at that moment, so the pointer must be set before the view loads. Each action
 * checks the pointer for null, but as it is not owned it must be cleared or outlive this
 * controller.
 */
#include "Classes/BookManager/BookShelfSearchViewController.h"

#include "Classes/BookManager/BookManagerViewController.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Views/Application.h"

using namespace pf;

namespace {

bool SearchViewOnTablet() { return CurrentDevice().IsTablet(); }

} // namespace

BookShelfSearchViewController::BookShelfSearchViewController()
{
    sorttype = true;
    const EInterfaceOrientation o = CApplication::Shared().StatusBarOrientation();
    const bool portrait = o == EInterfaceOrientation::kPortrait || o == EInterfaceOrientation::kPortraitUpsideDown;
    // Fixed once here; a later rotation does not change it, and LoadView places the buttons by it.
    m_width = portrait ? (SearchViewOnTablet() ? 768 : 320) : (SearchViewOnTablet() ? 1024 : 480);
}

void BookShelfSearchViewController::LoadView()
{
    // The layout file: the field at the left, the two buttons at the right.
    auto view = CView::Create(MakeRect(0, 0, m_width, 68));
    view->SetBackgroundColor(std::nullopt);
    SetView(view);
    // The controller must already be held by a shared_ptr here; otherwise this stays empty and the
    // buttons do nothing.
    std::weak_ptr<CViewController> weak = weak_from_this();
    const auto make = [&](double x, const char* picture, void (BookShelfSearchViewController::*action)()) {
        auto button = CButton::Create(MakeRect(x, 19, 40, 30));
        button->SetBackgroundImage(CImage::Named(picture), kControlStateNormal);
        // Keeps the button at its distance from the right edge when the view's width changes.
        button->SetAutoresizingMask(kAutoresizingFlexibleLeftMargin);
        button->AddTarget(weak, kControlEventTouchUpInside, [this, weak, action](CControl&) {
            // A button may outlive the controller, so the raw this is used only after the weak
            // pointer shows it is still there.
            if (weak.lock())
                (this->*action)();
        });
        view->AddSubview(button);
        return button;
    };
    buttonSwitchView = make(m_width - 100, "SwitchToBookList.png", &BookShelfSearchViewController::toggleSwitchView);
    buttonSort = make(m_width - 50, "SortByTime.png", &BookShelfSearchViewController::toggleSort);
}

void BookShelfSearchViewController::ViewDidLoad()
{
    searchBar = CSearchBar::Create(SearchViewOnTablet() ? MakeRect(0, 12, 450, 44) : MakeRect(0, 12, 190, 44));
    searchBar->SetBackgroundHidden(true);
    searchBar->SetBackgroundColor(std::nullopt);
    View()->AddSubview(searchBar);
    if (bookManger)
        searchBar->SetDelegate(bookManger->searchBarDelegate());
}

void BookShelfSearchViewController::toggleSort()
{
    if (bookManger)
        bookManger->didSelectSortingType(sorttype ? 0 : 2);
    // Flips even without a library screen, so successive taps ask for 0, 2, 0 and so on.
    sorttype = !sorttype;
}

void BookShelfSearchViewController::toggleSwitchView()
{
    // Asks for the view first, because the button used next is made in LoadView.
    View();
    buttonSwitchView->SetBackgroundImage(CImage::Named("SwitchToBookShelf.png"), kControlStateNormal);
    if (bookManger)
        bookManger->toggleBookShelforBookList(BookManagerViewController::kDisplayList);
}

void BookShelfSearchViewController::viewDidUnload()
{
    // The null checks allow a call before the view was loaded, or a second one.
    for (const ViewPtr& view : {ViewPtr(buttonSwitchView), ViewPtr(buttonSort), ViewPtr(searchBar)})
        if (view)
            view->RemoveFromSuperview();
    buttonSwitchView.reset();
    buttonSort.reset();
    searchBar.reset();
}
