// The group container's members that make the group table: they stand
// beside the table, above the settings floor the container lives on.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookMgrGroupTableViewController.h"
#include "Classes/Settings/BookMgrGroupContentViewController.h"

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
    m_navigation = pf::CNavigationController::Create(m_table);
    m_navigation->SetNavigationBarHidden(true);
    View()->AddSubview(m_navigation->View());
}
