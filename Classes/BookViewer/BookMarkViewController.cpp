/*
 * Shows the delegate's bookmarks in a table and carries the reader's taps, renames and deletions
 * back to it. refreshData copies the delegate's list into m_bookmarksArray, and CellForRow draws
 * each row from that copy. actionEdit switches between two modes: outside editing a tap hands the
 * bookmark to the delegate, while in editing the title fields are enabled and each keystroke
 * passes through textFieldChanging. Changes are made to the copy and reported to the delegate by
 * row index, so both lists must keep the same order.
 */
#include "Classes/BookViewer/BookMarkViewController.h"

#include "Classes/BookViewer/ReadingControlsStyle.h"
#include "Classes/Settings/BookmarkViewCell.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Views/Navigation.h"

#include <climits>

using namespace readingcontrols;

namespace {

pf::CColor Grey() { return pf::MakeColor(0.6, 0.6, 0.6); }

bool IsFixedLayoutType(int32_t docType) { return docType == 0 || docType == 1; }

} // namespace

BookMarkViewController::BookMarkViewController() = default;

// The notification handlers hold a bare pointer to this list, so none of them may stay registered
// once it is gone.
BookMarkViewController::~BookMarkViewController()
{
    m_refreshObserver.Remove();
    m_keyboardShowObserver.Remove();
    m_keyboardHideObserver.Remove();
}

std::shared_ptr<BookMarkViewController> BookMarkViewController::init()
{
    // The keyboard observers take the shared pointer as their owner, which does not exist yet
    // inside the constructor. A list made without init() therefore gets no keyboard notifications.
    auto list = std::make_shared<BookMarkViewController>();
    if (IsTablet()) {
        BookMarkViewController* self = list.get();
        pf::CNotificationCenter& centre = pf::CNotificationCenter::Default();
        list->m_keyboardShowObserver = centre.Observe(
            pf::CView::kKeyboardWillShowNotification, nullptr,
            [self](const pf::CNotification&) { self->keyboardWillShow(); }, list);
        list->m_keyboardHideObserver = centre.Observe(
            pf::CView::kKeyboardWillHideNotification, nullptr,
            [self](const pf::CNotification&) { self->keyboardWillHide(); }, list);
    }
    return list;
}

void BookMarkViewController::keyboardWillShow()
{
    if (auto d = delegate.lock())
        d->placeContentsPopoverForKeyboard(true);
}

void BookMarkViewController::keyboardWillHide()
{
    if (auto d = delegate.lock())
        d->placeContentsPopoverForKeyboard(false);
}

// The single row is tested first, since row 0 of 1 would otherwise count as a top row. With three
// bookmarks, rows 0, 1 and 2 give 1, 3 and 2.
int32_t BookMarkViewController::RowPosition(int row, int count)
{
    if (count == 1)
        return 0;
    if (row == 0)
        return 1;
    return row == count - 1 ? 2 : 3;
}

std::u16string BookMarkViewController::PageText(const pf::CValue& bookmark, int32_t docType)
{
    if (!IsFixedLayoutType(docType))
        return {};
    const pf::CValue page = bookmark.Get(u"pageNo");
    if (page.IsNull())
        return {};
    const int64_t number = page.AsInteger();
    // The check comes before the narrowing to int below, which would otherwise turn an outsized
    // number into a wrong page; such a bookmark shows no page instead.
    if (number < INT32_MIN || number > INT32_MAX)
        return {};
    return pf::Format(u"%@%d%@", {Localized(u"STRING_PAGE_PRE"), int(number), Localized(u"STRING_PAGE_END")});
}

// The stored seconds are written out in the device's current time zone, so the same bookmark can
// show another hour after the zone changes. A "date" that is no date value gives an empty text.
std::u16string BookMarkViewController::DateText(const pf::CValue& bookmark)
{
    const pf::CValue value = bookmark.Get(u"date");
    const pf::CDateValue* date = value.DateValue();
    if (!date)
        return {};
    const pf::CDateFormatter formatter(kDateFormat, pf::CurrentDevice().timeZone);
    return formatter.Format(pf::CDate(date->seconds));
}

int BookMarkViewController::BookmarkCount() const
{
    // Rows are counted in int, so a larger count is capped rather than wrapped to a negative one.
    const size_t count = m_bookmarksArray.Count();
    return count > size_t(INT32_MAX) ? INT32_MAX : int(count);
}

void BookMarkViewController::LoadView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    auto view = pf::CView::Create(device.IsTablet() ? pf::MakeRect(0, 0, 290, 388)
                                                    : pf::MakeRect(0, 0, device.screenWidth, device.screenHeight));
    // The list fills whatever holds it: the navigation controller first
    // places it at its own first size, then takes the contents box's.
    view->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    SetView(view);
}

// Builds the controls at their tablet places first, then moves the title, the edit button and the
// table for phones. The list must already be held by a shared_ptr, because the targets, the
// observer and the table's data source are all made from it.
void BookMarkViewController::ViewDidLoad()
{
    const pf::ViewPtr& view = View();
    view->SetBackgroundColor(std::nullopt);
    const bool tablet = IsTablet(), overlay = IsOverlayMode();
    const std::weak_ptr<void> owner = weak_from_this();
    // Phones in overlay mode shift the top row down by 20: the buttons go from 8 to 28, the title
    // from 0 to 20 and the table from 46 to 66.
    const double buttonY = !tablet && overlay ? 28 : 8;

    m_titleLabel = pf::CLabel::Create(pf::MakeRect(80, 0, 130, 44));
    m_titleLabel->SetBackgroundColor(std::nullopt);
    m_titleLabel->SetFont(pf::CFont::BoldSystemFont(17));
    m_titleLabel->SetTextColor(TextBrown());
    m_titleLabel->SetTextAlignment(pf::ETextAlignment::kCenter);
    m_titleLabel->SetText(Title());
    view->AddSubview(m_titleLabel);

    m_backButton = BarButton(u"STRING_BACK", pf::MakeRect(10, buttonY, 53, 31));
    m_backButton->SetTag(kBackButtonTag);
    m_backButton->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { backToPrevious(); });
    view->AddSubview(m_backButton);
    m_editButton = BarButton(u"STRING_EDIT", pf::MakeRect(224, 8, 53, 31));
    m_editButton->SetTag(kEditButtonTag);
    m_editButton->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { actionEdit(); });
    view->AddSubview(m_editButton);

    m_tableView = pf::CTableView::Create(pf::CRect{}, pf::ETableViewStyle::kGrouped);
    const pf::CRect b = view->Bounds();
    if (tablet) {
        // In the 388 high tablet box this leaves 45 above the table and 388 - 45 - 298 = 45 below
        // it.
        m_tableView->SetFrame(pf::MakeRect(0, 45, 290, 298));
        // This is the resting inset that SetEditingLook adds to and subtracts from, so it has to
        // be set before editing can start.
        m_tableView->SetContentInset(pf::CEdgeInsets{0, 0, -20, 0});
        // Only tablets listen for the refresh notification; on phones the list is read again when
        // the screen is about to appear.
        m_refreshObserver = pf::CNotificationCenter::Default().Observe(
            kRefreshNotification, nullptr, [this](const pf::CNotification&) { refreshData(); }, owner);
    } else {
        // The table leaves 46 above and 46 below: a 480 high view gives it a height of 388, ending
        // at 434. The overlay case below starts at 66 and keeps the same 46 at the bottom, hence
        // 112.
        m_tableView->SetFrame(pf::MakeRect(0, 46, 320, b.size.height - 92));
        if (overlay) {
            m_titleLabel->SetFrame(pf::MakeRect(95, 20, 130, 45));
            m_tableView->SetFrame(pf::MakeRect(0, 66, b.size.width, b.size.height - 112));
        } else {
            m_titleLabel->SetFrame(pf::MakeRect(95, 0, 130, 45));
        }
        m_editButton->SetFrame(pf::MakeRect(257, buttonY, 53, 31));
        m_editButton->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin);
        m_titleLabel->SetAutoresizingMask(pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                                          pf::kAutoresizingFlexibleBottomMargin);
        m_tableView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    }
    m_tableView->SetBackgroundColor(std::nullopt);
    m_tableView->SetClipsToBounds(true);
    m_tableView->rowHeight = kRowHeight;
    auto self = std::static_pointer_cast<BookMarkViewController>(shared_from_this());
    m_tableView->SetDataSource(self);
    m_tableView->SetTableDelegate(self);
    // Rows go by a swipe whenever EditingStyleForRow offers deleting.
    m_tableView->allowsSwipeToDelete = true;
    view->AddSubview(m_tableView);
}

void BookMarkViewController::ViewWillAppear(bool) { refreshData(); }

// A delegate that is gone, or an answer that is no array, gives an empty list rather than keeping
// the old rows. It may run before the view is loaded; the rows are then kept for the table's first
// load.
void BookMarkViewController::refreshData()
{
    auto d = delegate.lock();
    const pf::CValue marks = d ? d->getBookMarks() : pf::CValue();
    // The list edits its own copy: a delete takes the row out at once.
    m_bookmarksArray = marks.Kind() == pf::EValueKind::kArray ? marks.Copy() : pf::CValue::Array();
    if (m_tableView)
        m_tableView->ReloadData();
}

// Call this once for each change of mode, with the view loaded. The inset is changed relative to
// its present value: on a tablet -20 becomes 180 on entering and returns to -20 on leaving, but a
// second call with the same value would add or remove 200 again.
void BookMarkViewController::SetEditingLook(bool editing)
{
    const bool newer = PlatformNumber() > kOverlayPlatform;
    m_editButton->SetTitle(Localized(editing ? u"STRING_DONE" : u"STRING_EDIT"), pf::kControlStateNormal);
    m_backButton->SetTitleColor(editing ? Grey() : TextBrown(), pf::kControlStateNormal);
    // Going back is barred while editing, so the reader leaves the mode through the same button
    // that started it.
    m_backButton->SetEnabled(!editing);
    if (newer)
        m_separators = editing;
    pf::CEdgeInsets inset = m_tableView->ContentInset();
    inset.bottom += editing ? kEditingInset : -kEditingInset;
    m_tableView->SetContentInset(inset);
}

void BookMarkViewController::actionEdit()
{
    if (!m_tableView)
        return;
    const bool editing = !m_tableView->IsEditing();
    // A rename in progress ends with the mode.
    if (!editing)
        if (pf::CView* responder = pf::CView::FirstResponder())
            responder->ResignFirstResponder();
    SetEditingLook(editing);
    m_tableView->SetEditing(editing);
    // The reload has to follow SetEditing, because CellForRow reads the table's mode to enable the
    // title fields and choose the row background.
    m_tableView->ReloadData();
}

// Pops only when another screen lies beneath this one. As the first screen of its navigation
// controller, or with none at all, the list asks the delegate to go back.
void BookMarkViewController::backToPrevious()
{
    pf::CNavigationController* navigation = NavigationController();
    if (!navigation || navigation->ViewControllers().size() < 2) {
        if (auto d = delegate.lock())
            d->back();
    } else {
        navigation->Pop(true);
    }
}

void BookMarkViewController::scrolltobottom()
{
    // An empty list has no last row; without the check the target would be row -1.
    if (m_tableView && BookmarkCount() > 0)
        m_tableView->ScrollToRow({0, BookmarkCount() - 1}, pf::ETableViewScrollPosition::kBottom, false);
}

void BookMarkViewController::DidRotateFromInterfaceOrientation(pf::EInterfaceOrientation)
{
    // The tablet table has a fixed frame, so only phones lay it out anew after a turn.
    if (IsTablet() || !m_tableView)
        return;
    const pf::CRect b = View()->Bounds();
    m_tableView->SetFrame(pf::MakeRect(0, 46, b.size.width, b.size.height - 92));
    m_tableView->ReloadData();
}

// ---- rows ----

int BookMarkViewController::NumberOfRows(pf::CTableView&, int) { return BookmarkCount(); }

std::shared_ptr<pf::CTableViewCell> BookMarkViewController::CellForRow(pf::CTableView& table,
                                                                       const pf::CIndexPath& path)
{
    auto cell = std::dynamic_pointer_cast<BookmarkViewCell>(table.DequeueReusableCell("BookmarkViewCell"));
    if (!cell) {
        // The delegate and the change handler are attached only when a cell is made. A reused cell
        // still has them, and attaching them on each pass would add to a cell already wired.
        cell = BookmarkViewCell::initWithStyle(pf::ETableViewCellStyle::kDefault, "BookmarkViewCell");
        cell->title().SetDelegate(std::static_pointer_cast<BookMarkViewController>(shared_from_this()));
        cell->title().AddTarget(weak_from_this(), pf::kControlEventEditingChanged,
                                [this](pf::CControl& c) { textFieldChanging(static_cast<pf::CTextField&>(c)); });
    }
    const bool editing = table.IsEditing();
    const bool newer = PlatformNumber() > kOverlayPlatform;
    const pf::CValue bookmark = m_bookmarksArray.At(size_t(path.row));
    if (editing && newer) {
        // -1 lies outside the 0 to 3 that RowPosition returns: an editing row takes a plain tint
        // instead of a place in the grouped background.
        cell->setPosition(-1);
        cell->SetBackgroundColor(pf::MakeColor(0.98, 0.96, 0.94));
    } else {
        cell->setPosition(RowPosition(path.row, BookmarkCount()));
        // Reused cells may still carry the editing tint, so it is cleared explicitly.
        cell->SetBackgroundColor(std::nullopt);
    }
    cell->selectionStyle = PublicSettingsCell::ESelectionStyle::kBlue;
    const pf::CValue titleValue = bookmark.Get(u"title");
    const std::u16string* title = titleValue.TextValue();
    cell->title().SetText(title ? *title : std::u16string());
    // The field carries its row number so that textFieldChanging and DidBeginEditing can find the
    // bookmark. It is set only here, so any change in row order needs a reload.
    cell->title().nIndex = path.row;
    cell->title().SetEnabled(editing);
    cell->page().SetText(PageText(bookmark, docType));
    cell->date().SetText(DateText(bookmark));
    return cell;
}

// In editing mode a tap only records the row. Otherwise the bookmark is flagged with "bookMark"
// before it goes to the delegate, which can then read the flag from it.
void BookMarkViewController::DidSelectRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    if (table.IsEditing()) {
        m_editingIndex = path.row;
    } else if (path.row >= 0 && path.row < BookmarkCount()) {
        const pf::CValue bookmark = m_bookmarksArray.At(size_t(path.row));
        // A bookmark that is no dictionary is no position.
        if (bookmark.Kind() == pf::EValueKind::kDictionary) {
            bookmark.Set(u"bookMark", pf::CValue::Boolean(true));
            if (auto d = delegate.lock())
                d->didSelectBookmark(bookmark);
        }
    }
    table.DeselectRow(path);
}

pf::ETableViewCellEditingStyle BookMarkViewController::EditingStyleForRow(pf::CTableView& table, const pf::CIndexPath&)
{
    // From 7.0 on rows are deleted only in editing mode; before, by a swipe
    // at any time.
    if (PlatformNumber() > kOverlayPlatform && !table.IsEditing())
        return pf::ETableViewCellEditingStyle::kNone;
    return pf::ETableViewCellEditingStyle::kDelete;
}

void BookMarkViewController::CommitEditingStyle(pf::CTableView& table, pf::ETableViewCellEditingStyle style,
                                                const pf::CIndexPath& path)
{
    // The style is asked for again here, so a deletion arriving when the mode does not allow one
    // is dropped.
    if (style != pf::ETableViewCellEditingStyle::kDelete || EditingStyleForRow(table, path) != style)
        return;
    if (path.row < 0 || path.row >= BookmarkCount())
        return;
    pf::CArray* items = m_bookmarksArray.ArrayItems();
    if (!items)
        return;
    items->erase(items->begin() + path.row);
    // The index is the row's place before the removal. The items pointer is not used after this
    // call, since a refreshData set off by the delegate would replace the array it points into.
    if (auto d = delegate.lock())
        d->deleteBookMark(path.row);
    // The reload renumbers the title fields: after row 1 is deleted, the old row 2 must carry 1,
    // or a rename would reach the wrong bookmark.
    table.ReloadData();
}

void BookMarkViewController::DidBeginEditing(pf::CTextField& field)
{
    // Only this list's own title fields carry a row number; any other field is left alone.
    if (auto* title = dynamic_cast<BookmarkTitle*>(&field); title && m_tableView)
        m_tableView->ScrollToRow({0, title->nIndex}, pf::ETableViewScrollPosition::kMiddle, true);
}

// Runs on every edit, not just at the end. Clearing "Abc" one letter at a time stores "Ab" and
// then "A"; the empty text that follows reaches neither the copy nor the delegate, so "A" stays
// until something new is typed.
void BookMarkViewController::textFieldChanging(pf::CTextField& field)
{
    m_tempBookmarkTitle = field.Text();
    if (m_tempBookmarkTitle.empty()) {
        // A bookmark without a title is not stored: Done waits for one.
        m_editButton->SetEnabled(false);
        m_editButton->SetTitleColor(Grey(), pf::kControlStateNormal);
        return;
    }
    m_editButton->SetEnabled(true);
    m_editButton->SetTitleColor(TextBrown(), pf::kControlStateNormal);
    auto* title = dynamic_cast<BookmarkTitle*>(&field);
    if (!title)
        return;
    // The copy is updated as well, so the reload on leaving editing mode shows the new title.
    if (title->nIndex >= 0 && title->nIndex < BookmarkCount())
        m_bookmarksArray.At(size_t(title->nIndex)).Set(u"title", pf::CValue::Text(m_tempBookmarkTitle));
    if (auto d = delegate.lock())
        d->editingBookMarkOldTitle(m_tempBookmarkTitle, title->nIndex);
}
