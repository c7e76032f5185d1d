// The library screen's groups on the shelf and the list: the shelf/list
// switch, showing a group, the tablet's strip pages and the frames.
#include "Classes/BookManager/BookManagerViewController.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

class BookManagerGroupsTest : public LibraryScreenFixture {
protected:
    // Groups 3 and up of the user's, count of them.
    void AddGroups(int count)
    {
        // Groups are inserted through the fixture's own database handle, which is let go at the
        // end. A test must call this before Screen() if the screen is to find the groups when it
        // is built.
        Open();
        for (int i = 0; i < count; ++i) {
            BookGroupInfo group;
            group.setGroupName(pf::FromUTF8("group " + std::to_string(i)));
            // Ids run from 3, so AddGroups(10) makes 3 to 12. A failing ASSERT leaves only this
            // helper, not the test that called it.
            ASSERT_TRUE(database->insertGroupInfo(group, 3 + i));
        }
        database.reset();
    }
    // The books of the library recorded by a rescan.
    void Scan(BookManagerViewController& library)
    {
        // checkBookState only starts the rescan. Waiting for it here means that the books are
        // recorded when the test goes on, and that this rescan is not counted among later ones.
        library.checkBookState();
        ASSERT_TRUE(SettleRescan());
    }
};

// Both start as true, so a false can only have come from a notification.
struct Arrows {
    bool prev = true, next = true;
};

} // namespace

TEST_F(BookManagerGroupsTest, SwitchingToTheListKeepsEditingAndBackRebuildsTheShelf)
{
    Put("Documents/a.pdf");
    Put("Documents/b.txt");
    BookManagerViewController& library = Screen();
    Scan(library);
    // Kept to compare with the number of books on the shelf after the switch to the list and back.
    const size_t books = library.arrBooksDisplay()->size();
    ASSERT_GE(books, 2u);
    library.setECommandType(BookManagerViewController::kCommandSorting);
    // Counts are compared with this starting value because building the screen and Scan() have
    // already caused rescans.
    const int rescans = library.rescansStarted();

    library.toggleBookShelforBookList(BookManagerViewController::kDisplayList);
    const auto& list = library.booksListViewController();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(library.curBookMgrContententViewController(), list);
    EXPECT_EQ(library.eDisplayType(), 1);
    // The sort menu left open is plain editing now, and the list edits at once.
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    EXPECT_TRUE(list->isEditing());
    // The same array, not an equal one: the list shows the very books that the library holds.
    EXPECT_EQ(list->arrSrcData(), library.arrBooksDisplay());
    EXPECT_GE(list->reloadCount(), 1);
    EXPECT_TRUE(library.bookShelfViewController()->View()->IsHidden());
    EXPECT_FALSE(list->View()->IsHidden());
    EXPECT_EQ(library.rescansStarted(), rescans + 1);
    // Each switch starts a rescan. It has to finish before the next one, so that every step is
    // counted on its own.
    ASSERT_TRUE(SettleRescan());

    // The same type again only rescans.
    const int listReloads = list->reloadCount();
    library.toggleBookShelforBookList(BookManagerViewController::kDisplayList);
    EXPECT_EQ(list->reloadCount(), listReloads);
    EXPECT_EQ(library.rescansStarted(), rescans + 2);
    ASSERT_TRUE(SettleRescan());

    library.toggleBookShelforBookList(BookManagerViewController::kDisplayShelf);
    const auto& shelf = library.bookShelfViewController();
    EXPECT_EQ(library.curBookMgrContententViewController(), shelf);
    // Leaving the list cleans it once, and the shelf builds its book bodies anew, one for each
    // book counted at the start. The scroll-to-top tap passes from the list to the shelf at the
    // same time, so just the visible one of the two answers it.
    EXPECT_EQ(list->cleanCount(), 1);
    EXPECT_FALSE(list->scrollsToTopWhenTapped());
    EXPECT_TRUE(shelf->scrollsToTopWhenTapped());
    EXPECT_EQ(shelf->arrForBookBodys.size(), books);
    EXPECT_TRUE(list->View()->IsHidden());
    EXPECT_FALSE(shelf->View()->IsHidden());
    EXPECT_EQ(library.eCommandType(), BookManagerViewController::kCommandEditing);
    // The shelf/list switch drives the same toggle.
    library.switchBettweenShelfAndList()->set_curStatus(1);
    // Called by hand in the role of the switch's listener. Status 1 stands for the list, the same
    // value that eDisplayType() gave above.
    library.statusHasBeenChanged(*library.switchBettweenShelfAndList());
    EXPECT_EQ(library.curBookMgrContententViewController(), list);
}

TEST_F(BookManagerGroupsTest, ShowingAGroupWhileSortingReloadsOnTabletsOnly)
{
    for (const auto profile : {pf::EDeviceProfile::kPhone, pf::EDeviceProfile::kTablet}) {
        // The device has to be set before Screen(), as the screen is built for the device current
        // at that moment.
        pf::SetCurrentDevice(pf::DeviceProfile(profile));
        BookManagerViewController& library = Screen();
        const auto& shelf = library.bookShelfViewController();
        // The sort menu is open when the group is shown. On the phone the shelf then neither
        // reloads nor receives a source array. On the tablet it gets both.
        library.setECommandType(BookManagerViewController::kCommandSorting);
        const int reloads = shelf->reloadCount();
        library.displayBooksByGroupID(2);
        const bool tablet = profile == pf::EDeviceProfile::kTablet;
        EXPECT_EQ(shelf->reloadCount(), reloads + (tablet ? 1 : 0));
        EXPECT_EQ(shelf->arrSrcData() != nullptr, tablet);
        EXPECT_EQ(library.arrBooksOperation(), nullptr);
        // Ends this screen so that the next round builds a new one for the other device.
        Release();
    }
}

TEST_F(BookManagerGroupsTest, StripOfTwelveGroupsPagesByFive)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    // Ten groups and the two with ids 1 and 2 make twelve, which gives pages of 5, 5 and 2.
    AddGroups(10);
    Arrows arrows;
    auto& center = pf::CNotificationCenter::Default();
    // Observed before the screen is built, so that the arrow states announced for the first page
    // are caught. The handles are declared after arrows, which both lambdas hold by reference, and
    // so are destroyed before it.
    auto prev = center.Observe(BookMgrCustomGroupView::kEnabledPrevGroupPageButtonNotification, nullptr,
                               [&](const pf::CNotification& n) { arrows.prev = n.object.AsBool(); });
    auto next = center.Observe(BookMgrCustomGroupView::kEnabledNextGroupPageButtonNotification, nullptr,
                               [&](const pf::CNotification& n) { arrows.next = n.object.AsBool(); });
    BookManagerViewController& library = Screen();
    const auto& strip = library.bookMgrToolBarViewController()->customGropView;
    ASSERT_NE(strip, nullptr);

    struct Page {
        int start;
        bool prev, next;
        std::vector<int32_t> ids;
    };
    // Ids 1 and 2, then the user's 3 to 12 in their order.
    const Page pages[] = {{0, false, true, {1, 2, 3, 4, 5}},
                          {5, true, true, {6, 7, 8, 9, 10}},
                          {10, true, false, {11, 12}}};
    EXPECT_EQ(library.nGroupCountFromIndex(), 0);
    // The first round checks the page as the screen built it, without a step. Each later round
    // steps once and expects the start to move by 5. The last page holds two ids and does not
    // shift back to fill up.
    for (size_t i = 0; i < 3; ++i) {
        const Page& page = pages[i];
        if (i > 0)
            library.gotoNextGroupPage();
        EXPECT_EQ(library.nGroupCountFromIndex(), page.start);
        EXPECT_EQ(arrows.prev, page.prev) << page.start;
        EXPECT_EQ(arrows.next, page.next) << page.start;
        // Each arrow is checked twice, in the notification and in the strip's own button, which is
        // hidden when there is no page on that side.
        EXPECT_EQ(strip->buttonLeft().IsHidden(), !page.prev);
        EXPECT_EQ(strip->buttonRight().IsHidden(), !page.next);
        std::vector<int32_t> ids;
        for (const auto& button : strip->buttonArray())
            ids.push_back(button->nID);
        EXPECT_EQ(ids, page.ids) << page.start;
    }
    // The current group's button is marked; choosing it again changes only the mark and rescans.
    EXPECT_FALSE(strip->buttonArray()[0]->IsSelected());
    // Two steps take the start from 10 to 5 and to 0. On the last page the first button belonged
    // to group 11. Here it is group 1 again, the current group, and carries the mark.
    library.gotoPrevGroupPage();
    library.gotoPrevGroupPage();
    EXPECT_TRUE(strip->buttonArray()[0]->IsSelected());
    // Held to compare by identity: choosing the same group keeps this array, while choosing
    // another one puts a different array in its place.
    const auto display = library.arrBooksDisplay();
    ASSERT_TRUE(SettleRescan());
    strip->buttonArray()[0]->clickButton();
    EXPECT_EQ(library.arrBooksDisplay(), display);
    ASSERT_TRUE(SettleRescan());
    // The fourth button of the first page has id 4. The mark has to leave the first button as well
    // as appear on this one.
    strip->buttonArray()[3]->clickButton();
    EXPECT_EQ(library.getCurrentBookGroupID(), 4);
    EXPECT_TRUE(strip->buttonArray()[3]->IsSelected());
    EXPECT_FALSE(strip->buttonArray()[0]->IsSelected());
    EXPECT_NE(library.arrBooksDisplay(), display);
    // Going before the first page keeps the start at 0.
    library.gotoPrevGroupPage();
    // A step of 5 back from 0 would give -5, so the start is held at 0 and the left arrow stays
    // off.
    EXPECT_EQ(library.nGroupCountFromIndex(), 0);
    EXPECT_FALSE(arrows.prev);
}

TEST_F(BookManagerGroupsTest, TheGroupTitleFollowsTheCurrentGroup)
{
    BookManagerViewController& library = Screen();
    // Group 1 is current without having been chosen, so the title is compared with the name
    // recorded for it. A group without a name is expected to give an empty title.
    const auto local = library.bookSrcData()->getBookGroupInfoByID(1);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(library.bookMgrNaviViewController()->groupTitleLabel->Text(), local->groupName().value_or(u""));
    // The text is passed unchanged to the page label in the tool bar's shelf information.
    library.setShelfPageString(u"3/7");
    EXPECT_EQ(library.bookMgrToolBarViewController()->bookshelfInfo->labelPage->Text(), u"3/7");
}

// One device, system and orientation with the frames expected for them. The view and the bar are
// compared after resetNavigationController, the shelf bounds before it.
struct FrameCase {
    pf::EDeviceProfile profile;
    double coreFoundation;
    pf::EInterfaceOrientation orientation;
    pf::CRect shelf;
    pf::CRect view;
    pf::CRect bar; // empty: not set by the layout
};

TEST_F(BookManagerGroupsTest, FramesByDeviceOrientationAndPlatform)
{
    using O = pf::EInterfaceOrientation;
    const pf::CRect none{};
    // On tablets the CoreFoundation version decides. At 847.2 the bar is placed and the shelf
    // starts at 81, the bar's 20 plus its height of 61. At 675 and 600 the shelf starts at 61 and
    // the bar is left alone. On phones the bar gets a height of 45 at both versions and the shelf
    // starts at 0. The phone's shelf stays 320 by 480 even in landscape, while its view turns to
    // 480 by 300, and the tall phone's view keeps the height of 460.
    const FrameCase cases[] = {
        {pf::EDeviceProfile::kTablet, 847.2, O::kPortrait, pf::MakeRect(0, 81, 768, 1004), pf::MakeRect(0, 20, 768, 1004),
         pf::MakeRect(0, 20, 768, 61)},
        {pf::EDeviceProfile::kTablet, 847.2, O::kLandscapeLeft, pf::MakeRect(0, 81, 1024, 748),
         pf::MakeRect(0, 20, 1024, 748), pf::MakeRect(0, 20, 1024, 61)},
        {pf::EDeviceProfile::kTablet, 675.0, O::kPortraitUpsideDown, pf::MakeRect(0, 61, 768, 1004),
         pf::MakeRect(0, 20, 768, 1004), none},
        {pf::EDeviceProfile::kTablet, 600.0, O::kLandscapeRight, pf::MakeRect(0, 61, 1024, 748),
         pf::MakeRect(0, 20, 1024, 748), none},
        {pf::EDeviceProfile::kPhone, 847.2, O::kPortrait, pf::MakeRect(0, 0, 320, 480), pf::MakeRect(0, 20, 320, 460),
         pf::MakeRect(0, 20, 320, 45)},
        {pf::EDeviceProfile::kPhone, 600.0, O::kLandscapeLeft, pf::MakeRect(0, 0, 320, 480),
         pf::MakeRect(0, 20, 480, 300), pf::MakeRect(0, 20, 480, 45)},
        {pf::EDeviceProfile::kPhoneTall, 847.2, O::kPortrait, pf::MakeRect(0, 0, 320, 568),
         pf::MakeRect(0, 20, 320, 460), pf::MakeRect(0, 20, 320, 45)},
    };
    for (const FrameCase& c : cases) {
        // A copy of the profile, so the changed version does not reach other cases that use the
        // same device.
        pf::CDeviceFacts device = pf::DeviceProfile(c.profile);
        device.coreFoundationVersion = c.coreFoundation;
        pf::SetCurrentDevice(device);
        BookManagerViewController& library = Screen();
        // The window and the shelf each keep an orientation of their own, so both are turned
        // before the bounds are asked for.
        window->RotateTo(c.orientation);
        library.bookShelfViewController()->curInterfaceOrientation = c.orientation;
        const std::string label = std::to_string(int(c.profile)) + "/" + std::to_string(int(c.orientation)) + "/" +
                                  std::to_string(int(c.coreFoundation));
        EXPECT_EQ(library.getBookShelfViewBounds(), c.shelf) << label;
        // A frame that no layout would give. If it is still there after the reset, the layout did
        // not touch the bar, which is what an empty bar in the table stands for.
        navigation->NavigationBar()->SetFrame(pf::MakeRect(1, 1, 1, 1));
        library.resetNavigationController();
        EXPECT_EQ(library.View()->Frame(), c.view) << label;
        EXPECT_EQ(navigation->NavigationBar()->Frame(), c.bar == none ? pf::MakeRect(1, 1, 1, 1) : c.bar) << label;
        // The tag is set in every case, including those where the bar's frame is left as it was.
        EXPECT_EQ(navigation->NavigationBar()->Tag(), device.IsTablet() ? 6001 : 6002) << label;
        Release();
    }
}

}  // namespace ORVIA_UNITY_ID
