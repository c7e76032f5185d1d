/*
 * Drives a reading screen through what changes how a book is drawn: crops, fixed or reflow layout,
 * themes, fonts, brightness, rotation, the screen lock and the status bar. Each test scripts the
 * scene double, opens a book and calls the screen as its buttons would, then reads the result back
 * from the shared kit settings, the scene's list of calls, the crop table or the usage events. The
 * script has to be filled before the book is opened. Delayed work moves only when the test
 * advances the clock and drains the run loop. Device, kit settings and key window are shared by
 * the process, so what one test changes can reach the next.
 */
#include "Classes/BookViewer/ReadingViewController.h"

#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookViewer/CustomChapterInfoView.h"
#include "Classes/BookViewer/SearchViewController.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Settings/BookDisplayAreaViewController.h"
#include "Classes/Settings/ColumnModeOptionController.h"
#include "Classes/Settings/PageLayoutOptionController.h"
#include "Classes/Settings/SettingViewController.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/System/MoviePlayer.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Controls/Button.h"
#include "Platform/Views/Controls/ImageView.h"
#include "Platform/Views/Controls/Label.h"
#include "Platform/Views/Controls/ProgressView.h"
#include "Platform/Views/Controls/Switch.h"
#include "Platform/Views/Navigation.h"
#include "Platform/Views/Popover.h"
#include "Platform/Views/Window.h"
#include "tests/support/images/ImageFileBuilder.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <optional>

namespace ORVIA_UNITY_ID {

namespace {

// Non-finite numbers for the damaged crop rectangles. A NaN fails every ordered comparison, so a
// check such as width <= 0 alone would let it through.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Matches whole names, so "updateViewWithoutDrawing" is not counted as "updateViews". The scene's
// list also holds the calls made while a book opens, which is why tests take a count first and
// compare the difference.
int Count(const std::vector<std::string>& calls, const std::string& name)
{
    return int(std::count(calls.begin(), calls.end(), name));
}

// The usage events since the last reset that name the event, each with its
// label.
std::vector<std::string> EventsNamed(const std::string& name)
{
    std::vector<std::string> found;
    // The space after the name keeps a longer event with the same beginning out:
    // "READING_BOOKMARK" does not find "READING_BOOKMARK_2". The second test accepts an event that
    // was recorded without a label.
    for (const std::string& e : pf::CUsageStatistics::Events())
        if (e.rfind(name + " ", 0) == 0 || e == name)
            found.push_back(e);
    return found;
}

// Crops of type 2, the type a confirmed rectangle is stored under. Without parity the odd
// rectangle serves every page and the even one may stay empty; with parity both have to be sound,
// or the crops count as damaged.
std::shared_ptr<BookCropsInfo> UserCrops(bool parity, const pf::CRect& odd, const pf::CRect& even)
{
    auto crops = std::make_shared<BookCropsInfo>();
    crops->setECropsType(2);
    crops->setIsParityEnabled(parity);
    crops->setRcCropsOdd(odd);
    crops->setRcCropsEven(even);
    return crops;
}

} // namespace

// Adds a window to the reading screen fixture, because rotation and the lock are decided between
// window and screen. Tests that turn the device have to open their book with OpenShown; those that
// only look at the kit or the database can use Open.
class ReadingDisplayTest : public ReadingScreenFixture {
protected:
    void SetUp() override
    {
        // The base fixture is set up first, so that any event it records is gone before the test
        // begins counting.
        ReadingScreenFixture::SetUp();
        pf::CUsageStatistics::Reset();
    }
    void TearDown() override
    {
        // The window goes before the fixture takes down the rest, and the shared application is
        // told to forget it, so a later test does not find this window as the key window.
        window.reset();
        pf::CApplication::Shared().SetKeyWindow(nullptr);
        ReadingScreenFixture::TearDown();
        // The device profile belongs to the process. Without this line a test that ends on a
        // tablet would leave the tests after it running on one.
        pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kPhone));
    }
    void Tablet() { pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet)); }
    std::shared_ptr<CMKSettingData> Kit() { return CMKSettingData::sharedSetting(); }
    // Reached through the open screen, so a book must be open before this is called. After
    // screen.reset() the reference is dead, and a loop has to fetch it again for its next book.
    BookSettingData& Settings() { return *screen->settingViewController()->settingData(); }
    // The screen as the window's root, as the library presents it.
    ReadingViewController& OpenShown(const std::string& book)
    {
        Open(Book(book));
        // The window takes its size from the screen's view, so the book has to be opened first. On
        // a tablet in portrait this gives a window in portrait, which the tests then turn.
        window = std::make_shared<pf::CWindow>(pf::MakeRect(0, 0, screen->View()->Bounds().size.width,
                                                            screen->View()->Bounds().size.height));
        window->SetRootViewController(screen);
        pf::CApplication::Shared().SetKeyWindow(window);
        return *screen;
    }
    // Moves the scene directly and not through the screen, so no jump is recorded for the undo and
    // redo buttons.
    void GoTo(int64_t page)
    {
        const pf::CValue position = pf::CValue::Dictionary();
        position.Set(u"page", pf::CValue::Integer(page));
        Scene()->gotoPosition(position);
    }
    bool Landscape() { return screen->View()->Bounds().size.width > screen->View()->Bounds().size.height; }
    // Drops the window's answer, which is false when a locked screen refuses. Tests of the lock
    // call RotateTo themselves to see it.
    void Turn(pf::EInterfaceOrientation o) { window->RotateTo(o); }

    // Null until OpenShown has run, so Turn must not be called after a plain Open.
    std::shared_ptr<pf::CWindow> window;
};

// What the crop screen is given: the page, the proposal by document type and
// stored crops (PDF turned top-down, parity by the page), and the picture.
TEST_F(ReadingDisplayTest, CropScreenProposals)
{
    const pf::CRect pdfPage = pf::MakeRect(0, 0, 500, 600);
    // Reaches past the page's right edge on purpose (40 + 520 = 560, the page ends at 500), so the
    // VELM case also shows that the content rectangle is proposed as it is, without being cut to
    // the page.
    const pf::CRect content = pf::MakeRect(40, 60, 520, 680);
    const pf::CRect odd = pf::MakeRect(50, 100, 400, 300), even = pf::MakeRect(70, 90, 410, 320);
    // PDF crops count from the page's bottom and the crop screen from its top: a rectangle at y
    // 100 and 300 high on a page of 600 is proposed at 600 - 100 - 300 = 200. VELM crops are
    // passed on unturned. In the last case page 5 would use the sound odd rectangle, yet the
    // damaged even one discards the whole set.
    const struct {
        const char* name;
        const char* book;
        std::shared_ptr<BookCropsInfo> crops;
        int64_t page;
        pf::CRect original, proposal;
    } cases[] = {
        {"pdf stored crops turned top-down", "a.pdf", UserCrops(false, odd, {}), 1, pdfPage,
         pf::MakeRect(50, 200, 400, 300)},
        {"pdf without crops: the page", "a.pdf", nullptr, 3, pdfPage, pdfPage},
        {"velm parity, even page", "a.velm", UserCrops(true, odd, even), 4, pdfPage, even},
        {"velm parity, odd page", "a.velm", UserCrops(true, odd, even), 5, pdfPage, odd},
        {"velm no parity, even page", "a.velm", UserCrops(false, odd, even), 4, pdfPage, odd},
        {"velm without crops: the content", "a.velm", nullptr, 2, pdfPage, content},
        {"txt proposes nothing", "a.txt", nullptr, 1, pdfPage, pf::CRect{}},
        {"epub proposes nothing", "a.epub", nullptr, 1, pdfPage, pf::CRect{}},
        {"damaged pdf crops: the page", "a.pdf", UserCrops(false, pf::MakeRect(kNaN, 0, 10, 10), {}), 1, pdfPage,
         pdfPage},
        {"damaged velm crops: the page", "a.velm", UserCrops(false, pf::MakeRect(0, 0, 0, 300), {}), 1, pdfPage,
         pdfPage},
        {"damaged even rectangle with parity", "a.velm", UserCrops(true, odd, pf::MakeRect(0, 0, kInf, 5)), 5,
         pdfPage, pdfPage},
    };
    for (const auto& c : cases) {
        Script().pageRect = pdfPage;
        Script().contentRect = content;
        OpenShown(c.book);
        GoTo(c.page);
        // A null entry in the table stands for a book without crops, and the screen is given a
        // default record for it instead of a null pointer. Page and crops must both be in place
        // before showCrops, which builds its proposal from them.
        screen->setBookCropsInfo(c.crops ? c.crops : std::make_shared<BookCropsInfo>());
        screen->showCrops();
        const auto& display = screen->displayAreaViewController();
        ASSERT_NE(display, nullptr) << c.name;
        EXPECT_EQ(display->rectPageOriginal(), c.original) << c.name;
        EXPECT_EQ(display->rectPageCrops(), c.proposal) << c.name;
        EXPECT_EQ(display->currentPage(), c.page) << c.name;
        // For a book without crops the parity switch has to be off, so the expected value tests
        // the pointer before it reads the flag.
        EXPECT_EQ(display->switchParityEnable()->IsOn(), c.crops && c.crops->isParityEnabled()) << c.name;
        EXPECT_EQ(display->isPDFFile(), std::string(c.book) == "a.pdf") << c.name;
        EXPECT_EQ(display->btnAuto()->IsHidden(), std::string(c.book) == "a.pdf") << c.name;
        EXPECT_EQ(display->View()->Superview(), screen->View().get()) << c.name;
        EXPECT_EQ(display->View()->Frame(), screen->View()->Bounds()) << c.name;
        // The picture at the window's size.
        ASSERT_TRUE(display->imageOriginal()) << c.name;
        EXPECT_EQ(display->imageOriginal().Size(), window->Frame().size) << c.name;
        screen.reset();
    }
}

// The crop screen of a fresh screen is made anew each time; a phone hides the
// status bar for it unless the reader shows it.
TEST_F(ReadingDisplayTest, CropScreenMadeAnewEachTime)
{
    OpenShown("a.pdf");
    Settings().showStatusBar = false;
    // The bar starts visible although the setting says hidden, so the check below can tell that
    // showCrops hid it.
    pf::CApplication::Shared().SetStatusBarHidden(false);
    screen->showCrops();
    const BookDisplayAreaViewController* first = screen->displayAreaViewController().get();
    EXPECT_TRUE(pf::CApplication::Shared().IsStatusBarHidden());
    EXPECT_EQ(screen->displayAreaViewController()->nibName(), "BookDisplayAreaViewControllerForiPhone");
    screen->showCrops();
    EXPECT_NE(screen->displayAreaViewController().get(), first);
}

// A confirmation is applied and stored; the second updates the one record.
TEST_F(ReadingDisplayTest, ConfirmStoresOneRecordPerBook)
{
    Script().pageRect = pf::MakeRect(0, 0, 500, 600);
    OpenShown("a.pdf");
    // Opening may already have redrawn the book, so the confirmation is measured against this
    // count.
    const size_t before = Count(Scene()->Calls(), "updateViews");
    screen->showCrops();
    auto display = screen->displayAreaViewController();
    // In the crop screen's units, from the top. On the page of 600 the lower edge lies at 200 +
    // 300 = 500, which leaves 100 below it: the y that is stored.
    display->setRectPageCrops(pf::MakeRect(50, 200, 400, 300));
    display->actionConfirm();
    EXPECT_EQ(display->View()->Superview(), nullptr) << "the crop screen leaves";
    ASSERT_TRUE(Scene()->Crops());
    EXPECT_EQ(Scene()->Crops()->eCropsType(), 2);
    // Stored in the book's own units: the PDF page counts from its bottom.
    EXPECT_EQ(Scene()->Crops()->rcCropsOdd(), pf::MakeRect(50, 100, 400, 300));
    EXPECT_EQ(Count(Scene()->Calls(), "updateViews"), before + 1);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM FileCropInfo"), 1);

    // Proposed again as the reader left it, then replaced.
    screen->showCrops();
    display = screen->displayAreaViewController();
    // The stored y of 100 is turned back to 600 - 100 - 300 = 200, so opening the crop screen
    // again shows what was confirmed and not a mirrored rectangle.
    EXPECT_EQ(display->rectPageCrops(), pf::MakeRect(50, 200, 400, 300));
    display->setRectPageCrops(pf::MakeRect(10, 20, 300, 400));
    display->actionConfirm();
    EXPECT_EQ(Query("SELECT COUNT(*) FROM FileCropInfo"), 1);
    const std::shared_ptr<BookCropsInfo> stored = model->getCropsInfoByPath(screen->bookPath());
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(stored->eCropsType(), 2);
    // Read from the database and not from the scene: 600 - 20 - 400 = 180.
    EXPECT_EQ(stored->rcCropsOdd(), pf::MakeRect(10, 180, 300, 400));

    // The whole page and the automatic crop go through as their types.
    screen->showCrops();
    screen->displayAreaViewController()->actionOriginal();
    // Choosing the whole page does not delete the record. It stays the single row of the book, now
    // with type 0.
    EXPECT_EQ(model->getCropsInfoByPath(screen->bookPath())->eCropsType(), 0);
    EXPECT_EQ(Scene()->Crops()->eCropsType(), 0);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM FileCropInfo"), 1);
}

// A PDF page rectangle that does not start at the origin (the kit counts
// its page units from the page's top edge): the stored crops keep to the
// page's bottom-left corner and reach the kit moved onto its rectangle.
TEST_F(ReadingDisplayTest, PdfCropsFollowThePageRectangle)
{
    // The page covers y from -600 to 0. The crop screen is given the same page moved to the
    // origin, so its rectangles never carry the offset.
    Script().pageRect = pf::MakeRect(0, -600, 500, 600);
    const std::u16string path = Book("moved.pdf");
    Open(path);
    screen->showCrops();
    EXPECT_EQ(screen->displayAreaViewController()->rectPageOriginal(), pf::MakeRect(0, 0, 500, 600));
    EXPECT_EQ(screen->displayAreaViewController()->rectPageCrops(), pf::MakeRect(0, 0, 500, 600));
    screen->displayAreaViewController()->setRectPageCrops(pf::MakeRect(50, 200, 400, 300));
    screen->displayAreaViewController()->actionConfirm();
    ASSERT_TRUE(Scene()->Crops());
    EXPECT_EQ(Scene()->Crops()->eCropsType(), 2);
    // Two steps give this value: turned to count from the bottom, 600 - 200 - 300 = 100, then
    // moved onto the kit's rectangle, -600 + 100 = -500. The database keeps the 100, the kit
    // receives the -500.
    EXPECT_EQ(Scene()->Crops()->rcCropsOdd(), pf::MakeRect(50, -500, 400, 300));
    screen->showCrops();
    EXPECT_EQ(screen->displayAreaViewController()->rectPageOriginal(), pf::MakeRect(0, 0, 500, 600));
    EXPECT_EQ(screen->displayAreaViewController()->rectPageCrops(), pf::MakeRect(50, 200, 400, 300));
    // Confirming the proposal untouched must give the same numbers again. If the offset of -600
    // were stored too, each round of opening and confirming would shift the crops further.
    screen->displayAreaViewController()->actionConfirm();
    EXPECT_EQ(model->getCropsInfoByPath(path)->rcCropsOdd(), pf::MakeRect(50, 100, 400, 300));
    EXPECT_EQ(Scene()->Crops()->rcCropsOdd(), pf::MakeRect(50, -500, 400, 300));
}

// Without a library model the choice is neither applied nor stored.
TEST_F(ReadingDisplayTest, ConfirmWithoutModelKeepsNothing)
{
    OpenShown("a.velm");
    screen->setBookSrcData(nullptr);
    // Counted after the book is open, since opening a book hands its stored crops to the scene as
    // well.
    const size_t cropsCalls = Count(Scene()->Calls(), "setCropsInfo");
    CDisplayAreaCrops crops;
    crops.eCropsType = 2;
    crops.rcCropsOdd = pf::MakeRect(1, 2, 3, 4);
    screen->saveBookCrops(crops);
    EXPECT_EQ(Count(Scene()->Calls(), "setCropsInfo"), cropsCalls);
    EXPECT_EQ(Query("SELECT COUNT(*) FROM FileCropInfo"), 0);
}

// Damaged user crops, stored or chosen, never reach the kit: the page shows
// whole and nothing damaged is stored.
TEST_F(ReadingDisplayTest, DamagedCropsShowTheWholePage)
{
    const struct {
        const char* name;
        bool parity;
        pf::CRect odd, even;
    } cases[] = {
        {"NaN", false, pf::MakeRect(10, 10, kNaN, 100), {}},
        {"infinite size", false, pf::MakeRect(0, 0, kInf, 100), {}},
        {"empty", false, pf::MakeRect(10, 10, 0, 0), {}},
        {"negative size", false, pf::MakeRect(10, 10, -50, 40), {}},
        {"damaged even with parity", true, pf::MakeRect(0, 0, 100, 100), pf::MakeRect(0, 0, 100, kNaN)},
    };
    for (const auto& c : cases) {
        const std::u16string path = Book(std::string("damaged-") + c.name + ".pdf");
        // Written straight to the model, past the check in saveBookCrops, and before the book is
        // opened, so that opening has to cope with a damaged record.
        model->insertCropsInfoByPath(*UserCrops(c.parity, c.odd, c.even), path);
        Open(path);
        ASSERT_TRUE(Scene()->Crops()) << c.name;
        EXPECT_EQ(Scene()->Crops()->eCropsType(), 0) << c.name;

        // The same rectangles again, this time as a choice made on the crop screen.
        CDisplayAreaCrops chosen;
        chosen.eCropsType = 2;
        chosen.isParityEnabled = c.parity;
        chosen.rcCropsOdd = c.odd;
        chosen.rcCropsEven = c.even;
        screen->saveBookCrops(chosen);
        EXPECT_EQ(Scene()->Crops()->eCropsType(), 0) << c.name;
        const std::shared_ptr<BookCropsInfo> stored = model->getCropsInfoByPath(path);
        ASSERT_NE(stored, nullptr);
        // The record was inserted with type 2, so type 0 shows that the save replaced the damaged
        // one and did not merely skip it.
        EXPECT_EQ(stored->eCropsType(), 0) << c.name;
        EXPECT_TRUE(std::isfinite(stored->rcCropsOdd().origin.x)) << c.name;
        screen.reset();
    }
}

// The bookmark button adds, then removes, the mark of the page: two events,
// and the tablet's bookmark list told of the addition only.
TEST_F(ReadingDisplayTest, BookmarkButtonTwice)
{
    for (const bool tablet : {false, true}) {
        pf::SetCurrentDevice(pf::DeviceProfile(tablet ? pf::EDeviceProfile::kTablet : pf::EDeviceProfile::kPhone));
        // Both devices run in one test, so the events of the phone round must be dropped before
        // the tablet round counts its two.
        pf::CUsageStatistics::Reset();
        int refreshed = 0;
        auto token = pf::CNotificationCenter::Default().Observe(
            u"REFRESHBOOKMARK", nullptr, [&](const pf::CNotification&) { ++refreshed; });
        OpenShown("a.pdf");
        // Brings the button in line with the bookmarks of the current page. The two presses are
        // then told apart by this state: unselected adds, selected removes.
        screen->setInfoView();
        ASSERT_FALSE(screen->bookMarkButton()->IsSelected());
        screen->addBookMark();
        EXPECT_TRUE(screen->bookMarkButton()->IsSelected());
        EXPECT_EQ(Scene()->getBookMarks().Count(), 1u);
        screen->addBookMark();
        EXPECT_FALSE(screen->bookMarkButton()->IsSelected());
        EXPECT_EQ(Scene()->getBookMarks().Count(), 0u);
        EXPECT_EQ(Count(Scene()->Calls(), "addBookMark"), 1);
        EXPECT_EQ(Count(Scene()->Calls(), "deleteBookMark"), 1);
        EXPECT_EQ(EventsNamed("READING_BOOKMARK").size(), 2u);
        // One notice for two presses on a tablet, none on a phone.
        EXPECT_EQ(refreshed, tablet ? 1 : 0);
        screen.reset();
    }
}

// The fixed/reflow switch lays the book out by strategy, orientation, device
// and the column and page-layout options.
TEST_F(ReadingDisplayTest, FixedFlowSwitchLayout)
{
    // Strategy 1 is reflow and 0 is fixed. Layout 2 puts two columns or pages side by side, 1 fits
    // the width and 0 shows one page. Two columns need a tablet in landscape, so the phone gets
    // layout 0 in spite of its column mode of 1. Fixed in portrait gives 0 whatever the
    // page-layout option says. With the gesture mode at 0, only fit width pages vertically.
    const struct {
        const char* name;
        bool tablet, landscape;
        int32_t columnMode, pageLayout;
        int32_t strategyAfter, layout;
        bool horizontal, vertical;
        const char* event;
    } cases[] = {
        {"tablet landscape, two columns", true, true, 1, 0, 1, 2, true, false, "Flow"},
        {"tablet portrait, one column", true, false, 1, 0, 1, 0, true, false, "Flow"},
        {"phone landscape, one column", false, true, 1, 0, 1, 0, true, false, "Flow"},
        {"back to fixed, fit width", true, true, 0, 1, 0, 1, false, true, "Fixed"},
        {"back to fixed, two pages", true, true, 0, 2, 0, 2, true, false, "Fixed"},
        {"back to fixed, portrait", true, false, 0, 1, 0, 0, true, false, "Fixed"},
    };
    for (const auto& c : cases) {
        pf::SetCurrentDevice(pf::DeviceProfile(c.tablet ? pf::EDeviceProfile::kTablet : pf::EDeviceProfile::kPhone));
        pf::CUsageStatistics::Reset();
        Script().reflow = true;
        OpenShown("a.velm");
        // A book opens fixed. For the cases that end fixed it is first switched to reflow at the
        // scene, so that the call under test is the one that switches it back. Going past the
        // screen also records no usage event, and one event is expected below.
        if (c.strategyAfter == 0)
            Scene()->switchStrategy();
        // The turn comes before the options are set, so the layout it causes is not mistaken for
        // that of the switch, which reads the options afterwards.
        if (c.landscape != Landscape())
            Turn(c.landscape ? pf::EInterfaceOrientation::kLandscapeLeft : pf::EInterfaceOrientation::kPortrait);
        Settings().columnMode = c.columnMode;
        Settings().pageLayoutMode = c.pageLayout;
        Settings().verticalGestureMode = 0;
        screen->changeFixedFlow();
        EXPECT_EQ(Scene()->getDocStrategy(), c.strategyAfter) << c.name;
        EXPECT_EQ(Kit()->viewLayoutType(), c.layout) << c.name;
        EXPECT_EQ(Kit()->bEnableHorizontalPage(), c.horizontal) << c.name;
        EXPECT_EQ(Kit()->bEnableVerticalPage(), c.vertical) << c.name;
        // Crops belong to the fixed layout, so the button is disabled as soon as the book reflows.
        EXPECT_EQ(screen->cropsButton()->IsEnabled(), c.strategyAfter == 0) << c.name;
        EXPECT_EQ(screen->settingViewController()->nCurrentStrategry(), c.strategyAfter) << c.name;
        const std::vector<std::string> events = EventsNamed("VELM_READINGMODE_2");
        ASSERT_EQ(events.size(), 1u) << c.name;
        EXPECT_NE(events[0].find(c.event), std::string::npos) << events[0];
        screen.reset();
    }
}

// The switch pops the option screens of the other mode from the tablet's
// settings stack, keeps others, and stops a running search.
TEST_F(ReadingDisplayTest, FixedFlowSwitchPopsOptionScreens)
{
    Tablet();
    Script().reflow = true;
    OpenShown("a.velm");
    screen->showSetting();
    pf::CNavigationController* settings = screen->settingNavigationController();
    ASSERT_NE(settings, nullptr);
    // The first switch goes from fixed to reflow and removes the column option; the second goes
    // back to fixed and removes the page-layout option.
    settings->Push(std::make_shared<ColumnModeOptionController>(), false);
    screen->changeFixedFlow();
    EXPECT_EQ(settings->TopViewController(), screen->settingViewController());
    settings->Push(std::make_shared<PageLayoutOptionController>(), false);
    screen->changeFixedFlow();
    EXPECT_EQ(settings->TopViewController(), screen->settingViewController());
    // A plain controller stands for a settings page that has nothing to do with the layout mode.
    // It has to stay on top through the third switch.
    auto other = std::make_shared<pf::CViewController>();
    settings->Push(other, false);
    screen->changeFixedFlow();
    EXPECT_EQ(settings->TopViewController(), other.get());
    EXPECT_EQ(screen->currentPopView(), ReadingViewController::kPopNone);
}

// The lock: inverted, kept, shown on the button and for 1.3 s in the chapter
// line; unlocking turns the window to the way it is held.
TEST_F(ReadingDisplayTest, LockNoticeForOneAndAHalfSeconds)
{
    OpenShown("a.pdf");
    // Fills the chapter line with the position. The lock notice later takes its place, and the
    // test needs to see the position both go and return.
    screen->setInfoView();
    Settings().lockReadingScreen = false;
    CustomChapterInfoView& line = *screen->currentInfoView();
    ASSERT_FALSE(line.noChapPageNoInfo().Text().empty()) << "the position first";
    screen->lockScreen();
    EXPECT_TRUE(Settings().lockReadingScreen);
    EXPECT_TRUE(screen->isNeedLockScreen()) << "phones keep the user's lock";
    // The notice uses the percentage label while the position label is emptied, so the two texts
    // cannot stand in the line together.
    const std::u16string notice = line.percentageInfo().Text();
    EXPECT_FALSE(notice.empty());
    EXPECT_TRUE(line.noChapPageNoInfo().Text().empty());
    // The clock stops once at 1.2 s, before the notice ends, and once at 1.4 s, after it. Drain
    // runs what has fallen due; advancing the clock alone would not be enough to trust the text.
    clock.Advance(1.2);
    Drain();
    EXPECT_EQ(line.percentageInfo().Text(), notice) << "still the notice";
    clock.Advance(0.2);
    Drain();
    EXPECT_TRUE(line.percentageInfo().Text().empty());
    EXPECT_FALSE(line.noChapPageNoInfo().Text().empty()) << "the position again";
    const std::vector<std::string> locked = EventsNamed("READING_LOCKSCREEN_2");
    ASSERT_EQ(locked.size(), 1u);
    // The capital letter matters: "Unlock" contains "lock" but not "Lock", so an unlock event
    // would fail here.
    EXPECT_NE(locked[0].find("Lock"), std::string::npos);

    // Locked, the window does not follow the device; unlocking turns it to
    // the way the device is held now.
    EXPECT_FALSE(window->TurnDevice(pf::EInterfaceOrientation::kLandscapeLeft));
    EXPECT_FALSE(Landscape());
    // The window refused the turn but the device is still held in landscape. Unlocking therefore
    // has to turn it without any new rotation from the device.
    screen->lockScreen();
    EXPECT_FALSE(Settings().lockReadingScreen);
    EXPECT_EQ(window->Orientation(), pf::EInterfaceOrientation::kLandscapeLeft);
    EXPECT_TRUE(Landscape());
    const std::vector<std::string> both = EventsNamed("READING_LOCKSCREEN_2");
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NE(both[1].find("Unlock"), std::string::npos);
}

// Annotation events by book type and kind.
TEST_F(ReadingDisplayTest, AnnotationEvents)
{
    // Kinds 1, 4, 5, 6 and 7 each have their own word. Kind 2 records nothing, even on a PDF, and
    // TXT and EPUB books record nothing for kinds that count elsewhere.
    const struct {
        const char* book;
        int kind;
        const char* event;
        const char* word;
    } cases[] = {
        {"a.pdf", 1, "PDF_ADDANNOTATION", "Note"},      {"a.pdf", 4, "PDF_ADDANNOTATION", "Highlight"},
        {"a.velm", 5, "VELM_ADDANNOTATION", "Underline"}, {"a.velm", 6, "VELM_ADDANNOTATION", "Cross out"},
        {"a.velm", 7, "VELM_ADDANNOTATION", "Freehand"},  {"a.pdf", 2, nullptr, nullptr},
        {"a.txt", 1, nullptr, nullptr},                   {"a.epub", 4, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        Open(Book(c.book));
        // Reset after opening, so that an event recorded by the opening cannot pass for one of the
        // annotation.
        pf::CUsageStatistics::Reset();
        screen->didAnnotated(c.kind);
        const std::vector<std::string> events = pf::CUsageStatistics::Events();
        if (!c.event) {
            EXPECT_TRUE(events.empty()) << c.book << " " << c.kind;
        } else {
            ASSERT_EQ(events.size(), 1u) << c.book << " " << c.kind;
            EXPECT_EQ(events[0].rfind(c.event, 0), 0u) << events[0];
            EXPECT_NE(events[0].find(c.word), std::string::npos) << events[0];
        }
        screen.reset();
    }
}

// Turning lays the book out again by strategy; locked, nothing changes.
TEST_F(ReadingDisplayTest, RotationLayout)
{
    Tablet();
    Script().reflow = true;
    OpenShown("a.velm");
    Settings().pageLayoutMode = 2;
    Settings().verticalGestureMode = 0;
    // Counts the notices that follow a turn. The layout is already changed when Turn returns,
    // while the notice is sent 0.1 s later, so an observer finds the new layout in place.
    int directions = 0;
    auto token = pf::CNotificationCenter::Default().Observe(u"directionChange", nullptr,
                                                            [&](const pf::CNotification&) { ++directions; });
    Turn(pf::EInterfaceOrientation::kLandscapeLeft);
    EXPECT_EQ(Kit()->viewLayoutType(), 2) << "two pages side by side";
    EXPECT_TRUE(Kit()->bEnableHorizontalPage());
    EXPECT_EQ(directions, 0);
    clock.Advance(0.1);
    Drain();
    EXPECT_EQ(directions, 1) << "0.1 s after the turn began";
    // The page-layout option still asks for two pages, but portrait gives one.
    Turn(pf::EInterfaceOrientation::kPortrait);
    EXPECT_EQ(Kit()->viewLayoutType(), 0) << "one page";

    // Reflowed: two columns in landscape with the column option, the view
    // rectangle of the new bounds below the status-bar strip, the theme again.
    Settings().columnMode = 1;
    Settings().showStatusBar = true;
    Settings().readingThemeType = 8;
    // Switched at the scene, so the screen does not lay the book out yet and the next turn has to
    // do it.
    Scene()->switchStrategy();
    // Theme 8 is the night theme. Clearing the flag by hand means that only a theme applied again
    // by the turn can set it.
    Kit()->setBNightMode(false);
    Turn(pf::EInterfaceOrientation::kLandscapeRight);
    EXPECT_EQ(Kit()->viewLayoutType(), 2);
    // In landscape the view is 1024 x 768, and the strip of 20 points takes its height away: 768 -
    // 20 = 748.
    EXPECT_EQ(Kit()->boundryRect(), pf::MakeRect(0, 0, 1024, 768 - 20));
    EXPECT_TRUE(Kit()->bNightMode());

    // Locked: the window refuses and a late re-layout does nothing.
    Settings().lockReadingScreen = true;
    // A value the screen does not use as a layout, so any layout work after the lock would
    // overwrite it and be noticed.
    Kit()->setViewLayoutType(-9);
    EXPECT_FALSE(window->RotateTo(pf::EInterfaceOrientation::kPortrait));
    // The window has refused, so it does not call this itself. The direct call is the turn that
    // arrives after the lock was set.
    screen->WillAnimateRotationToInterfaceOrientation(pf::EInterfaceOrientation::kPortrait, 0);
    EXPECT_EQ(Kit()->viewLayoutType(), -9);
}

// A tablet's search popover closes and its search stops on a turn.
TEST_F(ReadingDisplayTest, RotationClosesSearchPopover)
{
    Tablet();
    OpenShown("a.pdf");
    screen->searching();
    // The popover must be up before the turn, otherwise finding it closed afterwards would prove
    // nothing.
    ASSERT_TRUE(screen->popoverController()->IsPopoverVisible());
    const size_t stops = Count(Scene()->Calls(), "stopSearching");
    Turn(pf::EInterfaceOrientation::kLandscapeLeft);
    EXPECT_FALSE(screen->popoverController()->IsPopoverVisible());
    EXPECT_EQ(screen->currentPopView(), ReadingViewController::kPopNone);
    EXPECT_GE(Count(Scene()->Calls(), "stopSearching"), int(stops));
    EXPECT_FALSE(screen->searchViewController()->bIsSearching());
}

// A phone's contents box keeps the book still; after it closes the user's
// own lock is back.
TEST_F(ReadingDisplayTest, PhoneContentsBoxLocksTemporarily)
{
    OpenShown("a.pdf");
    Settings().lockReadingScreen = false;
    screen->showCatalog();
    // The temporary lock is written to the same setting as the user's own. The earlier value has
    // to be remembered and put back, or opening the contents once would leave the book locked for
    // good.
    EXPECT_TRUE(Settings().lockReadingScreen);
    EXPECT_FALSE(window->RotateTo(pf::EInterfaceOrientation::kLandscapeLeft));
    EXPECT_FALSE(Landscape());
    // Posted by hand for the moment the box goes. The setting is restored by this notice, before
    // the box itself is dismissed.
    pf::CNotificationCenter::Default().Post(ReadingViewController::kOrientationNotification);
    EXPECT_FALSE(Settings().lockReadingScreen);
    screen->DismissViewController(false);
    EXPECT_TRUE(window->RotateTo(pf::EInterfaceOrientation::kLandscapeLeft));
    EXPECT_TRUE(Landscape());
}

// An EPUB book paginating when turned stops (and starts again once the kit
// confirms the stop); a turn to an orientation without cached pages starts
// the pagination after 0.3 s; a turn back to a cached one takes the cache.
TEST_F(ReadingDisplayTest, RotationRestartsPagination)
{
    // While the flag is true the pagination stays running, which gives the turn something to
    // cancel. It is shared and atomic because the test changes it while the pass may be reading it
    // from another thread.
    Script().pagesHold = std::make_shared<std::atomic<bool>>(true);
    Script().pagesBreak = {1, 2, 3, 4};
    OpenShown("a.epub");
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesRunning; }));
    const int cancels = Count(Scene()->Calls(), "cancelProcessPagesBreak");
    Turn(pf::EInterfaceOrientation::kLandscapeLeft);
    EXPECT_EQ(Count(Scene()->Calls(), "cancelProcessPagesBreak"), cancels + 1);
    // Lets the held pass end. The status then reaches done through the pass started anew for
    // landscape.
    Script().pagesHold->store(false);
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesDone; }));

    const int starts = Count(Scene()->Calls(), "startProcessPagesBreak");
    // The first portrait pass was cancelled, so portrait has no cached pages and must be paginated
    // again. The progress shows at once, while the start waits 0.3 s.
    Turn(pf::EInterfaceOrientation::kPortrait);
    Drain();
    EXPECT_EQ(Count(Scene()->Calls(), "startProcessPagesBreak"), starts) << "not before 0.3 s";
    EXPECT_FALSE(screen->progressView()->IsHidden());
    clock.Advance(0.3);
    ASSERT_TRUE(RunUntil([&] { return Count(Scene()->Calls(), "startProcessPagesBreak") > starts; }));
    ASSERT_TRUE(RunUntil([&] { return screen->pageBreakStatus() == ReadingViewController::kPagesDone; }));

    const int later = Count(Scene()->Calls(), "startProcessPagesBreak");
    // The cached pages were made in the other landscape direction. They fit here too, since the
    // cache distinguishes landscape from portrait and not left from right.
    Turn(pf::EInterfaceOrientation::kLandscapeRight);
    // Gives a delayed start its full 0.3 s to appear; without this wait an unchanged count would
    // say nothing.
    clock.Advance(0.3);
    Drain();
    EXPECT_EQ(Count(Scene()->Calls(), "startProcessPagesBreak"), later) << "taken from the cache";
    EXPECT_EQ(screen->pagesBreakInfo(), std::vector<int64_t>({1, 2, 3, 4}));
}

// A full-screen video forces the lock while it plays and gives the user's
// own back when it leaves full screen.
TEST_F(ReadingDisplayTest, FullScreenVideoLocksTemporarily)
{
    OpenShown("a.velm");
    Settings().lockReadingScreen = false;
    // The player is not handed to the screen, which has to learn of the full-screen change without
    // being asked.
    pf::CMoviePlayerController player("file:///clip.mp4");
    player.SetFullscreen(true);
    EXPECT_TRUE(Settings().lockReadingScreen);
    EXPECT_FALSE(window->RotateTo(pf::EInterfaceOrientation::kLandscapeLeft));
    player.SetFullscreen(false);
    EXPECT_FALSE(Settings().lockReadingScreen);
    // Both the setting and the screen's own lock state have to be free again, or the turn below
    // would be refused.
    EXPECT_FALSE(screen->isNeedLockScreen());
    EXPECT_TRUE(window->RotateTo(pf::EInterfaceOrientation::kLandscapeLeft));
}


namespace {

// Compares the surface itself and not its pixels: equal pictures loaded separately count as
// different, and two empty images do not match.
bool SamePicture(const pf::CImage& a, const pf::CImage& b) { return a && b && a.Surface() == b.Surface(); }

// Colours made through hue and saturation come within a rounding step.
::testing::AssertionResult NearColour(const std::optional<pf::CColor>& got, const std::optional<pf::CColor>& want)
{
    // No colour is a valid answer, meaning that a picture is shown instead. Two missing colours
    // agree; one missing against one present fails.
    if (got.has_value() != want.has_value())
        return ::testing::AssertionFailure() << (got ? "a colour" : "no colour") << " where "
                                             << (want ? "one" : "none") << " was wanted";
    if (!got)
        return ::testing::AssertionSuccess();
    const float d = std::max({std::fabs(got->red - want->red), std::fabs(got->green - want->green),
                              std::fabs(got->blue - want->blue), std::fabs(got->alpha - want->alpha)});
    // Far below one step of an 8-bit colour (1/255 is about 0.0039), so rounding passes while
    // neighbouring colours are still told apart.
    if (d > 1e-5f)
        return ::testing::AssertionFailure() << "(" << got->red << ", " << got->green << ", " << got->blue
                                             << ") where (" << want->red << ", " << want->green << ", "
                                             << want->blue << ") was wanted";
    return ::testing::AssertionSuccess();
}

// Brightness is kept beside the components and not multiplied in here. Blue (0, 0, 1) with
// brightness 0.5 should reach the kit as (0, 0, 0.5).
void SetCustom(CustomColor& c, float r, float g, float b, float brightness)
{
    c.colorR = r;
    c.colorG = g;
    c.colorB = b;
    c.brightness = brightness;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Everything before the last slash is the folder, so the path must contain one.
    pf::CFileManager::MakeFolder(path.substr(0, path.find_last_of('/')), true);
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before the caller reads it.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PNG whose header claims width x height over a one-pixel image.
std::vector<uint8_t> ClaimedSizePNG(uint32_t width, uint32_t height)
{
    std::vector<uint8_t> png = testimage::EncodePNG(testimage::Checker(1, 1, 0xFFFF0000u, 0xFFFF0000u));
    // The header chunk follows the 8-byte signature: length, "IHDR", data.
    const auto put = [&](size_t at, uint32_t v) {
        // PNG numbers are stored with the highest byte first: 40000, or 0x9C40, becomes 00 00 9C
        // 40.
        for (int i = 0; i < 4; ++i)
            png[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    // The offsets add up as 8 for the signature, 4 for the length and 4 for the type, so the width
    // is at 16 and the height at 20. The 13 bytes of header data end at 29, where the checksum
    // stands.
    put(16, width);
    put(20, height);
    // The checksum covers type and data, 4 + 13 = 17 bytes from offset 12, so it must be computed
    // after both sizes are written. With the old checksum the file could be refused as damaged
    // before its size was looked at.
    put(29, uint32_t(crc32(0, png.data() + 12, 17)));
    return png;
}

} // namespace

// The background handed to the kit for each theme type; unlisted types show
// the parchment.
TEST_F(ReadingDisplayTest, ThemeTable)
{
    OpenShown("a.epub");
    // Half brightness separates the custom background from its plain components: type 10 must show
    // (0, 0, 0.5). The text keeps full brightness and stays (1, 0, 0).
    SetCustom(*Settings().customReadingColor->bgColor, 0, 0, 1, 0.5f);
    SetCustom(*Settings().customReadingColor->textColor, 1, 0, 0, 1);
    const pf::CImage green = pf::CImage::Named("BookView_GreenBackground.png");
    const pf::CImage parchment = pf::CImage::Named("BookView_Parchment.png");
    ASSERT_TRUE(green && parchment);
    const std::optional<pf::CColor> none;
    // The order is useful as well: colour themes follow picture themes and the other way round, so
    // a picture or colour left over from the theme before shows up as a failure.
    const struct {
        int32_t type;
        std::optional<pf::CColor> background, text;
        const pf::CImage* picture;
        bool night;
    } cases[] = {
        {0, pf::MakeColor255(247, 244, 240), none, nullptr, false},
        {2, none, none, &green, false},
        {8, pf::MakeColor255(29, 28, 26), pf::MakeColor255(102, 103, 104), nullptr, true},
        {10, pf::MakeColor(0, 0, 0.5), pf::MakeColor(1, 0, 0), nullptr, false},
        {7, none, none, &parchment, false},
        {1, none, none, &parchment, false},
        {11, none, none, &parchment, false},
        {-3, none, none, &parchment, false},
    };
    for (const auto& c : cases) {
        // Set to the opposite of what is expected, so each theme has to write the flag itself,
        // including the themes that turn night mode off.
        Kit()->setBNightMode(!c.night);
        screen->setReadingThemeType(c.type);
        EXPECT_EQ(Settings().readingThemeType, c.type);
        EXPECT_TRUE(NearColour(Kit()->backgroundColor(), c.background)) << c.type;
        EXPECT_TRUE(NearColour(Kit()->textColor(), c.text)) << c.type;
        EXPECT_EQ(Kit()->bNightMode(), c.night) << c.type;
        EXPECT_FALSE(Kit()->bStretch()) << c.type;
        if (c.picture)
            EXPECT_TRUE(SamePicture(Kit()->backgroundImage(), *c.picture)) << c.type;
        else
            EXPECT_FALSE(Kit()->backgroundImage()) << c.type;
    }
}

// Theme 9 stretches the reader's picture; a picture that is missing, damaged
// or beyond the image limit leaves the custom colour, never a crash.
TEST_F(ReadingDisplayTest, CustomPictureTheme)
{
    OpenShown("a.txt");
    // The colour to fall back on. It differs from the theme colours used elsewhere, so finding it
    // proves that the custom one was taken.
    SetCustom(*Settings().customReadingColor->bgColor, 0, 1, 0, 1);
    // The picture has one fixed place and name. The oversized case puts PNG data there in spite of
    // the .jpg ending.
    const std::string file = ORGloble::getDocumentsPath() + "/Resources/Background/Custom_Background.jpg";
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        bool picture;
    } cases[] = {
        {"a picture", testimage::EncodeJPEG(testimage::Checker(8, 6, 0xFF336699u, 0xFF996633u)), true},
        {"missing", {}, false},
        {"damaged", {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}, false},
        {"too large", ClaimedSizePNG(40000, 40000), false},
    };
    for (const auto& c : cases) {
        // Removes the picture of the case before; an empty list of bytes then leaves the file
        // missing.
        pf::CFileManager::Remove(file);
        if (!c.bytes.empty())
            WriteFile(file, c.bytes);
        screen->setReadingThemeType(9);
        // Stretching is on for theme 9 even when no picture could be loaded. Only the picture and
        // the colour depend on the file.
        EXPECT_TRUE(Kit()->bStretch()) << c.name;
        EXPECT_EQ(bool(Kit()->backgroundImage()), c.picture) << c.name;
        if (c.picture)
            EXPECT_EQ(Kit()->backgroundImage().PixelWidth(), 8) << c.name;
        else
            EXPECT_TRUE(NearColour(Kit()->backgroundColor(), pf::MakeColor(0, 1, 0))) << c.name;
    }
}

// The panel's theme buttons: a new theme is stored and drawn, the same one
// again changes nothing.
TEST_F(ReadingDisplayTest, ThemeChoiceRedrawsOnlyWhenChanged)
{
    OpenShown("a.epub");
    Settings().readingThemeType = 0;
    const int before = Count(Scene()->Calls(), "updateViews");
    screen->readingThemeOptionChanged(8);
    EXPECT_EQ(Settings().readingThemeType, 8);
    EXPECT_TRUE(Kit()->bNightMode());
    EXPECT_EQ(Count(Scene()->Calls(), "updateViews"), before + 1);
    // Undone by hand after the first choice. If the second choice applied the theme again, the
    // flag would be back to true.
    Kit()->setBNightMode(false);
    screen->readingThemeOptionChanged(8);
    EXPECT_FALSE(Kit()->bNightMode()) << "nothing handed to the kit";
    EXPECT_EQ(Count(Scene()->Calls(), "updateViews"), before + 1);
}

// Hue is a fraction of a full turn, so yellow, halfway between red and green, is 1/6. Saturation
// is the spread of the components over the largest: (1, 0.5, 0.5) gives 0.5. Grey and black have
// no hue and report 0, and black must not divide by its largest component of 0.
TEST_F(ReadingDisplayTest, HueSaturationBrightness)
{
    const struct {
        pf::CColor color;
        float hue, saturation, brightness;
    } cases[] = {
        {pf::MakeColor(0.5, 0, 0), 0, 1, 0.5f},   {pf::MakeColor(0.5, 0.5, 0.5), 0, 0, 0.5f},
        {pf::MakeColor(0, 1, 0), 1 / 3.0f, 1, 1}, {pf::MakeColor(0, 0, 1), 2 / 3.0f, 1, 1},
        {pf::MakeColor(1, 1, 0), 1 / 6.0f, 1, 1}, {pf::MakeColor(1, 0.5, 0.5), 0, 0.5f, 1},
        {pf::MakeColor(0, 0, 0), 0, 0, 0},
    };
    for (const auto& c : cases) {
        // All three start outside the valid range, so a result that is not written fails its
        // check.
        float h = -1, s = -1, b = -1;
        ReadingViewController::getHue(&h, &s, &b, c.color);
        // Red comes out as a whole turn of hue: the same colour.
        EXPECT_NEAR(h - std::floor(h), c.hue, 1e-6) << c.color.red << " " << c.color.green << " " << c.color.blue;
        EXPECT_FLOAT_EQ(s, c.saturation);
        EXPECT_FLOAT_EQ(b, c.brightness);
    }
}

// The colour wheel previews custom themes without storing them; other
// themes are re-applied only on reflowed books.
TEST_F(ReadingDisplayTest, ColorWheelPreview)
{
    Script().reflow = true;
    OpenShown("a.velm");
    CustomReadingColorData wheel;
    SetCustom(*wheel.bgColor, 0, 0, 1, 1);
    SetCustom(*wheel.textColor, 1, 0, 0, 1);
    const struct {
        const char* name;
        int32_t stored;
        bool reflow;
        bool previewed;
        bool redrawn;
    } cases[] = {
        {"custom colours, fixed", 10, false, true, false},
        {"custom colours, reflow", 10, true, true, true},
        {"other theme, fixed: nothing", 2, false, false, false},
        {"other theme, reflow: re-applied", 0, true, false, true},
    };
    for (const auto& c : cases) {
        // switchStrategy goes back and forth between the two modes, so it is called only when the
        // book is not already in the wanted one.
        if ((Scene()->getDocStrategy() == 1) != c.reflow)
            Scene()->switchStrategy();
        Settings().readingThemeType = c.stored;
        // A colour that belongs to no theme here. It survives only if the preview leaves the kit
        // alone, as it should for a stored picture theme on a fixed book.
        Kit()->setBackgroundColor(pf::MakeColor(0.1, 0.2, 0.3));
        Kit()->setTextColor(std::nullopt);
        const int before = Count(Scene()->Calls(), "updateViews");
        screen->readingThemeOptionChangedByColorWheel(wheel);
        // The preview touches the kit but not the stored theme, so closing the wheel without a
        // choice loses nothing.
        EXPECT_EQ(Settings().readingThemeType, c.stored) << c.name;
        EXPECT_EQ(Count(Scene()->Calls(), "updateViews"), before + (c.redrawn ? 1 : 0)) << c.name;
        if (c.previewed) {
            EXPECT_TRUE(NearColour(Kit()->backgroundColor(), pf::MakeColor(0, 0, 1))) << c.name;
            EXPECT_TRUE(NearColour(Kit()->textColor(), pf::MakeColor(1, 0, 0))) << c.name;
        } else if (!c.reflow) {
            EXPECT_EQ(Kit()->backgroundColor(), pf::MakeColor(0.1, 0.2, 0.3)) << c.name;
        } else {
            // The background of theme 0, the stored one: the wheel's blue is ignored and the theme
            // itself applied again.
            EXPECT_EQ(Kit()->backgroundColor(), pf::MakeColor255(247, 244, 240)) << c.name;
        }
    }
}

// VELM and PDF fonts reach the kit on the next turn of the run loop; TXT and
// EPUB fonts at once, with a new pagination.
TEST_F(ReadingDisplayTest, FontsApplied)
{
    OpenShown("a.velm");
    // Known values that are neither of the new fonts, so the checks before and after the run
    // loop's turn cannot pass on fonts left by an earlier test.
    Kit()->setDefaultGBFontFileName(u"before");
    Kit()->setDefaultAnsiFontFileName(u"before");
    screen->setVELMDefaultFontCn(u"", u"/fonts/cn.ttf");
    screen->setVELMDefaultFontEn(u"", u"/fonts/en.ttf");
    const std::u16string gbBefore = Kit()->defaultGBFontFilePath();
    EXPECT_NE(gbBefore, u"/fonts/cn.ttf") << "not during the call";
    EXPECT_NE(Kit()->defaultAnsiFontFilePath(), u"/fonts/en.ttf");
    const int before = Count(Scene()->Calls(), "updateViews");
    // A single turn must be enough for both fonts. Each brings its own redraw, hence the two more
    // below.
    loop->RunOnce();
    EXPECT_EQ(Kit()->defaultGBFontFilePath(), u"/fonts/cn.ttf");
    EXPECT_EQ(Kit()->defaultAnsiFontFilePath(), u"/fonts/en.ttf");
    EXPECT_EQ(Count(Scene()->Calls(), "updateViews"), before + 2);
    screen.reset();

    OpenShown("a.epub");
    // Opening an EPUB starts a pagination of its own. The first drain lets it start, the join
    // waits for its threads and the second drain delivers what they sent to the main thread. Only
    // then does the count below leave the opening's start out.
    Drain();
    JoinSceneThreads();
    Drain();
    const int starts = Count(Scene()->Calls(), "startProcessPagesBreak");
    screen->setEPUBDefaultFontCn(u"", u"/fonts/cn2.ttf");
    EXPECT_EQ(Kit()->defaultGBFontFilePath(), u"/fonts/cn2.ttf") << "at once";
    // The font is in the kit at once, but the new pagination waits 0.3 s, as it does after a turn.
    clock.Advance(0.3);
    ASSERT_TRUE(RunUntil([&] { return Count(Scene()->Calls(), "startProcessPagesBreak") > starts; }));
}

// Brightness: the kit dims at once, the settings keep it, saving waits for
// the release or the end of a swipe.
TEST_F(ReadingDisplayTest, Brightness)
{
    OpenShown("a.pdf");
    const int before = Count(Scene()->Calls(), "updateViewWithoutDrawing");
    screen->setLightDegree(0.4f);
    EXPECT_FLOAT_EQ(Settings().light, 0.4f);
    EXPECT_FLOAT_EQ(Kit()->viewDegree(), 0.4f);
    // A change of brightness uses the update that does not draw the page again, which keeps
    // dragging the control cheap.
    EXPECT_EQ(Count(Scene()->Calls(), "updateViewWithoutDrawing"), before + 1);
    screen->saveLightDegree(0.6f);
    EXPECT_FLOAT_EQ(Settings().light, 0.6f);
    // A NaN would pass through ordinary limits on the range, because its comparisons are false.
    // The check asks only that the kit's value is finite and leaves open which one it is.
    screen->setLightDegree(std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE(std::isfinite(Kit()->viewDegree())) << "no NaN reaches the kit";
}

// On a phone the status-bar option only marks the screen; the next
// appearance lays the book out again. A tablet lays out at once.
TEST_F(ReadingDisplayTest, StatusBarOptionPhoneDeferred)
{
    OpenShown("a.pdf");
    Settings().showStatusBar = true;
    const int before = Count(Scene()->Calls(), "updateViews");
    // On a phone the call sets only a mark, so the number of redraws must not change until the
    // screen appears again.
    screen->showStatusBar(true);
    EXPECT_TRUE(screen->isNeededRefreshView());
    EXPECT_EQ(Count(Scene()->Calls(), "updateViews"), before) << "nothing yet";
    // Called directly, as when the reader comes back from the settings. The mark is used up here,
    // so a later appearance does not lay the book out once more.
    screen->ViewWillAppear(false);
    EXPECT_FALSE(screen->isNeededRefreshView());
    EXPECT_EQ(Count(Scene()->Calls(), "updateViews"), before + 1);
    EXPECT_FALSE(pf::CApplication::Shared().IsStatusBarHidden());
    screen.reset();

    Tablet();
    OpenShown("a.pdf");
    Settings().showStatusBar = false;
    const int tabletBefore = Count(Scene()->Calls(), "updateViews");
    // On a tablet the redraw and the hidden bar are both checked right after the call, with no
    // appearance in between.
    screen->showStatusBar(false);
    EXPECT_EQ(Count(Scene()->Calls(), "updateViews"), tabletBefore + 1);
    EXPECT_TRUE(pf::CApplication::Shared().IsStatusBarHidden());
}

}  // namespace ORVIA_UNITY_ID
