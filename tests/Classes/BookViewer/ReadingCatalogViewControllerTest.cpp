/*
 * Drives the catalog list of the reader through a recording delegate and posted notifications,
 * then checks its status, rows and buttons. The fixture puts the list in a navigation controller
 * on a virtual clock; Make sets up delegate, entries and views in the order the list needs, and
 * Row and Notify then act on the list made last. The cases follow a TXT catalog from request to
 * clearing, EPUB children in nested lists, page texts, button places, malformed entries and a very
 * long catalog. In these tests type 2 is TXT, 3 is EPUB, and 0 and 1 are VELM and PDF.
 */
#include "Classes/BookViewer/ReadingCatalogViewController.h"

#include "Classes/BookViewer/CatalogViewGeneratingCell.h"
#include "Classes/Settings/PublicSettingsCell.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Views/Navigation.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

std::u16string L(std::u16string_view key) { return pf::CBundle::Main().LocalizedString(key); }

// Builds one outline entry. hasChild follows from whether children is null, so an empty array
// still marks the entry as a parent; tests that need the two to disagree overwrite the fields
// afterwards.
pf::CValue Entry(std::u16string title, int64_t page, pf::CValue children = pf::CValue())
{
    pf::CValue e = pf::CValue::Dictionary();
    e.Set(u"title", pf::CValue::Text(std::move(title)));
    e.Set(u"page", pf::CValue::Integer(page));
    e.Set(u"hasChild", pf::CValue::Boolean(!children.IsNull()));
    if (!children.IsNull())
        e.Set(u"children", children);
    return e;
}

class CatalogDelegateDouble : public CatalogDelegate {
public:
    int32_t type = 2;
    // What getOutline returns. A test must set it before posting the completing notification,
    // after which the list is expected to show these entries.
    pf::CValue outline;
    std::optional<std::u16string> current;
    std::vector<std::string> calls;
    std::vector<pf::CValue> selected;
    void back() override { calls.push_back("back"); }
    pf::CValue getOutline() override { return outline; }
    std::optional<std::u16string> getCurrentCatalogTitle() override { return current; }
    int32_t getDocType() override { return type; }
    void generateOutline() override { calls.push_back("generateOutline"); }
    void deleteOutline() override { calls.push_back("deleteOutline"); }
    // Keeps the whole entry, so a test can tell which row was passed on, and the size shows how
    // often a selection arrived.
    void didSelectPage(const pf::CValue& entry) override { selected.push_back(entry); }
};

class CatalogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loop = std::make_unique<pf::CRunLoop>(clock);
        pf::SetMainRunLoop(loop.get());
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
        delegate = std::make_shared<CatalogDelegateDouble>();
    }
    void TearDown() override
    {
        // The views go before the run loop they were built on, and the main loop pointer is
        // cleared before the loop is destroyed. The device is global, so it is put back to the
        // phone for tests that follow ButtonsByLanguageAndDevice.
        navigation.reset();
        list.reset();
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
        pf::SetMainRunLoop(nullptr);
        loop.reset();
    }
    // Type, delegate and entries are set before View() is first asked for, so the list loads with
    // them in place. The closing layout creates the cells that Row looks up. A second call in one
    // test replaces both the list and its navigation controller, so references from the first call
    // must not be used after it.
    ReadingCatalogViewController& Make(int32_t type, pf::CValue entries)
    {
        delegate->type = type;
        list = ReadingCatalogViewController::init();
        list->SetTitle(u"Contents");
        list->delegate = delegate;
        list->setOutlinesArray(entries);
        navigation = pf::CNavigationController::Create(list);
        navigation->View()->SetFrame(pf::MakeRect(0, 0, 320, 480));
        list->View();
        list->tableView()->LayoutIfNeeded();
        return *list;
    }
    pf::CTableViewCell* Row(int row) { return list->tableView()->CellForRow({0, row}); }
    // Posts to the default center and lays the table out again, so the next check sees the new
    // rows. Cell pointers taken earlier should be fetched again with Row, as the progress test
    // does.
    void Notify(const char16_t* name, pf::CValue info = pf::CValue())
    {
        pf::CNotificationCenter::Default().Post(name, nullptr, info);
        list->tableView()->LayoutIfNeeded();
    }

    pf::CVirtualClock clock;
    std::unique_ptr<pf::CRunLoop> loop;
    std::shared_ptr<CatalogDelegateDouble> delegate;
    std::shared_ptr<ReadingCatalogViewController> list;
    std::shared_ptr<pf::CNavigationController> navigation;
};

TEST(ReadingCatalogRows, Positions)
{
    const struct {
        int row, count;
        // A sole row gives 0, the first of several 1, the last 2 and those between 3: of five
        // rows, row 0 gives 1, row 2 gives 3 and row 4 gives 2.
        int32_t position;
    } cases[] = {{0, 1, 0}, {0, 2, 1}, {1, 2, 2}, {0, 5, 1}, {2, 5, 3}, {4, 5, 2}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadingCatalogViewController::RowPosition(c.row, c.count), c.position) << c.row << "/" << c.count;
}

// A TXT book's catalog: asked for with the get button, its progress shown
// in one row, the found chapters listed under the clear button, cleared.
TEST_F(CatalogTest, TxtGetProgressEntriesClear)
{
    // A null outline means no catalog has been made yet; an empty array, used in
    // GeneratedWithoutChapters, means one was made and has no chapters.
    Make(2, pf::CValue());
    EXPECT_EQ(list->currentGenerateOutlineStatus(), ReadingCatalogViewController::kNoCatalog);
    ASSERT_EQ(list->tableView()->NumberOfRows(0), 1);
    auto* waiting = dynamic_cast<CatalogViewGeneratingCell*>(Row(0));
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->labletitle().Text(), L(u"STRING_GET_OUTLINE_INFO"));
    EXPECT_FALSE(waiting->process().IsHidden());
    EXPECT_EQ(waiting->process().Progress(), 0);
    EXPECT_FALSE(list->generationButton()->IsHidden());
    EXPECT_TRUE(list->clearButton()->IsHidden());

    list->generateOutline();
    list->generateOutline(); // ignored while generating
    list->clearOutline();    // ignored too
    // A single recorded call proves both points: a second request would have added another
    // generateOutline, and the clear a deleteOutline.
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"generateOutline"});
    EXPECT_EQ(list->currentGenerateOutlineStatus(), ReadingCatalogViewController::kGenerating);
    pf::CValue info = pf::CValue::Dictionary();
    info.Set(ReadingCatalogViewController::kProcessKey, pf::CValue::Real(0.5));
    Notify(ReadingCatalogViewController::kProcessingNotification, info);
    waiting = dynamic_cast<CatalogViewGeneratingCell*>(Row(0));
    ASSERT_NE(waiting, nullptr);
    // The notification carries a fraction: 0.5 becomes 50.0 in the text, while the bar takes it
    // unchanged.
    EXPECT_EQ(waiting->labletitle().Text(), pf::Format(L(u"STRING_WAITING_FOR_GENERATE_OUTLINE_INFO"), {50.0}));
    EXPECT_FLOAT_EQ(waiting->process().Progress(), 0.5f);
    list->DidSelectRow(*list->tableView(), {0, 0});
    EXPECT_TRUE(delegate->selected.empty()) << "the progress row selects nothing";

    delegate->outline = pf::CValue::Array({Entry(u"One", 1), Entry(u"Two", 9)});
    // The completing notification is posted without info, so the entries can only come from the
    // delegate's outline.
    Notify(ReadingCatalogViewController::kCompletingNotification);
    EXPECT_EQ(list->currentGenerateOutlineStatus(), ReadingCatalogViewController::kGenerated);
    ASSERT_EQ(list->tableView()->NumberOfRows(0), 2);
    EXPECT_EQ(Row(1)->TextLabel().Text(), u"Two");
    EXPECT_TRUE(list->generationButton()->IsHidden());
    EXPECT_FALSE(list->clearButton()->IsHidden());
    list->DidSelectRow(*list->tableView(), {0, 1});
    ASSERT_EQ(delegate->selected.size(), 1u);
    EXPECT_EQ(delegate->selected[0].Get(u"page").AsInteger(), 9);

    // The same call that was ignored during generation now reaches the delegate. The double keeps
    // its two-entry outline, so the fall to one row shows that the list dropped its entries
    // itself.
    list->clearOutline();
    EXPECT_EQ(delegate->calls.back(), "deleteOutline");
    EXPECT_EQ(list->currentGenerateOutlineStatus(), ReadingCatalogViewController::kNoCatalog);
    EXPECT_EQ(list->tableView()->NumberOfRows(0), 1);
    EXPECT_FALSE(list->generationButton()->IsHidden());
    EXPECT_TRUE(list->clearButton()->IsHidden());
}

// A generated catalog without chapters: the no-catalog row, no button.
TEST_F(CatalogTest, GeneratedWithoutChapters)
{
    Make(2, pf::CValue());
    list->generateOutline();
    delegate->outline = pf::CValue::Array();
    Notify(ReadingCatalogViewController::kCompletingNotification);
    EXPECT_EQ(list->currentGenerateOutlineStatus(), ReadingCatalogViewController::kGenerated);
    ASSERT_EQ(list->tableView()->NumberOfRows(0), 1);
    auto* row = dynamic_cast<CatalogViewGeneratingCell*>(Row(0));
    ASSERT_NE(row, nullptr);
    // The cell class is the one used for progress, but here its bar is hidden and the message is
    // in TextLabel rather than labletitle.
    EXPECT_TRUE(row->process().IsHidden());
    EXPECT_EQ(row->TextLabel().Text(), L(u"STRING_NO_OUTLINE_INFO"));
    EXPECT_TRUE(list->generationButton()->IsHidden());
    EXPECT_TRUE(list->clearButton()->IsHidden());
}

// EPUB children open in a list of their own titled with the entry; back
// there pops it; back on the first list closes the box.
TEST_F(CatalogTest, ChildrenPushedAndPopped)
{
    const pf::CValue children = pf::CValue::Array({Entry(u"1.1", 2), Entry(u"1.2", 3)});
    Make(3, pf::CValue::Array({Entry(u"Part 1", 1, children), Entry(u"Part 2", 4)}));
    auto* parent = dynamic_cast<PublicSettingsCell*>(Row(0));
    ASSERT_NE(parent, nullptr);
    ASSERT_NE(parent->accessoryView(), nullptr);
    // An entry without children gets no accessory, so there is nothing to tap on this row.
    EXPECT_EQ(dynamic_cast<PublicSettingsCell*>(Row(1))->accessoryView(), nullptr);
    auto* button = dynamic_cast<pf::CButton*>(parent->accessoryView().get());
    ASSERT_NE(button, nullptr);
    // Passes the handler just the button, so the list has to work out from it which entry was
    // tapped.
    list->accessoryButtonTapped(*button);
    ASSERT_EQ(navigation->ViewControllers().size(), 2u);
    auto nested = std::dynamic_pointer_cast<ReadingCatalogViewController>(navigation->ViewControllers().back());
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->Title(), u"Part 1");
    EXPECT_EQ(nested->outlinesArray().Count(), 2u);
    nested->backToPrevious();
    // Gives an animated pop time to finish before the stack is counted.
    clock.Advance(1);
    EXPECT_EQ(navigation->ViewControllers().size(), 1u);
    // The nested list's back must stay within the navigation stack; a call recorded here would
    // have closed the whole box.
    EXPECT_TRUE(delegate->calls.empty());
    list->backToPrevious();
    EXPECT_EQ(delegate->calls, std::vector<std::string>{"back"});
}

// VELM and PDF rows show their page; nothing below page 1.
TEST_F(CatalogTest, PageTexts)
{
    // Covers both sides of the limit: 12 is shown between the localized prefix and suffix, while 0
    // and -4 leave the detail text empty.
    Make(1, pf::CValue::Array({Entry(u"Cover", 0), Entry(u"Intro", 12), Entry(u"Odd", -4)}));
    const std::u16string expected = pf::Format(u"%@%d%@", {L(u"STRING_PAGE_PRE"), 12, L(u"STRING_PAGE_END")});
    EXPECT_EQ(Row(0)->DetailTextLabel()->Text(), u"");
    EXPECT_EQ(Row(1)->DetailTextLabel()->Text(), expected);
    EXPECT_EQ(Row(2)->DetailTextLabel()->Text(), u"");
}

// The TXT buttons' size and place by language and device.
TEST_F(CatalogTest, ButtonsByLanguageAndDevice)
{
    const struct {
        pf::EDeviceProfile profile;
        const char* language;
        // The right edge stays put while the width changes: 257 + 53 and 237 + 73 both give 310 on
        // the phone, 224 + 53 and 204 + 73 both give 277 on the tablet. A wider Japanese button
        // therefore grows to the left by 20.
        double x, y, width;
    } cases[] = {{pf::EDeviceProfile::kPhone, "en", 257, 28, 53},
                 {pf::EDeviceProfile::kPhone, "ja", 237, 28, 73},
                 {pf::EDeviceProfile::kTablet, "en", 224, 8, 53},
                 {pf::EDeviceProfile::kTablet, "ja", 204, 8, 73}};
    for (const auto& c : cases) {
        pf::CDeviceFacts device = pf::DeviceProfile(c.profile);
        device.languages = {c.language};
        // The device has to be current before Make, because the buttons are placed while the list
        // is being built.
        pf::SetCurrentDevice(device);
        Make(2, pf::CValue());
        const pf::CRect f = list->generationButton()->Frame();
        EXPECT_EQ(f.origin.x, c.x) << c.language;
        EXPECT_EQ(f.origin.y, c.y) << c.language;
        EXPECT_EQ(f.size.width, c.width) << c.language;
        EXPECT_EQ(f.size.height, 31);
    }
}

// Entries are data: no dictionary, no title, children of the wrong kind
// show untitled rows without children; none of them crashes.
TEST_F(CatalogTest, HostileEntries)
{
    // Entry sets hasChild to false here, as no children are given; the next two lines make it
    // claim children and supply a text instead of an array.
    pf::CValue wrongChildren = Entry(u"Odd", 1);
    wrongChildren.Set(u"hasChild", pf::CValue::Boolean(true));
    wrongChildren.Set(u"children", pf::CValue::Text(u"not a list"));
    pf::CValue untitled = pf::CValue::Dictionary();
    untitled.Set(u"title", pf::CValue::Integer(3));
    Make(3, pf::CValue::Array({pf::CValue::Text(u"no entry"), untitled, wrongChildren}));
    ASSERT_EQ(list->tableView()->NumberOfRows(0), 3);
    EXPECT_EQ(Row(0)->TextLabel().Text(), u"");
    EXPECT_EQ(Row(1)->TextLabel().Text(), u"");
    // The flag alone is enough to open a nested list; the text that stands in for the children
    // counts as no entries.
    list->accessoryButtonTappedForRow({0, 2});
    ASSERT_EQ(navigation->ViewControllers().size(), 2u);
    auto nested = std::dynamic_pointer_cast<ReadingCatalogViewController>(navigation->ViewControllers().back());
    EXPECT_EQ(nested->outlinesArray().Count(), 0u);
    list->accessoryButtonTappedForRow({0, 99});
    list->DidSelectRow(*list->tableView(), {0, 99});
    EXPECT_EQ(delegate->selected.size(), 1u) << "a row past the end selects a null entry, never a crash";
}

// 100,000 entries: only the rows in view are made, and the list opens
// scrolled to the current chapter (the first row when it is not found).
TEST_F(CatalogTest, LongCatalogBuildsVisibleRowsOnly)
{
    pf::CValue entries = pf::CValue::Array();
    // Titles count from 0 and pages from 1, so the row number equals the number in the title: row
    // 54321 is Chapter 54321 on page 54322.
    for (int i = 0; i < 100000; ++i)
        entries.Append(Entry(u"Chapter " + pf::FromUTF8(std::to_string(i)), i + 1));
    delegate->current = u"Chapter 54321";
    Make(0, entries);
    // Scrolling to the current chapter happens as the view is about to appear, so it is called by
    // hand, and the layout after it makes the cells at the new position.
    list->ViewWillAppear(false);
    list->tableView()->LayoutIfNeeded();
    EXPECT_LT(list->tableView()->VisibleCells().size(), 20u);
    // With so few cells made, having one for this row shows that the list really scrolled there.
    ASSERT_NE(Row(54321), nullptr);
    EXPECT_EQ(Row(54321)->TextLabel().Text(), u"Chapter 54321");
    // The list is still far down from the first pass, so finding row 0 afterwards proves that it
    // scrolled back up.
    delegate->current = u"missing";
    list->ViewWillAppear(false);
    list->tableView()->LayoutIfNeeded();
    EXPECT_NE(Row(0), nullptr);
}

}  // namespace ORVIA_UNITY_ID
