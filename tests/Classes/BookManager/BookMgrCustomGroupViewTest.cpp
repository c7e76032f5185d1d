/*
 * Checks the strip of group buttons that sits between two paging arrows, and the notifications
 * that tie it to the rest of the library. A page of groups is laid out as a header, bodies and a
 * footer, with buttons added or removed to fit the count. Arrows are shown or hidden by
 * notifications and post others when tapped, while a button posts its group's ID and follows the
 * selection it is told of. Everything goes through the process-wide notification center, so a
 * strip must stop listening when it is destroyed.
 */
#include "Classes/BookManager/BookMgrCustomGroupView.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// Makes groups with consecutive IDs. The name carries only the last digit of the ID, so ID 2 and
// ID 12 are both "G2"; tests tell such groups apart by ID.
BookGroupList Groups(int first, int count)
{
    BookGroupList groups;
    for (int i = 0; i < count; ++i) {
        auto group = std::make_shared<BookGroupInfo>();
        group->setGroupID(first + i);
        group->setGroupName(u"G" + std::u16string(1, char16_t(u'0' + (first + i) % 10)));
        groups.push_back(group);
    }
    return groups;
}

std::vector<double> Xs(const BookMgrCustomGroupView& strip)
{
    std::vector<double> xs;
    for (const auto& button : strip.buttonArray())
        xs.push_back(button->Frame().origin.x);
    return xs;
}

// The tests read the result straight after posting, so they rely on observers being called before
// Post returns.
void Post(const char16_t* name, pf::CValue object)
{
    pf::CNotification note;
    note.name = name;
    note.object = std::move(object);
    pf::CNotificationCenter::Default().Post(note);
}

} // namespace

TEST(BookMgrCustomGroupViewTest, BuiltWithHeaderFooterAndArrows)
{
    auto strip = BookMgrCustomGroupView::initWithFrame(pf::MakeRect(0, 0, 440, 44));
    ASSERT_EQ(strip->buttonArray().size(), 2u);
    // The buttons have 352 points, from 44 to 396. The header takes 73 and the footer 72, which
    // leaves 207, room for three bodies of 69: five buttons in all.
    EXPECT_EQ(strip->maxNumberOfButtons(), 5);
    const auto& header = *strip->buttonArray()[0];
    const auto& footer = *strip->buttonArray()[1];
    EXPECT_EQ(header.eType(), BookMgrCustomGroupButtonBase::kHeader);
    EXPECT_EQ(footer.eType(), BookMgrCustomGroupButtonBase::kFooter);
    EXPECT_EQ(header.nID, 1);
    EXPECT_EQ(footer.nID, 2);
    EXPECT_EQ(header.Frame(), pf::MakeRect(44, 0, 73, 44));
    EXPECT_EQ(footer.Frame(), pf::MakeRect(117, 0, 72, 44));
    EXPECT_TRUE(header.hasSeparator());
    EXPECT_FALSE(footer.hasSeparator());
    EXPECT_EQ(strip->buttonLeft().Frame(), pf::MakeRect(0, 0, 39, 30));
    // The right arrow is set against the far edge: 440 less its width of 39 is 401.
    EXPECT_EQ(strip->buttonRight().Frame(), pf::MakeRect(401, 0, 39, 30));
}

TEST(BookMgrCustomGroupViewTest, PagesGrowAndShrinkBetweenHeaderAndFooter)
{
    auto strip = BookMgrCustomGroupView::initWithFrame(pf::MakeRect(0, 0, 440, 44));
    const BookGroupList five = Groups(1, 5);
    // The second argument is the ID of the selected group, not an index: ID 3 is the third button,
    // at index 2.
    strip->insertGroupByArray(&five, 3);
    ASSERT_EQ(strip->buttonArray().size(), 5u);
    // The header ends at 44 + 73 = 117, and each body adds 69: 186, 255, 324. The footer then ends
    // at 324 + 72 = 396.
    EXPECT_EQ(Xs(*strip), (std::vector<double>{44, 117, 186, 255, 324}));
    const auto& footer = *strip->buttonArray().back();
    EXPECT_EQ(footer.Frame().origin.x + footer.Frame().size.width, 396);
    EXPECT_EQ(strip->buttonRight().Frame().origin.x, 401);
    for (size_t j = 0; j < 5; ++j) {
        const auto& button = *strip->buttonArray()[j];
        EXPECT_EQ(button.nID, static_cast<int32_t>(j + 1));
        EXPECT_EQ(button.IsSelected(), j == 2);
        // The types as numbers: 0 is the header, 1 a body and 2 the footer.
        EXPECT_EQ(button.eType(), j == 0 ? 0 : j == 4 ? 2 : 1);
    }
    EXPECT_EQ(strip->buttonArray()[1]->text(), u"G2");

    // A page of two: the bodies go and the footer comes back.
    const BookGroupList two = Groups(11, 2);
    strip->insertGroupByArray(&two, 12);
    ASSERT_EQ(strip->buttonArray().size(), 2u);
    EXPECT_EQ(Xs(*strip), (std::vector<double>{44, 117}));
    EXPECT_EQ(strip->buttonArray()[1]->nID, 12);
    EXPECT_TRUE(strip->buttonArray()[1]->IsSelected());
    // The subviews are counted as well as the array, since a body dropped from the array alone
    // would still be drawn on the strip.
    size_t buttons = 0;
    for (const auto& view : strip->Subviews())
        buttons += dynamic_cast<BookMgrCustomGroupButtonBase*>(view.get()) != nullptr;
    EXPECT_EQ(buttons, 2u);

    // One group on a strip of two changes nothing; no array neither.
    const BookGroupList one = Groups(7, 1);
    strip->insertGroupByArray(&one, 7);
    strip->insertGroupByArray(nullptr, 7);
    EXPECT_EQ(Xs(*strip), (std::vector<double>{44, 117}));
    // The IDs of the earlier page remain, so the call with a single group was ignored as a whole
    // and not applied to the header.
    EXPECT_EQ(strip->buttonArray()[0]->nID, 11);
}

TEST(BookMgrCustomGroupViewTest, ArrowsFollowTheirNotificationsAndPostPaging)
{
    auto strip = BookMgrCustomGroupView::initWithFrame(pf::MakeRect(0, 0, 440, 44));
    Post(BookMgrCustomGroupView::kEnabledPrevGroupPageButtonNotification, pf::CValue::Boolean(false));
    EXPECT_TRUE(strip->buttonLeft().IsHidden());
    EXPECT_FALSE(strip->buttonRight().IsHidden());
    // A notification whose object holds no boolean is ignored: the arrow stays hidden as the last
    // valid one left it.
    Post(BookMgrCustomGroupView::kEnabledPrevGroupPageButtonNotification, pf::CValue());
    EXPECT_TRUE(strip->buttonLeft().IsHidden());
    Post(BookMgrCustomGroupView::kEnabledPrevGroupPageButtonNotification, pf::CValue::Boolean(true));
    EXPECT_FALSE(strip->buttonLeft().IsHidden());
    Post(BookMgrCustomGroupView::kEnabledNextGroupPageButtonNotification, pf::CValue::Boolean(false));
    EXPECT_TRUE(strip->buttonRight().IsHidden());

    std::vector<std::u16string> heard;
    // An empty name observes every notification, so the list also proves that a tap posts nothing
    // besides its own paging request.
    auto token = pf::CNotificationCenter::Default().Observe(
        {}, nullptr, [&](const pf::CNotification& note) { heard.push_back(note.name); });
    strip->buttonLeft().SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    strip->buttonRight().SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_EQ(heard, (std::vector<std::u16string>{BookMgrCustomGroupView::kGotoPrevGroupPageNotification,
                                                  BookMgrCustomGroupView::kGotoNextGroupPageNotification}));
    // A strip that is gone hears nothing.
    strip.reset();
    Post(BookMgrCustomGroupView::kEnabledNextGroupPageButtonNotification, pf::CValue::Boolean(true));
}

TEST(BookMgrCustomGroupViewTest, ButtonsPostTheirGroupAndFollowTheSelection)
{
    // A body button works without a strip: it gets only a height, and its width of 69 is its own.
    BookMgrCustomGroupButtonBody button(44);
    button.nID = 7;
    pf::CValue posted;
    auto token = pf::CNotificationCenter::Default().Observe(
        BookMgrCustomGroupButtonBase::kGroupChangedNotification, nullptr,
        [&](const pf::CNotification& note) { posted = note.object; });
    button.SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_EQ(posted, pf::CValue::Integer(7));
    auto group = std::make_shared<BookGroupInfo>();
    group->setGroupID(7);
    button.handleBookMgrGroupChanged(group);
    EXPECT_TRUE(button.IsSelected());
    // A change that brings no group leaves the selection as it was, rather than clearing it.
    button.handleBookMgrGroupChanged(nullptr);
    EXPECT_TRUE(button.IsSelected());
    // The same group object is given a new ID; the button compares IDs, 8 against its own 7, and
    // so loses its selection.
    group->setGroupID(8);
    button.handleBookMgrGroupChanged(group);
    EXPECT_FALSE(button.IsSelected());
    EXPECT_EQ(button.Frame().size.width, 69);
    EXPECT_EQ(button.titleLabel().Frame().size.width, 69);
}

}  // namespace ORVIA_UNITY_ID
