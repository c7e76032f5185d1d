/*
 * Lists the book groups and lets the user choose, add, rename, reorder, lock and delete them.
 * arrGroup is the working copy: entry 0 stands apart in a section of its own, or is left out in
 * move mode, and list row r shows entry r + 1. Renames, moves and deletions change arrGroup at
 * once but reach the delegate when editing ends, while a passcode change is handed over right
 * away. Cells are built anew from this state, so a change of state is followed by a reload. Pushed
 * passcode screens answer through callbacks that act on m_passcodeGroup.
 */
#include "Classes/BookManager/BookMgrGroupTableViewController.h"

#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/BookManager/BookMgrGroupContentViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

#include <algorithm>
#include <cmath>

using namespace pf;

namespace {

constexpr double kButtonsTop = 8;
constexpr double kButtonsTopOverlay = 28;
constexpr double kAddButtonLowest = 280;

std::u16string Localized(std::u16string_view key) { return CBundle::Main().LocalizedString(key); }

bool GroupsOnTablet() { return CurrentDevice().IsTablet(); }
// Platform 7 and later: the status bar overlays the screen.
bool IsOverlayPlatform() { return CurrentDevice().coreFoundationVersion > 793; }
// The height is a floating-point value, so it is compared within a small tolerance.
bool IsTallPhone() { return std::fabs(CurrentDevice().screenHeight - 568) < 1e-6; }

bool IsLandscapeNow() { return pf::IsLandscape(CApplication::Shared().StatusBarOrientation()); }

// These groups can be neither deleted nor locked; EditingStyleForRow and groupLockSwitch both ask
// here.
bool IsFixedGroupID(int32_t id) { return id == kRecentGroupID || id == kLocalGroupID || id == kDownloadGroupID; }

std::shared_ptr<CButton> HeaderButton(const CRect& frame, const char16_t* titleKey, int topCap)
{
    auto button = CButton::Create(frame);
    button->SetBackgroundImage(CImage::Named("CloseBtn.png").Stretchable(6, topCap), kControlStateNormal);
    button->SetTitle(Localized(titleKey), kControlStateNormal);
    button->SetTitleColor(WhiteColor(), kControlStateNormal);
    button->SetFont(CFont::BoldSystemFont(15));
    return button;
}

void PostGroupNote(const char16_t* name)
{
    CNotification note;
    note.name = name;
    CNotificationCenter::Default().Post(note);
}

} // namespace

BookMgrGroupTableViewController::BookMgrGroupTableViewController() = default;
BookMgrGroupTableViewController::~BookMgrGroupTableViewController() { arrGroup.clear(); }

// An empty passcode counts as none, the same as a missing one.
bool BookMgrGroupTableViewController::hasPasscode(const BookGroupInfo& group)
{
    return group._groupPassword().has_value() && !group._groupPassword()->empty();
}

// Made on first use and kept. The object from libraryScreen looks up the running screen at each
// call, so keeping it does not tie the table to one screen.
std::shared_ptr<BookMgrGroupTableLibrary> BookMgrGroupTableViewController::Library()
{
    if (!m_library)
        m_library = BookMgrGroupTableLibrary::libraryScreen();
    return m_library;
}

// ---- building the view ----

void BookMgrGroupTableViewController::ViewDidLoad()
{
    eOperationType = kOperationNone;
    const ViewPtr& view = View();
    view->SetBackgroundColor(std::nullopt);
    const bool tablet = GroupsOnTablet(), overlay = IsOverlayPlatform();
    CRect tableFrame;
    CEdgeInsets inset;
    if (tablet) {
        CRect frame = view->Frame();
        frame.size.width = 320;
        view->SetFrame(frame);
        m_popoverSize = MakeSize(320, 344);
        tableFrame = overlay ? MakeRect(1, 46, 318, 334) : MakeRect(0, 46, 320, 334);
        if (overlay)
            inset.top -= 20;
        inset.bottom += 50;
    } else {
        // On a tall phone 65 + 503 = 568 reaches the bottom of the screen; without the overlay 45
        // + 503 = 548 leaves out the 20 points of the status bar.
        tableFrame = MakeRect(0, overlay ? 65 : 45, 320, IsTallPhone() ? 503 : 415);
        // The add button lies below the rows, outside the table's content, and the bottom inset is
        // what lets the user scroll to it. Its height is 50, so the inset must not be smaller,
        // here or on the tablet.
        inset.bottom += 80;
    }
    m_table = CTableView::Create(tableFrame, ETableViewStyle::kGrouped);
    m_table->SetBackgroundColor(std::nullopt);
    m_table->showsVerticalScrollIndicator = false;
    m_table->SetContentInset(inset);
    if (auto self = std::static_pointer_cast<BookMgrGroupTableViewController>(weak_from_this().lock())) {
        // This pointer shares ownership with self and only points to another base of the same
        // object. One made from this alone would start a second owner count and delete the
        // controller twice.
        m_table->SetDataSource(std::shared_ptr<ITableViewDataSource>(self, this));
        m_table->SetTableDelegate(std::shared_ptr<ITableViewDelegate>(self, this));
    }
    view->AddSubview(m_table);

    // Where the status bar overlays a phone's screen, the title moves down by its 20 points, and
    // so do the buttons, from 8 to 28.
    const double titleY = !tablet && overlay ? 20 : 0;
    m_titleLabel = CLabel::Create(MakeRect(0, titleY, 320, 44));
    m_titleLabel->SetFont(CFont::BoldSystemFont(18));
    m_titleLabel->SetTextColor(WhiteColor());
    m_titleLabel->SetTextAlignment(ETextAlignment::kCenter);
    m_titleLabel->SetShadow(BlackColor(), MakeSize(0, -1));
    m_titleLabel->SetBackgroundColor(std::nullopt);
    m_titleLabel->SetText(Localized(isMoveMode() ? u"STRING_CHOOSE_CLASS" : u"STRING_MYBOOKSHELF"));
    view->AddSubview(m_titleLabel);
    // Comes after the table is made, because the add button becomes a subview of the table.
    BuildButtons(!tablet && overlay ? kButtonsTopOverlay : kButtonsTop);

    std::weak_ptr<CViewController> weak = weak_from_this();
    m_renameObserver = CNotificationCenter::Default().Observe(
        BookMgrGroupTableViewCell::kModifiedNameNotification, nullptr, [weak](const CNotification& note) {
            if (auto self = std::static_pointer_cast<BookMgrGroupTableViewController>(weak.lock()))
                self->updateGroup(note.object);
        });
}

// Makes the buttons for the mode and the device. Move mode has Cancel at the top left, a phone in
// normal mode has Close there, and a tablet in normal mode has nothing. The handlers hold the
// controller weakly, so a button does not keep it alive.
void BookMgrGroupTableViewController::BuildButtons(double y)
{
    const ViewPtr& view = View();
    std::weak_ptr<CViewController> weak = weak_from_this();
    auto act = [weak](void (BookMgrGroupTableViewController::*fn)()) {
        return [weak, fn](CControl&) {
            if (auto self = std::static_pointer_cast<BookMgrGroupTableViewController>(weak.lock()))
                ((*self).*fn)();
        };
    };
    const bool tablet = GroupsOnTablet();
    if (isMoveMode()) {
        m_topLeftButton = HeaderButton(MakeRect(10, y, 53, 31), u"STRING_CANCEL", 10);
        if (tablet) {
            m_topLeftButton->AddTarget(weak, kControlEventTouchUpInside,
                                       act(&BookMgrGroupTableViewController::backToPrevious));
        } else {
            m_topLeftButton->AddTarget(weak, kControlEventTouchUpInside, [weak](CControl&) {
                auto self = std::static_pointer_cast<BookMgrGroupTableViewController>(weak.lock());
                if (auto container = self ? self->bookMgrGroupContentViewController.lock() : nullptr)
                    std::static_pointer_cast<BookMgrGroupContentViewController>(container)->backToPrevious();
            });
        }
    } else if (!tablet) {
        m_topLeftButton = HeaderButton(MakeRect(10, y, 50, 30), u"STRING_CLOSE", 20);
        m_topLeftButton->AddTarget(weak, kControlEventTouchUpInside, [weak](CControl&) {
            auto self = std::static_pointer_cast<BookMgrGroupTableViewController>(weak.lock());
            if (auto container = self ? self->bookMgrGroupContentViewController.lock() : nullptr)
                std::static_pointer_cast<BookMgrGroupContentViewController>(container)->backToPrevious();
        });
    }
    if (m_topLeftButton)
        view->AddSubview(m_topLeftButton);

    _addGroupButton = CButton::Create(MakeRect(10, kAddButtonLowest, 300, 50));
    _addGroupButton->SetBackgroundImage(CImage::Named("BookGroupAddGroupButton.png").Stretchable(6, 38),
                                        kControlStateNormal);
    _addGroupButton->SetTitle(Localized(u"STRING_BOOKMGR_ADD_NEW_GROUP"), kControlStateNormal);
    _addGroupButton->SetTitleColor(WhiteColor(), kControlStateNormal);
    _addGroupButton->SetFont(CFont::BoldSystemFont(18));
    _addGroupButton->AddTarget(weak, kControlEventTouchUpInside, act(&BookMgrGroupTableViewController::addBooksGroup));
    // Placed in the table rather than in the view, the button scrolls along with the rows.
    m_table->AddSubview(_addGroupButton);

    m_saveButton = HeaderButton(MakeRect(260, y, 50, 30), u"STRING_BOOKMGR_BUTTON_SAVE", 20);
    // Save and the add button call the same method: the first call opens the new row and the next
    // one finishes it.
    m_saveButton->AddTarget(weak, kControlEventTouchUpInside, act(&BookMgrGroupTableViewController::addBooksGroup));
    m_saveButton->SetHidden(true);
    view->AddSubview(m_saveButton);

    // Edit has the same frame as Save, so one must be hidden whenever the other shows;
    // addBooksGroup swaps them.
    m_editButton = HeaderButton(MakeRect(260, y, 50, 30), u"STRING_EDIT", 20);
    m_editButton->AddTarget(weak, kControlEventTouchUpInside, act(&BookMgrGroupTableViewController::changeEditing));
    m_editButton->SetHidden(isMoveMode());
    view->AddSubview(m_editButton);
}

void BookMgrGroupTableViewController::ViewDidAppear(bool)
{
    if (GroupsOnTablet())
        if (auto d = Delegate())
            d->resetPopoverRect();
}

// ---- rows ----

int BookMgrGroupTableViewController::NumberOfSections(CTableView&) { return isMoveMode() ? 1 : 2; }

// With five entries, normal mode has one row in the first section and four in the list, and move
// mode has just the four. The lower bound of 0 covers an empty arrGroup.
int BookMgrGroupTableViewController::NumberOfRows(CTableView&, int section)
{
    const int n = int(arrGroup.size());
    if (!isMoveMode() && section == 0)
        return n > 0 ? 1 : 0;
    return IsListSection(section) ? std::max(0, n - 1) : 0;
}

std::shared_ptr<BookGroupInfo> BookMgrGroupTableViewController::groupAtIndexPath(const CIndexPath& path) const
{
    if (!isMoveMode() && path.section == 0)
        return path.row == 0 && !arrGroup.empty() ? arrGroup[0] : nullptr;
    // The negative row is ruled out before the cast, which would turn it into a huge index. With
    // five entries, row 3 gives entry 4 and row 4 gives null.
    if (!IsListSection(path.section) || path.row < 0 || size_t(path.row) + 1 >= arrGroup.size())
        return nullptr;
    return arrGroup[size_t(path.row) + 1];
}

int BookMgrGroupTableViewController::getNumberOfBooksInGroup(int32_t groupID)
{
    const auto library = Library();
    return library ? library->getNumberOfBooksFromDatabaseWithGroupID(groupID) : 0;
}

// Puts the button right under the rows, but no higher than 280: a content height of 400 places it
// at 400, one of 150 at 280. CellForRow calls this for list rows, so the button follows as the
// list is rebuilt.
void BookMgrGroupTableViewController::PlaceAddButton()
{
    const double height = m_table->ContentSize().height;
    _addGroupButton->SetFrame(MakeRect(10, height > kAddButtonLowest ? height : kAddButtonLowest, 300, 50));
}

std::shared_ptr<CTableViewCell> BookMgrGroupTableViewController::CellForRow(CTableView&, const CIndexPath& path)
{
    // Each call makes a fresh cell, so targets do not pile up and FillCell can rely on the hidden
    // states set by the cell itself. Reusing cells would mean resetting all of that first.
    auto cell = BookMgrGroupTableViewCell::Create();
    std::weak_ptr<CViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<BookMgrGroupTableViewController>(weak.lock()); };
    BookGroupName& field = *cell->_groupNameTextField;
    field.AddTarget(weak, kControlEventEditingDidEnd | kControlEventEditingDidEndOnExit, [self](CControl& c) {
        if (auto me = self())
            me->textFieldDoneEditing(static_cast<CTextField&>(c));
    });
    field.AddTarget(weak, kControlEventEditingChanged, [self](CControl& c) {
        if (auto me = self())
            me->textFieldChanging(static_cast<CTextField&>(c));
    });
    if (auto me = self())
        field.SetDelegate(std::shared_ptr<ITextFieldDelegate>(me, this));
    // The tag carries the row to groupLockSwitch, which turns it back into an index of arrGroup.
    const int tag = path.row + kLockButtonTagBase;
    cell->_lockSwitch->SetTag(tag);
    cell->_lockSwitch->AddTarget(weak, kControlEventTouchUpInside, [self, tag](CControl&) {
        if (auto me = self())
            me->groupLockSwitch(tag);
    });
    cell->nRow = path.row;
    if (IsListSection(path.section)) {
        PlaceAddButton();
        if (!isMoveMode())
            m_editButton->SetTitle(Localized(m_editing ? u"STRING_DONE" : u"STRING_EDIT"), kControlStateNormal);
    }
    FillCell(*cell, path);
    return cell;
}

void BookMgrGroupTableViewController::FillCell(BookMgrGroupTableViewCell& cell, const CIndexPath& path)
{
    const auto group = groupAtIndexPath(path);
    BookGroupName& field = *cell._groupNameTextField;
    // Names start out untouchable, so a tap on one selects the row. Only the row being added and
    // custom groups in editing turn the field on again below.
    BookMgrGroupTableViewCell::setFieldEnabled(field, false);
    if (!group)
        return;
    const int32_t id = group->groupID();
    const bool list = IsListSection(path.section);
    // The last row matters because a group being added is the last entry of arrGroup.
    const bool lastRow = list && path.row == NumberOfRows(*m_table, path.section) - 1;
    if (!list) {
        cell._booksCountLabel->SetText(std::u16string());
        if (id == kRecentGroupID) {
            field.SetFrame(MakeRect(25, 10, 170, 30));
            field.SetTextColor(MakeColor255(172, 129, 103));
        }
    } else if (lastRow && _isAddingBooksGroup) {
        // Built again (a scroll, a reload), the row keeps what was typed and
        // Save follows it: off for the empty start.
        SetSaveEnabled(IsNameValidFor(_tempGroupName, nullptr));
        m_editButton->SetHidden(true);
        BookMgrGroupTableViewCell::setFieldEnabled(field, true);
        field.SetText(_tempGroupName);
        // The new row gets no book count and no check mark, since the library does not have the
        // group yet.
        return;
    } else if (id == kLocalGroupID || id == kDownloadGroupID) {
        field.SetFrame(MakeRect(25, 10, 170, 30));
        // Grey shows that the name of a fixed group cannot be edited.
        field.SetTextColor(m_editing ? MakeColor(0.5, 0.5, 0.5) : BlackColor());
    } else {
        FillCustomCell(cell, *group);
    }
    // Reached only when the last row is not one being added, so Edit can come back and any typing
    // in this field ends.
    if (list && lastRow) {
        if (!isMoveMode())
            m_editButton->SetHidden(false);
        m_rightButtonEnabled = true;
        field.ResignFirstResponder();
    }
    field.SetText(group->groupName().value_or(std::u16string()));
    if (list)
        cell._booksCountLabel->SetText(Format(Localized(u"STRING_BOOKSCOUNT"), {getNumberOfBooksInGroup(id)}));
    // The row is remembered so that ShowCheckMark can clear this mark when another group is
    // chosen. While editing, no mark is shown.
    if (id == nCurrentGroupID && !m_editing) {
        cell._selectedImageView->SetHidden(false);
        lastIndexPath = path;
    }
}

// Outside editing, an open group shows its count and a locked one the lock picture in its place.
// While editing, the count is gone and either the lock or the unlock picture shows, with the lock
// button over it outside move mode.
void BookMgrGroupTableViewController::FillCustomCell(BookMgrGroupTableViewCell& cell, const BookGroupInfo& group)
{
    BookGroupName& field = *cell._groupNameTextField;
    const bool locked = hasPasscode(group);
    // The tag holds the group's ID, not its row, so textFieldChanging still finds the right record
    // after rows have been moved or deleted.
    field.SetTag(group.groupID() + kNameFieldTagBase);
    BookMgrGroupTableViewCell::setFieldEnabled(field, m_editing && !isMoveMode());
    // While editing, the name starts at 60 instead of 25, which leaves room for the delete
    // control.
    field.SetFrame(MakeRect(m_editing ? 60 : 25, 10, 170, 30));
    field.SetTextColor(BlackColor());
    cell._groupLockImageView->SetImage(CImage::Named(m_editing ? "BookGroupLock_dark.png" : "BookGroupLock.png"));
    cell._groupLockImageView->SetHidden(!locked);
    cell._lockSwitch->SetHidden(!m_editing || isMoveMode());
    if (m_editing) {
        cell._booksCountLabel->SetHidden(true);
        cell._groupUnlockImageView->SetHidden(locked);
    } else {
        cell._booksCountLabel->SetHidden(locked);
    }
}

// Clears the old mark before setting the new one, so choosing the same row again leaves it marked.
// A row without a cell is skipped, but the path is remembered all the same.
void BookMgrGroupTableViewController::ShowCheckMark(const CIndexPath& path)
{
    if (lastIndexPath)
        if (auto* old = dynamic_cast<BookMgrGroupTableViewCell*>(m_table->CellForRow(*lastIndexPath)))
            old->_selectedImageView->SetHidden(true);
    if (auto* cell = dynamic_cast<BookMgrGroupTableViewCell*>(m_table->CellForRow(path)))
        cell->_selectedImageView->SetHidden(false);
    lastIndexPath = path;
}

// ---- choosing a group ----

void BookMgrGroupTableViewController::DidSelectRow(CTableView& table, const CIndexPath& path)
{
    // Choosing a group closes the screen, which may release the controller's last owner. This
    // pointer keeps it alive until the method returns; the other methods with a keep pointer do so
    // for the same reason.
    const auto keep = weak_from_this().lock();
    if (const auto library = Library())
        library->clearSearchBar();
    if (isMoveMode())
        SelectInMoveMode(path);
    else
        SelectInNormalMode(path);
    table.DeselectRow(path);
}

void BookMgrGroupTableViewController::SelectInMoveMode(const CIndexPath& path)
{
    // While a group is being added, its row is in the list too, so no choice is taken until that
    // is finished.
    const auto group = groupAtIndexPath(path);
    if (_isAddingBooksGroup || !group)
        return;
    // The books go where the user points, locked or not.
    ChooseGroup(path, group);
}

void BookMgrGroupTableViewController::SelectInNormalMode(const CIndexPath& path)
{
    const auto group = groupAtIndexPath(path);
    if (!group)
        return;
    const auto library = Library();
    if (path.section == 0) {
        // The first section is chosen without asking for a passcode, and it switches the library's
        // edit button off, where the list switches it on.
        ChooseGroup(path, group);
        if (library)
            library->setEditButtonEnabled(false);
        PostGroupNote(kReloadTableViewNotification);
        return;
    }
    if (library)
        library->setEditButtonEnabled(true);
    // The row being added is not a group of the library yet, so tapping it chooses nothing.
    if (_isAddingBooksGroup && path.row == NumberOfRows(*m_table, path.section) - 1)
        return;
    // The choice is put off here: PasscodeEntered takes the same steps once the passcode has been
    // given.
    if (hasPasscode(*group)) {
        OpenPasscode(EPasscodeAction::kEnter, group, path);
        return;
    }
    ChooseGroup(path, group);
    // Posted after the delegate has been told, so that whoever reloads on it finds the new choice
    // already made.
    PostGroupNote(kReloadTableViewNotification);
}

// Dismisses before telling the delegate, so callers must keep the controller alive across this
// call.
void BookMgrGroupTableViewController::ChooseGroup(const CIndexPath& path, const std::shared_ptr<BookGroupInfo>& group)
{
    ShowCheckMark(path);
    DismissScreen();
    if (auto d = Delegate())
        d->didSelectGroupTableViewController(group);
}

// On a tablet the library screen closes the popover; on a phone the container closes itself.
void BookMgrGroupTableViewController::DismissScreen()
{
    if (GroupsOnTablet()) {
        backToPrevious();
        return;
    }
    backToMgr();
}

void BookMgrGroupTableViewController::backToPrevious()
{
    if (const auto library = Library())
        library->dismissPopover();
}

void BookMgrGroupTableViewController::backToMgr()
{
    if (auto container = bookMgrGroupContentViewController.lock()) {
        std::static_pointer_cast<BookMgrGroupContentViewController>(container)->backToPrevious();
        return;
    }
    // With no container left, the controller closes whatever presents it.
    if (CNavigationController* navigation = NavigationController())
        navigation->DismissViewController(true);
    else
        DismissViewController(true);
}

// ---- adding a group in the list ----

double BookMgrGroupTableViewController::AddingInset() const
{
    // A phone gets 200 points of extra room below the rows, a tablet 100 in landscape and none in
    // portrait. The room lets the new last row scroll up.
    if (!GroupsOnTablet())
        return 200;
    return IsLandscapeNow() ? 100 : 0;
}

double BookMgrGroupTableViewController::EditingInset() const
{
    if (!GroupsOnTablet())
        return 120;
    return IsLandscapeNow() ? 100 : 0;
}

// Adds to the inset rather than replacing it, so whoever adds room must later take off the same
// amount.
void BookMgrGroupTableViewController::SetBottomInset(double delta)
{
    CEdgeInsets inset = m_table->ContentInset();
    inset.bottom = float(inset.bottom + delta);
    m_table->SetContentInset(inset);
}

// Keeps the Save button, the flag and the navigation bar's item in step. ShouldReturn reads the
// button, so this also decides whether the Return key is accepted.
void BookMgrGroupTableViewController::SetSaveEnabled(bool enabled)
{
    m_saveButton->SetEnabled(enabled);
    m_rightButtonEnabled = enabled;
    if (const auto& item = NavigationItem()->rightBarButtonItem)
        item->SetEnabled(enabled);
}

// The result is null when the last row has no cell, so callers need another way to go on.
CTextField* BookMgrGroupTableViewController::NewRowField() const
{
    const int section = ListSection();
    const int rows = m_table->NumberOfRows(section);
    auto* cell = dynamic_cast<BookMgrGroupTableViewCell*>(m_table->CellForRow({section, rows - 1}));
    return cell ? cell->_groupNameTextField.get() : nullptr;
}

// Works in two steps told apart by _isAddingBooksGroup. The first call appends an empty group and
// puts the cursor in its row; the second reads the name, saves the group if the name is free and
// reloads the list. It does not start while the list is being edited.
void BookMgrGroupTableViewController::addBooksGroup()
{
    const auto keep = weak_from_this().lock();
    if (!m_table)
        return;
    if (!_isAddingBooksGroup) {
        if (m_editing)
            return;
        // Remembered because the device may turn before the group is saved: 100 added in landscape
        // must come off as 100, although portrait would then give 0.
        m_addingInset = AddingInset();
        SetBottomInset(m_addingInset);
        _addGroupButton->SetHidden(true);
        m_editButton->SetHidden(true);
        m_saveButton->SetHidden(false);
        _tempGroupName.clear();
        eOperationType = kOperationAdding;
        auto group = std::make_shared<BookGroupInfo>();
        group->setGroupName(std::u16string());
        // The ID is the count before the append plus one, so five entries give 6. The second step
        // passes the same 6 as the order, since by then the new entry is counted.
        group->setGroupID(int32_t(arrGroup.size()) + 1);
        arrGroup.push_back(group);
        // Set before the reload, because FillCell uses it to turn the last row into the input row.
        _isAddingBooksGroup = true;
        m_table->ReloadData();
        // The new row brought into view, so its field can take the keyboard.
        const int section = ListSection();
        m_table->ScrollToRow({section, m_table->NumberOfRows(section) - 1}, ETableViewScrollPosition::kBottom, false);
        if (CTextField* field = NewRowField())
            field->BecomeFirstResponder();
        return;
    }
    SetBottomInset(-m_addingInset);
    m_addingInset = 0;
    _addGroupButton->SetHidden(false);
    m_editButton->SetHidden(isMoveMode());
    m_saveButton->SetHidden(true);
    _addGroupButton->SetTitle(Localized(u"STRING_BOOKMGR_ADD_NEW_GROUP"), kControlStateNormal);
    // Cleared before the name is read and the list is reloaded, so the rows are built as ordinary
    // ones again.
    _isAddingBooksGroup = false;
    if (!arrGroup.empty()) {
        const auto group = arrGroup.back();
        const CTextField* field = NewRowField();
        // If the row has no cell, the text kept by textFieldChanging stands in for the field.
        const std::u16string name = field ? field->Text() : _tempGroupName;
        group->setGroupName(name);
        // A blank or taken name never reaches the library.
        if (!isExistGroupByName(name))
            saveGroup(*group, int(arrGroup.size()));
    }
    // With a delegate, the list is read again whether or not the group was saved, and that drops
    // the provisional entry when its name was refused.
    setGroupArrayAndReloadData();
}

// ---- names ----

bool BookMgrGroupTableViewController::isExistGroupByName(const std::u16string& name)
{
    // A blank name counts as taken, so callers that save need only this one test. Without a
    // delegate, other names count as free.
    if (BookMgrAddGroupViewController::isBlankName(name))
        return true;
    const auto d = Delegate();
    return d && d->isExistGroupByName(name);
}

// Tells whether a name may be used for the given entry, or for a new group when there is none. A
// new group's own entry needs no exception: its name is still empty, and a blank name has already
// been refused.
bool BookMgrGroupTableViewController::IsNameValidFor(const std::u16string& name, const BookGroupInfo* group)
{
    if (BookMgrAddGroupViewController::isBlankName(name))
        return false;
    // Another entry of the list already holding the name (a rename not
    // written yet) makes it taken as much as the library's groups do.
    for (const auto& other : arrGroup)
        if (other.get() != group && other->groupName() && *other->groupName() == name)
            return false;
    // The library keeps the old name until editing ends, so typing it back must be allowed.
    // Changing "Work" to "Works" and back to "Work" would otherwise be refused as taken.
    if (group) {
        const auto original = m_originalNames.find(group->groupID());
        if (original != m_originalNames.end() && original->second == name)
            return true;
    }
    return !isExistGroupByName(name);
}

void BookMgrGroupTableViewController::textFieldChanging(CTextField& field)
{
    _tempGroupName = field.Text();
    BookGroupInfo* record = nullptr;
    if (m_editing) {
        // Entries 0 to 2 are the fixed groups, so the search starts with the first custom one.
        for (size_t i = 3; i < arrGroup.size(); ++i)
            if (arrGroup[i]->groupID() + kNameFieldTagBase == field.Tag())
                record = arrGroup[i].get();
    }
    const bool valid = IsNameValidFor(_tempGroupName, record);
    SetSaveEnabled(valid);
    if (!m_editing || !record)
        return;
    // The record takes even an invalid name, so a rebuilt row shows what was typed; m_invalidNames
    // is what keeps such a name from being written.
    record->setGroupName(_tempGroupName);
    // Editing cannot end while a renamed group's name is blank or taken.
    if (valid)
        m_invalidNames.erase(record->groupID());
    else
        m_invalidNames.insert(record->groupID());
    m_editButton->SetEnabled(m_invalidNames.empty());
}

bool BookMgrGroupTableViewController::ShouldReturn(CTextField& field)
{
    // Return is refused while the name is blank or taken. This holds for renaming too, where the
    // Save button is hidden but still carries the state.
    if (!m_saveButton->IsEnabled())
        return false;
    const auto keep = weak_from_this().lock();
    // For a new group, Return does the same as Save and finishes the adding.
    if (!m_editing && _isAddingBooksGroup)
        addBooksGroup();
    field.ResignFirstResponder();
    return true;
}

void BookMgrGroupTableViewController::textFieldDoneEditing(CTextField& field)
{
    field.ResignFirstResponder();
    if (GroupsOnTablet())
        resetPopoverPosition();
}

bool BookMgrGroupTableViewController::ShouldBeginEditing(CTextField& field)
{
    if (m_editing)
        if (auto* cell = dynamic_cast<BookMgrGroupTableViewCell*>(field.Superview()))
            m_table->ScrollToRow({1, cell->nRow}, ETableViewScrollPosition::kMiddle, true);
    return true;
}

// Writes a group the way eOperationType says, so the caller must have set that first. For a
// rename, order is the group's index in arrGroup; for a new group it is its position counted from
// one. With neither operation set, nothing is written.
bool BookMgrGroupTableViewController::saveGroup(BookGroupInfo& group, int order)
{
    const auto d = Delegate();
    bool saved = false;
    if (eOperationType == kOperationRenaming) {
        // Compares with the list's own entry, which works because updateGroup hands the name
        // screen a copy. An unchanged name is not written again.
        const bool sameName =
            order >= 0 && size_t(order) < arrGroup.size() && arrGroup[size_t(order)]->groupName() == group.groupName();
        const std::u16string name = group.groupName().value_or(std::u16string());
        if (sameName || isExistGroupByName(name) || !d)
            return false;
        saved = d->updateGroup(group, order);
    } else if (eOperationType == kOperationAdding) {
        saved = d && d->addGroup(group, order);
        // Counted only when the library took the group.
        if (saved)
            ORStatistics::event(kAddGroupEvent, int(arrGroup.size()) - 1);
    } else {
        return false;
    }
    if (GroupsOnTablet() && d)
        d->resetCustomGroupView();
    return saved;
}

// Replaces the whole working copy, so changes not yet given to the delegate are lost and records
// held from before are no longer the list's own. Without a delegate the old list stays.
void BookMgrGroupTableViewController::setGroupArrayAndReloadData()
{
    if (const auto d = Delegate())
        arrGroup = d->getGroupArrayFromDatabase();
    if (m_table)
        m_table->ReloadData();
}

void BookMgrGroupTableViewController::resetPopoverPosition()
{
    if (const auto d = Delegate())
        d->resetPopoverRect();
    m_popoverSize = MakeSize(320, 420);
}

// ---- editing ----

void BookMgrGroupTableViewController::changeEditing()
{
    const auto keep = weak_from_this().lock();
    // Editing cannot start while a group is being added and cannot end while a renamed group has a
    // bad name.
    if (!m_table || _isAddingBooksGroup || (m_editing && !m_invalidNames.empty()))
        return;
    // Flipped before the table is touched, since the table's questions about rows and editing
    // styles are answered from this flag.
    m_editing = !m_editing;
    m_table->SetEditing(m_editing);
    if (m_editing) {
        m_editingInset = EditingInset();
        SetBottomInset(m_editingInset);
        // The names as they were at the start, by group ID, let IsNameValidFor accept a return to
        // the old name.
        m_originalNames.clear();
        for (const auto& group : arrGroup)
            m_originalNames[group->groupID()] = group->groupName().value_or(std::u16string());
    } else {
        SetBottomInset(-m_editingInset);
        m_editingInset = 0;
    }
    _addGroupButton->SetHidden(m_editing);
    m_editButton->SetTitle(Localized(m_editing ? u"STRING_DONE" : u"STRING_EDIT"), kControlStateNormal);
    if (!m_editing) {
        if (CView* responder = CView::FirstResponder())
            responder->ResignFirstResponder();
        const auto d = Delegate();
        // Taken out of the member first, so the loop runs over a list of its own and the member is
        // already empty if the delegate comes back to this controller.
        const std::vector<int32_t> removed = std::move(arrWillRemoveGroupID);
        arrWillRemoveGroupID.clear();
        if (d) {
            // Deletions go first; editDone then hands over the controller with the names and order
            // that remain.
            for (int32_t id : removed)
                d->removeGroupByID(id);
            d->editDone(*this);
        }
        m_originalNames.clear();
        // A rename may have left Save off, and ShouldReturn would then go on refusing Return.
        SetSaveEnabled(true);
    }
    m_table->ReloadData();
}

ETableViewCellEditingStyle BookMgrGroupTableViewController::EditingStyleForRow(CTableView&, const CIndexPath& path)
{
    const auto group = groupAtIndexPath(path);
    if (!m_editing || !group || !IsListSection(path.section) || IsFixedGroupID(group->groupID()))
        return ETableViewCellEditingStyle::kNone;
    return ETableViewCellEditingStyle::kDelete;
}

void BookMgrGroupTableViewController::RemoveGroupAt(size_t index)
{
    if (index < arrGroup.size())
        arrGroup.erase(arrGroup.begin() + std::ptrdiff_t(index));
}

void BookMgrGroupTableViewController::CommitEditingStyle(CTableView& table, ETableViewCellEditingStyle style,
                                                         const CIndexPath& path)
{
    // Asking for the style again rules out fixed groups and rows without a group, so the pointer
    // below cannot be null.
    if (style != ETableViewCellEditingStyle::kDelete || EditingStyleForRow(table, path) != style)
        return;
    const auto group = groupAtIndexPath(path);
    // A locked group stays in the list until DeletionConfirmed runs.
    if (hasPasscode(*group)) {
        OpenPasscode(EPasscodeAction::kConfirmDelete, group, path);
        return;
    }
    // Only noted here; changeEditing removes the group from the library when editing ends.
    arrWillRemoveGroupID.push_back(group->groupID());
    // A deleted group's bad name must no longer hold back the end of editing.
    m_invalidNames.erase(group->groupID());
    RemoveGroupAt(size_t(path.row) + 1);
    m_editButton->SetEnabled(m_invalidNames.empty());
    ORStatistics::event(kRemoveGroupEvent, int(arrGroup.size()) - 2);
    table.ReloadData();
}

bool BookMgrGroupTableViewController::CanMoveRow(CTableView&, const CIndexPath& path)
{
    // Rows 0 and 1 of the list are entries 1 and 2, the local and the downloaded group, so moving
    // starts at row 2.
    return m_editing && IsListSection(path.section) && path.row >= 2 && groupAtIndexPath(path) != nullptr;
}

CIndexPath BookMgrGroupTableViewController::TargetIndexPathForMove(CTableView&, const CIndexPath& from,
                                                                   const CIndexPath& proposed)
{
    // The recent, local and downloaded groups keep the top; a custom group
    // let go among them goes back where it was.
    if (!IsListSection(proposed.section) || proposed.row < 2 || !groupAtIndexPath(proposed))
        return from;
    return proposed;
}

void BookMgrGroupTableViewController::MoveRow(CTableView&, const CIndexPath& from, const CIndexPath& to)
{
    const size_t a = size_t(from.row) + 1, b = size_t(to.row) + 1;
    if (!IsListSection(from.section) || !IsListSection(to.section) || from.row < 0 || to.row < 2 ||
        a >= arrGroup.size() || b >= arrGroup.size() || a == b)
        return;
    auto group = arrGroup[a];
    arrGroup.erase(arrGroup.begin() + std::ptrdiff_t(a));
    // The index counts after the removal, which is how the target row is meant. Moving entry 3 to
    // 5 in a list of six leaves five after the erase, and the insert at 5 puts the group last.
    arrGroup.insert(arrGroup.begin() + std::ptrdiff_t(b), std::move(group));
}

void BookMgrGroupTableViewController::groupLockSwitch(int tag)
{
    // Undoes the tag and goes from the row to the entry: row 2 has the tag base + 2, which gives 2
    // + 1 = 3.
    const long index = long(tag) - (kLockButtonTagBase - 1);
    if (index < 0 || size_t(index) >= arrGroup.size() || IsFixedGroupID(arrGroup[size_t(index)]->groupID()))
        return;
    const auto group = arrGroup[size_t(index)];
    OpenPasscode(hasPasscode(*group) ? EPasscodeAction::kRemove : EPasscodeAction::kSetNew, group, std::nullopt);
}

// ---- the passcode screen ----

void BookMgrGroupTableViewController::OpenPasscode(EPasscodeAction action, const std::shared_ptr<BookGroupInfo>& group,
                                                   std::optional<CIndexPath> row)
{
    // One passcode screen at a time, since the callbacks know the group only through the single
    // m_passcodeGroup.
    if (m_passcode)
        return;
    // The row travels in the group itself, and PasscodeEntered reads it back to place the check
    // mark. Setting or removing a passcode passes none.
    if (row)
        group->set_indexPathInTableView({row->section, row->row});
    auto self = std::static_pointer_cast<BookMgrGroupTableViewController>(weak_from_this().lock());
    // Held weakly, so the passcode screen does not keep the table alive.
    std::weak_ptr<IPasscodeViewControllerDelegate> answers;
    if (self)
        answers = std::shared_ptr<IPasscodeViewControllerDelegate>(self, this);
    m_passcode =
        CPasscodeViewController::Create(action, group->_groupPassword().value_or(std::u16string()), answers, true);
    m_passcode->contentSizeForViewInPopover = MakeSize(320, 50);
    m_passcodeGroup = group;
    PushScreen(m_passcode);
}

// On a phone only the table's view sits in the container, so the container's navigation controller
// is tried first there. On a tablet the table is the root of its own. If none is found, no screen
// is shown.
void BookMgrGroupTableViewController::PushScreen(const std::shared_ptr<CViewController>& screen)
{
    CNavigationController* navigation = GroupsOnTablet() ? NavigationController() : nullptr;
    if (!navigation)
        if (auto container = bookMgrGroupContentViewController.lock())
            navigation = container->NavigationController();
    if (!navigation)
        navigation = NavigationController();
    if (navigation)
        navigation->Push(screen, true);
}

void BookMgrGroupTableViewController::PopPasscode()
{
    // The members are emptied before the pop, so anything it sets off sees the passcode screen as
    // closed, while the local pointer keeps the screen alive until the end.
    const auto screen = std::move(m_passcode);
    m_passcode.reset();
    m_passcodeGroup.reset();
    if (!screen)
        return;
    // Popped only when it is on top, so another screen is not taken away by mistake.
    if (CNavigationController* navigation = screen->NavigationController())
        if (navigation->TopViewController() == screen.get())
            navigation->Pop(true);
}

void BookMgrGroupTableViewController::PasscodeCancelled(CPasscodeViewController&) { PopPasscode(); }

void BookMgrGroupTableViewController::PasscodeEntered(CPasscodeViewController&)
{
    const auto keep = weak_from_this().lock();
    // Copied before the member is reset. The passcode screen is not popped here, because the whole
    // group screen is dismissed below.
    const auto group = m_passcodeGroup;
    m_passcode.reset();
    m_passcodeGroup.reset();
    if (!group)
        return;
    const CIndexPath path{group->_indexPathInTableView().section, group->_indexPathInTableView().row};
    ShowCheckMark(path);
    DismissScreen();
    if (auto d = Delegate())
        d->didSelectGroupTableViewController(group);
    PostGroupNote(kReloadTableViewNotification);
    m_table->DeselectRow(path);
}

// Hands the change over at once instead of waiting for editing to end. PopPasscode comes last
// because it clears m_passcodeGroup.
void BookMgrGroupTableViewController::WritePasscodeChange()
{
    if (auto d = Delegate())
        d->editDone(*this);
    m_table->ReloadData();
    PopPasscode();
}

void BookMgrGroupTableViewController::PasscodeSet(CPasscodeViewController& screen)
{
    const auto keep = weak_from_this().lock();
    if (!m_passcodeGroup)
        return;
    // The record is the one taken from arrGroup, so the list has the new passcode before it is
    // handed over.
    m_passcodeGroup->set_groupPassword(screen.NewPasscode());
    WritePasscodeChange();
    ORStatistics::event(kLockGroupEvent);
}

void BookMgrGroupTableViewController::PasscodeRemoved(CPasscodeViewController&)
{
    const auto keep = weak_from_this().lock();
    if (!m_passcodeGroup)
        return;
    m_passcodeGroup->set_groupPassword(std::nullopt);
    WritePasscodeChange();
}

void BookMgrGroupTableViewController::DeletionConfirmed(CPasscodeViewController&)
{
    const auto keep = weak_from_this().lock();
    // Copied because PopPasscode empties the member. If the record is no longer in the list,
    // nothing is noted for removal, but the screen still closes.
    const auto group = m_passcodeGroup;
    if (!group)
        return;
    // The record itself, wherever the list has it now.
    const auto it = std::find(arrGroup.begin(), arrGroup.end(), group);
    if (it != arrGroup.end()) {
        arrWillRemoveGroupID.push_back(group->groupID());
        m_invalidNames.erase(group->groupID());
        arrGroup.erase(it);
        m_editButton->SetEnabled(m_invalidNames.empty());
    }
    PopPasscode();
    m_table->ReloadData();
}

// ---- the add-group screen ----

void BookMgrGroupTableViewController::addNewGroup()
{
    eOperationType = kOperationAdding;
    auto group = std::make_shared<BookGroupInfo>();
    group->setGroupName(std::u16string());
    group->setGroupID(int32_t(arrGroup.size()) + 1);
    // Unlike in addBooksGroup, the new group is not put into arrGroup, so the order has to add the
    // one itself: five entries give 6 either way.
    OpenAddGroupScreen(group, int(arrGroup.size()) + 1);
}

// Answers the rename request posted by a cell. Anything but an integer within the list is ignored.
void BookMgrGroupTableViewController::updateGroup(const CValue& index)
{
    if (index.Kind() != EValueKind::kInteger)
        return;
    const int64_t i = index.AsInteger();
    if (i < 0 || size_t(i) >= arrGroup.size())
        return;
    const BookGroupInfo& source = *arrGroup[size_t(i)];
    eOperationType = kOperationRenaming;
    // The name screen works on a copy, so leaving it without saving does not change the list, and
    // saveGroup can still compare the new name with the old one.
    auto group = std::make_shared<BookGroupInfo>();
    group->setGroupName(source.groupName());
    group->setGroupID(source.groupID());
    group->setESortType(source.eSortType());
    group->set_groupPassword(source._groupPassword());
    OpenAddGroupScreen(group, int(i));
}

void BookMgrGroupTableViewController::OpenAddGroupScreen(const std::shared_ptr<BookGroupInfo>& group, int order)
{
    auto screen = std::make_shared<BookMgrAddGroupViewController>();
    screen->groupInfo = group;
    screen->nOrder = order;
    if (auto self = std::static_pointer_cast<BookMgrGroupTableViewController>(weak_from_this().lock()))
        screen->delegate = std::shared_ptr<BookMgrAddGroupDelegate>(self, this);
    m_addGroupScreen = screen;
    PushScreen(screen);
}
