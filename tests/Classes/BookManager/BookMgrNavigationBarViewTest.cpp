// The library's navigation bar: its editing buttons by device and
// orientation, their titles with the selection's count, and what entering
// and leaving editing shows and hides.
#include "Classes/BookManager/BookMgrNavigationBarView.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Format.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

using namespace pf;
namespace {

// Owns the bar under test. A reference returned by Bar is good until the next call to Bar, which
// replaces the shared pointer, so a test that compares devices finishes with one bar before asking
// for the other.
class BookMgrNavigationBarViewTest : public ::testing::Test {
protected:
    // The current device is global, and several tests leave a tablet behind, so it goes back to
    // the phone for whatever runs next in the process.
    ~BookMgrNavigationBarViewTest() override { SetCurrentDevice(DeviceProfile(EDeviceProfile::kPhone)); }
    // The device has to be set before the bar is made, because the bar's buttons depend on it.
    // View is called for its effect: the tests read the buttons straight afterwards.
    BookMgrNavigationBarView& Bar(EDeviceProfile profile)
    {
        SetCurrentDevice(DeviceProfile(profile));
        bar = std::make_shared<BookMgrNavigationBarView>();
        bar->View();
        return *bar;
    }
    // Builds the expected title from a localized string, with the count as its one argument, so
    // the tests need not spell out the text of any one language.
    static std::u16string Titled(const char16_t* key, int count)
    {
        return Format(CBundle::Main().LocalizedString(key), {count});
    }
    std::shared_ptr<BookMgrNavigationBarView> bar;
};

} // namespace

TEST_F(BookMgrNavigationBarViewTest, EditingButtonsSitByDeviceAndOrientation)
{
    // Landscape adds 256 to each tablet x, the difference between a 1024 and a 768 point wide
    // screen, so the buttons keep their distance from the right edge: 698 + 50 = 748 and 954 + 50
    // = 1004 both stop 20 points short.
    const struct {
        bool tablet;
        EInterfaceOrientation orientation;
        double move, remove, done, y;
    } cases[] = {
        {true, EInterfaceOrientation::kPortrait, 508, 608, 698, 15},
        {true, EInterfaceOrientation::kPortraitUpsideDown, 508, 608, 698, 15},
        {true, EInterfaceOrientation::kLandscapeLeft, 764, 864, 954, 15},
        {true, EInterfaceOrientation::kLandscapeRight, 764, 864, 954, 15},
        {false, EInterfaceOrientation::kLandscapeLeft, 10, 110, 260, 6},
    };
    for (const auto& c : cases) {
        const auto frames = BookMgrNavigationBarView::editButtonFrames(c.tablet, c.orientation);
        EXPECT_EQ(frames.move, MakeRect(c.move, c.y, 90, 30));
        EXPECT_EQ(frames.remove, MakeRect(c.remove, c.y, 70, 30));
        EXPECT_EQ(frames.done, MakeRect(c.done, c.y, 50, 30));
    }
    // A tablet turned to landscape and back moves the three buttons.
    BookMgrNavigationBarView& tablet = Bar(EDeviceProfile::kTablet);
    tablet.resetButtonsFrameWithOrinentation(EInterfaceOrientation::kLandscapeLeft);
    EXPECT_EQ(tablet.buttonMove->Frame().origin.x, 764);
    EXPECT_EQ(tablet.buttonDelete->Frame().origin.x, 864);
    EXPECT_EQ(tablet.buttonCompelete->Frame().origin.x, 954);
    // Going back must give the portrait numbers exactly, which shows that positions come from the
    // orientation asked for and not from shifting the present frames.
    tablet.resetButtonsFrameWithOrinentation(EInterfaceOrientation::kPortrait);
    EXPECT_EQ(tablet.buttonMove->Frame().origin.x, 508);
    EXPECT_EQ(tablet.buttonDelete->Frame().origin.x, 608);
    EXPECT_EQ(tablet.buttonCompelete->Frame().origin.x, 698);
    // Phones keep theirs.
    BookMgrNavigationBarView& phone = Bar(EDeviceProfile::kPhoneTall);
    phone.resetButtonsFrameWithOrinentation(EInterfaceOrientation::kLandscapeLeft);
    EXPECT_EQ(phone.buttonMove->Frame(), MakeRect(10, 6, 90, 30));
}

TEST_F(BookMgrNavigationBarViewTest, MoveAndDeleteTitlesCarryTheCountAndEditingStartsFromZero)
{
    BookMgrNavigationBarView& nav = Bar(EDeviceProfile::kPhoneTall);
    EXPECT_EQ(nav.buttonMove->Title(kControlStateNormal), Titled(u"STRING_BOOKMGR_BUTTON_MOVE", 0));
    nav.toggleEdit();
    nav.operationBooksCount = 3;
    nav.resetButtonsTitle();
    const std::u16string move3 = nav.buttonMove->Title(kControlStateNormal);
    EXPECT_EQ(move3, Titled(u"STRING_BOOKMGR_BUTTON_MOVE", 3));
    // The check above would also pass if the localized string had no place for a number, since
    // both titles would then be the same. Finding the 3 shows that the count really appears.
    EXPECT_NE(move3.find(u'3'), std::u16string::npos);
    EXPECT_EQ(nav.buttonDelete->Title(kControlStateNormal), Titled(u"STRING_BOOKMGR_BUTTON_DELETE", 3));
    nav.toggleEdit();
    nav.toggleEdit();
    // The first toggle leaves editing and the second enters it again; by then the earlier 3 must
    // be gone from the field and from both titles, without a call to resetButtonsTitle here.
    EXPECT_EQ(nav.operationBooksCount, 0);
    EXPECT_EQ(nav.buttonMove->Title(kControlStateNormal), Titled(u"STRING_BOOKMGR_BUTTON_MOVE", 0));
    EXPECT_EQ(nav.buttonDelete->Title(kControlStateNormal), Titled(u"STRING_BOOKMGR_BUTTON_DELETE", 0));
}

TEST_F(BookMgrNavigationBarViewTest, EnteringAndLeavingEditingShowsTheEditingButtons)
{
    for (const EDeviceProfile profile : {EDeviceProfile::kPhoneTall, EDeviceProfile::kTablet}) {
        BookMgrNavigationBarView& nav = Bar(profile);
        const bool tablet = CurrentDevice().IsTablet();
        EXPECT_TRUE(nav.buttonMove->IsHidden());
        nav.toggleEdit();
        EXPECT_TRUE(nav.buttonEdit->IsSelected());
        EXPECT_TRUE(nav.buttonEdit->IsHidden());
        for (const auto& b : {nav.buttonCompelete, nav.buttonMove, nav.buttonDelete})
            EXPECT_FALSE(b->IsHidden());
        EXPECT_TRUE(nav.buttonStore->IsHidden());
        EXPECT_EQ(nav.buttonGroup->IsHidden(), !tablet) << "the group button hides on phones only";
        // A phone bar may have no such buttons: GroupTitleAndPoints finds buttonWifi null on one,
        // so looking at them there would follow a null pointer.
        if (tablet) {
            EXPECT_TRUE(nav.buttonWifi->IsHidden());
            EXPECT_TRUE(nav.buttonSetting->IsHidden());
        }
        // The done button leaves editing.
        nav.buttonCompelete->SendActionsForControlEvents(kControlEventTouchUpInside);
        EXPECT_FALSE(nav.buttonEdit->IsSelected());
        EXPECT_FALSE(nav.buttonEdit->IsHidden());
        for (const auto& b : {nav.buttonCompelete, nav.buttonMove, nav.buttonDelete})
            EXPECT_TRUE(b->IsHidden());
        EXPECT_FALSE(nav.buttonStore->IsHidden());
        EXPECT_FALSE(nav.buttonGroup->IsHidden());
    }
}

TEST_F(BookMgrNavigationBarViewTest, GroupTitleAndPoints)
{
    BookMgrNavigationBarView& tablet = Bar(EDeviceProfile::kTablet);
    EXPECT_EQ(tablet.groupTitleLabel->Frame(), MakeRect(30, 5, 140, 30));
    EXPECT_EQ(tablet.groupTitleLabel->Superview(), tablet.buttonGroup.get());
    EXPECT_EQ(tablet.getSortButtonPoint(), MakePoint(0, 0));
    // This is the top right corner of the move button in portrait: 508 + 90 = 598, at the button's
    // y of 15.
    EXPECT_EQ(tablet.getMoveButtonPoint(), MakePoint(598, 15));
    EXPECT_EQ(tablet.buttonEdit->Title(kControlStateSelected), CBundle::Main().LocalizedString(u"STRING_DONE"));
    tablet.resetRect(MakeRect(0, 0, 1024, 61));
    EXPECT_EQ(tablet.imageBackgroundView->Frame(), MakeRect(0, 0, 1024, 61));
    BookMgrNavigationBarView& phone = Bar(EDeviceProfile::kPhone);
    EXPECT_EQ(phone.groupTitleLabel->Frame(), MakeRect(30, 6, 120, 18));
    EXPECT_EQ(phone.buttonWifi, nullptr);
    ASSERT_NE(phone.editImageInIphone, nullptr);
}

// The skin and history buttons are in the bar on both devices, never shown,
// and a tap on them changes nothing.
TEST_F(BookMgrNavigationBarViewTest, SkinAndHistoryButtonsStayHiddenAndDoNothing)
{
    for (const EDeviceProfile profile : {EDeviceProfile::kPhone, EDeviceProfile::kTablet}) {
        BookMgrNavigationBarView& nav = Bar(profile);
        for (const auto& button : {nav.buttonMagicSkin, nav.buttonReadHistory}) {
            ASSERT_NE(button, nullptr);
            EXPECT_EQ(button->Superview(), nav.View().get());
            EXPECT_TRUE(button->IsHidden());
            // Sent straight to the button, since a hidden one could not be reached by a touch. The
            // checks after the loop then show that editing did not start and no book was counted.
            button->SendActionsForControlEvents(kControlEventTouchUpInside);
        }
        EXPECT_FALSE(nav.buttonEdit->IsSelected());
        EXPECT_EQ(nav.operationBooksCount, 0);
    }
}

}  // namespace ORVIA_UNITY_ID
