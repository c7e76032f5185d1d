// The sorting menu: the sort orders as table rows, the current one checked.
// A tap on another row moves the check mark and tells the delegate that
// row's index; a tap on the checked row sends nothing. Tablets show it in a
// popover.
#pragma once

#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class BookMgrSortingTableViewDelegate {
public:
    virtual ~BookMgrSortingTableViewDelegate() = default;
    virtual void didSelectSortingType(int index) = 0;
};

class BookMgrSortingTableViewController : public pf::CViewController,
                                          public pf::ITableViewDataSource,
                                          public pf::ITableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "Cell";

    std::vector<std::u16string> arraySorting;
    // The row checked when the menu is built; another value checks none.
    int curSortingType = 0;
    // Not kept alive by the menu.
    std::weak_ptr<BookMgrSortingTableViewDelegate> delegate;

    const std::optional<pf::CIndexPath>& lastIndexPath() const { return _lastIndexPath; }
    pf::CTableView* tableView() const { return m_table.get(); }

    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    const char* ClassName() const override { return "BookMgrSortingTableViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    std::shared_ptr<pf::CTableView> m_table;
    std::optional<pf::CIndexPath> _lastIndexPath;
};
