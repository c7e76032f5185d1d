/*
 * Puts the group table into a container with the general settings background behind it. Either
 * init method prepares the view, makes the table and then adds the table's view, in that order, so
 * the table lies over the background.
 */
#include "Classes/BookManager/BookMgrGroupContentViewController.h"

#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookMgrGroupTableViewController.h"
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
    // The background follows the container when its size changes later.
    background->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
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

// Everything is set before the table's view is first used, because its ViewDidLoad already reads
// the mode to choose the title and buttons. Without a library screen the table is still made, but
// gets no groups, current group or delegate from here.
void BookMgrGroupContentViewController::MakeGroupTable()
{
    auto table = std::make_shared<BookMgrGroupTableViewController>();
    if (const auto library = BookManagerViewController::currentBookManager()) {
        table->set_eCommandType(library->eCommandType());
        if (const auto& model = library->bookSrcData())
            table->setArrGroup(model->getBookGroupInfo());
        table->setNCurrentGroupID(library->getCurrentBookGroupID());
        // The library screen answers the table once it takes the role.
        table->setDelegate(std::dynamic_pointer_cast<BookMgrGroupTableViewDelegate>(library));
    }
    // The table uses this way back to close the container and to find a navigation controller for
    // the screens it pushes.
    table->setBookMgrGroupContentViewController(
        std::static_pointer_cast<BookMgrGroupContentViewController>(weak_from_this().lock()));
    m_table = table;
}

void BookMgrGroupContentViewController::initViewForiPhone()
{
    PrepareView();
    MakeGroupTable();
    View()->AddSubview(m_table->View());
}

void BookMgrGroupContentViewController::initViewForiPad()
{
    PrepareView();
    m_popoverSize = pf::MakeSize(kPopoverWidth, kPopoverHeight);
    MakeGroupTable();
    // As the root of its own navigation controller, the table can push the passcode and name
    // screens inside the popover.
    m_navigation = pf::CNavigationController::Create(m_table);
    m_navigation->SetNavigationBarHidden(true);
    View()->AddSubview(m_navigation->View());
}
