// The library screen with its bars: the toolbar on both devices, the store
// kept and reopened, the get-books screen, the sort menu, editing from the
// bar, the selection's count and the title search.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookMgrSortingTableViewController.h"
#include "Classes/BookManager/BookShelfSearchViewController.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"
#include "Classes/WifiTransfer/WifiAndCodeNavigationViewController.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Views/ActionSheet.h"
#include "Platform/Views/Snapshot.h"
#include "Platform/Views/TouchDriver.h"
#include "tests/support/fonts/ResourceFontConfig.h"
#include "tests/support/render/PageCompare.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Drives the library screen through its navigation bar, toolbar, sort menu and search field, and
// checks the views, the selection and the stored settings that follow. The tests get their screen
// from Library, which sets the device before the screen is built and waits out the rescan, so that
// sizes and book rows are settled before the first check. A test that goes through several devices
// calls Release before it builds the next screen. Waiting is done on the fixture's loop with
// RunFor, and the picture test also rewrites book dates straight in the database to fix the order
// of the rows.
class BookManagerViewControllerBarsTest : public LibraryScreenFixture {
protected:
    // Sets the profile before Screen() so that the screen is laid out for the wanted device from
    // the start. The reference belongs to the fixture's screen, so a test that calls Release has
    // to fetch a new one.
    BookManagerViewController& Library(EDeviceProfile profile)
    {
        SetCurrentDevice(DeviceProfile(profile));
        BookManagerViewController& library = Screen();
        library.checkBookState();
        // EXPECT and not ASSERT: the fatal form returns without a value, which a function
        // returning a reference cannot do. A rescan that does not settle is recorded as a failure
        // and the test goes on.
        EXPECT_TRUE(SettleRescan());
        return library;
    }
    // Dates the books (paths relative to Documents) newest first, one
    // day apart.
    void PinDatesAdded(const std::vector<std::string>& newestFirst)
    {
        for (size_t i = 0; i < newestFirst.size(); ++i) {
            // The day counts down from 30: the first name gets 2026-01-30, the fourth 2026-01-27.
            // The day is written without padding, so the list may hold at most 21 names, the last
            // of them on the 10th.
            const std::string date = "2026-01-" + std::to_string(30 - i) + " 00:00:00 +0000";
            // The path goes into the statement as it stands, so the names passed in must not hold
            // a single quote.
            ASSERT_EQ(Exec("UPDATE FileInfo SET DateAdded = '" + date + "' WHERE FilePath = '" + newestFirst[i] + "'"),
                      0);
            // An UPDATE that matches no row still succeeds, so the number of changed rows is what
            // shows that the path was really found. A failed ASSERT here leaves this helper but
            // not the calling test.
            ASSERT_EQ(Query("SELECT changes()"), 1) << newestFirst[i];
        }
    }
    // The last of the visible sheets, or null when none is up. The raw pointer does not keep the
    // sheet alive, so it is meant for use while the sheet is still showing.
    static CActionSheet* Sheet()
    {
        const auto sheets = CActionSheet::VisibleSheets();
        return sheets.empty() ? nullptr : sheets.back().get();
    }
};

} // namespace

TEST_F(BookManagerViewControllerBarsTest, ToolbarSitsAtTheBottomOverTheContentOnBothDevices)
{
    for (const EDeviceProfile profile : {EDeviceProfile::kPhoneTall, EDeviceProfile::kTablet}) {
        // Both passes use the same fixture, so the screen of the previous device has to go before
        // one is built for the next.
        Release();
        BookManagerViewController& library = Library(profile);
        const auto& bar = library.bookMgrToolBarViewController();
        ASSERT_NE(bar, nullptr);
        const CRect bounds = library.View()->Bounds();
        // Measured in window coordinates, so the check is about the place on the screen and not
        // about the frame inside the parent view.
        const CRect placed = bar->View()->ConvertRectTo(bar->View()->Bounds(), window.get());
        EXPECT_EQ(placed, MakeRect(0, CurrentDevice().screenHeight - 44, bounds.size.width, 44))
            << "along the screen's bottom, also on a tall phone";
        library.toggleBookShelforBookList(BookManagerViewController::kDisplayList);
        const auto& views = library.View()->Subviews();
        const auto toolbar = std::find(views.begin(), views.end(), bar->View());
        const auto list = std::find(views.begin(), views.end(), library.booksListViewController()->View());
        // Needed before the comparison: a toolbar that was not found would stand at the end
        // position and pass as lying over everything. A missing list needs no such check, as its
        // end position makes the comparison fail.
        ASSERT_NE(toolbar, views.end());
        EXPECT_GT(toolbar - views.begin(), list - views.begin()) << "the toolbar stays over the list";
        EXPECT_TRUE(bar->bookshelfInfo->bookShelfPageView->IsHidden());
        if (CurrentDevice().IsTablet()) {
            ASSERT_NE(bar->customGropView, nullptr);
            const CRect area = bar->bookshelfInfo->bookGroupView->Frame();
            // The group strip exists on tablets alone and is placed from the group view: 10 points
            // to the right of its edge, on the same top line, 480 by 30.
            EXPECT_EQ(bar->customGropView->Frame(), MakeRect(MaxX(area) + 10, area.origin.y, 480, 30));
        } else {
            EXPECT_EQ(bar->customGropView, nullptr);
        }
        // The event is sent to the button itself and not to the screen's toggle method, so the
        // wiring from the button to the library screen is covered too.
        bar->buttontoBookShelf->SendActionsForControlEvents(kControlEventTouchUpInside);
        EXPECT_EQ(library.curBookMgrContententViewController(), library.bookShelfViewController());
        EXPECT_FALSE(bar->bookshelfInfo->bookShelfPageView->IsHidden());
    }
}

// A relaunch into the display the last run left: the toolbar's switch marks
// the button of the view in front, and the shelf's page label shows only
// with the shelf.
TEST_F(BookManagerViewControllerBarsTest, TheToolbarAgreesWithTheRestoredDisplay)
{
    for (const EDeviceProfile profile : {EDeviceProfile::kPhone, EDeviceProfile::kTablet}) {
        // 1 stands for the list and 0 for the shelf, the same values that eDisplayType() reports
        // below.
        for (const int mode : {1, 0}) {
            SCOPED_TRACE(std::to_string(int(profile)) + " mode " + std::to_string(mode));
            // The record of the last run has to be in place before the screen is built, because
            // the new screen takes its first display from it. That is why it is written between
            // Release and Library.
            Release();
            WriteRecordText(OneEntry("<key>KLastBookMode</key><integer>" + std::to_string(mode) +
                                     "</integer><key>KLastBookGroupID</key><integer>1</integer>"));
            BookManagerViewController& library = Library(profile);
            const bool list = mode == 1;
            ASSERT_EQ(library.curBookMgrContententViewController()->eDisplayType(), mode);
            const auto& bar = library.bookMgrToolBarViewController();
            EXPECT_EQ(bar->bookshelfInfo->bookShelfPageView->IsHidden(), list);
            // The two buttons swap their pictures in opposite directions: in mode 1 the list
            // button carries the selected image and the shelf button the plain one, in mode 0 the
            // other way round. Comparing pixel keys works without both sides sharing one image
            // object.
            EXPECT_EQ(bar->buttontoBookList->BackgroundImage(kControlStateNormal).PixelsKey(),
                      CImage::Named(list ? "SwitchToBookListSelected.png" : "SwitchToBookList.png").PixelsKey());
            EXPECT_EQ(bar->buttontoBookShelf->BackgroundImage(kControlStateNormal).PixelsKey(),
                      CImage::Named(list ? "SwitchToBookShelf.png" : "SwitchToBookShelfSelected.png").PixelsKey());
        }
    }
}

TEST_F(BookManagerViewControllerBarsTest, ThePhoneShelfAndListStartBelowTheNavigationBar)
{
    BookManagerViewController& library = Library(EDeviceProfile::kPhoneTall);
    BookShelfTableView& shelf = *library.bookShelfViewController()->shelfTableView();
    // The bar's 45 points come off the offset and go onto the inset, which makes 455 here and -356
    // on the next line. A change of the bar's height has to reach both.
    EXPECT_EQ(shelf.ContentOffset().y, 500 - 45);
    EXPECT_EQ(shelf.ContentInset().top, -401 + 45);
    library.toggleBookShelforBookList(BookManagerViewController::kDisplayList);
    CTableView& list = *library.booksListViewController()->tableview();
    // Inset and offset belong together: with 45 points of inset at the top, the table rests at
    // offset -45, which puts its first row right under the bar.
    EXPECT_EQ(list.ContentInset().top, 45);
    EXPECT_EQ(list.ContentOffset().y, -45);
    EXPECT_EQ(library.bookMgrNaviViewController()->groupTitleLabel->Style().color, WhiteColor());
}

TEST_F(BookManagerViewControllerBarsTest, TheStoreLeftOpenComesBackAsItWasLeft)
{
    BookManagerViewController& library = Library(EDeviceProfile::kPhoneTall);
    library.bookMgrNaviViewController()->buttonStore->SendActionsForControlEvents(kControlEventTouchUpInside);
    // A copy of the shared pointer, held through the whole test. With the first store kept alive,
    // a new one could not turn up at the same address and pass the identity check further down.
    const auto store = library.currentNavgationViewController();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(library.PresentedViewController(), store.get());
    // Leaves a mark on the store: with this second controller on the stack, the count of 2 at the
    // end shows that the navigation state survived and not just the object.
    store->Push(std::make_shared<CViewController>(), false);
    store->reportDidFinish();
    // Gives the dismissal time to finish; the screen is asked for its presented controller after
    // that.
    loop.RunFor(1);
    EXPECT_EQ(library.PresentedViewController(), nullptr);
    // The second opening must find the kept store and present that one again instead of building
    // another.
    library.bookMgrNaviViewController()->toggleStore();
    EXPECT_EQ(library.currentNavgationViewController(), store);
    EXPECT_EQ(library.PresentedViewController(), store.get());
    EXPECT_EQ(store->ViewControllers().size(), 2u);
}

TEST_F(BookManagerViewControllerBarsTest, GetBooksIsPresentedOnPhonesAndNotOnTablets)
{
    // The transfer the menu opens listens on the loopback only, on any free port.
    WifiTransferListening loopback;
    loopback.address = "127.0.0.1";
    loopback.port = 0;
    // The setting is made on the class and not on a screen, so one call before the loop serves the
    // screens of both devices.
    WifiTransferViewController::setListening(loopback);
    const struct {
        EDeviceProfile profile;
        // Whether the library screen itself presents the get-books screen. The wrapper is made on
        // both devices, so the tablet is told apart by the absence of a presented controller.
        bool presented;
    } cases[] = {{EDeviceProfile::kPhoneTall, true}, {EDeviceProfile::kTablet, false}};
    for (const auto& c : cases) {
        Release();
        BookManagerViewController& library = Library(c.profile);
        const auto& bar = library.bookMgrToolBarViewController();
        bar->buttonWifiAndCode->SendActionsForControlEvents(kControlEventTouchUpInside);
        ASSERT_NE(bar->wifiAndCodeWrapper(), nullptr);
        // The bar hands out the wrapper as a plain controller. The casts check what is inside: a
        // navigation controller with its own bar hidden, and the get-books screen on top of it.
        auto* wrapper = dynamic_cast<CNavigationController*>(bar->wifiAndCodeWrapper().get());
        ASSERT_NE(wrapper, nullptr);
        EXPECT_TRUE(wrapper->IsNavigationBarHidden());
        auto* screen = dynamic_cast<WifiAndCodeNavigationViewController*>(wrapper->TopViewController());
        ASSERT_NE(screen, nullptr);
        // Both sides are booleans, so one line checks for a presented screen on the phone and for
        // none on the tablet.
        EXPECT_EQ(library.PresentedViewController() != nullptr, c.presented);
        // The screen's reports reach the library screen.
        screen->didSelectWifi();
        // Choosing the transfer marks it as open and remembers the group on display at that
        // moment.
        EXPECT_TRUE(library.wifiOpening());
        EXPECT_EQ(library.nGroupIDWifiOpenning(), library.getCurrentBookGroupID());
        screen->wifiTransferClosed();
        EXPECT_FALSE(library.wifiOpening());
        // The remembered group stays until the screen is opened again.
        EXPECT_EQ(library.nGroupIDWifiOpenning(), library.getCurrentBookGroupID());
        screen->doingDone();
        // On the phone the dismissal needs this turn of the loop before the check. On the tablet
        // nothing was presented, and it has to stay that way.
        loop.RunFor(1);
        EXPECT_EQ(library.PresentedViewController(), nullptr);
    }
    // Puts a default setting back in place of the loopback one, since the setting belongs to the
    // class and would otherwise carry over to later tests.
    WifiTransferViewController::setListening({});
}

TEST_F(BookManagerViewControllerBarsTest, SortMenuIsAPopoverOnTabletsAndASheetOnPhones)
{
    BookManagerViewController& tablet = Library(EDeviceProfile::kTablet);
    // Starts from 1 so that the menu has something other than 0 to show as current, and so that
    // choosing row 0 below is a real change.
    tablet.setSortType(1);
    tablet.toggleSort();
    EXPECT_EQ(tablet.eCommandType(), BookManagerViewController::kCommandSorting);
    ASSERT_NE(tablet.popoverController(), nullptr);
    EXPECT_TRUE(tablet.popoverController()->IsPopoverVisible());
    EXPECT_EQ(tablet.popoverController()->PopoverContentSize(), MakeSize(250, 124));
    // The popover holds a navigation controller and the menu is its top screen, hence the two
    // casts before the menu can be looked at.
    auto* holder = dynamic_cast<CNavigationController*>(tablet.popoverController()->ContentViewController());
    ASSERT_NE(holder, nullptr);
    auto* menu = dynamic_cast<BookMgrSortingTableViewController*>(holder->TopViewController());
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->curSortingType, 1);
    EXPECT_EQ(menu->arraySorting, tablet.getSortingStringArray());
    // Calls the menu's row handler directly, as the table would on a tap. The row number is the
    // sort type here: row 0 gives type 0, on the screen and in the stored settings.
    menu->DidSelectRow(*menu->tableView(), {0, 0});
    EXPECT_EQ(tablet.sortType(), 0);
    EXPECT_EQ(ORGloble::userDefaults().Integer(u"bookSortType"), 0);
    // A turn of the tablet takes the menu down: its arrow would point at the
    // button's old place.
    tablet.toggleSort();
    ASSERT_TRUE(tablet.popoverController()->IsPopoverVisible());
    // The screen is told of the turn by hand, with the orientation it comes from. Nothing on the
    // device itself is changed.
    tablet.DidRotateFromInterfaceOrientation(EInterfaceOrientation::kPortrait);
    EXPECT_FALSE(tablet.popoverController()->IsPopoverVisible());

    // The menu's form depends on the device, so the phone half needs a screen of its own, built
    // under the phone's profile.
    Release();
    BookManagerViewController& phone = Library(EDeviceProfile::kPhoneTall);
    phone.setSortType(0);
    phone.toggleSort();
    CActionSheet* sheet = Sheet();
    ASSERT_NE(sheet, nullptr);
    // Two sort choices at 0 and 1 and the cancel button at 2. A further sort choice would move the
    // cancel index and the numbers used below.
    ASSERT_EQ(sheet->NumberOfButtons(), 3);
    EXPECT_EQ(sheet->CancelButtonIndex(), 2);
    sheet->ChooseButton(2);
    // After the sheet is cancelled the command is kCommandEditing, although this test did not
    // switch editing on, and the sort type keeps its value.
    EXPECT_EQ(phone.eCommandType(), BookManagerViewController::kCommandEditing);
    EXPECT_EQ(phone.sortType(), 0);
    phone.toggleSort();
    // The button's index is taken as the sort type, so button 1 leaves 1 both on the screen and in
    // the stored settings.
    Sheet()->ChooseButton(1);
    EXPECT_EQ(phone.sortType(), 1);
    EXPECT_EQ(ORGloble::userDefaults().Integer(u"bookSortType"), 1);
}

TEST_F(BookManagerViewControllerBarsTest, SortChoicesByGroupAndTheSearchViewsToggle)
{
    BookManagerViewController& library = Library(EDeviceProfile::kTablet);
    ORGloble::userDefaults().Set(u"bookSortType", CValue::Integer(0));
    auto search = std::make_shared<BookShelfSearchViewController>();
    // The search view works on the library screen through this plain pointer, so it is set before
    // the view is built and the library has to outlive its use.
    search->bookManger = &library;
    // Called for its effect: it builds the view, and the search bar checked next comes with it.
    search->View();
    EXPECT_EQ(search->searchBar->Frame(), MakeRect(0, 12, 450, 44));
    // The button switches between the two orders: the first press lands on 0, the second on 1, and
    // sorttype is true after the second.
    search->toggleSort();
    EXPECT_EQ(library.sortType(), 0);
    search->toggleSort();
    EXPECT_EQ(library.sortType(), 1) << "2 sorts a book group by title";
    EXPECT_TRUE(search->sorttype);
    // In the recent-books group the choice is kept raw and nothing stored.
    library.setCurrentBookGroupByID(kRecentGroupID);
    library.didSelectSortingType(1);
    // The screen answers 5 for the recent-books group while the group's own record holds the 1
    // that was chosen. Code that reads the order has to know which of the two it wants.
    EXPECT_EQ(library.sortType(), 5);
    EXPECT_EQ(library.curBookGroupInfo()->eSortType(), 1);
    EXPECT_EQ(ORGloble::userDefaults().Integer(u"bookSortType"), 1);
    search->toggleSwitchView();
    EXPECT_EQ(library.curBookMgrContententViewController(), library.booksListViewController());
}

TEST_F(BookManagerViewControllerBarsTest, EditingFromTheBarShiftsTheListAndCountsTheSelection)
{
    Put("Documents/a.pdf");
    Put("Documents/b.txt");
    Put("Documents/c.epub");
    BookManagerViewController& library = Library(EDeviceProfile::kTablet);
    library.toggleBookShelforBookList(BookManagerViewController::kDisplayList);
    // The cells asked for in the loop below come out of a layout, so the list is laid out before
    // it is used.
    window->LayoutIfNeeded();
    // Declared before the observer that writes into it by reference: locals go in reverse order,
    // so the observer is gone before the vector is.
    std::vector<int64_t> posted;
    auto watch = CNotificationCenter::Default().Observe(
        BooksListViewController::kCommandNotification, nullptr,
        [&](const CNotification& note) { posted.push_back(note.object.AsInteger()); });
    const auto& nav = library.bookMgrNaviViewController();
    nav->buttonEdit->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    // The notification carries a number: 1 when editing starts and 0 when it ends. The full list
    // is compared again at the end, which also shows that selecting rows posts nothing.
    EXPECT_EQ(posted, std::vector<int64_t>{1});
    const auto& list = library.booksListViewController();
    ASSERT_GE(library.arrBooksDisplay()->size(), 3u);
    for (int row = 0; row < 3; ++row) {
        // The books stand in section 1 of the table, so the rows are addressed as {1, row}. At
        // least three were asked for above because the display can hold more than the files put
        // there.
        list->DidSelectRow(*list->tableview(), {1, row});
        auto* cell = dynamic_cast<BookListViewCell*>(list->tableview()->CellForRow({1, row}));
        ASSERT_NE(cell, nullptr);
        // The cell's content sits 34 points to the right while editing.
        EXPECT_EQ(cell->_animationView->Frame().origin.x, 34);
        EXPECT_TRUE(cell->_isSelected);
    }
    EXPECT_EQ(nav->operationBooksCount, 3);
    // The expected title is built from the same localized format with 3 filled in, so the check
    // holds in whatever language the test runs.
    EXPECT_EQ(nav->buttonMove->Title(kControlStateNormal),
              Format(CBundle::Main().LocalizedString(u"STRING_BOOKMGR_BUTTON_MOVE"), {3}));
    nav->buttonCompelete->SendActionsForControlEvents(kControlEventTouchUpInside);
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandNone);
    // An ended edit leaves no selection at all: the pointer is null and not an empty list, and
    // callers have to test for that.
    EXPECT_EQ(library.arrBooksOperation(), nullptr);
    EXPECT_EQ(posted, (std::vector<int64_t>{1, 0}));
}

TEST_F(BookManagerViewControllerBarsTest, TitleSearchFollowsTheTypedText)
{
    Put("Documents/alpha.txt");
    Put("Documents/beta.txt");
    BookManagerViewController& library = Library(EDeviceProfile::kPhoneTall);
    // Counted and not written as 2, because the display can hold a book besides these two files.
    const size_t all = library.arrBooksDisplay()->size();
    ASSERT_GE(all, 2u);
    // The three letters match alpha and not beta, so one book is left.
    library.searchBarTextDidChange(u"alp");
    EXPECT_TRUE(library.isSearching());
    ASSERT_NE(library.arrBooksDisplay(), nullptr);
    EXPECT_EQ(library.arrBooksDisplay()->size(), 1u);
    // Text made of spaces counts as empty: it ends the search and brings the full display back.
    library.searchBarTextDidChange(u"   ");
    EXPECT_FALSE(library.isSearching());
    EXPECT_EQ(library.arrBooksDisplay()->size(), all);
    // Blank text without a search running changes nothing.
    library.searchBarTextDidChange(u"");
    EXPECT_FALSE(library.isSearching());
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

TEST_F(BookManagerViewControllerBarsTest, TypingInTheListsSearchFieldSearches)
{
    Put("Documents/alpha.txt");
    Put("Documents/beta.txt");
    BookManagerViewController& library = Library(EDeviceProfile::kPhone);
    library.toggleBookShelforBookList(BookManagerViewController::kDisplayList);
    ASSERT_TRUE(SettleRescan());
    window->LayoutIfNeeded();
    const auto& bar = library.searchBar();
    // The hit test works in window coordinates, so the bar's bounds are converted before the
    // middle is taken.
    const CRect field = bar->ConvertRectTo(bar->Bounds(), window.get());
    const CPoint middle = MakePoint(MidX(field), MidY(field));
    CView* hit = window->HitTest(middle);
    ASSERT_NE(hit, nullptr);
    // The touch may land on a view inside the search bar, so being within the bar is asked for and
    // not being the bar itself.
    EXPECT_TRUE(hit->IsDescendantOf(bar.get())) << hit->Description();
    // The driver sends touches through the window and uses the fixture's clock, so the tap and the
    // typing take the path of real input.
    CTouchDriver fingers(*window, clock);
    fingers.Tap(middle);
    EXPECT_TRUE(fingers.Type(u"alp"));
    EXPECT_TRUE(library.isSearching());
    ASSERT_NE(library.arrBooksDisplay(), nullptr);
    EXPECT_EQ(library.arrBooksDisplay()->size(), 1u);
}

// All by touches, as a reader does it: the toolbar's list button, then the
// field where the list draws it, with nothing laying the screen out in
// between but the touches themselves.
TEST_F(BookManagerViewControllerBarsTest, TheFieldDrawnAfterTheListButtonTakesTyping)
{
    Put("Documents/alpha.txt");
    Put("Documents/beta.txt");
    for (const EDeviceProfile profile : {EDeviceProfile::kPhone, EDeviceProfile::kPhoneTall, EDeviceProfile::kTablet}) {
        SCOPED_TRACE(int(profile));
        // The two files were put in place before the loop and stay there. The screen is what has
        // to be built anew for each profile.
        Release();
        BookManagerViewController& library = Library(profile);
        // This layout comes before the first touch and serves to find the button. After the tap
        // the test asks for no further one.
        window->LayoutIfNeeded();
        const size_t all = library.arrBooksDisplay()->size();
        ASSERT_GE(all, 2u);
        const auto& listButton = library.bookMgrToolBarViewController()->buttontoBookList;
        const CRect button = listButton->ConvertRectTo(listButton->Bounds(), window.get());
        CTouchDriver fingers(*window, clock);
        fingers.Tap(MakePoint(MidX(button), MidY(button)));
        loop.RunFor(1);
        ASSERT_TRUE(SettleRescan());
        ASSERT_EQ(library.curBookMgrContententViewController(), library.booksListViewController());
        // Where the list's field is drawn: under the status bar and the
        // navigation bar (61 on tablets; 45 over the list's top on
        // phones), the search bar inside the search row.
        const bool tablet = CurrentDevice().IsTablet();
        // The sums give the point (275, 146) on tablets and (160, 147) on phones. They are written
        // out by hand and not read from the search bar, because the bar's own frame could be out
        // of step with what is drawn.
        const CPoint drawn = tablet ? MakePoint(275, 20 + 61 + 43 + 22) : MakePoint(160, 20 + 45 + 60 + 22);
        fingers.Tap(drawn);
        EXPECT_TRUE(fingers.Type(u"alp"));
        EXPECT_TRUE(library.isSearching());
        ASSERT_NE(library.arrBooksDisplay(), nullptr);
        EXPECT_EQ(library.arrBooksDisplay()->size(), 1u);
        // The table has to follow the shortened array: one match, one row in section 1.
        EXPECT_EQ(library.booksListViewController()->tableview()->NumberOfRows(1), 1);
        // The point aimed at is the field's as drawn.
        const auto& bar = library.searchBar();
        EXPECT_TRUE(Contains(bar->ConvertRectTo(bar->Bounds(), window.get()), drawn));
        // Gives up the input focus while this screen still stands, so the next pass starts with no
        // field taking the typing.
        bar->ResignFirstResponder();
    }
}

} // namespace ORVIA_UNITY_ID

namespace ORVIA_UNITY_ID {

TEST_F(BookManagerViewControllerBarsTest, ListAndBarsLookAsTheirSnapshotsEditingOnAndOff)
{
    UseResourceFontConfig();
    Put("Documents/alpha.txt");
    Put("Documents/beta.txt");
    Put("Documents/gamma.txt");
    const std::string folder = std::string(ORVIA_TEST_DATA_DIR) + "/Classes/BookManager/";
    const struct {
        // Serves as the trace label and as the file name: "list-phone" is compared with
        // list-phone.png in the test data folder.
        const char* name;
        EDeviceProfile device;
        bool editing;
    } cases[] = {
        {"list-phone", EDeviceProfile::kPhoneTall, false},
        {"list-phone-editing", EDeviceProfile::kPhoneTall, true},
        {"list-tablet", EDeviceProfile::kTablet, false},
        {"list-tablet-editing", EDeviceProfile::kTablet, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Release();
        BookManagerViewController& library = Library(c.device);
        library.toggleBookShelforBookList(BookManagerViewController::kDisplayList);
        // A file-sharing pass of the launch may start a rescan of its own:
        // both are over before the picture is taken.
        ASSERT_TRUE(SettleSharing());
        ASSERT_TRUE(SettleRescan());
        // A book is dated when the rescan records it, on the virtual clock
        // that the waits above move on while the rescan works: a slow
        // rescan dates the books seconds apart and the newest-first list
        // comes out in another order. The picture's order is pinned.
        PinDatesAdded({"HowtoMake.velm", "alpha.txt", "beta.txt", "gamma.txt"});
        // The dates were changed in the database behind the screen's back; showing the group again
        // makes it read the books in their new order.
        library.displayBooksByGroupID(library.getCurrentBookGroupID());
        if (c.editing) {
            library.bookMgrNaviViewController()->toggleEdit();
            const auto& list = library.booksListViewController();
            // Row 1 is alpha.txt in the pinned order. Row 0 stays unselected and is the one
            // measured below.
            list->DidSelectRow(*list->tableview(), {1, 1});
        }
        // Lets the running animations end, so that the rows stand at their final place in the
        // picture.
        loop.RunFor(1);
        window->LayoutIfNeeded();
        const CImage shot = SnapshotView(*window);
        ASSERT_TRUE(shot);
        // Probes: the group's title stands white on the dark bar; the
        // toolbar is drawn over the list's bottom; a row's cover sits 34
        // points further right while editing.
        const auto& nav = library.bookMgrNaviViewController();
        const CRect title = nav->groupTitleLabel->ConvertRectTo(nav->groupTitleLabel->Bounds(), window.get());
        // Two pixels in and one down from the label's corner, close to its edge, to read the bar's
        // colour and not the white letters.
        const CColor255 bar = shot.PixelAt(int(MinX(title)) + 2, int(MinY(title)) + 1);
        // The sum of the three channels must stay under 384, an average below 128. White would
        // give 765.
        EXPECT_LT(int(bar.red) + bar.green + bar.blue, 3 * 128) << "the bar behind the title is dark";
        const auto& tool = library.bookMgrToolBarViewController();
        const CRect toolbar = tool->View()->ConvertRectTo(tool->View()->Bounds(), window.get());
        EXPECT_EQ(MaxY(toolbar), window->Bounds().size.height);
        const CColor255 toolPixel = shot.PixelAt(int(MidX(toolbar)), int(MaxY(toolbar)) - 3);
        EXPECT_LT(int(toolPixel.red) + toolPixel.green + toolPixel.blue, 3 * 128) << "the toolbar shows";
        auto* row = dynamic_cast<BookListViewCell*>(library.booksListViewController()->tableview()->CellForRow({1, 0}));
        ASSERT_NE(row, nullptr);
        // This row is not selected, so its 34 points come from the editing mode alone.
        EXPECT_EQ(row->_animationView->Frame().origin.x, c.editing ? 34 : 0);
        const CRect cover = row->_icon->ConvertRectTo(row->_icon->Bounds(), window.get());
        // One point of overlap is allowed for.
        EXPECT_GE(MinY(cover), MaxY(nav->View()->ConvertRectTo(nav->View()->Bounds(), window.get())) - 1)
            << "the first row starts below the navigation bar";
        // The stored pictures are compared at half scale. The probes above need the full-size
        // shot, because they use points as pixel positions.
        const CImage half = SnapshotView(*window, 0.5f);
        cairo_surface_t* s = half.Surface();
        // Cairo asks for a flush before the pixels of a surface are read directly, so that pending
        // drawing has reached the memory.
        cairo_surface_flush(s);
        // The stride is passed along because a cairo row may be longer than its visible pixels.
        // The data belongs to the surface, so `half` has to live until the comparison is done.
        EXPECT_TRUE(MatchesSnapshot(ColourOf(cairo_image_surface_get_data(s), half.PixelWidth(), half.PixelHeight(),
                                             cairo_image_surface_get_stride(s)),
                                    folder + c.name + ".png"));
    }
}

} // namespace ORVIA_UNITY_ID
