// The library screen: its restored state, first-launch flags, appearance,
// rescan, notifications and teardown.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Platform/Foundation/Log.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// These tests prepare the fixture's folder with a last-book record, groups or files, build the
// library screen over it and check what the screen restores, rescans and lets go of. Screen builds
// the screen and Release drops it, so alternating the two imitates several starts of the
// application over the same data. AddGroup uses a database connection of its own and closes it
// before the screen opens another. A rescan goes on beside the test, so SettleRescan has to come
// before any check of its result.
class BookManagerViewControllerTest : public LibraryScreenFixture {
protected:
    // A group of the user's, locked with a passcode when asked; its id.
    int32_t AddGroup(const char16_t* name, bool locked = false)
    {
        // Opens the fixture's database for this call; the reset near the end closes it again, so
        // the screen built later starts with its own connection.
        Open();
        BookGroupInfo group;
        group.setGroupName(std::u16string(name));
        // The position is one more than the present number of groups, which puts the new group
        // last.
        EXPECT_TRUE(database->insertGroupInfo(group, database->getGroupInfoCount() + 1));
        // The insert reports success but not the id, so the group is read back by its name.
        const auto made = database->getFileGroupInfoByName(name);
        if (locked) {
            // The passcode is written by SQL to the row of the new id, which leaves the other
            // groups unlocked.
            EXPECT_EQ(Exec("UPDATE FileGroupInfo SET GroupPassword = '1234' WHERE GroupID = " +
                           std::to_string(made->groupID())),
                      0);
        }
        // The id is taken before the connection is closed, and the tests use it to name the group
        // in a record.
        const int32_t id = made->groupID();
        database.reset();
        return id;
    }
    // Works between Open and the reset of the database, because it uses that connection. A result
    // of 0 means success.
    int Exec(const std::string& sql)
    {
        CStoreSession session(database->connection());
        return session.Exec(sql);
    }
};

// One row describes a start: the record found on disk and the state the screen must then have. A
// missing mode falls back to the shelf and a missing or unknown group to group 1. A value of the
// wrong type discards the whole record, so a valid group 2 beside a mistyped mode still gives
// group 1.
struct RestoreCase {
    const char* name;
    // The record's text; null: no file.
    const char* record;
    int front;                // display type in front
    // For the locked group this is 1, although the model keeps 3 as its current group.
    int32_t group;            // the group shown
    bool recent;              // the views told the recent group is shown
    // Applies to the view in front. It is false in the rows whose record gives mode 0 explicitly,
    // and true where the mode is 1, absent or discarded.
    bool scrollToTop;
    // Set when the recorded group has a passcode, so that its books are not shown without it.
    bool privateGroup;
};

// Group 3 is the locked one, made by the test.
const RestoreCase kRestoreCases[] = {
    {"none", nullptr, 0, 1, false, true, false},
    {"mode missing", "<key>KLastBookGroupID</key><integer>2</integer>", 0, 2, false, true, false},
    {"mode 0", "<key>KLastBookMode</key><integer>0</integer><key>KLastBookGroupID</key><integer>2</integer>", 0, 2,
     false, false, false},
    {"mode 1 recent",
     "<key>KLastBookMode</key><integer>1</integer><key>KLastBookGroupID</key><integer>0</integer>"
     "<key>oppointedBook</key><string></string>",
     1, 0, true, true, false},
    {"group missing", "<key>KLastBookMode</key><integer>1</integer>", 1, 1, false, true, false},
    {"locked group", "<key>KLastBookMode</key><integer>0</integer><key>KLastBookGroupID</key><integer>3</integer>",
     0, 1, false, false, true},
    {"group gone", "<key>KLastBookGroupID</key><integer>99</integer>", 0, 1, false, true, false},
    {"mistyped mode", "<key>KLastBookMode</key><string>1</string><key>KLastBookGroupID</key><integer>2</integer>", 0,
     1, false, true, false},
    {"mistyped group", "<key>KLastBookMode</key><integer>1</integer><key>KLastBookGroupID</key><real>2</real>", 0, 1,
     false, true, false},
    {"mistyped book", "<key>oppointedBook</key><integer>7</integer><key>KLastBookMode</key><integer>1</integer>", 0, 1,
     false, true, false},
};

} // namespace

// Each row is a complete start over a new folder, so no state passes from one to the next.
TEST_F(BookManagerViewControllerTest, RestoresTheLastDisplayTypeAndGroup)
{
    for (const RestoreCase& c : kRestoreCases) {
        SCOPED_TRACE(c.name);
        // Not a first start: that one installs the help book and resets the record's group.
        MakeModel();
        // The model is dropped before the group is added, so two connections are not in use at
        // once.
        model.reset();
        // The records name group 3, so the test stops if the new group gets another id.
        ASSERT_EQ(AddGroup(u"Secret", true), 3);
        if (c.record)
            WriteRecordText(OneEntry(c.record));
        // The group and the record are in place by now; the screen restores from them while it is
        // being built.
        BookManagerViewController& library = Screen();
        ASSERT_NE(library.curBookMgrContententViewController(), nullptr);
        // The view in front and the screen's own display type are checked separately, since a
        // switch that changed one and not the other would leave the wrong view working.
        EXPECT_EQ(library.curBookMgrContententViewController()->eDisplayType(), c.front);
        EXPECT_EQ(library.eDisplayType(), c.front);
        EXPECT_EQ(library.getCurrentBookGroupID(), c.group);
        EXPECT_EQ(library.isPrivateGroup(), c.privateGroup);
        const auto& front = library.curBookMgrContententViewController();
        EXPECT_EQ(front->showsRecentBooksGroup(), c.recent);
        // The front view is the shelf for type 0 and the list for type 1, and the scrolling flag
        // is read from that one.
        if (c.front == 0) {
            EXPECT_EQ(library.bookShelfViewController()->scrollsToTopWhenTapped(), c.scrollToTop);
        } else {
            EXPECT_EQ(library.booksListViewController()->scrollsToTopWhenTapped(), c.scrollToTop);
        }
        // The recent group cannot be edited: the button is off and the phone's picture dimmed.
        EXPECT_EQ(library.bookMgrNaviViewController()->buttonEdit->IsEnabled(), !c.recent);
        EXPECT_EQ(library.bookMgrNaviViewController()->editImageInIphone->Alpha(), c.recent ? 0.5f : 1.0f);
        // The locked group stays the model's current one.
        EXPECT_EQ(library.bookSrcData()->currentGroupID(), c.privateGroup ? 3 : c.group);
        // The group's books are handed to the front view, and the switch shows the type.
        EXPECT_EQ(front->arrSrcData(), library.arrBooksDisplay());
        EXPECT_EQ(library.switchBettweenShelfAndList()->_curStatus(), c.front);
        // The screen goes before its folder is deleted, as it still works with the files there.
        // The empty cache folder is then made again for the next row.
        Release();
        pf::CFileManager::Remove(folder.Join("Library"));
        pf::CFileManager::MakeFolder(folder.Join("Library/Caches"), true);
    }
}

// A record that cannot be read as one array with one entry must act like no record at all.
TEST_F(BookManagerViewControllerTest, DamagedOrOversizedRecordsGiveTheDefaults)
{
    // The entry is valid and differs from the defaults in both values, so shelf and group 1 prove
    // that the record was not used.
    const std::string entry = "<key>KLastBookMode</key><integer>1</integer><key>KLastBookGroupID</key><integer>2</integer>";
    // 10 << 20 is 10485760 characters in the book's path alone. The entry is otherwise well
    // formed, so the size is the reason for refusing it.
    const std::string big = OneEntry(entry + "<key>oppointedBook</key><string>" + std::string(10 << 20, 'a') +
                                     "</string>");
    const std::string records[] = {
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + entry + "</dict></plist>", // not an array
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict>" + entry + "</dict><dict>" + entry +
            "</dict></array></plist>", // two entries
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><string>x</string></array></plist>",
        OneEntry(entry).substr(0, 60), // cut off
        "\x00\x01garbage",
        big,
    };
    // Building the model once makes the starts below ordinary ones, so the defaults come from the
    // refused record and not from a first launch.
    MakeModel();
    model.reset();
    for (const std::string& record : records) {
        WriteRecordText(record);
        BookManagerViewController& library = Screen();
        // The failure message is cut to 80 characters, because the last record would otherwise
        // print its ten megabytes.
        EXPECT_EQ(library.eDisplayType(), 0) << record.substr(0, 80);
        EXPECT_EQ(library.getCurrentBookGroupID(), 1) << record.substr(0, 80);
        Release();
    }
}

// Two starts over the same defaults: the first sets both flags, the second clears one of them.
TEST_F(BookManagerViewControllerTest, FirstLaunchShowsHelpAndSetsTheFlagsOnce)
{
    pf::CUserDefaults& defaults = ORGloble::userDefaults();
    // Without this entry the next start counts as the first.
    defaults.Remove(u"everLaunched");
    {
        BookManagerViewController& library = Screen();
        EXPECT_TRUE(library.isShowingHelpview());
        // The flag is stored while the first screen is being built, so the next start sees it even
        // if nothing else is done.
        EXPECT_TRUE(defaults.Bool(u"everLaunched"));
        EXPECT_TRUE(defaults.Bool(u"firstLaunch"));
        EXPECT_EQ(library.eDisplayType(), 0);
        EXPECT_EQ(library.getCurrentBookGroupID(), 1);
        // The screen is released inside the block, since the reference to it is dead from here on.
        Release();
    }
    // The next start is no first one.
    BookManagerViewController& library = Screen();
    EXPECT_FALSE(library.isShowingHelpview());
    // The two flags part here: one stays set for good, the other tells whether the present start
    // is the first.
    EXPECT_TRUE(defaults.Bool(u"everLaunched"));
    EXPECT_FALSE(defaults.Bool(u"firstLaunch"));
}

// After loading, the same screen has to be found through the shared pointer and through the
// application's state, since other code reaches it by either way.
TEST_F(BookManagerViewControllerTest, ViewLoadingMakesTheScreenSharedAndFrontMost)
{
    BookManagerViewController& library = Screen();
    EXPECT_EQ(BookManagerViewController::currentBookManager().get(), &library);
    EXPECT_EQ(ORAppState::activeScreen().get(), &library);
    EXPECT_EQ(ORAppState::activeScreenKind(), ORAppState::kScreenLibrary);
    EXPECT_EQ(library.Title(), u"BookMgr");
    EXPECT_EQ(navigation->NavigationBar()->Tag(), BookManagerViewController::kPhoneNavigationBarTag);
    EXPECT_TRUE(library.bInitToolbar());
    ASSERT_NE(library.settingViewController(), nullptr);
    // Each appearance reads the settings anew.
    const auto first = library.settingViewController();
    library.ViewWillAppear(false);
    EXPECT_NE(library.settingViewController(), first);
    // The shelf in front holds the search bar in its header, 260 wide.
    EXPECT_EQ(library.searchBar()->Frame().size.width, 260);
    EXPECT_EQ(library.searchBar()->Superview(), library.bookShelfViewController()->tableHeaderView());
    EXPECT_EQ(library.SupportedInterfaceOrientations(), 30u);
    EXPECT_EQ(library.preferredStatusBarStyle(), 1);
}

// The screen must be able to appear when its navigation controller has no view yet, and put its
// tool bar in its own view.
TEST_F(BookManagerViewControllerTest, AppearsBeforeItsNavigationControllerHasAView)
{
    // The navigation bar is made with the navigation controller's view: none yet.
    BookManagerViewController& library = Screen(false);
    // The appearance is announced without asking for the view, because asking would create it and
    // spoil the case.
    navigation->ViewWillAppear(false);
    EXPECT_TRUE(library.bInitToolbar());
    ASSERT_NE(library.bookMgrNaviViewController(), nullptr);
    // Being a descendant of the library's view shows that the tool bar found a place without the
    // navigation bar.
    EXPECT_TRUE(library.bookMgrNaviViewController()->View()->IsDescendantOf(library.View().get()));
    EXPECT_EQ(library.getCurrentBookGroupID(), 1);
}

// Commands above 1 become 1 when the screen returns, while 0 and 1 stay as they are.
TEST_F(BookManagerViewControllerTest, AnOpenCommandFallsBackToEditingWhenTheScreenReturns)
{
    BookManagerViewController& library = Screen();
    const int cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 1}};
    for (const auto& c : cases) {
        // The command is set anew on each pass, because the appearance before has changed it.
        library.setECommandType(c[0]);
        library.ViewDidAppear(false);
        EXPECT_EQ(library.eCommandType(), c[1]) << c[0];
    }
}

TEST_F(BookManagerViewControllerTest, TwoQuickRescansRunOnceWithOneIndicator)
{
    BookManagerViewController& library = Screen();
    // The help book of the first start recorded first.
    library.checkBookState();
    // The first start's own work is finished here, so the counts taken next are not changed by it.
    ASSERT_TRUE(SettleRescan());
    const int before = library.rescansStarted();
    // The list may be null when no books are shown, and that counts as zero.
    const size_t shown = library.arrBooksDisplay() ? library.arrBooksDisplay()->size() : 0;
    Put("Documents/new.pdf");
    library.checkBookState();
    // The second request arrives while the first is running and starts no further rescan; the
    // counter goes up by one.
    library.checkBookState();
    EXPECT_EQ(library.rescansStarted(), before + 1);
    EXPECT_FALSE(library.bfinishedCheckedBookState());
    // The indicator, once, centred above the tool bar.
    loop.RunUntil([&] { return navigation->View()->ViewWithTag(BookManagerViewController::kIndicatorTag) != nullptr ||
                               !library.isRescanRunning(); },
                  1);
    int indicators = 0;
    for (const auto& view : navigation->View()->Subviews()) {
        if (view->Tag() != BookManagerViewController::kIndicatorTag)
            continue;
        {
            ++indicators;
            EXPECT_EQ(view->Frame().origin.x, 145);
            EXPECT_EQ(view->Frame().origin.y, 223);
            EXPECT_EQ(view->AutoresizingMask(), 45u);
        }
    }
    // At most one, not exactly one, because the rescan may already have ended. Two would mean that
    // the second request had added its own.
    EXPECT_LE(indicators, 1);
    pf::CLogCapture log;
    ASSERT_TRUE(SettleRescan());
    // The end of the rescan takes the indicator away and sets the finished flag again.
    EXPECT_EQ(navigation->View()->ViewWithTag(BookManagerViewController::kIndicatorTag), nullptr);
    EXPECT_TRUE(library.bfinishedCheckedBookState());
    // The new book reached the display list and the shelf.
    ASSERT_NE(library.arrBooksDisplay(), nullptr);
    // One file was added, so the list grows by one; a higher number would mean that the book was
    // recorded twice.
    ASSERT_EQ(library.arrBooksDisplay()->size(), shown + 1);
    // The shelf must hold the same list as the screen, and one body for each book in it.
    EXPECT_EQ(library.bookShelfViewController()->arrSrcData(), library.arrBooksDisplay());
    EXPECT_EQ(library.bookShelfViewController()->arrForBookBodys.size(), shown + 1);
    // Once it ended, a new request runs again.
    library.checkBookState();
    EXPECT_EQ(library.rescansStarted(), before + 2);
    // The last rescan is waited for as well, so that none is still running when the fixture is
    // taken down.
    ASSERT_TRUE(SettleRescan());
}

// While search results are on display, a finished rescan clears the list instead of filling it
// with the group's books.
TEST_F(BookManagerViewControllerTest, RescanWithSearchResultsShownEmptiesTheDisplay)
{
    BookManagerViewController& library = Screen();
    // A rescan begun by the screen itself is finished first, so that it cannot run with the
    // changed type.
    ASSERT_TRUE(SettleRescan());
    library.setEBooksArrayType(1);
    Put("Documents/found.pdf");
    // The capture starts before the rescan so that it catches the line written during it.
    pf::CLogCapture log;
    library.checkBookState();
    ASSERT_TRUE(SettleRescan());
    // The list is null, not empty, even though a new file was found.
    EXPECT_EQ(library.arrBooksDisplay(), nullptr);
    bool logged = false;
    // One matching line is enough, and text around it does not matter.
    for (const std::string& line : log.Lines())
        logged = logged || line.find("changed -----checkBooks") != std::string::npos;
    EXPECT_TRUE(logged);
}

// The notifications go through the shared centre as the senders would post them, so the
// registration is tested along with the handlers.
TEST_F(BookManagerViewControllerTest, ObservedNotificationsReachTheirHandlers)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    // Ten groups of the user's make the strip longer than one page of five, so there is a next
    // page to go to.
    for (int i = 0; i < 10; ++i)
        AddGroup(pf::FromUTF8("g" + std::to_string(i)).c_str());
    BookManagerViewController& library = Screen();
    ASSERT_TRUE(SettleRescan());
    auto& center = pf::CNotificationCenter::Default();
    center.Post(BookMgrCustomGroupView::kGotoNextGroupPageNotification);
    // A page is five groups: the index goes from 0 to 5 and back to 0.
    EXPECT_EQ(library.nGroupCountFromIndex(), 5);
    center.Post(BookMgrCustomGroupView::kGotoPrevGroupPageNotification);
    EXPECT_EQ(library.nGroupCountFromIndex(), 0);

    // A group chosen on the strip becomes current; without an object only a rescan starts.
    pf::CNotification chosen;
    // No object is set yet, so the first post carries no group id and the current group stays at
    // 1.
    chosen.name = BookMgrCustomGroupButtonBase::kGroupChangedNotification;
    center.Post(chosen);
    EXPECT_EQ(library.getCurrentBookGroupID(), 1);
    ASSERT_TRUE(SettleRescan());
    // The object carries the group's id as an integer. Both the screen and its model have to
    // follow it.
    chosen.object = pf::CValue::Integer(4);
    center.Post(chosen);
    EXPECT_EQ(library.getCurrentBookGroupID(), 4);
    EXPECT_EQ(library.bookSrcData()->currentGroupID(), 4);
    ASSERT_TRUE(SettleRescan());

    // Back from a book: the list shows where that book is.
    Put("Documents/a.pdf");
    Put("Documents/b.pdf");
    // The model goes back to group 1, where the two new files belong, before they are scanned.
    library.bookSrcData()->setCurrentGroupID(1);
    library.checkBookState();
    ASSERT_TRUE(SettleRescan());
    library.toggleBookShelforBookList(1);
    ASSERT_TRUE(SettleRescan());
    chosen.object = pf::CValue::Integer(1);
    // This brings the screen itself back to group 1, so that its list holds both files.
    center.Post(chosen);
    ASSERT_TRUE(SettleRescan());
    // The next line reads the second entry, so the test stops here if the list is too short.
    ASSERT_GE(library.arrBooksDisplay()->size(), 2u);
    // The screen finds the row by the book's path. The second book is chosen because row 0 could
    // also be the result of no scrolling.
    library.setCurBookInfoPath((*library.arrBooksDisplay())[1]->path());
    center.Post(BookManagerViewController::kReturnToMgrNotification);
    EXPECT_EQ(library.booksListViewController()->scrolledTo(), 1);

    // Unloaded, the screen hears nothing more.
    library.viewDidUnload();
    center.Post(BookMgrCustomGroupView::kGotoNextGroupPageNotification);
    // If the post were still heard, the index would be 5 again.
    EXPECT_EQ(library.nGroupCountFromIndex(), 0);
}

// The worker of a rescan may hold the last reference to the screen. The screen's end must still
// take place on the main thread.
TEST_F(BookManagerViewControllerTest, AScreenLetGoDuringARescanEndsOnTheMainThread)
{
    // A default id belongs to no running thread, so the final comparison cannot pass unless the
    // teardown has set it.
    std::thread::id endedOn;
    bool ended = false;
    // The callback writes to variables of this test, so the test has to wait for it before
    // returning.
    BookManagerViewController::setKitTeardown([&] {
        endedOn = std::this_thread::get_id();
        ended = true;
    });
    Put("Documents/slow.pdf");
    // The rescan is left running on purpose; waiting for it would remove the case under test.
    Screen().checkBookState();
    // Every reference of the test and the application let go at once.
    pf::CApplication::Shared().SetKeyWindow(nullptr);
    window.reset();
    navigation.reset();
    screen.reset();
    BookManagerViewController::releaseCurrentBookManager();
    // The loop is run in slices of 0.01 s and stops at the teardown, or after about 20 s if that
    // does not come.
    for (int i = 0; i < 2000 && !ended; ++i)
        loop.RunUntil([&] { return ended; }, 0.01);
    ASSERT_TRUE(ended);
    EXPECT_EQ(endedOn, std::this_thread::get_id());
}

// The destructor and the teardown hook write to one log, so their order can be read from it.
TEST_F(BookManagerViewControllerTest, TeardownLetsTheReadingScreenGoBeforeTheKit)
{
    // The log is held by a shared pointer, so it is still there when the destructor writes to it.
    struct ReadingScreen : pf::CViewController {
        explicit ReadingScreen(std::shared_ptr<std::vector<std::string>> log) : log(std::move(log)) {}
        ~ReadingScreen() override { log->push_back("reading"); }
        std::shared_ptr<std::vector<std::string>> log;
    };
    // The test keeps no reference of its own, so the screen's teardown really ends the reading
    // controller.
    Screen().setReadingController(std::make_shared<ReadingScreen>(teardowns));
    Release();
    // Comparing the whole list also shows that both happened exactly once.
    EXPECT_EQ(*teardowns, (std::vector<std::string>{"reading", "kit"}));
}

}  // namespace ORVIA_UNITY_ID
