/*
 * Builds the one-row name page, keeps its Done button in step with the typed text and hands the
 * finished name to the delegate. Typing runs textFieldChanging, which judges the name; Done runs
 * saveGroupName, which judges it again, writes it into groupInfo and asks the delegate to store
 * it. CellForRow makes a new text field whenever it runs, so the other methods reach the current
 * one through groupNameTextField and check it for null. groupInfo and strPrompt are read when the
 * row is built, so they have to be set before that.
 */
#include "Classes/BookManager/BookMgrAddGroupViewController.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Views/Navigation.h"

#include <algorithm>

using namespace pf;

namespace {

bool AddGroupOnTablet() { return CurrentDevice().IsTablet(); }

// The platform's grouped-table background.
CColor GroupedBackground() { return MakeColor(0.77, 0.8, 0.84); }

// A touch that ends on the table closes the keyboard: the table's own
// recognizers still see it (a tap on the row, a drag).
class CTouchEndWatcher : public CGestureRecognizer {
protected:
    void TouchEnded(CPoint) override
    {
        CNotification note;
        note.name = BookMgrAddGroupTableView::kCloseKeyBoardNotification;
        CNotificationCenter::Default().Post(note);
        // Failing rather than recognizing leaves the touch to the recognizers behind this one; a
        // recognized watcher would keep the tap from them.
        Fail();
    }
};

} // namespace

// An empty name is blank as well, since all_of holds for an empty range. A space followed by a tab
// is blank; a letter between two spaces is not.
bool BookMgrAddGroupViewController::isBlankName(const std::u16string& name)
{
    // White space and line ends, as the platform's set of them.
    return std::all_of(name.begin(), name.end(), [](char16_t c) {
        return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680 ||
               (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
    });
}

std::shared_ptr<BookMgrAddGroupTableView> BookMgrAddGroupTableView::Create(const CRect& frame)
{
    auto table = std::make_shared<BookMgrAddGroupTableView>(frame);
    table->Init();
    table->SetBackgroundColor(std::nullopt);
    // The watcher hears the touch end first: once the table's tap is
    // recognized, the recognizers after it hear nothing more.
    const auto own = table->GestureRecognizers();
    // The list is a copy, so removing from the table does not disturb the loop. Adding the same
    // recognizers back afterwards keeps their old order, with the watcher in front of them.
    for (const auto& r : own)
        table->RemoveGestureRecognizer(r.get());
    table->AddGestureRecognizer(std::make_shared<CTouchEndWatcher>());
    for (const auto& r : own)
        table->AddGestureRecognizer(r);
    return table;
}

void BookMgrAddGroupViewController::LoadView()
{
    const CDeviceFacts device = CurrentDevice();
    auto view = CView::Create(MakeRect(0, 0, device.screenWidth, device.screenHeight));
    view->SetBackgroundColor(GroupedBackground());
    // The table starts 10 points down and is 10 shorter than the view, so the bottom edges meet:
    // in a view 480 high it runs from 10 to 480.
    m_table =
        BookMgrAddGroupTableView::Create(MakeRect(0, 10, view->Bounds().size.width, view->Bounds().size.height - 10));
    m_table->SetAutoresizingMask(kAutoresizingFlexibleWidth | kAutoresizingFlexibleHeight);
    view->AddSubview(m_table);
    SetView(view);
}

void BookMgrAddGroupViewController::ViewDidLoad()
{
    // The callbacks hold the screen weakly. The screen owns the button and the button owns its
    // action, so a strong capture would be a cycle that keeps the screen alive for good.
    std::weak_ptr<CViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<BookMgrAddGroupViewController>(weak.lock()); };
    m_done = CBarButtonItem::WithSystemItem(EBarButtonSystemItem::kDone);
    m_done->SetAction(weak, [self](CBarButtonItem&) {
        if (auto me = self())
            me->saveGroupName();
    });
    // Done starts off even when a group is being renamed and the row shows its old name;
    // textFieldChanging is what turns it on.
    m_done->SetEnabled(false);
    NavigationItem()->rightBarButtonItem = m_done;
    if (AddGroupOnTablet())
        m_popoverSize = MakeSize(320, 420);
    if (CNavigationController* navigation = NavigationController(); navigation && navigation->IsViewLoaded())
        navigation->View()->SetBackgroundColor(std::nullopt);
    View()->SetBackgroundColor(GroupedBackground());
    if (auto me = self()) {
        // These pointers share the screen's own ownership count while pointing at its interface
        // bases. A shared pointer made from the bare this would start a second count and destroy
        // the screen twice.
        m_table->SetDataSource(std::shared_ptr<ITableViewDataSource>(me, this));
        m_table->SetTableDelegate(std::shared_ptr<ITableViewDelegate>(me, this));
    }
}

void BookMgrAddGroupViewController::ViewWillAppear(bool)
{
    std::weak_ptr<CViewController> weak = weak_from_this();
    m_closeObserver = CNotificationCenter::Default().Observe(
        BookMgrAddGroupTableView::kCloseKeyBoardNotification, nullptr, [weak](const CNotification&) {
            if (auto self = std::static_pointer_cast<BookMgrAddGroupViewController>(weak.lock()))
                self->handleCloseKeyBoard();
        });
}

// Each appearance observes anew and each disappearance ends it, so a close request posted while
// the page is covered does not reach it.
void BookMgrAddGroupViewController::ViewWillDisappear(bool) { m_closeObserver.Remove(); }

std::shared_ptr<CTableViewCell> BookMgrAddGroupViewController::CellForRow(CTableView& table, const CIndexPath&)
{
    auto cell = table.DequeueReusableCell(kCellIdentifier);
    if (!cell)
        cell = CTableViewCell::Create(ETableViewCellStyle::kDefault, kCellIdentifier);
    // The old field may still sit in a reused cell; left there, it would lie under the new one.
    if (groupNameTextField)
        groupNameTextField->RemoveFromSuperview();
    const CSize size = cell->Bounds().size;
    // In a cell of 320 by 44 the field is 310 by 34 at (10, 10), so it reaches the cell's right
    // and bottom edges.
    groupNameTextField = CTextField::Create(MakeRect(10, 10, size.width - 10, size.height - 10));
    groupNameTextField->SetAutoresizingMask(kAutoresizingFlexibleWidth);
    // A name is retyped from nothing with one tap; the change it reports
    // takes Done away as typing it empty would.
    groupNameTextField->SetClearButtonMode(ETextFieldViewMode::kWhileEditing);
    std::weak_ptr<CViewController> weak = weak_from_this();
    auto self = [weak] { return std::static_pointer_cast<BookMgrAddGroupViewController>(weak.lock()); };
    groupNameTextField->AddTarget(weak, kControlEventEditingDidEnd | kControlEventEditingDidEndOnExit,
                                  [self](CControl& c) {
                                      if (auto me = self())
                                          me->textFieldDoneEditing(static_cast<CTextField&>(c));
                                  });
    groupNameTextField->AddTarget(weak, kControlEventEditingChanged, [self](CControl& c) {
        if (auto me = self())
            me->textFieldChanging(static_cast<CTextField&>(c));
    });
    cell->AddSubview(groupNameTextField);
    // A blank group name is not put into the field, which leaves the prompt to be seen.
    if (groupInfo && groupInfo->groupName() && !isBlankName(*groupInfo->groupName()))
        groupNameTextField->SetText(*groupInfo->groupName());
    groupNameTextField->SetPlaceholder(strPrompt);
    groupNameTextField->BecomeFirstResponder();
    return cell;
}

// The delegate is asked only about names that are not blank. Without a delegate nothing could be
// saved, so Done goes off.
void BookMgrAddGroupViewController::textFieldChanging(CTextField& field)
{
    const std::u16string& text = field.Text();
    bool enabled = !isBlankName(text);
    if (enabled) {
        const auto d = delegate.lock();
        enabled = d && !d->isExistGroupByName(text);
    }
    if (m_done)
        m_done->SetEnabled(enabled);
}

// Shared by the end of editing, the background tap and the table's notification. On tablets the
// delegate is also told to put the popover back in its place, whether or not a field exists.
void BookMgrAddGroupViewController::CloseKeyboard()
{
    if (groupNameTextField)
        groupNameTextField->ResignFirstResponder();
    if (AddGroupOnTablet())
        if (const auto d = delegate.lock())
            d->resetPopoverPosition();
}

void BookMgrAddGroupViewController::textFieldDoneEditing(CTextField&) { CloseKeyboard(); }
void BookMgrAddGroupViewController::backgroundTap() { CloseKeyboard(); }
void BookMgrAddGroupViewController::handleCloseKeyBoard() { CloseKeyboard(); }

void BookMgrAddGroupViewController::saveGroupName()
{
    const auto d = delegate.lock();
    if (!groupInfo || !groupNameTextField || !d)
        return;
    // The delegate's calls and the pop may let go of the last outside reference to this screen;
    // this one keeps the members usable until the method returns.
    const auto keep = weak_from_this().lock();
    const std::u16string name = groupNameTextField->Text();
    // The button is off for such a name; a save asked for anyway changes
    // nothing.
    if (isBlankName(name) || d->isExistGroupByName(name))
        return;
    // The old name is kept because groupInfo is shared and changed before the save. If "A" is
    // renamed to "B" and the delegate refuses, "A" is put back and the page stays open.
    const BookText before = groupInfo->groupName();
    groupInfo->setGroupName(name);
    if (!d->saveGroup(*groupInfo, nOrder)) {
        groupInfo->setGroupName(before);
        return;
    }
    groupNameTextField->ResignFirstResponder();
    // The delegate reloads its groups before the pop, so the page underneath already has the new
    // name when it shows.
    d->setGroupArrayAndReloadData();
    // Popped only while this page is on top; otherwise the pop would take another page off the
    // stack.
    if (CNavigationController* navigation = NavigationController();
        navigation && navigation->TopViewController() == this)
        navigation->Pop(true);
}
