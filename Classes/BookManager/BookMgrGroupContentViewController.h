// The container of the group table: the settings look behind the table,
// shown on its own on phones and inside the tablet's popover. It makes the
// table with the library screen's mode, groups, current group and delegate.
// Main thread only.
#pragma once

#include "Platform/Views/Navigation.h"
#include "Platform/Views/ViewController.h"

#include <memory>

class BookMgrGroupContentViewController : public pf::CViewController {
public:
    // The tablet's popover.
    static constexpr double kPopoverWidth = 320;
    static constexpr double kPopoverHeight = 392;

    static std::shared_ptr<BookMgrGroupContentViewController> init();

    // Builds the content for the device: the group table's view in the
    // container's view on phones; on tablets the table as the root of a
    // navigation controller without a bar, whose view goes in.
    void initViewForiPhone();
    void initViewForiPad();
    // Closes the container.
    void backToPrevious();

    const std::shared_ptr<pf::CViewController>& groupTableViewController() const { return m_table; }
    // Tablets: the navigation controller the table is the root of.
    const std::shared_ptr<pf::CNavigationController>& navigationForiPad() const { return m_navigation; }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }
    const char* ClassName() const override { return "BookMgrGroupContentViewController"; }

private:
    // The navigation bar hidden and the general settings background put
    // behind the view.
    void PrepareView();
    // The group table made and given what the library screen shows.
    void MakeGroupTable();

    std::shared_ptr<pf::CViewController> m_table;
    std::shared_ptr<pf::CNavigationController> m_navigation;
    pf::CSize m_popoverSize;
};
