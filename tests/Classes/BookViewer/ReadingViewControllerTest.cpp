/*
 * Drives the reading screen against a scripted kit double and a virtual clock, so opens, saves and
 * alerts happen at exact times without real books or waiting. A test sets Script(), the device or
 * the history record first, then opens a book and moves the clock past the open delay. It then
 * checks what came out: the calls logged by the scene, the record in the model, the usage events
 * and the calls made to the host. Script, events, host calls and defaults outlive a single screen,
 * so tests that open several books reset what would spill into the next round.
 */
#include "Classes/BookViewer/ReadingViewController.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/System/UsageStatistics.h"
#include "Platform/Views/Alert.h"
#include "Platform/Views/Application.h"
#include "tests/support/views/ReadingScreenFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace ORVIA_UNITY_ID {

// Counts exact name matches and gives 0 for a name that was not logged. The result is a signed
// int, so two counts can be subtracted and compared with plain numbers.
int CountOf(const std::vector<std::string>& calls, const std::string& name)
{
    return int(std::count(calls.begin(), calls.end(), name));
}

bool SawEvent(const std::string& name)
{
    for (const std::string& line : pf::CUsageStatistics::Events()) {
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test: text after the event name is ignored, and a name further along the line does not
        // count.
        if (line.rfind(name, 0) == 0)
            return true;
    }
    return false;
}

class ReadingViewControllerTest : public ReadingScreenFixture {};

TEST(ReadingViewControllerDocType, ByTheLastExtensionInAnyCase)
{
    // "a.velm.txt" gives 2 because only the last extension counts, and "/d.pdf/noext" gives -1
    // because a dot in a folder name is no extension. Unknown and missing extensions share -1.
    const struct {
        const char16_t* path;
        int32_t type;
    } cases[] = {{u"/d/a.velm", 0}, {u"/d/Report.PDF", 1}, {u"/d/a.txt", 2},       {u"/d/a.ePub", 3},
                 {u"/d/a.velm.txt", 2}, {u"/d/a.doc", -1}, {u"/d/noext", -1}, {u"/d.pdf/noext", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(ReadingViewController::getDocTypefromPath(c.path), c.type) << pf::ToUTF8(c.path);
}

// The open runs once, 0.1 s after the view loads; the book's type decides
// the usage event, and only an opened scene with a view is kept.
TEST_F(ReadingViewControllerTest, OpenResults)
{
    // Two rows with result 0 still fail: without a scene the reader gets the alert, while a scene
    // without a view is dropped silently. The nonzero results are each dropped with an alert.
    const struct {
        int32_t result;
        bool noScene;
        bool withoutView;
        bool kept;
        bool alert;
    } cases[] = {{0, false, false, true, false},
                 {1, false, false, false, true},
                 {2, false, false, false, true},
                 {4, false, false, false, true},
                 {0, true, false, false, true},
                 {0, false, true, false, false}};
    const std::u16string path = Book("a.pdf");
    for (const auto& c : cases) {
        Script().openResult = c.result;
        Script().noScene = c.noScene;
        Script().withoutView = c.withoutView;
        // Events pile up across rounds; without this, an event from an earlier round would satisfy
        // the check below.
        pf::CUsageStatistics::Reset();
        // The double keeps the scenes of earlier rounds in this list, so the test compares sizes
        // before and after View() instead of expecting an empty list.
        const size_t made = kit->Double().made.size();
        screen = ReadingViewController::initWithNibName("ReadingViewController");
        screen->setBookPath(path);
        screen->setBookSrcData(modelRef);
        // Loading the view starts the open delay, so the path and the model are set before it.
        screen->View();
        EXPECT_EQ(kit->Double().made.size(), made) << "nothing before 0.1 s";
        clock.Advance(ReadingViewController::kOpenDelay);
        EXPECT_EQ(screen->scene() != nullptr, c.kept) << c.result;
        EXPECT_EQ(screen->activityIndicator(), nullptr);
        // The event is expected for failed opens too: it follows the book's type, not the result.
        EXPECT_TRUE(SawEvent("PDF_FILEOPEN")) << c.result;
        // A scene that is not kept was released at once.
        if (!c.kept && !c.noScene) {
            EXPECT_TRUE(Scene()->Released()) << c.result;
        }
        // The alert has a delay of its own, counted after the open: none is up yet, even in the
        // failing rounds.
        EXPECT_TRUE(pf::CAlertView::VisibleAlerts().empty());
        clock.Advance(ReadingViewController::kFailedAlertDelay);
        const auto alerts = pf::CAlertView::VisibleAlerts();
        // An assertion rather than an expectation, so that alerts[0] is not read from an empty
        // list.
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u) << c.result;
        if (c.alert) {
            EXPECT_EQ(alerts[0]->Title(), u"OPENBOOK_FAILED");
            // Closes the alert; left open, it would break the next round's check that none is
            // visible.
            alerts[0]->ChooseButton(0);
        }
        // No scene, nothing saved: a failed open keeps the stored place.
        History(path, 7, 0, 1.0);
        // Both ways of saving are tried, directly and by leaving, and page 7 must survive both
        // when no scene was kept.
        screen->writeCurrentBookData();
        screen->backToBookMgr();
        const auto kept = model->getTheBookHistory(path, 0);
        ASSERT_TRUE(kept);
        // A kept scene writes its own position over the record, so page 7 is expected only in the
        // other rounds.
        if (!c.kept) {
            EXPECT_EQ(kept->curPageNo, 7) << c.result;
        }
        screen.reset();
    }
}

TEST_F(ReadingViewControllerTest, KeyedOpenAndUnknownType)
{
    Script().password = u"pw";
    Open(Book("locked.pdf"), u"pw");
    EXPECT_NE(screen->scene(), nullptr);
    EXPECT_EQ(CountOf(Scene()->Calls(), "openwithKey"), 1);
    // An empty password is still a key.
    Script().password.clear();
    Open(Book("empty.pdf"), u"");
    EXPECT_EQ(CountOf(Scene()->Calls(), "openwithKey"), 1);

    // The two PDF opens above logged their own events, which would make the search below fail.
    pf::CUsageStatistics::Reset();
    Script().noScene = false;
    Open(Book("notes.doc"));
    // Looks for the word anywhere in the line, because the part before it depends on the book's
    // type and "notes.doc" has none (-1).
    for (const std::string& line : pf::CUsageStatistics::Events())
        EXPECT_EQ(line.find("FILEOPEN"), std::string::npos) << line;
}

// The history record restores crops, position and, for VELM books only,
// the reading mode; without a record the book stays at the kit's start.
TEST_F(ReadingViewControllerTest, RestoresFromHistory)
{
    Script().reflow = true;
    Script().pagesScale = 1.5f;
    const struct {
        const char* name;
        // The expected strategy at the end. Only a.velm gets there through setDocStrategy; the
        // others show what the scene has without that call, which is why b.pdf stays at 0.
        int32_t strategy;
    } cases[] = {{"a.velm", 1}, {"b.pdf", 0}, {"c.txt", 1}, {"d.epub", 1}};
    for (const auto& c : cases) {
        const std::u16string path = Book(c.name);
        History(path, 12, 1, 1.5, 0.5f);
        Open(path);
        ASSERT_NE(screen->scene(), nullptr) << c.name;
        const std::vector<std::string> calls = Scene()->Calls();
        EXPECT_EQ(CountOf(calls, "setCropsInfo"), 1) << c.name;
        // Only a VELM book's mode is set from the record.
        EXPECT_EQ(CountOf(calls, "setDocStrategy"), std::string(c.name) == "a.velm" ? 1 : 0) << c.name;
        EXPECT_EQ(Scene()->getDocStrategy(), c.strategy) << c.name;
        EXPECT_EQ(CountOf(calls, "gotoPosition"), 1) << c.name;
        EXPECT_EQ(Scene()->Page(), 12) << c.name;
        EXPECT_FLOAT_EQ(screen->fCurrentSacle(), 1.5f) << c.name;
        EXPECT_EQ(screen->bookTitleLabel()->Text(), u"Title");
        screen.reset();
    }
    // Without a record the open takes another path: no jump, but one updateViews.
    Open(Book("fresh.pdf"));
    EXPECT_EQ(CountOf(Scene()->Calls(), "gotoPosition"), 0);
    EXPECT_EQ(CountOf(Scene()->Calls(), "updateViews"), 1);
}

// A stored scale or progress that is not finite reaches the kit as 1.0 and 0.
TEST_F(ReadingViewControllerTest, UnfiniteStoredFloats)
{
    const std::u16string path = Book("odd.pdf");
    // Only the two floats are bad. Page 2 must still be restored, so one bad value does not
    // discard the whole record.
    History(path, 2, 0, std::nan(""), std::numeric_limits<float>::infinity());
    Open(path);
    ASSERT_NE(screen->scene(), nullptr);
    EXPECT_FLOAT_EQ(screen->fCurrentSacle(), 1.0f);
    // The scene fills this dictionary although it is const here: a CValue shares its contents, and
    // const does not protect them.
    const pf::CValue here = pf::CValue::Dictionary();
    screen->scene()->getCurrentPosition(here);
    EXPECT_EQ(here.Get(u"page").AsInteger(), 2);
}

// In overlay mode with the status bar shown the kit view starts 20 points
// down under a black strip of tag 101; hidden, it fills the screen.
TEST_F(ReadingViewControllerTest, OverlayInset)
{
    const std::u16string path = Book("a.pdf");
    for (const bool shown : {true, false}) {
        screen = ReadingViewController::initWithNibName("ReadingViewController");
        // Set before View(), so the first layout already sees the chosen status bar setting.
        screen->settingViewController()->settingData()->showStatusBar = shown;
        screen->setBookPath(path);
        screen->setBookSrcData(modelRef);
        screen->View();
        clock.Advance(ReadingViewController::kOpenDelay);
        ASSERT_NE(screen->scene(), nullptr);
        const pf::CView* strip = screen->View()->ViewWithTag(ReadingViewController::kStatusBarStripTag);
        ASSERT_NE(strip, nullptr);
        // The strip exists in both rounds and only its hidden flag differs, so finding the tag
        // does not prove that it shows.
        EXPECT_EQ(strip->IsHidden(), !shown);
        const pf::CRect frame = screen->scene()->getOrviaKitView()->Frame();
        EXPECT_DOUBLE_EQ(frame.origin.y, shown ? 20 : 0);
        // The inset is taken from the height as well: 20 + 460 = 480, so the bottom edge stays in
        // place.
        EXPECT_DOUBLE_EQ(frame.size.height, shown ? 460 : 480);
        screen.reset();
    }
    // Before platform 7 there is no strip and no inset.
    pf::CDeviceFacts old = pf::DeviceProfile(pf::EDeviceProfile::kPhone);
    old.coreFoundationVersion = 700;
    // Editing the profile copy changes nothing until it is made current, which has to happen
    // before the open.
    pf::SetCurrentDevice(old);
    Open(path);
    EXPECT_EQ(screen->View()->ViewWithTag(ReadingViewController::kStatusBarStripTag), nullptr);
}

// The help picture comes once, on the first book after the first launch,
// by device, and goes on a tap.
TEST_F(ReadingViewControllerTest, HelpPictureOnce)
{
    const struct {
        pf::EDeviceProfile device;
        const char* picture;
    } cases[] = {{pf::EDeviceProfile::kPhone, "BookView_Help_iPhone4.png"},
                 {pf::EDeviceProfile::kPhoneTall, "BookView_Help_iPhone5.png"},
                 {pf::EDeviceProfile::kTablet, "BookView_Help__iPad_Portrait.png"}};
    const std::u16string path = Book("a.pdf");
    for (const auto& c : cases) {
        pf::SetCurrentDevice(pf::DeviceProfile(c.device));
        // The first open of each round clears this flag, so it is set again for the next device.
        ORGloble::userDefaults().Set(u"firstLaunch", pf::CValue::Boolean(true));
        Open(path);
        EXPECT_EQ(screen->helpImageName(), c.picture);
        ASSERT_NE(screen->helpImageView(), nullptr);
        // The flag is already cleared while the picture is still up, so a reader who never taps it
        // does not get it again.
        EXPECT_FALSE(ORGloble::userDefaults().Bool(u"firstLaunch"));
        screen->cancelHelpView();
        EXPECT_EQ(screen->helpImageView(), nullptr);
        Open(path);
        EXPECT_EQ(screen->helpImageView(), nullptr) << "once only";
    }
}

// Every 60 s while shown, on entering the background and on leaving, the
// position goes into the history record as the table says.
TEST_F(ReadingViewControllerTest, SavesThePosition)
{
    const std::u16string path = Book("a.pdf");
    Open(path);
    ASSERT_NE(screen->scene(), nullptr);
    // The save timer belongs to the time the screen is shown, so the test calls the appearance
    // method itself.
    screen->ViewWillAppear(false);
    EXPECT_EQ(host->activeKind, 2);
    screen->scene()->gotoPosition([] {
        pf::CValue p = pf::CValue::Dictionary();
        p.Set(u"page", pf::CValue::Integer(30));
        return p;
    }());
    // The position may have been read before this point, so the checks below count only the reads
    // added since.
    const int before = CountOf(Scene()->Calls(), "getCurrentPosition");
    // One advance of 180 s has to fire the 60 s timer three times, not once.
    clock.Advance(3 * ReadingViewController::kSaveInterval);
    EXPECT_EQ(CountOf(Scene()->Calls(), "getCurrentPosition") - before, 3);
    auto saved = model->getTheBookHistory(path, 0);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->curPageNo, 30);
    EXPECT_EQ(saved->readingMode, 0);
    // A scale missing from the record reads as 0 here and fails the check, so this also proves
    // that it was written.
    EXPECT_DOUBLE_EQ(saved->reflowScale.value_or(0), 1.0);
    EXPECT_DOUBLE_EQ(saved->fixedScale.value_or(0), 1.0);
    EXPECT_EQ(saved->reflowStartParaIndex, 0);
    EXPECT_FLOAT_EQ(saved->readingProcess, 0.3f);

    // This fourth save comes from the notification alone, as the clock does not move, and it is
    // done by the time Post returns.
    pf::CNotificationCenter::Default().Post(pf::CApplication::kDidEnterBackgroundNotification);
    EXPECT_EQ(CountOf(Scene()->Calls(), "getCurrentPosition") - before, 4);
    // Hidden, no timer.
    screen->ViewWillDisappear(false);
    EXPECT_FALSE(screen->hasSaveTimer());
    clock.Advance(ReadingViewController::kSaveInterval);
    EXPECT_EQ(CountOf(Scene()->Calls(), "getCurrentPosition") - before, 4);

    // Without a path nothing is written.
    screen->setBookPath(u"");
    // The scene is still open, so the unchanged count shows that the path is checked before the
    // scene is asked for its position.
    screen->writeCurrentBookData();
    EXPECT_EQ(CountOf(Scene()->Calls(), "getCurrentPosition") - before, 4);
}

// Leaving saves, closes every scene but a PDF book's (closed when the
// screen goes), dismisses, and refreshes the library by its search bar.
TEST_F(ReadingViewControllerTest, LeavingTheBook)
{
    const struct {
        const char* name;
        const char16_t* search;
        bool closedOnLeaving;
        const char* refresh;
    } cases[] = {{"a.pdf", u"", false, "showCurrentGroup"},
                 {"b.txt", u"key", true, "searchAgain"},
                 {"c.velm", u"", true, "showCurrentGroup"},
                 {"d.epub", u"", true, "showCurrentGroup"}};
    for (const auto& c : cases) {
        // The host outlives the rounds, and its whole call list is compared below.
        host->calls.clear();
        host->searchText = c.search;
        const std::u16string path = Book(c.name);
        Open(path);
        ASSERT_NE(screen->scene(), nullptr);
        // Taken before leaving, while the screen still has its scene. It is read again after the
        // screen is gone, so the double must keep released scenes alive.
        OrviaKitDoubleScene* scene = Scene();
        screen->backToBookMgr();
        EXPECT_TRUE(screen->isClose());
        EXPECT_TRUE(model->getTheBookHistory(path, 0)) << c.name;
        EXPECT_EQ(scene->Released(), c.closedOnLeaving) << c.name;
        // Comparing the full list fixes the order too: the screen is dismissed before the library
        // refreshes, and nothing else is called.
        EXPECT_EQ(host->calls, (std::vector<std::string>{"dismissReadingScreen", c.refresh})) << c.name;
        screen.reset();
        // The PDF scene is still open up to the reset above; queued work runs here before the last
        // checks.
        Drain();
        EXPECT_TRUE(scene->Released()) << c.name;
        EXPECT_TRUE(kit->Double().stack.empty()) << c.name;
    }
}

TEST_F(ReadingViewControllerTest, TabletPostsDirectionChange)
{
    pf::SetCurrentDevice(pf::DeviceProfile(pf::EDeviceProfile::kTablet));
    int posted = 0;
    // Observing starts before the open, so the count of 1 covers both opening and leaving.
    auto token = pf::CNotificationCenter::Default().Observe(ReadingViewController::kDirectionChangeNotification, nullptr,
                                                            [&](const pf::CNotification&) { ++posted; });
    Open(Book("a.txt"));
    screen->backToBookMgr();
    EXPECT_EQ(posted, 1);
    screen->didReceiveMemoryWarning();
    // Leaving has already added calls to this list, so only the last one is compared.
    EXPECT_EQ(host->calls.back(), "releaseLibraryViews");
}

}  // namespace ORVIA_UNITY_ID
