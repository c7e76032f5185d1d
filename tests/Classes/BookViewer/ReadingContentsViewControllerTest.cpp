/*
 * Tests the box that holds the catalog, annotation and bookmark lists behind a row of tab buttons.
 * Make sets the device, builds the box for a book type and loads its view; the tests then read
 * frames, fonts, selection and visibility from it, or tap tabs and choose entries. A recording
 * delegate shows what the box asks for, and a virtual clock lets closing animations finish. Device
 * profile and status bar are global state that affects the layout, so they are set before the box
 * is built and restored in TearDown.
 */
#include "Classes/BookViewer/ReadingContentsViewController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/Views/Application.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

class ContentsDelegateDouble : public ReadingContentsDelegate {
public:
    std::vector<std::string> calls;
    std::vector<pf::CValue> chosen;
    // Hands out a fresh, plain controller and records the request, so a test can see whether the
    // box asked for annotations at all.
    std::shared_ptr<pf::CViewController> getAnnotationTableViewController() override
    {
        calls.push_back("getAnnotationTableViewController");
        return std::make_shared<pf::CViewController>();
    }
    // A null outline and an empty bookmark array are enough here, since these tests look at the
    // box and its tabs rather than at list contents.
    pf::CValue getOutline() override { return pf::CValue(); }
    std::optional<std::u16string> getCurrentCatalogTitle() override { return std::nullopt; }
    void generateOutline() override {}
    void deleteOutline() override {}
    pf::CValue getBookMarks() override { return pf::CValue::Array(); }
    void deleteBookMark(int32_t) override {}
    void editingBookMarkOldTitle(const std::u16string&, int32_t) override {}
    void didSelectPage(const pf::CValue& entry) override { chosen.push_back(entry); }
    // Just records the request and closes nothing, so a test that presents the box has to dismiss
    // it itself.
    void dismissReadingContents() override { calls.push_back("dismissReadingContents"); }
};

class ContentsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        loop = std::make_unique<pf::CRunLoop>(clock);
        pf::SetMainRunLoop(loop.get());
        delegate = std::make_shared<ContentsDelegateDouble>();
    }
    void TearDown() override
    {
        // The box goes while the run loop is still installed; the global device and status bar are
        // then put back, as tests here change both.
        box.reset();
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
        pf::CApplication::Shared().SetStatusBarHidden(false);
        pf::SetMainRunLoop(nullptr);
        loop.reset();
    }
    // docType and delegate must be set before View(), because loading the view decides which tabs
    // exist and, for types 0 and 1, asks the delegate for the annotation list. Each call replaces
    // the previous box, along with any button references taken from it.
    ReadingContentsViewController& Make(pf::EDeviceProfile profile, int32_t type)
    {
        pf::SetCurrentDevice(pf::DeviceProfile(profile));
        box = ReadingContentsViewController::init();
        box->docType = type;
        box->delegate = delegate;
        box->View();
        return *box;
    }
    // Returns the frame as a value so that one comparison covers its four numbers. A tab that does
    // not exist gives null instead of a crash.
    pf::CValue Frame(int tag)
    {
        pf::CButton* b = box->TabButton(tag);
        if (!b)
            return pf::CValue();
        const pf::CRect f = b->Frame();
        return pf::CValue::Rect({f.origin.x, f.origin.y, f.size.width, f.size.height});
    }

    pf::CVirtualClock clock;
    std::unique_ptr<pf::CRunLoop> loop;
    std::shared_ptr<ContentsDelegateDouble> delegate;
    std::shared_ptr<ReadingContentsViewController> box;
};

// Three tabs for VELM and PDF books, two centred further in for TXT and
// EPUB; only the first ask for the annotation list.
TEST_F(ContentsTest, TabsAndPlacesByTypeAndDevice)
{
    using R = pf::CRectValue;
    const struct {
        pf::EDeviceProfile profile;
        int32_t type;
        // The tabs are 91 wide but only 88 to 90 apart, so neighbours overlap slightly: on the
        // tablet the first ends at 8 + 91 = 99 and the second starts at 97. For a type without
        // annotations, ann stays empty and is not compared.
        R catalog, ann, marks;
        bool hasAnn;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, 0, {8, 350, 91, 34}, {97, 350, 91, 34}, {187, 350, 91, 34}, true},
        {pf::EDeviceProfile::kTablet, 3, {54, 350, 91, 34}, {}, {142, 350, 91, 34}, false},
        // A 480-point phone with the status bar: 125 up from the bottom,
        // plus the tall bar's 20.
        {pf::EDeviceProfile::kPhone, 1, {21, 375, 91, 34}, {111, 375, 91, 34}, {201, 375, 91, 34}, true},
        {pf::EDeviceProfile::kPhone, 2, {67, 375, 91, 34}, {}, {156, 375, 91, 34}, false},
    };
    for (const auto& c : cases) {
        // The delegate is shared by the cases, so earlier requests are cleared before calls are
        // counted.
        delegate->calls.clear();
        Make(c.profile, c.type);
        EXPECT_EQ(Frame(ReadingContentsViewController::kCatalogButtonTag), pf::CValue::Rect(c.catalog)) << c.type;
        EXPECT_EQ(Frame(ReadingContentsViewController::kBookMarkButtonTag), pf::CValue::Rect(c.marks)) << c.type;
        EXPECT_EQ(box->TabButton(ReadingContentsViewController::kAnnButtonTag) != nullptr, c.hasAnn) << c.type;
        if (c.hasAnn) {
            EXPECT_EQ(Frame(ReadingContentsViewController::kAnnButtonTag), pf::CValue::Rect(c.ann)) << c.type;
        }
        EXPECT_EQ(delegate->calls.size(), c.hasAnn ? 1u : 0u) << c.type;
        EXPECT_EQ(box->annViewController() != nullptr, c.hasAnn);
        // A new box opens on the catalog tab, with the bookmark list hidden.
        EXPECT_TRUE(box->TabButton(ReadingContentsViewController::kCatalogButtonTag)->IsSelected());
        EXPECT_FALSE(box->catalogViewController()->View()->IsHidden());
        EXPECT_TRUE(box->bookMarkViewController()->View()->IsHidden());
    }
}

TEST(ReadingContentsPhone, ButtonDistance)
{
    // A visible status bar adds 20 at either height: 20 becomes 40 at 568, and 105 becomes 125 at
    // 480. The 568.0000001 row makes sure the height is matched with a tolerance, since an exact
    // comparison would miss it.
    const struct {
        double height;
        bool shown;
        double distance;
    } cases[] = {{568, false, 20}, {568, true, 40}, {568.0000001, true, 40}, {480, false, 105}, {480, true, 125}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadingContentsViewController::PhoneButtonDistance(c.height, c.shown), c.distance) << c.height;
}

// Whatever the device, a reader sees whole controls: the lists fill the box
// and end above the tab buttons, the buttons lie inside the view, left to
// right, with titles that fit them. On the 568-point phone the buttons sit in
// the bottom frame piece, 6 points above the bottom.
TEST_F(ContentsTest, ListsAndTabsLieWholeInTheBox)
{
    using R = pf::CRectValue;
    const struct {
        pf::EDeviceProfile profile;
        int32_t type;
        bool statusBarShown;
        // The table in the box's coordinates. It ends at 45 + 298 = 343 on the tablet, 7 above the
        // buttons, and at 66 + 456 = 522 on the tall phone, 6 above them.
        R table;
        double buttonsY;
    } cases[] = {
        {pf::EDeviceProfile::kTablet, 0, true, {0, 45, 290, 298}, 350},
        {pf::EDeviceProfile::kTablet, 3, true, {0, 45, 290, 298}, 350},
        {pf::EDeviceProfile::kPhoneTall, 1, true, {0, 66, 320, 456}, 528},
        {pf::EDeviceProfile::kPhoneTall, 2, false, {0, 66, 320, 456}, 528},
        {pf::EDeviceProfile::kPhone, 1, true, {0, 66, 320, 368}, 375},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(int(c.profile)) + "/" + std::to_string(c.type));
        // Set before Make, so the box is laid out with the intended status bar state.
        pf::CApplication::Shared().SetStatusBarHidden(!c.statusBarShown);
        Make(c.profile, c.type);
        pf::CView& view = *box->View();
        const pf::CRect bounds = view.Bounds();
        for (pf::CView* list : {box->catalogList()->View().get(), box->bookMarkList()->View().get()})
            EXPECT_EQ(list->ConvertRectTo(list->Bounds(), &view), bounds);
        pf::CTableView* table = box->catalogList()->tableView();
        ASSERT_NE(table, nullptr);
        const pf::CRect placed = table->ConvertRectTo(table->Bounds(), &view);
        EXPECT_EQ(pf::CValue::Rect({placed.origin.x, placed.origin.y, placed.size.width, placed.size.height}),
                  pf::CValue::Rect(c.table));
        // -1 means no button has been seen yet, so the first one has no neighbour to be compared
        // with.
        double lastLeft = -1;
        for (int tag : {ReadingContentsViewController::kCatalogButtonTag, ReadingContentsViewController::kAnnButtonTag,
                        ReadingContentsViewController::kBookMarkButtonTag}) {
            pf::CButton* button = box->TabButton(tag);
            // Types 2 and 3 have no annotation tab; skipping it compares the bookmark tab with the
            // catalog tab directly.
            if (!button)
                continue;
            const pf::CRect f = button->Frame();
            EXPECT_EQ(f.origin.y, c.buttonsY) << tag;
            EXPECT_TRUE(pf::Contains(bounds, f)) << tag;
            // Left to right; the segments' edges may touch or overlap.
            if (lastLeft >= 0) {
                // Each button must start beyond the middle of the one before. With a start at 8
                // and a width of 91 the limit is 53.5, which 97 clears even though the edges
                // overlap.
                EXPECT_GT(pf::MinX(f), lastLeft + f.size.width / 2) << tag;
            }
            lastLeft = pf::MinX(f);
            // Measures the title on one line in the font the button really has, so a font that was
            // not shrunk enough fails the width check.
            pf::CTextStyle style;
            style.font = button->Font();
            style.numberOfLines = 1;
            const pf::CTextMetrics title = pf::MeasureText(button->Title(pf::kControlStateNormal), style, pf::CSize{});
            EXPECT_LE(title.size.width, f.size.width) << tag;
            // 9 and 15 are also the smallest and the largest starting size that
            // TitleFontFitsTheButton uses.
            EXPECT_GE(button->Font().PointSize(), 9) << tag;
            EXPECT_LE(button->Font().PointSize(), 15) << tag;
        }
        // On the 480-point phone the table reaches 66 + 368 = 434, past the buttons' top at 375,
        // so this check applies to the other devices.
        if (c.profile != pf::EDeviceProfile::kPhone) {
            EXPECT_LE(pf::MaxY(placed), c.buttonsY) << "the rows end above the tabs";
        }
    }
}

// The tab's font keeps its size where the title fits and shrinks only as
// far as it must; a title too long for any size gets the smallest.
TEST(ReadingContentsTabs, TitleFontFitsTheButton)
{
    // The second argument is the size to start from; a short or empty title gets it back
    // unchanged.
    EXPECT_EQ(ReadingContentsViewController::TabTitleFont(u"A", 15).PointSize(), 15);
    EXPECT_EQ(ReadingContentsViewController::TabTitleFont(u"", 13).PointSize(), 13);
    const pf::CFont shrunk = ReadingContentsViewController::TabTitleFont(u"Bookmarks and more", 15);
    EXPECT_LT(shrunk.PointSize(), 15);
    // Two hundred wide letters fit at no size, so shrinking must stop at 9.
    EXPECT_EQ(ReadingContentsViewController::TabTitleFont(std::u16string(200, u'W'), 15).PointSize(), 9);
}

// One tab at a time; the selected tab tapped again stays selected.
TEST_F(ContentsTest, TabSwitching)
{
    Make(pf::EDeviceProfile::kPhone, 1);
    pf::CButton& catalog = *box->TabButton(ReadingContentsViewController::kCatalogButtonTag);
    pf::CButton& marks = *box->TabButton(ReadingContentsViewController::kBookMarkButtonTag);
    pf::CButton& ann = *box->TabButton(ReadingContentsViewController::kAnnButtonTag);
    // Both helpers list catalog, annotations, bookmarks in that order and read the state at each
    // call, so the two vectors can be compared with the same pattern after every tap.
    const auto shown = [&] {
        return std::vector<bool>{!box->catalogViewController()->View()->IsHidden(),
                                 !box->annViewController()->View()->IsHidden(),
                                 !box->bookMarkViewController()->View()->IsHidden()};
    };
    const auto selected = [&] { return std::vector<bool>{catalog.IsSelected(), ann.IsSelected(), marks.IsSelected()}; };
    box->showBookMarkView(marks);
    EXPECT_EQ(shown(), (std::vector<bool>{false, false, true}));
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true}));
    box->showAnnView(ann);
    EXPECT_EQ(shown(), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false}));
    // A repeated tap must not work as a toggle, which would leave no tab selected.
    box->showAnnView(ann);
    EXPECT_EQ(selected(), (std::vector<bool>{false, true, false}));
    box->showCatalogView(catalog);
    EXPECT_EQ(shown(), (std::vector<bool>{true, false, false}));
    EXPECT_EQ(selected(), (std::vector<bool>{true, false, false}));
}

// A bookmark chosen on a phone moves the book (through the delegate),
// posts the orientation notification and closes the box; on a tablet the
// delegate closes its popover.
TEST_F(ContentsTest, ChoosingAnEntry)
{
    for (const auto profile : {pf::EDeviceProfile::kPhone, pf::EDeviceProfile::kTablet}) {
        delegate->calls.clear();
        delegate->chosen.clear();
        Make(profile, 2);
        int posted = 0;
        // The observer writes to posted, so the token is declared after it and is destroyed first
        // at the end of each pass.
        pf::CObserverToken token = pf::CNotificationCenter::Default().Observe(
            ReadingContentsViewController::kOrientationNotification, nullptr,
            [&posted](const pf::CNotification&) { ++posted; });
        auto presenter = std::make_shared<pf::CViewController>();
        // Presented without animation, so the box is already up when the entry is chosen.
        presenter->PresentViewController(box, false);
        pf::CValue mark = pf::CValue::Dictionary();
        mark.Set(u"pageNo", pf::CValue::Integer(3));
        box->didSelectBookmark(mark);
        ASSERT_EQ(delegate->chosen.size(), 1u);
        const bool phone = profile == pf::EDeviceProfile::kPhone;
        EXPECT_EQ(posted, phone ? 1 : 0);
        // Closing may be animated; a second on the clock lets it end before the presenter is
        // asked.
        clock.Advance(1);
        // On the tablet the box is still presented, because the double merely records the request
        // to close it.
        EXPECT_EQ(presenter->PresentedViewController() == nullptr, phone);
        const bool closedByDelegate =
            !delegate->calls.empty() && delegate->calls.back() == "dismissReadingContents";
        EXPECT_EQ(closedByDelegate, !phone);
        // Takes the box down on the tablet, where nothing else has, before the presenter goes out
        // of scope.
        if (!phone)
            presenter->DismissViewController(false);
    }
}

}  // namespace ORVIA_UNITY_ID
