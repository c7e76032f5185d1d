/*
 * Readies a settings page and closes it again. Preparing hides the navigation bar, if there is a
 * navigation controller, and lays the shared settings background behind the page's content.
 */
#include "Classes/Settings/BookMgrGroupContentViewController.h"

#include "Classes/Settings/SettingUtilities.h"

std::shared_ptr<BookMgrGroupContentViewController> BookMgrGroupContentViewController::init()
{
    return std::make_shared<BookMgrGroupContentViewController>();
}

void BookMgrGroupContentViewController::PrepareView()
{
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->SetNavigationBarHidden(true);
    const pf::ViewPtr& view = View();
    auto background = SettingUtilities::sharedInstance().getGeneralSettingBackgroundImageView();
    background->SetFrame(view->Bounds());
    background->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    // Index 0 puts the picture beneath subviews already added; its flexible width and height keep
    // it covering the view when the view is resized.
    view->InsertSubviewAt(background, 0);
}

// Presented in a navigation controller of its own, it closes with it.
void BookMgrGroupContentViewController::backToPrevious()
{
    if (pf::CNavigationController* navigation = NavigationController())
        navigation->DismissViewController(true);
    else
        DismissViewController(true);
}
