// The group table: the library's groups in one grouped list. In normal mode
// a tap picks the group the library shows (a locked group asks for its
// passcode first), a new group is added by typing its name into a new last
// row, and in editing mode custom groups are renamed in place, reordered,
// deleted and locked or unlocked. In move mode (command type 2) the same
// list, without the recent-books group, picks where the selected books go.
// The screen never writes the database: every change goes to its delegate,
// the library screen. Deletions wait until editing ends; renames, orders
// and passcodes reach the database through editDone. Main thread only.
#pragma once

#include "Classes/BookManager/BookMgrAddGroupViewController.h"
#include "Classes/BookManager/BookMgrGroupTableViewCell.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookInfo.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/PasscodeViewController.h"
#include "Platform/Views/TableView.h"
#include "Platform/Views/ViewController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class BookMgrGroupTableViewController;

// What the group table asks of the library screen, which implements it.
class BookMgrGroupTableViewDelegate {
public:
    virtual ~BookMgrGroupTableViewDelegate() = default;
    // The group to show, or the target of a move.
    virtual void didSelectGroupTableViewController(const std::shared_ptr<BookGroupInfo>& group) = 0;
    virtual bool addGroup(const BookGroupInfo& group, int order) = 0;
    virtual bool updateGroup(const BookGroupInfo& group, int order) = 0;
    virtual bool isExistGroupByName(const std::u16string& name) = 0;
    // Every group in database order, the recent-books group first.
    virtual BookGroupList getGroupArrayFromDatabase() = 0;
    virtual void removeGroupByID(int32_t groupID) = 0;
    // Writes entry i of the table's arrGroup with order i (name, order and
    // passcode).
    virtual void editDone(BookMgrGroupTableViewController& table) = 0;
    // Tablets: the popover placed at its anchor again; the group strip
    // refreshed.
    virtual void resetPopoverRect() {}
    virtual void resetCustomGroupView() {}
    // Part of the library screen's side; the table does not call them.
    virtual void dismissGroupTableViewController() {}
    virtual int32_t getAutoGroupNameID() { return 0; }
};

// The rest of the library screen the table uses: the book counts, the
// search bar, the navigation bar's edit button and the popover. The
// default reaches the running library screen; tests and benchmarks give
// their own.
class BookMgrGroupTableLibrary {
public:
    virtual ~BookMgrGroupTableLibrary() = default;
    virtual int getNumberOfBooksFromDatabaseWithGroupID(int32_t groupID) = 0;
    // The search bar emptied and its keyboard put away.
    virtual void clearSearchBar() {}
    // The library navigation bar's Edit (the phone's edit picture dimmed
    // when off).
    virtual void setEditButtonEnabled(bool) {}
    // Tablets: the popover the table is shown in closed.
    virtual void dismissPopover() {}
    // The one that reaches BookManagerViewController::currentBookManager().
    static std::shared_ptr<BookMgrGroupTableLibrary> libraryScreen();
};

class BookMgrGroupTableViewController : public pf::CViewController,
                                        public pf::ITableViewDataSource,
                                        public pf::ITableViewDelegate,
                                        public pf::ITextFieldDelegate,
                                        public BookMgrAddGroupDelegate,
                                        public pf::IPasscodeViewControllerDelegate {
public:
    static constexpr int kCommandMoving = 2;
    static constexpr int kOperationNone = 0;
    static constexpr int kOperationAdding = 1;
    static constexpr int kOperationRenaming = 2;
    static constexpr int kLockButtonTagBase = 1000;
    static constexpr int kNameFieldTagBase = 500;
    // Usage events: a group added, one removed, a passcode set.
    static constexpr int kAddGroupEvent = 24;
    static constexpr int kRemoveGroupEvent = 25;
    static constexpr int kLockGroupEvent = 26;
    static constexpr const char16_t* kReloadTableViewNotification = u"reloadTableView";

    BookMgrGroupTableViewController();
    ~BookMgrGroupTableViewController() override;

    // ---- what the container gives ----
    void set_eCommandType(int type) { _eCommandType = type; }
    int eCommandType() const { return _eCommandType; }
    void setArrGroup(BookGroupList groups) { arrGroup = std::move(groups); }
    void setNCurrentGroupID(int32_t id) { nCurrentGroupID = id; }
    void setDelegate(std::weak_ptr<BookMgrGroupTableViewDelegate> d) { delegate = std::move(d); }
    void setBookMgrGroupContentViewController(std::weak_ptr<pf::CViewController> container)
    {
        bookMgrGroupContentViewController = std::move(container);
    }
    void setLibrary(std::shared_ptr<BookMgrGroupTableLibrary> library) { m_library = std::move(library); }

    BookGroupList arrGroup;
    int32_t nCurrentGroupID = kLocalGroupID;
    std::optional<pf::CIndexPath> lastIndexPath;
    std::weak_ptr<BookMgrGroupTableViewDelegate> delegate;
    int eOperationType = kOperationNone;
    std::vector<int32_t> arrWillRemoveGroupID;
    // The container (not kept alive: it keeps this screen).
    std::weak_ptr<pf::CViewController> bookMgrGroupContentViewController;

    bool isAddingBooksGroup() const { return _isAddingBooksGroup; }
    const std::u16string& tempGroupName() const { return _tempGroupName; }
    bool isEditing() const { return m_editing; }
    bool isMoveMode() const { return _eCommandType == kCommandMoving; }
    pf::CTableView* tableView() const { return m_table.get(); }
    pf::CButton* addGroupButton() const { return _addGroupButton.get(); }
    pf::CButton* editButton() const { return m_editButton.get(); }
    pf::CButton* saveButton() const { return m_saveButton.get(); }
    pf::CButton* topLeftButton() const { return m_topLeftButton.get(); }
    pf::CLabel* titleLabel() const { return m_titleLabel.get(); }
    // The navigation item's right button follows Save while editing.
    bool rightButtonEnabled() const { return m_rightButtonEnabled; }
    pf::CSize contentSizeForViewInPopover() const { return m_popoverSize; }
    // The passcode screen up for a group, or null.
    pf::CPasscodeViewController* passcodeViewController() const { return m_passcode.get(); }
    // The record it was opened for.
    const std::shared_ptr<BookGroupInfo>& passcodeGroup() const { return m_passcodeGroup; }
    // The add-group screen last opened, or null.
    const std::shared_ptr<class BookMgrAddGroupViewController>& addGroupScreen() const { return m_addGroupScreen; }

    // ---- operations ----
    int getNumberOfBooksInGroup(int32_t groupID);
    bool isExistGroupByName(const std::u16string& name) override;
    void setGroupArrayAndReloadData() override;
    bool saveGroup(BookGroupInfo& group, int order) override;
    void resetPopoverPosition() override;
    void backToPrevious();
    void backToMgr();
    void addBooksGroup();
    void changeEditing();
    void groupLockSwitch(int tag);
    void textFieldChanging(pf::CTextField& field);
    void textFieldDoneEditing(pf::CTextField& field);
    void addNewGroup();
    void updateGroup(const pf::CValue& index);

    // ---- table ----
    int NumberOfSections(pf::CTableView&) override;
    int NumberOfRows(pf::CTableView&, int section) override;
    std::shared_ptr<pf::CTableViewCell> CellForRow(pf::CTableView& table, const pf::CIndexPath& path) override;
    void CommitEditingStyle(pf::CTableView& table, pf::ETableViewCellEditingStyle style,
                            const pf::CIndexPath& path) override;
    bool CanMoveRow(pf::CTableView&, const pf::CIndexPath& path) override;
    void MoveRow(pf::CTableView& table, const pf::CIndexPath& from, const pf::CIndexPath& to) override;
    pf::ETableViewCellEditingStyle EditingStyleForRow(pf::CTableView&, const pf::CIndexPath& path) override;
    pf::CIndexPath TargetIndexPathForMove(pf::CTableView&, const pf::CIndexPath& from,
                                          const pf::CIndexPath& proposed) override;
    void DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path) override;

    // ---- name fields ----
    bool ShouldReturn(pf::CTextField& field) override;
    bool ShouldBeginEditing(pf::CTextField& field) override;

    // ---- passcode screen ----
    void PasscodeCancelled(pf::CPasscodeViewController& screen) override;
    void PasscodeEntered(pf::CPasscodeViewController& screen) override;
    void PasscodeSet(pf::CPasscodeViewController& screen) override;
    void PasscodeRemoved(pf::CPasscodeViewController& screen) override;
    void DeletionConfirmed(pf::CPasscodeViewController& screen) override;

    void ViewDidAppear(bool animated) override;
    unsigned SupportedInterfaceOrientations() override { return pf::kOrientationMaskAll; }
    const char* ClassName() const override { return "BookMgrGroupTableViewController"; }

    // The group a row shows: entry row + 1 in the list's section, the
    // recent-books group in normal mode's section 0; null outside arrGroup.
    std::shared_ptr<BookGroupInfo> groupAtIndexPath(const pf::CIndexPath& path) const;
    static bool hasPasscode(const BookGroupInfo& group);

protected:
    void ViewDidLoad() override;

private:
    bool IsListSection(int section) const { return isMoveMode() ? section == 0 : section == 1; }
    int ListSection() const { return isMoveMode() ? 0 : 1; }
    void BuildButtons(double buttonY);
    void FillCell(BookMgrGroupTableViewCell& cell, const pf::CIndexPath& path);
    void FillCustomCell(BookMgrGroupTableViewCell& cell, const BookGroupInfo& group);
    void PlaceAddButton();
    void ShowCheckMark(const pf::CIndexPath& path);
    void SelectInMoveMode(const pf::CIndexPath& path);
    void SelectInNormalMode(const pf::CIndexPath& path);
    void ChooseGroup(const pf::CIndexPath& path, const std::shared_ptr<BookGroupInfo>& group);
    void DismissScreen();
    void OpenPasscode(pf::EPasscodeAction action, const std::shared_ptr<BookGroupInfo>& group,
                      std::optional<pf::CIndexPath> row);
    void PopPasscode();
    void PushScreen(const std::shared_ptr<pf::CViewController>& screen);
    void RemoveGroupAt(size_t index);
    void WritePasscodeChange();
    void SetBottomInset(double delta);
    void SetSaveEnabled(bool enabled);
    double AddingInset() const;
    double EditingInset() const;
    pf::CTextField* NewRowField() const;
    std::shared_ptr<BookMgrGroupTableLibrary> Library();
    // Not blank, not another entry's name, and either the group's name
    // when editing began or no group's in the library.
    bool IsNameValidFor(const std::u16string& name, const BookGroupInfo* group);
    void OpenAddGroupScreen(const std::shared_ptr<BookGroupInfo>& group, int order);
    std::shared_ptr<BookMgrGroupTableViewDelegate> Delegate() const { return delegate.lock(); }

    int _eCommandType = 0;
    bool _isAddingBooksGroup = false;
    std::u16string _tempGroupName;
    bool m_editing = false;
    bool m_rightButtonEnabled = true;
    pf::CSize m_popoverSize;
    std::shared_ptr<pf::CTableView> m_table;
    std::shared_ptr<pf::CButton> _addGroupButton;
    std::shared_ptr<pf::CButton> m_editButton;
    std::shared_ptr<pf::CButton> m_saveButton;
    std::shared_ptr<pf::CButton> m_topLeftButton;
    std::shared_ptr<pf::CLabel> m_titleLabel;
    std::shared_ptr<BookMgrGroupTableLibrary> m_library;
    std::shared_ptr<pf::CPasscodeViewController> m_passcode;
    std::shared_ptr<BookGroupInfo> m_passcodeGroup;
    std::shared_ptr<class BookMgrAddGroupViewController> m_addGroupScreen;
    pf::CObserverToken m_renameObserver;
    double m_addingInset = 0;
    double m_editingInset = 0;
    // Names as editing began, and the renamed groups whose names are blank
    // or taken (editing cannot end while there are any).
    std::map<int32_t, std::u16string> m_originalNames;
    std::set<int32_t> m_invalidNames;
};
