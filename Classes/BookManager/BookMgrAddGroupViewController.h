// The add-group screen: one row with the name of a new group, or of a group
// being renamed, on a page of its own pushed by the group table, which is
// its delegate and does the saving. Done stays off while the name is blank
// or taken; a save the delegate refuses leaves the screen open as it is.
// Main thread only.
#pragma once

#include "Classes/BookManager/Library/BookInfo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/BarButtonItem.h"
#include "Platform/Views/Controls/TextField.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <memory>
#include <string>

class BookMgrAddGroupDelegate {
public:
    virtual ~BookMgrAddGroupDelegate() = default;
    virtual bool saveGroup(BookGroupInfo& group, int order) = 0;
    virtual void setGroupArrayAndReloadData() = 0;
    // A blank name counts as existing.
    virtual bool isExistGroupByName(const std::u16string& name) = 0;
    virtual void resetPopoverPosition() = 0;
};

// The screen's table: a touch that ends on it closes the keyboard.
class BookMgrAddGroupTableView : public pf::CTableView {
public:
    static constexpr const char16_t* kCloseKeyBoardNotification = u"CloseAddGroupKeyBoardNotifaction";
    using pf::CTableView::CTableView;
    static std::shared_ptr<BookMgrAddGroupTableView> Create(const pf::CRect& frame);
    const char* ClassName() const override { return "BookMgrAddGroupTableView"; }
};

class BookMgrAddGroupViewController : public pf::CViewController,
                                      public pf::ITableViewDataSource,
                                      public pf::ITableViewDelegate {
public:
    static constexpr const char* kCellIdentifier = "Cell";

    std::shared_ptr<BookGroupInfo> groupInfo;
    int nOrder = 0;
    std::weak_ptr<BookMgrAddGroupDelegate> delegate;
    std::u16string strPrompt;
    std::shared_ptr<pf::CTextField> groupNameTextField;

    // Empty once white space and line ends are trimmed from both ends.
    static bool isBlankName(const std::u16string& name);

    pf::CTableView* tableView() const { return m_table.get(); }
    // The navigation item's Done.
    pf::CBarButtonItem* doneItem() const { return m_done.get(); }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }

    void handleCloseKeyBoard();
    void textFieldChanging(pf::CTextField& field);
    void textFieldDoneEditing(pf::CTextField& field);
    void backgroundTap();
    void saveGroupName();

    int NumberOfRows(pf::CTableView&, int) override { return 1; }
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    void ViewWillAppear(bool animated) override;
    void ViewWillDisappear(bool animated) override;
    const char* ClassName() const override { return "BookMgrAddGroupViewController"; }

protected:
    void LoadView() override;
    void ViewDidLoad() override;

private:
    void CloseKeyboard();
    std::shared_ptr<BookMgrAddGroupTableView> m_table;
    std::shared_ptr<pf::CBarButtonItem> m_done;
    pf::CSize m_popoverSize;
    pf::CObserverToken m_closeObserver;
};
