/*
 * Drives the bookmark list without a real touch or window: a fixture builds the controller on a
 * virtual clock and run loop, and a delegate double supplies the bookmarks and records every
 * request the controller makes. The tests call the controller's table and button actions directly,
 * then compare the cells, the buttons and the recorded requests. Editing mode runs through most of
 * them, since it decides whether a tap jumps, a title can be typed into and a delete is obeyed.
 */
#include "Classes/BookViewer/BookMarkViewController.h"

#include "Classes/Settings/BookmarkViewCell.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

// Expected texts come from the same bundle as the controller's, so the tests hold in whatever
// language the bundle answers.
std::u16string L(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

pf::CValue Mark(std::u16string title, int64_t page, double date)
{
    pf::CValue m = pf::CValue::Dictionary();
    m.Set(u"title", pf::CValue::Text(std::move(title)));
    m.Set(u"pageNo", pf::CValue::Integer(page));
    m.Set(u"date", pf::CValue::Date(date));
    return m;
}

// Requests are only recorded: a delete or a rename leaves marks as it was, so changes seen in the
// table come from the controller itself.
class BookmarkDelegateDouble : public BookmarkDelegate {
public:
    pf::CValue marks = pf::CValue::Array();
    std::vector<pf::CValue> selected;
    std::vector<int32_t> deleted;
    std::vector<std::pair<std::u16string, int32_t>> renamed;
    int backs = 0;
    pf::CValue getBookMarks() override { return marks; }
    void didSelectBookmark(const pf::CValue& m) override { selected.push_back(m); }
    void deleteBookMark(int32_t index) override { deleted.push_back(index); }
    void editingBookMarkOldTitle(const std::u16string& t, int32_t i) override { renamed.emplace_back(t, i); }
    void back() override { ++backs; }
};

class BookmarkListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loop = std::make_unique<pf::CRunLoop>(clock);
        pf::SetMainRunLoop(loop.get());
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
        delegate = std::make_shared<BookmarkDelegateDouble>();
    }
    // The controller goes first, while the main run loop is still registered. The loop is then
    // unregistered before it is destroyed, so the global pointer never refers to a dead loop.
    void TearDown() override
    {
        list.reset();
        pf::SetMainRunLoop(nullptr);
        loop.reset();
    }
    // Bookmark i gets the title "Mark i", page 10 + i and a date i seconds after 1.7e9. Type and
    // delegate are set before the view appears, and the forced layout creates the cells that Row
    // looks up. Each call replaces the controller, so a reference from an earlier call must not be
    // kept.
    BookMarkViewController& Make(int32_t type, int count)
    {
        delegate->marks = pf::CValue::Array();
        for (int i = 0; i < count; ++i)
            delegate->marks.Append(Mark(u"Mark " + pf::FromUTF8(std::to_string(i)), 10 + i, 1.7e9 + i));
        list = BookMarkViewController::init();
        list->docType = type;
        list->delegate = delegate;
        list->View()->SetFrame(pf::MakeRect(0, 0, 320, 480));
        list->ViewWillAppear(false);
        list->tableView()->LayoutIfNeeded();
        return *list;
    }
    // Gives null when the table has no cell for the row or the cell is of another class. Call
    // LayoutIfNeeded first after any change to the rows.
    BookmarkViewCell* Row(int row) { return dynamic_cast<BookmarkViewCell*>(list->tableView()->CellForRow({0, row})); }

    pf::CVirtualClock clock;
    std::unique_ptr<pf::CRunLoop> loop;
    std::shared_ptr<BookmarkDelegateDouble> delegate;
    std::shared_ptr<BookMarkViewController> list;
};

// Rows of 45 points, one card of one or two rows.
TEST_F(BookmarkListTest, RowsAndPositions)
{
    // Position 0 is a row alone on its card, 1 the top row, 3 a middle row and 2 the bottom one,
    // so four rows read 1, 3, 3, 2.
    const struct {
        int count;
        std::vector<int32_t> positions;
    } cases[] = {{0, {}}, {1, {0}}, {2, {1, 2}}, {4, {1, 3, 3, 2}}};
    for (const auto& c : cases) {
        Make(0, c.count);
        ASSERT_EQ(list->tableView()->NumberOfRows(0), c.count);
        for (int r = 0; r < c.count; ++r) {
            ASSERT_NE(Row(r), nullptr);
            EXPECT_EQ(Row(r)->backgroundView().position(), c.positions[size_t(r)]) << c.count;
            EXPECT_EQ(Row(r)->selectedBackgroundView().position(), c.positions[size_t(r)]);
            EXPECT_TRUE(Row(r)->selectedBackgroundView().isSelectBackgroundView());
            EXPECT_EQ(list->tableView()->RectForRow({0, r}).size.height, 45);
        }
    }
}

// The page text only for VELM and PDF books; the date in local time;
// bookmarks without the keys give empty texts.
TEST_F(BookmarkListTest, RowTexts)
{
    const std::u16string page = pf::Format(u"%@%d%@", {L(u"STRING_PAGE_PRE"), 10, L(u"STRING_PAGE_END")});
    for (const int32_t type : {0, 1, 2, 3}) {
        Make(type, 1);
        EXPECT_EQ(Row(0)->title().Text(), u"Mark 0");
        EXPECT_EQ(Row(0)->page().Text(), type < 2 ? page : u"") << type;
        // 1.7e9 seconds after the start of 1970 is 22:13:20 UTC on 14 November 2023. Shanghai is
        // eight hours ahead, which moves the same moment to 06:13:20 on the next day further down.
        EXPECT_EQ(Row(0)->date().Text(), u"2023-11-14 22:13:20") << type;
    }
    pf::CDeviceFacts device = pf::DeviceProfile(pf::EDeviceProfile::kPhone);
    device.timeZone = "Asia/Shanghai";
    pf::SetCurrentDevice(device);
    EXPECT_EQ(BookMarkViewController::DateText(Mark(u"", 1, 1.7e9)), u"2023-11-15 06:13:20");
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    // Two malformed bookmarks: a dictionary whose date is a text and which has no title, and a
    // plain integer. Both must still get a row, with empty texts.
    pf::CValue bare = pf::CValue::Dictionary();
    bare.Set(u"date", pf::CValue::Text(u"yesterday"));
    delegate->marks = pf::CValue::Array({bare, pf::CValue::Integer(4)});
    list->refreshData();
    list->tableView()->LayoutIfNeeded();
    for (int r = 0; r < 2; ++r) {
        EXPECT_EQ(Row(r)->title().Text(), u"");
        EXPECT_EQ(Row(r)->page().Text(), u"");
        EXPECT_EQ(Row(r)->date().Text(), u"");
    }
    list->DidSelectRow(*list->tableView(), {0, 1});
    EXPECT_TRUE(delegate->selected.empty()) << "a bookmark that is no dictionary is no place";
}

// A tap jumps with "bookMark" = YES; in editing mode it only records the
// row, the back button is disabled, and the titles open for renaming.
TEST_F(BookmarkListTest, SelectingAndEditing)
{
    Make(1, 3);
    list->DidSelectRow(*list->tableView(), {0, 1});
    // Row 1 holds page 10 + 1 = 11, and the bookmark handed over carries the extra "bookMark"
    // flag.
    ASSERT_EQ(delegate->selected.size(), 1u);
    EXPECT_TRUE(delegate->selected[0].Get(u"bookMark").AsBool());
    EXPECT_EQ(delegate->selected[0].Get(u"pageNo").AsInteger(), 11);
    EXPECT_EQ(list->EditingStyleForRow(*list->tableView(), {0, 0}), pf::ETableViewCellEditingStyle::kNone);

    // The same action enters and leaves editing mode; the second call below must undo everything
    // checked here.
    list->actionEdit();
    list->tableView()->LayoutIfNeeded();
    EXPECT_TRUE(list->tableView()->IsEditing());
    EXPECT_EQ(list->editButton()->Title(pf::kControlStateNormal), L(u"STRING_DONE"));
    EXPECT_FALSE(list->backButton()->IsEnabled());
    EXPECT_TRUE(list->showsSeparators());
    EXPECT_EQ(list->tableView()->ContentInset().bottom, BookMarkViewController::kEditingInset);
    EXPECT_TRUE(Row(0)->title().IsEnabled());
    // While editing, the row has none of the card positions 0 to 3.
    EXPECT_EQ(Row(0)->backgroundView().position(), -1);
    // The table's delete control at the row's left, the title right of it.
    Row(0)->LayoutIfNeeded();
    EXPECT_TRUE(Row(0)->ShowsDeleteControl());
    EXPECT_GE(Row(0)->title().Frame().origin.x, pf::CTableViewCell::kDeleteControlWidth);
    list->DidSelectRow(*list->tableView(), {0, 2});
    EXPECT_EQ(list->editingIndex(), 2);
    // Still one selection, the one made before editing began, so this tap told the delegate
    // nothing.
    EXPECT_EQ(delegate->selected.size(), 1u);
    list->backToPrevious();
    EXPECT_EQ(delegate->backs, 1) << "the action itself still goes back; the button is what is disabled";

    list->actionEdit();
    list->tableView()->LayoutIfNeeded();
    EXPECT_FALSE(list->tableView()->IsEditing());
    EXPECT_EQ(list->editButton()->Title(pf::kControlStateNormal), L(u"STRING_EDIT"));
    EXPECT_TRUE(list->backButton()->IsEnabled());
    EXPECT_EQ(list->tableView()->ContentInset().bottom, 0);
    EXPECT_FALSE(Row(0)->title().IsEnabled());
    Row(0)->LayoutIfNeeded();
    EXPECT_FALSE(Row(0)->ShowsDeleteControl());
    EXPECT_LT(Row(0)->title().Frame().origin.x, pf::CTableViewCell::kDeleteControlWidth);
}

// Clearing a title disables Done and sends nothing; one character
// enables it and is sent with the row.
TEST_F(BookmarkListTest, Renaming)
{
    Make(0, 2);
    list->actionEdit();
    list->tableView()->LayoutIfNeeded();
    // The handler receives only the text field and has to find the row from it, which is why the
    // rename below is expected with index 1.
    BookmarkTitle& field = Row(1)->title();
    field.SetText(u"");
    list->textFieldChanging(field);
    EXPECT_FALSE(list->editButton()->IsEnabled());
    EXPECT_TRUE(delegate->renamed.empty());
    field.SetText(u"X");
    list->textFieldChanging(field);
    EXPECT_TRUE(list->editButton()->IsEnabled());
    ASSERT_EQ(delegate->renamed.size(), 1u);
    EXPECT_EQ(delegate->renamed[0], (std::pair<std::u16string, int32_t>{u"X", 1}));
    EXPECT_EQ(list->tempBookmarkTitle(), u"X");
}

// A delete while editing takes the row out and reports its index.
TEST_F(BookmarkListTest, Deleting)
{
    Make(0, 3);
    // The commit is called directly, as the table would do it, to show that the controller itself
    // refuses a delete outside editing mode.
    list->CommitEditingStyle(*list->tableView(), pf::ETableViewCellEditingStyle::kDelete, {0, 1});
    EXPECT_TRUE(delegate->deleted.empty()) << "not while browsing from 7.0 on";
    list->actionEdit();
    list->CommitEditingStyle(*list->tableView(), pf::ETableViewCellEditingStyle::kDelete, {0, 1});
    // Row 7 does not exist. The request must be ignored without a report to the delegate and
    // without touching the rows.
    list->CommitEditingStyle(*list->tableView(), pf::ETableViewCellEditingStyle::kDelete, {0, 7});
    EXPECT_EQ(delegate->deleted, std::vector<int32_t>{1});
    ASSERT_EQ(list->tableView()->NumberOfRows(0), 2);
    list->tableView()->LayoutIfNeeded();
    // The row after the deleted one has moved up, so index 1 now shows the third bookmark.
    EXPECT_EQ(Row(1)->title().Text(), u"Mark 2");
}

}  // namespace ORVIA_UNITY_ID
