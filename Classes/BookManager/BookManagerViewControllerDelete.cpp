// The library screen's editing commands beyond selecting and sorting:
// deleting the selection (after a confirmation) book by book, moving it into
// a group, choosing a group, the group screen's group operations, and the
// settings' answers about file names and the reading history.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/Library/BookDeletion.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"

#include <algorithm>

namespace {

constexpr const char16_t* kDeleteBookNotificationToStore = u"deleteBook";
constexpr const char16_t* kDeleteAlertTitle = u"STRING_DELETEBOOK_ALERT_TITLE";

std::u16string DeleteText(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }

void PostFromDelete(const char16_t* name, pf::CValue object)
{
    pf::CNotification note;
    note.name = name;
    note.object = std::move(object);
    pf::CNotificationCenter::Default().Post(note);
}

// The last displayed entry with the path, searching from the end.
void EraseLastWithPath(BookInfoList& books, const std::u16string& path)
{
    // The test comes before the decrement, so three books are visited as 2, 1, 0 and an empty list
    // not at all, without the unsigned index wrapping. Null entries are skipped, and one entry at
    // most is erased.
    for (size_t i = books.size(); i-- > 0;) {
        if (books[i] && books[i]->path() == path) {
            books.erase(books.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

} // namespace

// Only asks for confirmation; the books are deleted from deletionAlertClickedButtonAtIndex.
// Nothing is asked without a selection.
void BookManagerViewController::toggleDelete()
{
    if (!m_arrBooksOperation || m_arrBooksOperation->empty())
        return;
    if (m_popoverController && m_popoverController->IsPopoverVisible())
        m_popoverController->Dismiss(true);
    // The confirming title is passed ahead of the list with the cancelling one, and the handler
    // takes index 0 as the confirmation. Changing the order here means changing the handler.
    auto alert = pf::CAlertView::Create(DeleteText(kDeleteAlertTitle), DeleteText(u"STRING_DELETEBOOK_ALERT_MESSAGE"),
                                        AlertDelegate(), DeleteText(u"STRING_DELETEBOOK_BUTTON_CONFIRM"),
                                        {DeleteText(u"STRING_DELETEBOOK_BUTTON_CANCEL")});
    alert->Show();
}

void BookManagerViewController::deletionAlertClickedButtonAtIndex(pf::CAlertView& alert, int index)
{
    // The alert is recognised by its localized title, so the title here and in toggleDelete must
    // come from the same key.
    if (alert.NumberOfButtons() < 2 || alert.Title() != DeleteText(kDeleteAlertTitle) || index != 0)
        return;
    // The content views delete the selected books one by one as they hear 3.
    m_eCommandType = kCommandDeleteConfirmed;
    PostFromDelete(BooksListViewController::kCommandNotification, pf::CValue::Integer(kCommandDeleteConfirmed));
    // The confirmed state stands just around the post; the screen then goes on editing.
    m_eCommandType = kCommandEditing;
}

// Deletes one book from the library, the shelf's bodies, the display and the selection, then tells
// the store. It is called once for each book of a confirmed deletion.
void BookManagerViewController::deleteBook(const std::shared_ptr<BookInfo>& book)
{
    if (!book)
        return;
    // A copy, so finding the display entry further down does not depend on the book object after
    // its deletion from the library.
    const std::u16string path = book->path();
    if (m_bookSrcData)
        CBookDeletion::deleteBook(*m_bookSrcData, *book);
    if (m_shelf)
        m_shelf->arrForBookBodys.eraseBook(book);
    // Several selected books refresh the display once, after the last.
    if (m_eBooksArrayType == 1) {
        // Search results are edited in place, so the search need not run again; a group's books
        // are read anew from the library instead.
        if (m_arrBooksDisplay)
            EraseLastWithPath(*m_arrBooksDisplay, path);
        // removeBooksFromOperationArray makes the selection null when its last path goes. With
        // three books selected the first two calls leave it standing and the third one refreshes.
        // A book deleted without a selection refreshes at once.
        removeBooksFromOperationArray(book);
        if (!m_arrBooksOperation)
            reloadBooksToMgr(true);
    } else {
        removeBooksFromOperationArray(book);
        if (!m_arrBooksOperation)
            displayBooksByGroupID(getCurrentBookGroupID());
    }
    // The store is told only when deletedBookObject has a value for this book.
    if (const std::optional<std::u16string> object = CBookDeletion::deletedBookObject(*book))
        PostFromDelete(kDeleteBookNotificationToStore, pf::CValue::Text(*object));
}

// Opens the group screen with the command set to moving, which makes
// didSelectGroupTableViewController take the chosen group as a destination and not as the group to
// show.
void BookManagerViewController::toggleMove()
{
    if (!m_arrBooksOperation || m_arrBooksOperation->empty())
        return;
    m_eCommandType = kCommandMoving;
    showGroupViewController();
}

// Answers a choice on the group screen in two ways: while moving, the selected books go to the
// group; otherwise the group becomes the current one. Afterwards it resets the bar's count and
// closes the group screen.
void BookManagerViewController::didSelectGroupTableViewController(const std::shared_ptr<BookGroupInfo>& group)
{
    if (!group)
        return;
    const int32_t chosen = group->groupID();
    if (m_eCommandType == kCommandMoving) {
        const bool searching = m_eBooksArrayType == 1;
        if (m_arrBooksOperation && !m_arrBooksOperation->empty() && m_bookSrcData) {
            // The loop walks the selection, so its body must not change it; only the library and
            // the display list are touched. During a search the moved books leave the results.
            for (const std::u16string& path : *m_arrBooksOperation) {
                m_bookSrcData->updateBooksGroupID(path, chosen);
                if (searching && m_arrBooksDisplay)
                    EraseLastWithPath(*m_arrBooksDisplay, path);
            }
            m_arrBooksOperation.reset();
            // The results are already trimmed, and a move into the current group takes no book
            // away, so the list at hand is shown again. Otherwise the current group is read anew
            // without the moved books. On phones that reading stores the list but leaves the views
            // for the next reload, as the command is still moving.
            if (searching || chosen == getCurrentBookGroupID())
                reloadBooksToMgr(true);
            else
                displayBooksByGroupID(getCurrentBookGroupID());
        }
        m_arrBooksOperation.reset();
    } else {
        // Choosing a group ends a search and starts from the first book.
        checkBookState();
        m_nShowBookIndex = 0;
        m_eBooksArrayType = 0;
        // The group's details are loaded again only for another group, or when none are held.
        if (chosen != getCurrentBookGroupID() || !m_curBookGroupInfo)
            setCurrentBookGroupByID(chosen);
        if (chosen != kRecentGroupID) {
            TellRecent(false);
            if (m_switchTimeABC) {
                m_switchTimeABC->set_curStatus(m_sortType);
                m_switchTimeABC->setSwitchRectPosition();
            }
        } else {
            TellRecent(true);
        }
        displayBooksByGroupID(chosen);
        afterGroupChanged();
    }
    if (m_naviBar) {
        m_naviBar->operationBooksCount = m_arrBooksOperation ? static_cast<int>(m_arrBooksOperation->size()) : 0;
        m_naviBar->resetButtonsTitle();
    }
    // Choosing the group with this name leaves the group screen open. A group without a name
    // counts as different and closes it.
    if (group->groupName() != std::u16string(BookStoreDownloadingSessions::kTempGroupName)) {
        if (IsTablet()) {
            if (m_wPopoverController && m_wPopoverController->IsPopoverVisible())
                m_wPopoverController->Dismiss(true);
        } else if (PresentedViewController()) {
            DismissViewController(true);
        }
    }
    // Reset last, since the display code above still reads the moving command.
    if (m_eCommandType == kCommandMoving)
        m_eCommandType = kCommandEditing;
}

// Like the group calls after it, this passes the request to the library data and gives a neutral
// answer when there is none: false, an empty list or 0.
bool BookManagerViewController::addGroup(const BookGroupInfo& group, int32_t order)
{
    return m_bookSrcData && m_bookSrcData->insertBookGroupInfo(group, order);
}

bool BookManagerViewController::updateGroup(const BookGroupInfo& group, int32_t order)
{
    return m_bookSrcData && m_bookSrcData->updateGroupInfo(group, order);
}

bool BookManagerViewController::isExistGroupByName(const std::u16string& name)
{
    return m_bookSrcData && m_bookSrcData->isExistsAtGroupName(name);
}

BookGroupList BookManagerViewController::getGroupArrayFromDatabase()
{
    return m_bookSrcData ? m_bookSrcData->getBookGroupInfo() : BookGroupList();
}

int BookManagerViewController::getNumberOfBooksFromDatabaseWithGroupID(int32_t groupID)
{
    return m_bookSrcData ? m_bookSrcData->getNumberOfBooksInGroup(groupID) : 0;
}

int32_t BookManagerViewController::getAutoGroupNameID()
{
    return m_bookSrcData ? m_bookSrcData->getAutoGroupNameID() : 0;
}

void BookManagerViewController::removeGroupByID(int32_t groupID)
{
    if (!m_bookSrcData)
        return;
    m_bookSrcData->deleteGroupInfoByID(groupID);
    // If the group on display has been removed, the local group takes its place. Search results
    // stay on screen.
    if (m_eBooksArrayType == 0 && groupID == getCurrentBookGroupID()) {
        setCurrentBookGroupByID(kLocalGroupID);
        displayBooksByGroupID(kLocalGroupID);
    }
}

// Saves the groups after editing, each one's position in the list becoming its order. Returns the
// current group's ID.
int32_t BookManagerViewController::editDone(BookGroupList& arrGroup)
{
    for (size_t i = 0; i < arrGroup.size(); ++i) {
        const auto& group = arrGroup[i];
        // A null entry is skipped but still uses up its position: A, null, B are stored with
        // orders 0 and 2.
        if (!group)
            continue;
        if (m_bookSrcData)
            m_bookSrcData->updateGroupInfo(*group, static_cast<int32_t>(i));
        // The current group's details are held apart from the list, so a new name has to be copied
        // to them and to the bar.
        if (m_curBookGroupInfo && group->groupID() == m_curBookGroupInfo->groupID()) {
            if (m_naviBar)
                m_naviBar->groupTitleLabel->SetText(group->groupName().value_or(std::u16string()));
            m_curBookGroupInfo->setGroupName(group->groupName());
        }
    }
    // Only tablets read the books again here, and not over search results, which this would
    // replace.
    if (IsTablet() && m_eBooksArrayType == 0)
        displayBooksByGroupID(getCurrentBookGroupID());
    afterGroupChanged();
    return getCurrentBookGroupID();
}

void BookManagerViewController::resetCustomGroupView()
{
    if (!IsTablet())
        return;
    if (m_bookSrcData)
        m_nGroupCountFromIndex = m_bookSrcData->getGroupInfoPageIndex(getCurrentBookGroupID(), kGroupsPerPage);
    setCustomGroupStatus();
}

void BookManagerViewController::dismissGroupTableViewController()
{
    if (IsTablet() && m_wPopoverController && m_wPopoverController->IsPopoverVisible())
        m_wPopoverController->Dismiss(true);
}

void BookManagerViewController::displayFileName(bool on)
{
    // The flags come first because didSelectSortingType reads m_displayFileName[0] itself to
    // choose between file name and title.
    setDisplayFileNameFlags(on, on, on);
    // The order by date added does not depend on the shown name, so it is left alone.
    if (m_sortType != kSortByDateAdded)
        didSelectSortingType(on ? kSortByFileName : kSortByTitle);
    // The front view is redrawn in any case: didSelectSortingType may not have run, or may have
    // returned early for fewer than two books, and the names still have to change.
    if (m_front == m_list && m_list)
        m_list->reloadData();
    else if (m_front && m_shelf)
        m_shelf->reloadData();
}

void BookManagerViewController::clearAllHistory()
{
    if (!m_bookSrcData)
        return;
    m_bookSrcData->clearAllFileHistoryRecord();
    // The test for a front view is needed: with neither view made, both pointers are null and
    // would compare equal.
    if (IsTablet() && m_front && m_front == m_list)
        displayBooksByGroupID(getCurrentBookGroupID());
}

bool BookManagerViewController::getHasBookHistoryRecord()
{
    return m_bookSrcData && m_bookSrcData->getHasBookHistoryRecord();
}
