// The library screen's editing commands: the command machine, deleting the
// selection after the confirmation (one refresh after the last book),
// deleting from search results, moving into groups, removing a group, the
// group screen's edits, and the settings' file-name switch.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/Library/BookDeletion.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Views/ActionSheet.h"
#include "support/store/TestDownload.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Runs the library screen's editing commands on real files and a real book database, and checks
// the command state, the selection, the display and what was posted. Library writes the files, has
// a rescan record them and switches editing on; the tests then fill the selection, call the
// screen's toggles and answer the alert or the sheet that comes up. An observer set up before each
// test logs the deleteBook notifications for the checks. The download queue is shared beyond a
// single test, so it is emptied before and after each one.
class BookManagerViewControllerDeleteTest : public LibraryScreenFixture {
protected:
    void SetUp() override
    {
        LibraryScreenFixture::SetUp();
        BookStoreDownloadingSessions::getCurrentDownloadSessions().clearAll();
        posted = std::make_shared<std::vector<std::u16string>>();
        // The observer gets its own share of the log and not the fixture pointer, so the vector
        // lives as long as either of them holds it.
        auto log = posted;
        deleted = pf::CNotificationCenter::Default().Observe(u"deleteBook", nullptr, [log](const pf::CNotification& n) {
            const std::u16string* text = n.object.TextValue();
            // A notification without text is logged too, under a name of its own, so that it still
            // counts as a post and fails a comparison.
            log->push_back(text ? *text : u"<none>");
        });
    }
    void TearDown() override
    {
        // An empty token takes the place of the old one and ends the observation first, so nothing
        // that happens during the clearing below is logged.
        deleted = pf::CObserverToken();
        BookStoreDownloadingSessions::getCurrentDownloadSessions().clearAll();
        LibraryScreenFixture::TearDown();
    }

    // Books in Documents, recorded by a rescan, on the screen in editing.
    BookManagerViewController& Library(const std::vector<std::string>& names)
    {
        // The files have to be in the folder before the screen checks its books, since the rescan
        // is what brings them into the database. A test that depends on the device sets the
        // profile before it calls this helper.
        for (const std::string& name : names)
            Put("Documents/" + name, std::string(300, 'b'));
        BookManagerViewController& library = Screen();
        library.checkBookState();
        EXPECT_TRUE(SettleRescan());
        Edit(library, true);
        return library;
    }
    static void Edit(BookManagerViewController& library, bool on)
    {
        // The button's selected state is set first because toggleEdit reads the wanted mode from
        // it; the call alone does not say on or off.
        library.bookMgrNaviViewController()->buttonEdit->SetSelected(on);
        library.toggleEdit();
    }
    static std::shared_ptr<BookInfo> Displayed(BookManagerViewController& library, const std::string& name)
    {
        for (const auto& book : *library.arrBooksDisplay())
            if (pf::ToUTF8(book->path()).ends_with("/" + name))
                return book;
        return nullptr;
    }
    static void Select(BookManagerViewController& library, const std::vector<std::string>& names)
    {
        // The names have to be on display, because Displayed answers null for others and that null
        // would be passed on as a book.
        for (const std::string& name : names)
            library.addBooksToOperationArray(Displayed(library, name));
    }
    // The books of the display but the help book every first start installs.
    static size_t Mine(const BookInfoList& books)
    {
        // Counted by path so that the tests can speak of their own files: with three of them and
        // the help book on display the answer is 3.
        return std::count_if(books.begin(), books.end(), [](const std::shared_ptr<BookInfo>& book) {
            return !pf::ToUTF8(book->path()).ends_with("/" + std::string(BookSrcData::kHelpBookName));
        });
    }
    static size_t Mine(BookManagerViewController& library) { return Mine(*library.arrBooksDisplay()); }
    // The most recent alert, or null. It is returned as a shared pointer, so a test can go on
    // using it after a button was chosen.
    static std::shared_ptr<pf::CAlertView> LastAlert()
    {
        const auto alerts = pf::CAlertView::VisibleAlerts();
        return alerts.empty() ? nullptr : alerts.back();
    }
    static std::u16string Text(const char16_t* key) { return pf::CBundle::Main().LocalizedString(key); }
    std::shared_ptr<BookGroupInfo> MakeGroup(BookManagerViewController& library, const char16_t* name)
    {
        BookGroupInfo group;
        group.setGroupName(std::u16string(name));
        // The new group goes behind the existing ones: with n groups stored, its position is n.
        EXPECT_TRUE(library.addGroup(group, library.getGroupArrayFromDatabase().size()));
        // Read back from the database because the record there has the group's ID, which the local
        // object was not given here. The first group with the name is taken, so tests use a name
        // not yet in use.
        for (const auto& made : library.getGroupArrayFromDatabase())
            if (made->groupName() == std::u16string(name))
                return made;
        return nullptr;
    }

    // The texts of the deleteBook notifications, in the order they were posted.
    std::shared_ptr<std::vector<std::u16string>> posted;
    // Holds the observation; replacing it with an empty token ends it.
    pf::CObserverToken deleted;
};

} // namespace

TEST_F(BookManagerViewControllerDeleteTest, TheCommandMachine)
{
    // The phone profile matters for the sort step below: the menu comes as a sheet there and as a
    // popover on tablets.
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    BookManagerViewController& library = Library({"a.pdf", "b.pdf"});
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    // Move and delete need a selection.
    library.toggleMove();
    library.toggleDelete();
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    EXPECT_EQ(LastAlert(), nullptr);
    Select(library, {"a.pdf"});
    library.toggleMove();
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandMoving);
    // A group chosen ends the move.
    library.didSelectGroupTableViewController(library.curBookGroupInfo());
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    EXPECT_EQ(library.arrBooksOperation(), nullptr);
    // The sort menu and its cancel button.
    library.toggleSort();
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandSorting);
    const auto sheets = pf::CActionSheet::VisibleSheets();
    ASSERT_FALSE(sheets.empty());
    // The cancel button is the last one, so its index is worked out from the number of buttons.
    sheets.back()->ChooseButton(sheets.back()->NumberOfButtons() - 1);
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    // The confirmation: cancel (index 1) keeps everything; another alert's
    // button 0 deletes nothing.
    Select(library, {"a.pdf"});
    library.toggleDelete();
    auto alert = LastAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->Title(), Text(u"STRING_DELETEBOOK_ALERT_TITLE"));
    EXPECT_EQ(alert->ButtonTitleAt(0), Text(u"STRING_DELETEBOOK_BUTTON_CONFIRM"));
    EXPECT_EQ(alert->ButtonTitleAt(1), Text(u"STRING_DELETEBOOK_BUTTON_CANCEL"));
    alert->ChooseButton(1);
    EXPECT_EQ(Mine(library), 2u);
    auto other = pf::CAlertView::Create(u"Other", u"", {}, u"OK", {u"No"});
    // Index 0 is the confirming button of the deletion alert. Handing the same index over with a
    // different alert shows that the handler looks at which alert it was.
    library.deletionAlertClickedButtonAtIndex(*other, 0);
    EXPECT_EQ(Mine(library), 2u);
    // Leaving editing drops the selection.
    Edit(library, false);
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandNone);
    EXPECT_EQ(library.arrBooksOperation(), nullptr);
    // Neither the cancelled alert nor the foreign one may have posted a deletion.
    EXPECT_TRUE(posted->empty());
}

// Taps that select and unselect books, the same book twice included: every
// entry counts on the bar, and a book leaves the selection with all its
// entries, wherever they stand.
TEST_F(BookManagerViewControllerDeleteTest, TheSelectionCountsEveryEntryAndLosesAllOfABook)
{
    struct Case {
        const char* steps; // "+a" selects a.pdf, "-a" unselects it
        std::vector<std::string> left;
    };
    // In "+a +b +a -a" the selection grows to a, b, a, and the one unselect takes both entries of
    // a, which leaves b. In "+a +a -b" the book b was not selected, so nothing changes.
    const Case cases[] = {
        {"+a +b +c -a", {"b", "c"}},  {"+a +b +c -c -a", {"b"}}, {"+a +b +a -a", {"b"}},
        {"+a +a -b", {"a", "a"}},     {"+a +a -a", {}},          {"+a +b -a +a +b -b", {"a"}},
        {"+c +b +a +b -c -b", {"a"}},
    };
    BookManagerViewController& library = Library({"a.pdf", "b.pdf", "c.pdf"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.steps);
        // Switching editing off drops the selection and switching it on starts an empty one, so
        // the cases can share one screen.
        Edit(library, false);
        Edit(library, true);
        const std::string steps = c.steps;
        // A step takes three characters: sign, letter and space. The last one has no space, so "+a
        // +a -b" with its 8 characters is read at 0, 3 and 6.
        for (size_t at = 0; at + 1 < steps.size(); at += 3) {
            const auto book = Displayed(library, std::string(1, steps[at + 1]) + ".pdf");
            ASSERT_NE(book, nullptr);
            if (steps[at] == '+')
                library.addBooksToOperationArray(book);
            else
                library.removeBooksFromOperationArray(book);
        }
        std::vector<std::string> left;
        // The selection is null when nothing is selected, so it is tested before it is walked.
        // `left` then stays empty.
        if (const auto& selection = library.arrBooksOperation()) {
            // Takes the one character after the last slash, which is the whole name of these books
            // without the extension.
            for (const std::u16string& path : *selection)
                left.push_back(pf::ToUTF8(path.substr(path.find_last_of(u'/') + 1, 1)));
        }
        EXPECT_EQ(left, c.left);
        // Once the last entry is gone the array itself has to be gone, not merely empty.
        EXPECT_EQ(library.arrBooksOperation() == nullptr, c.left.empty());
        EXPECT_EQ(library.bookMgrNaviViewController()->operationBooksCount, static_cast<int>(c.left.size()));
        for (const char* name : {"a", "b", "c"}) {
            const bool in = std::find(c.left.begin(), c.left.end(), name) != c.left.end();
            EXPECT_EQ(library.inOperationArray(Displayed(library, std::string(name) + ".pdf")), in) << name;
        }
    }
}

TEST_F(BookManagerViewControllerDeleteTest, DeletingThreeBooksOnTheListPostsThreeTimesAndReloadsOnce)
{
    BookManagerViewController& library = Library({"a.pdf", "b.pdf", "c.pdf", "d.pdf"});
    library.toggleBookShelforBookList(BookManagerViewController::kDisplayList);
    const auto& list = library.booksListViewController();
    Select(library, {"a.pdf", "b.pdf", "c.pdf"});
    library.toggleDelete();
    // Taken after the alert is up, so that the difference below holds the reloads of the confirmed
    // deletion and none from before.
    const int reloads = list->reloadCount();
    ASSERT_NE(LastAlert(), nullptr);
    LastAlert()->ChooseButton(0);
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    std::vector<std::u16string> names = *posted;
    // The order in which the books are deleted is not part of the check, so a copy is sorted
    // before it is compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{u"a", u"b", u"c"}));
    // Three books, one reload: refreshing after each book would give three.
    EXPECT_EQ(list->reloadCount(), reloads + 1);
    ASSERT_EQ(Mine(library), 1u);
    EXPECT_NE(Displayed(library, "d.pdf"), nullptr);
    EXPECT_EQ(library.arrBooksOperation(), nullptr);
    for (const char* name : {"a.pdf", "b.pdf", "c.pdf"})
        EXPECT_FALSE(pf::CFileManager::Exists(folder.Join(std::string("Documents/") + name)));
    // A rescan does not bring them back.
    library.checkBookState();
    ASSERT_TRUE(SettleRescan());
    // Asked of the database and not of the display, so a record that came back without being shown
    // would be noticed. The joined paths below tell which one it was.
    const BookInfoList kept = library.bookSrcData()->getBooksByGroupID(kLocalGroupID);
    std::string paths;
    for (const auto& book : kept)
        paths += pf::ToUTF8(book->path()) + " ";
    EXPECT_EQ(Mine(kept), 1u) << paths;
}

TEST_F(BookManagerViewControllerDeleteTest, AStoreBookFoundByTitleGoesWithItsDownloadAndTellsTheStore)
{
    BookManagerViewController& library = Library({"local.pdf"});
    // The book lies in the caches folder and not in Documents, so its record is inserted by hand
    // instead of being left to a rescan.
    const std::u16string path = pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/Orvia/eLibrary/Velm/store.velm"));
    Put("Library/Caches/OnlineShop/Orvia/eLibrary/Velm/store.velm");
    BookBaseFullInfo book(path);
    book.setTitle(u"Storebook");
    book.setClassifier(kBookSourceElibrary);
    book.setGroupID(kLocalGroupID);
    book.setIdentifier(u"lib-42");
    ASSERT_TRUE(library.bookSrcData()->insertBookFullInfoToDatabase(book));
    BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
    // The queued download carries the same identifier as the book. That is the link by which it
    // must go when the book is deleted.
    CTestDownload::Add(queue, u"lib-42", 1, nullptr);
    library.searchBarTextDidChange(u"Storebook");
    // 1 marks the display as search results, 0 as the books of a group.
    ASSERT_EQ(library.eBooksArrayType(), 1);
    ASSERT_EQ(Mine(library), 1u);
    // A copy of the shared pointer, because the deletion takes the book out of the displayed array
    // while it is still needed here.
    const auto row = library.arrBooksDisplay()->front();
    library.addBooksToOperationArray(row);
    // Called directly, so no confirmation alert stands in between.
    library.deleteBook(row);
    // For this store book the identifier is posted, where the books of the Documents folder post
    // their file name without the extension.
    EXPECT_EQ(*posted, std::vector<std::u16string>{u"lib-42"});
    EXPECT_TRUE(queue.startedIdentifiers().empty());
    EXPECT_FALSE(library.bookSrcData()->getBookInfoByPath(path));
    EXPECT_FALSE(pf::CFileManager::Exists(pf::ToUTF8(path)));
    // The search results stay on display, without the book.
    EXPECT_EQ(library.eBooksArrayType(), 1);
    EXPECT_TRUE(library.arrBooksDisplay()->empty());
    // The same array object and not an equal copy: the view on display has to show the very list
    // the library screen works on.
    EXPECT_EQ(library.curBookMgrContententViewController()->arrSrcData(), library.arrBooksDisplay());
}

TEST_F(BookManagerViewControllerDeleteTest, MovingIntoTheGroupOnDisplayOrElsewhere)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    BookManagerViewController& library = Library({"a.pdf", "b.pdf", "c.pdf"});
    const auto holiday = MakeGroup(library, u"Holiday");
    ASSERT_NE(holiday, nullptr);
    // Into the group on display: nothing leaves it.
    Select(library, {"a.pdf"});
    library.toggleMove();
    // Choosing a group while a move is on sends the selection there. The target is the group the
    // book is already in, so the count stays at 3.
    library.didSelectGroupTableViewController(library.curBookGroupInfo());
    EXPECT_EQ(Mine(library), 3u);
    // Elsewhere: the moved books leave the display.
    Select(library, {"a.pdf", "b.pdf"});
    library.toggleMove();
    library.didSelectGroupTableViewController(holiday);
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    ASSERT_EQ(Mine(library), 1u);
    EXPECT_NE(Displayed(library, "c.pdf"), nullptr);
    // The display shows that the books left, the database that they arrived.
    EXPECT_EQ(library.getNumberOfBooksFromDatabaseWithGroupID(holiday->groupID()), 2);
    EXPECT_EQ(library.bookMgrNaviViewController()->operationBooksCount, 0);
    // Moving search results removes them from the results.
    library.searchBarTextDidChange(u"c");
    ASSERT_EQ(Mine(library), 1u);
    Select(library, {"c.pdf"});
    library.toggleMove();
    library.didSelectGroupTableViewController(holiday);
    EXPECT_EQ(Mine(library), 0u);
    // The two moved before and this one make 3.
    EXPECT_EQ(library.getNumberOfBooksFromDatabaseWithGroupID(holiday->groupID()), 3);
}

TEST_F(BookManagerViewControllerDeleteTest, ChoosingAndRemovingGroups)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    BookManagerViewController& library = Library({"a.pdf"});
    // With editing off no move is running, so choosing a group puts it on display instead of
    // sending books there.
    Edit(library, false);
    const auto holiday = MakeGroup(library, u"Holiday");
    library.didSelectGroupTableViewController(holiday);
    EXPECT_EQ(library.getCurrentBookGroupID(), holiday->groupID());
    EXPECT_EQ(library.bookMgrNaviViewController()->groupTitleLabel->Text(), u"Holiday");
    EXPECT_TRUE(library.arrBooksDisplay()->empty());
    // Renamed and stored in order by the group screen's edits.
    BookGroupList groups = library.getGroupArrayFromDatabase();
    for (auto& group : groups)
        if (group->groupID() == holiday->groupID())
            group->setGroupName(u"Summer");
    // Takes the edited list and answers with the ID of the group to display. The ID is unchanged
    // by the new name, so the title on the bar can follow the rename.
    EXPECT_EQ(library.editDone(groups), holiday->groupID());
    EXPECT_EQ(library.bookMgrNaviViewController()->groupTitleLabel->Text(), u"Summer");
    EXPECT_TRUE(library.isExistGroupByName(u"Summer"));
    EXPECT_FALSE(library.isExistGroupByName(u"Holiday"));
    library.resetCustomGroupView();
    // The group on display removed: the local books come back.
    library.removeGroupByID(holiday->groupID());
    // A removed group cannot stay on display, so the screen falls back to the local group. The
    // book was not moved out of that one and is there again.
    EXPECT_EQ(library.getCurrentBookGroupID(), kLocalGroupID);
    EXPECT_EQ(Mine(library), 1u);
    EXPECT_FALSE(library.isExistGroupByName(u"Summer"));
}

TEST_F(BookManagerViewControllerDeleteTest, ASearchRunsAgainForANewOrderAndEndsWhenCleared)
{
    BookManagerViewController& library = Library({"alpha2.pdf", "beta.pdf", "alpha1.pdf"});
    library.searchBarTextDidChange(u"alpha");
    ASSERT_EQ(library.eBooksArrayType(), 1);
    ASSERT_EQ(Mine(library), 2u);
    // Holding the old array keeps its address taken, so the pointer comparisons below tell a new
    // search from an untouched one.
    const auto before = library.arrBooksDisplay();
    // The same text again (the search button) leaves the results as they are.
    library.searchBarTextDidChange(u"alpha");
    EXPECT_EQ(library.arrBooksDisplay(), before);
    // A new order runs the search again: new results, still only the matches.
    library.didSelectSortingType(1);
    EXPECT_EQ(library.eBooksArrayType(), 1);
    EXPECT_NE(library.arrBooksDisplay(), before);
    ASSERT_EQ(Mine(library), 2u);
    EXPECT_EQ(library.lastSearchText(), std::optional<std::u16string>(u"alpha"));
    // Cleared: the whole group again, no search text.
    library.searchBarTextDidChange(u"");
    EXPECT_EQ(library.eBooksArrayType(), 0);
    // No search is told by an absent value and not by an empty text.
    EXPECT_EQ(library.lastSearchText(), std::nullopt);
    EXPECT_EQ(Mine(library), 3u);
}

TEST_F(BookManagerViewControllerDeleteTest, FileNamesShownSortByFileName)
{
    BookManagerViewController& library = Library({"b.pdf", "a.pdf"});
    library.didSelectSortingType(1);
    EXPECT_EQ(library.sortType(), kSortByTitle);
    // Showing file names turns the title order into the file-name order and stores it, so that the
    // books are sorted by what the reader sees. Switching back restores the title order.
    library.displayFileName(true);
    EXPECT_TRUE(library.displayVELMFileName());
    EXPECT_EQ(library.sortType(), kSortByFileName);
    EXPECT_EQ(ORGloble::userDefaults().Integer(u"bookSortType"), kSortByFileName);
    library.displayFileName(false);
    EXPECT_EQ(library.sortType(), kSortByTitle);
    // By date added, the switch changes only the names.
    library.didSelectSortingType(0);
    library.displayFileName(true);
    EXPECT_EQ(library.sortType(), kSortByDateAdded);
}

} // namespace ORVIA_UNITY_ID
