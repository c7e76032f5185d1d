// The library screen presenting the other screens: the detail screen and
// its filling (sizes, dates in an explicit zone, a download's button), the
// settings popover, the help, the wifi transfer, the stores' reports, the
// popover's look and the message sheet.
#include "Classes/AppShell/Global/ORAppState.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookManager/BookMgrInfoDetailViewController.h"
#include "Classes/BookManager/BookMgrRotationHost.h"
#include "Classes/BookStore/Screens/BookStoreNavigationViewController.h"
#include "Classes/BookViewer/ReadingViewController.h"
#include "Classes/Settings/BookMgrSettingsContentViewController.h"
#include "Classes/Settings/HelpViewController.h"
#include "Classes/WifiTransfer/WifiTransferBooksViewController.h"
#include "Platform/Views/Snapshot.h"
#include "tests/support/fonts/ResourceFontConfig.h"
#include "tests/support/render/PageCompare.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <cairo.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

namespace {

// These tests call the library screen's presenting methods and then inspect the controller that
// appeared: its type, frames, texts and buttons. Library picks the device, writes the book files,
// builds the screen and waits for the rescan, so that the books have database records before a
// test asks for one. Recorded then changes such a record, and Detail takes the detail screen out
// of the presented navigation controller. The run loop moves when a test runs it, so filling,
// animations and dismissals are checked after a RunFor. The current device, launch mode and
// listening address are shared by the whole process, so they are set before the step that reads
// them.
class BookManagerViewControllerPresentTest : public LibraryScreenFixture {
protected:
    BookManagerViewController& Library(pf::EDeviceProfile profile, const std::vector<std::string>& names = {})
    {
        // The device comes first because the screen built by Screen takes its layout from the
        // device current at that moment.
        pf::SetCurrentDevice(pf::DeviceProfile(profile));
        // The files hold 300 bytes of 'b' and no real book data, so nothing in a test may depend
        // on a book's content.
        for (const std::string& name : names)
            Put("Documents/" + name, std::string(300, 'b'));
        BookManagerViewController& library = Screen();
        library.checkBookState();
        // An EXPECT, since an ASSERT cannot be used in a function that returns a value. The
        // records that Recorded looks up exist once this rescan has ended.
        EXPECT_TRUE(SettleRescan());
        return library;
    }
    // The detail screen the library presents, inside its navigation controller.
    BookMgrInfoDetailViewController* Detail(BookManagerViewController& library)
    {
        // With nothing presented the cast of a null pointer gives null, so that case and a
        // presented controller of another type both end in the null return below.
        auto* navigation = dynamic_cast<pf::CNavigationController*>(library.PresentedViewController());
        if (!navigation || navigation->ViewControllers().empty())
            return nullptr;
        // The first controller of the stack is its root. The pointer is borrowed from the
        // navigation controller and must not be used after a dismissal has freed it.
        return dynamic_cast<BookMgrInfoDetailViewController*>(navigation->ViewControllers().front().get());
    }
    // A recorded book with the given size, date added and last reading.
    std::u16string Recorded(BookManagerViewController& library, const std::string& name, int32_t size,
                            const char16_t* added, const char16_t* read = nullptr)
    {
        const std::u16string path = Documents(name);
        // The lookup finds a record because the rescan in Library made one. A name that was not
        // given to Library fails here, and the path is still returned so that the caller can go
        // on.
        auto record = library.bookSrcData()->getBookBaseFullInfoByPath(path);
        EXPECT_TRUE(record);
        if (!record)
            return path;
        // The size goes into the record while the file keeps its 300 bytes, which lets a test show
        // that the detail screen reads the record.
        record->setFileSize(size);
        record->setDate(std::u16string(added));
        EXPECT_TRUE(library.bookSrcData()->updateBookInfo(*record));
        // Without a reading time no history row is made, and the book counts as one not yet read.
        if (read) {
            // The row has to exist before the UPDATE below can change it. That UPDATE has no WHERE
            // clause, so it stamps the whole history table; two books with different reading times
            // would need a condition on the path.
            BookHistoryInfo history(path);
            EXPECT_TRUE(shared->insertFileHistory(history));
            // The history takes the clock's time; the test's own is set after.
            EXPECT_EQ(Exec("UPDATE FileHistoryInfo SET LastReadingTime = '" + pf::ToUTF8(read) + "'"), 0);
        }
        return path;
    }
};

} // namespace

// Both text functions are static, so their tables run without a screen or a rescan.
TEST_F(BookManagerViewControllerPresentTest, DetailTexts)
{
    // The rows sit on both sides of each unit's limit. The unit is chosen before rounding: 1048575
    // is below 1048576 and stays in KB, where 1023.999 is printed as 1024.00. The last row is
    // 5767168 bytes, and divided by 1048576 that gives 5.50.
    const struct {
        int64_t bytes;
        const char16_t* text;
    } sizes[] = {{0, u"0 bytes"},          {1023, u"1023 bytes"}, {1024, u"1.00 KB"},
                 {1048575, u"1024.00 KB"}, {1048576, u"1.00 MB"}, {5 * 1048576 + 524288, u"5.50 MB"}};
    for (const auto& c : sizes)
        EXPECT_EQ(BookManagerViewController::detailSizeText(c.bytes), c.text) << c.bytes;
    // The stored text is in UTC and is moved to the zone given. 06:22:10 becomes 14:22:10 at eight
    // hours ahead, 20:00 in Tokyo is nine hours later and so falls on the next day, and New York
    // in early March is still five hours behind. The space before the offset stays in the result.
    // An unknown zone leaves the time as stored.
    const struct {
        const char16_t* stored;
        const char* zone;
        const char16_t* shown;
    } dates[] = {
        {u"2026-03-04 06:22:10 +0000", "GMT+08:00", u"2026-03-04 14:22:10 "},
        {u"2026-03-04 06:22:10 +0000", "Asia/Shanghai", u"2026-03-04 14:22:10 "},
        {u"2026-03-04 20:00:00 +0000", "Asia/Tokyo", u"2026-03-05 05:00:00 "},
        {u"2026-03-04 06:22:10 +0000", "UTC", u"2026-03-04 06:22:10 "},
        {u"2026-03-04 06:22:10 +0000", "America/New_York", u"2026-03-04 01:22:10 "},
        // Not a stored date: only the last five characters go.
        {u"2026-03-04 06:22:10 +0800", "UTC", u"2026-03-04 06:22:10 "},
        {u"garbage text +0000", "UTC", u"garbage text "},
        {u"2026-03-04 06:22:10 +0000", "No/Such_Zone", u"2026-03-04 06:22:10 "},
    };
    for (const auto& c : dates)
        EXPECT_EQ(BookManagerViewController::detailDateText(c.stored, c.zone), c.shown) << c.zone;
}

// Two ways lead to a detail screen without a book: the library refuses to present one, and a
// screen presented directly stays unfilled. The second half uses that unfilled screen to check the
// cover's frame.
TEST_F(BookManagerViewControllerPresentTest, ADetailScreenWithoutAPathIsNeverFilled)
{
    BookManagerViewController& library = Library(pf::EDeviceProfile::kPhone);
    // No book, or one without a path: nothing is presented.
    library.showBookInfoDetail(nullptr, nullptr);
    // A default BookInfo has no path, so this is a book object that is present but still refused.
    library.showBookInfoDetail(std::make_shared<BookInfo>(), nullptr);
    EXPECT_EQ(library.PresentedViewController(), nullptr);
    // The delegate counts the requests for filling. Its reading callback is empty because no
    // button is pressed here.
    struct Counting : BookMgrInfoDetailViewControllerDelegate {
        int fills = 0;
        void showDetails(BookMgrInfoDetailViewController&) override { ++fills; }
        void doClickReading(BookMgrInfoDetailViewController&) override {}
    };
    auto counting = std::make_shared<Counting>();
    auto detail = BookMgrInfoDetailViewController::initWithNibName();
    detail->setDetailDelegate(counting);
    // Presenting the controller directly goes round the library's own check for a path, which
    // would have stopped it earlier.
    library.PresentViewController(detail, false);
    // A full second is well beyond the 0.2 s after which the other tests find the screen filled,
    // so a late request would be counted too.
    loop.RunFor(1);
    EXPECT_EQ(counting->fills, 0);
    ASSERT_NE(detail->readingBook(), nullptr);
    // The read button starts hidden and is revealed by the filling, which does not happen here.
    EXPECT_TRUE(detail->readingBook()->IsHidden());
    EXPECT_EQ(detail->bookTotalNoTitle->Text(),
              pf::CBundle::Main().LocalizedString(u"STRING_BOOKMGR_DETAIL_TOTALNUMBER"));
    // The cover's frame is made on the first setBookCoverImage, so before that call there is none.
    EXPECT_EQ(detail->subLayer(), nullptr);
    // A second cover lies over the first in the one frame.
    const pf::CImage cover = pf::CImage::Named("DefaultCover.png");
    detail->setBookCoverImage(cover);
    const auto frame = detail->subLayer();
    ASSERT_NE(frame, nullptr);
    // The negative origin puts the frame's corner 2 points outside its parent's on the left and at
    // the top.
    EXPECT_EQ(frame->Frame(), pf::MakeRect(-2, -2, 109, 144));
    detail->setBookCoverImage(cover);
    // Comparing the pointers shows that the second call kept the frame. Each call adds one image
    // to it, hence two subviews after two calls.
    EXPECT_EQ(detail->subLayer(), frame);
    EXPECT_EQ(frame->Subviews().size(), 2u);
    EXPECT_EQ(detail->bookCover->Subviews().size(), 2u);
}

// One book is followed from its record to the filled screen and on to the reading screen.
TEST_F(BookManagerViewControllerPresentTest, TheDetailScreenIsFilledAndOpensTheBook)
{
    BookManagerViewController& library = Library(pf::EDeviceProfile::kPhoneTall, {"novel.pdf"});
    // The zone is changed after Library, because Library replaces the whole set of device facts
    // and would undo an earlier change. It must also be in place before the screen is filled.
    pf::CDeviceFacts device = pf::CurrentDevice();
    device.timeZone = "GMT+08:00";
    pf::SetCurrentDevice(device);
    const std::u16string path =
        Recorded(library, "novel.pdf", 1048576, u"2026-12-16 06:22:10 +0000", u"2026-12-16 20:00:00 +0000");
    // The book is fetched after Recorded has written to the database, so it reflects the changed
    // record.
    const auto book = library.bookSrcData()->getBookInfoByPath(path);
    library.showBookInfoDetail(book, nullptr);
    BookMgrInfoDetailViewController* detail = Detail(library);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->bookPath(), std::optional<std::u16string>(path));
    EXPECT_EQ(library.PresentedViewController()->View()->Frame(), pf::MakeRect(0, 0, 320, 568));
    // Platform 7 phone: the labels sit 20 lower, clear of the status bar,
    // and so does the close button on the title.
    EXPECT_EQ(detail->bookSizeTitle->Frame().origin.y, 222 + 2 * 30 + 20);
    EXPECT_EQ(detail->closeButton->Frame().origin.y, 8 + 20);
    // Presenting returns before the screen is filled, so the button is still hidden here and shows
    // up once the loop has run.
    EXPECT_TRUE(detail->readingBook()->IsHidden());
    loop.RunFor(0.2);
    EXPECT_FALSE(detail->readingBook()->IsHidden());
    EXPECT_TRUE(detail->readingBook()->IsEnabled());
    // The 1048576 bytes of the record are shown, not the 300 of the file on disk.
    EXPECT_EQ(detail->bookSizeContent->Text(), u"1.00 MB");
    // Eight hours are added to both times: 06:22:10 becomes 14:22:10 on the same day, and 20:00
    // becomes 04:00 on the 17th.
    EXPECT_EQ(detail->bookAddedTimeContent->Text(), u"2026-12-16 14:22:10 ");
    EXPECT_EQ(detail->bookReadedTimeContent->Text(), u"2026-12-17 04:00:00 ");
    EXPECT_EQ(detail->bookFormatContent->Text(), u"PDF");
    EXPECT_FALSE(detail->bookNameContent->Text().empty());
    EXPECT_FALSE(detail->titleShrinksToFit);
    // The read button opens the book in place of the detail screen.
    detail->clickReading();
    // The detail screen has to leave before the reading screen can take its place, so the loop
    // runs long enough for both moves.
    loop.RunFor(1);
    EXPECT_NE(dynamic_cast<ReadingViewController*>(library.PresentedViewController()), nullptr);
}

// The count with its unit for every format, a TXT book's pages included,
// and the singular for one.
TEST_F(BookManagerViewControllerPresentTest, TheDetailScreenCountsPagesOrChapters)
{
    // One library serves all the rows, and each row rewrites the record of its book.
    BookManagerViewController& library = Library(pf::EDeviceProfile::kPhone, {"a.txt", "b.epub", "c.pdf"});
    const pf::CBundle& bundle = pf::CBundle::Main();
    // The format picks pages or chapters, and the total picks singular or plural. The text book
    // and the EPUB appear with one and with several, so a text taken from the row before would be
    // noticed.
    const struct {
        const char* book;
        int64_t total;
        const char16_t* unit;
    } cases[] = {
        {"a.txt", 7, u"STRING_BOOKMGR_PAGE_UNIT"},         {"a.txt", 1, u"STRING_BOOKMGR_PAGE_UNIT_ONE"},
        {"b.epub", 1, u"STRING_BOOKMGR_CHAPTER_UNIT_ONE"}, {"b.epub", 3, u"STRING_BOOKMGR_CHAPTER_UNIT"},
        {"c.pdf", 1, u"STRING_BOOKMGR_PAGE_UNIT_ONE"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.book) + " " + std::to_string(c.total));
        const std::u16string path = Documents(c.book);
        // The full record is read, changed and written back, so its other fields keep the values
        // that the rescan gave them.
        auto record = library.bookSrcData()->getBookBaseFullInfoByPath(path);
        ASSERT_TRUE(record);
        record->setTotalNo(c.total);
        ASSERT_TRUE(library.bookSrcData()->updateBookInfo(*record));
        // The book is looked up again after the update. An object fetched earlier could still
        // carry the previous total.
        library.showBookInfoDetail(library.bookSrcData()->getBookInfoByPath(path), nullptr);
        BookMgrInfoDetailViewController* detail = Detail(library);
        ASSERT_NE(detail, nullptr);
        loop.RunFor(0.2);
        // A key without a translation may come back as the key itself. This check keeps the
        // comparison below from passing on two equal raw keys.
        ASSERT_NE(bundle.LocalizedString(c.unit), c.unit);
        EXPECT_EQ(detail->bookTotalNoContent->Text(),
                  pf::FromUTF8(std::to_string(c.total)) + u" " + bundle.LocalizedString(c.unit));
        // The screen is closed and given a second to go, so that Detail finds the next row's
        // screen and not this one.
        detail->backToBookMgr();
        loop.RunFor(1);
    }
}

// The record is inserted by hand and no file is written for it, much like a store book whose
// download has not finished. It must show its details but not open.
TEST_F(BookManagerViewControllerPresentTest, AStoreBookStillDownloadingCannotBeRead)
{
    BookManagerViewController& library = Library(pf::EDeviceProfile::kTablet);
    const std::u16string path = pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/Orvia/eLibrary/Velm/s.epub"));
    // The classifier names the store as the source and the group is that of the downloads. Both
    // are set before the insert, since the detail screen works from the stored record.
    BookBaseFullInfo book(path);
    book.setTitle(u"Coming");
    book.setClassifier(kBookSourceElibrary);
    book.setGroupID(kDownloadGroupID);
    book.setTotalNo(12);
    ASSERT_TRUE(library.bookSrcData()->insertBookFullInfoToDatabase(book));
    library.showBookInfoDetail(library.bookSrcData()->getBookInfoByPath(path), nullptr);
    BookMgrInfoDetailViewController* detail = Detail(library);
    ASSERT_NE(detail, nullptr);
    // The tablet's sheet: 540 by 620 in the middle, content 45 lower.
    const pf::CRect sheet = library.PresentedViewController()->View()->Frame();
    // The sheet is smaller than the tablet's screen, so its size is checked apart from the
    // position.
    EXPECT_EQ(sheet.size, pf::MakeSize(540, 620));
    // The same base as on the phone, 222 plus two rows of 30, but moved by 45: 327.
    EXPECT_EQ(detail->bookSizeTitle->Frame().origin.y, 222 + 2 * 30 + 45);
    loop.RunFor(0.2);
    // An EPUB is counted in chapters, so the title changes along with the unit behind the 12.
    EXPECT_EQ(detail->bookTotalNoTitle->Text(),
              pf::CBundle::Main().LocalizedString(u"STRING_BOOKMGR_DETAIL_TOTALCHAPTER"));
    EXPECT_EQ(detail->bookTotalNoContent->Text(),
              u"12 " + pf::CBundle::Main().LocalizedString(u"STRING_BOOKMGR_CHAPTER_UNIT"));
    // Visible but disabled differs from the hidden button of an unfilled screen: the filling did
    // run and decided against reading.
    EXPECT_FALSE(detail->readingBook()->IsHidden());
    EXPECT_FALSE(detail->readingBook()->IsEnabled());
    // The disabled state has a picture of its own, so the user can see that the button does not
    // work yet.
    EXPECT_TRUE(detail->readingBook()->BackgroundImage(pf::kControlStateDisabled));
    detail->backToBookMgr();
    loop.RunFor(1);
    EXPECT_EQ(library.PresentedViewController(), nullptr);
}

// The filled screen is compared with stored pictures, so whatever would differ between machines,
// such as fonts and time zone, is fixed first.
TEST_F(BookManagerViewControllerPresentTest, DetailSnapshots)
{
    // The fonts are chosen before any text is drawn, because other glyphs would change the
    // picture.
    UseResourceFontConfig();
    const std::string data = std::string(ORVIA_TEST_DATA_DIR) + "/Classes/BookManager/";
    for (const auto profile : {pf::EDeviceProfile::kPhoneTall, pf::EDeviceProfile::kTablet}) {
        const bool tablet = profile == pf::EDeviceProfile::kTablet;
        SCOPED_TRACE(tablet ? "tablet" : "phone-tall");
        // The former device's screen must be gone before Library builds the next one. On the first
        // pass there is none to drop.
        Release();
        BookManagerViewController& library = Library(profile, {"snap.pdf"});
        // As Library has just replaced the device facts, the zone is set again on each pass. With
        // UTC the date in the picture is the stored one.
        pf::CDeviceFacts device = pf::CurrentDevice();
        device.timeZone = "UTC";
        pf::SetCurrentDevice(device);
        const std::u16string path = Recorded(library, "snap.pdf", 2048, u"2026-12-16 06:22:10 +0000");
        library.showBookInfoDetail(library.bookSrcData()->getBookInfoByPath(path), nullptr);
        // The full second lets both the filling and the presenting animation end, so that no
        // half-way state is captured.
        loop.RunFor(1);
        ASSERT_NE(Detail(library), nullptr);
        window->LayoutIfNeeded();
        // Half scale keeps the stored pictures small; the comparison therefore runs on the image's
        // pixel size and not on the window's points.
        const pf::CImage half = pf::SnapshotView(*window, 0.5f);
        ASSERT_TRUE(half);
        cairo_surface_t* s = half.Surface();
        // Cairo may still hold drawing back, so the surface is flushed before its memory is read
        // directly.
        cairo_surface_flush(s);
        // The stride is passed along because a row in memory can be longer than its visible
        // pixels. The data belongs to the surface, so the image has to live until the comparison
        // is over.
        EXPECT_TRUE(MatchesSnapshot(ColourOf(cairo_image_surface_get_data(s), half.PixelWidth(), half.PixelHeight(),
                                             cairo_image_surface_get_stride(s)),
                                    data + (tablet ? "detail-tablet.png" : "detail-phone-tall.png")));
    }
}

// Besides the look, this checks that one popover object can be opened and closed repeatedly, by
// the toggle and by the button inside it.
TEST_F(BookManagerViewControllerPresentTest, ThePopoverLookAndTheSettingsOpenedAndClosedTwice)
{
    BookManagerViewController& library = Library(pf::EDeviceProfile::kTablet);
    // The library keeps this popover between openings, so the one reference serves the whole test.
    const auto& popover = library.wPopoverController();
    ASSERT_NE(popover, nullptr);
    const pf::CPopoverAppearance& look = popover->Appearance();
    EXPECT_EQ(look.backgroundMargins, (pf::CEdgeInsets{6, 6, 6, 6}));
    EXPECT_EQ(look.backgroundLeftCap, 17);
    EXPECT_EQ(look.backgroundTopCap, 9);
    // The negative margins let the content reach half a point beyond the background at two
    // opposite edges.
    EXPECT_EQ(look.contentMargins, (pf::CEdgeInsets{-0.5f, 0, -0.5f, 0}));
    EXPECT_EQ(look.downArrowImage, "BookView_Arrow.png");
    EXPECT_EQ(look.upArrowImage, "PopoverArrow.png");
    // The second round would fail if closing left behind a state that makes the next toggle close
    // instead of open.
    for (int round = 0; round < 2; ++round) {
        library.toggleToSetting();
        ASSERT_TRUE(popover->IsPopoverVisible()) << round;
        EXPECT_EQ(popover->ArrowDirection(), pf::kPopoverArrowUp);
        auto* navigation = dynamic_cast<pf::CNavigationController*>(popover->ContentViewController());
        ASSERT_NE(navigation, nullptr);
        EXPECT_NE(dynamic_cast<BookMgrSettingsContentViewController*>(navigation->ViewControllers().front().get()),
                  nullptr);
        // The same call closes what it opened, depending on whether the popover is visible.
        library.toggleToSetting();
        EXPECT_FALSE(popover->IsPopoverVisible()) << round;
    }
    // The settings root's back button closes them through the library
    // screen; the popover takes the container's size.
    library.toggleToSetting();
    auto* navigation = dynamic_cast<pf::CNavigationController*>(popover->ContentViewController());
    ASSERT_NE(navigation, nullptr);
    auto* settings = dynamic_cast<BookMgrSettingsContentViewController*>(navigation->ViewControllers().front().get());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(popover->PopoverContentSize(), settings->contentSizeForViewInPopover());
    const auto root = settings->settingViewController();
    ASSERT_NE(root, nullptr);
    // Asking for the view loads it, and the close button must exist before the next line can use
    // it.
    root->View();
    // Sending the control event runs the button's registered action as a tap would, so the path
    // from the settings back to the library is tested too.
    root->closeButton()->SendActionsForControlEvents(pf::kControlEventTouchUpInside);
    EXPECT_FALSE(popover->IsPopoverVisible());
    EXPECT_EQ(ORAppState::activeScreenKind(), ORAppState::kScreenLibrary);
}

// On the phone the same toggle presents the settings over the whole screen instead of in a
// popover.
TEST_F(BookManagerViewControllerPresentTest, PhoneSettingsAreModal)
{
    BookManagerViewController& library = Library(pf::EDeviceProfile::kPhone);
    library.toggleToSetting();
    auto* navigation = dynamic_cast<pf::CNavigationController*>(library.PresentedViewController());
    ASSERT_NE(navigation, nullptr);
    EXPECT_TRUE(navigation->IsNavigationBarHidden());
    library.dismissSettingViewController();
    // The dismissal needs the run loop; checked right after the call, the settings could still be
    // presented.
    loop.RunFor(1);
    EXPECT_EQ(library.PresentedViewController(), nullptr);
}

// Closing the help is what triggers the reopening, so the record and the launch settings must be
// ready before closeHelp.
TEST_F(BookManagerViewControllerPresentTest, TheHelpIsClosedByATapAndTheLastBookReopens)
{
    BookManagerViewController& library = Library(pf::EDeviceProfile::kPhone, {"last.pdf"});
    // The path recorded is that of a file Library has already put in place and scanned, so the
    // reopening has a book to find.
    ASSERT_EQ(LastBookRecord::write(BookSrcData::getOppointedPlistPath(), Documents("last.pdf"), 0, 1), 0);
    ORAppState::setLaunchMode(ORAppState::kLaunchLastBook);
    ORAppState::setLaunchOpenRecentBook(true);
    library.launchHelpViewController();
    // A copy of the pointer keeps the help alive after the library has dropped its own, so its
    // view can still be examined below.
    const std::shared_ptr<HelpViewController> help = library.helpViewcontroller();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(library.isShowingHelpview());
    // Over the whole navigation stack, in front.
    EXPECT_EQ(help->View()->Superview(), navigation->View().get());
    EXPECT_EQ(navigation->View()->Subviews().back(), help->View());
    // The view starts below the 20 points of the status bar, and 20 plus 460 fills the height of
    // 480.
    EXPECT_EQ(help->View()->Frame(), pf::MakeRect(0, 20, 320, 460));
    help->closeHelp();
    // The library's state changes within closeHelp itself, while the book opens later and needs
    // the loop.
    EXPECT_FALSE(library.isShowingHelpview());
    EXPECT_EQ(library.helpViewcontroller(), nullptr);
    EXPECT_EQ(help->View()->Superview(), nullptr);
    loop.RunFor(2);
    EXPECT_NE(dynamic_cast<ReadingViewController*>(library.PresentedViewController()), nullptr);
}

// On the tablet the help is placed in the library's own view, not in that of the navigation
// controller, and the rotation host reaches it through the screen.
TEST_F(BookManagerViewControllerPresentTest, TheTabletHelpLiesOverTheLibraryAndTurnsWithIt)
{
    BookManagerViewController& library = Library(pf::EDeviceProfile::kTablet);
    BookMgrRotationHost host(screen);
    EXPECT_FALSE(host.hasHelpViewController());
    library.launchHelpViewController();
    ASSERT_NE(library.helpViewcontroller(), nullptr);
    EXPECT_EQ(library.helpViewcontroller()->View()->Superview(), library.View().get());
    EXPECT_TRUE(host.hasHelpViewController());
    EXPECT_TRUE(host.isShowingHelpview());
    // The orientation is handed over directly and the device is not turned, so the new frame of
    // 1024 by 768 comes from this argument.
    host.resizeHelpViewFrame(pf::EInterfaceOrientation::kLandscapeLeft);
    EXPECT_EQ(library.helpViewcontroller()->helpScrollerview()->Frame(), pf::MakeRect(0, 0, 1024, 768));
    library.helpViewcontroller()->closeHelp();
    // The host gives the library's current state: once the help is closed, both of its answers
    // turn to false.
    EXPECT_FALSE(host.hasHelpViewController());
    EXPECT_FALSE(host.isShowingHelpview());
}

// On both devices a presented screen reports its end to the library, which must close it and show
// the right group.
TEST_F(BookManagerViewControllerPresentTest, TheWifiTransferAndTheStoresReport)
{
    // The transfer's server listens on the loopback only, on any free port.
    WifiTransferListening loopback;
    loopback.address = "127.0.0.1";
    loopback.port = 0;
    // The address is a static setting read when the server starts, so it is set before the
    // transfer opens and put back at the end.
    WifiTransferViewController::setListening(loopback);
    for (const auto profile : {pf::EDeviceProfile::kPhone, pf::EDeviceProfile::kTablet}) {
        const bool tablet = profile == pf::EDeviceProfile::kTablet;
        SCOPED_TRACE(tablet ? "tablet" : "phone");
        // A fresh library for each device makes the test begin again in the local group with
        // nothing open.
        Release();
        BookManagerViewController& library = Library(profile);
        library.toggleToWifiTransfer();
        EXPECT_TRUE(library.wifiOpening());
        // The group shown at the opening is remembered, and the closing below returns to it.
        EXPECT_EQ(library.nGroupIDWifiOpenning(), kLocalGroupID);
        auto* navigation = dynamic_cast<pf::CNavigationController*>(library.PresentedViewController());
        ASSERT_NE(navigation, nullptr);
        auto* transfer = dynamic_cast<WifiTransferBooksViewController*>(navigation->ViewControllers().front().get());
        ASSERT_NE(transfer, nullptr);
        EXPECT_EQ(transfer->nibName(), "WifiTransferBooksViewController");
        EXPECT_EQ(navigation->View()->Frame().size.width, tablet ? 540 : pf::CurrentDevice().screenWidth);
        // Meanwhile another group is shown; closing brings the first back.
        library.didSelectGroupTableViewController(library.bookSrcData()->getBookGroupInfoByID(kDownloadGroupID));
        // The transfer reports through its own done action, so the way back to the library is part
        // of the test.
        transfer->doingDone();
        loop.RunFor(1);
        EXPECT_EQ(library.PresentedViewController(), nullptr);
        EXPECT_FALSE(library.wifiOpening());
        EXPECT_EQ(library.getCurrentBookGroupID(), kLocalGroupID);

        // The store: done keeps it; a download shows the downloaded group.
        library.presentStore();
        // A copy of the pointer is kept so that the check after closing can tell that the library
        // still holds the same store.
        auto store = library.currentNavgationViewController();
        ASSERT_NE(store, nullptr);
        // The call stands for a download that begins in the store: the store leaves the screen,
        // its controller is kept and the group changes.
        library.flipsideViewControllerStartLoading(*store);
        loop.RunFor(1);
        EXPECT_EQ(library.PresentedViewController(), nullptr);
        EXPECT_EQ(library.currentNavgationViewController(), store);
        EXPECT_EQ(library.getCurrentBookGroupID(), kDownloadGroupID);
        EXPECT_EQ(ORAppState::activeScreenKind(), ORAppState::kScreenLibrary);
        // Nothing is presented at this point, so this finishing call has no screen to close and
        // must leave it that way.
        library.flipsideWifiAndCodeViewControllerDidFinish(false);
        EXPECT_EQ(library.PresentedViewController(), nullptr);
    }
    WifiTransferViewController::setListening({});
}

// A message still on screen blocks the next one, which is dropped and not queued; after it has
// gone a new one is accepted.
TEST_F(BookManagerViewControllerPresentTest, TwoMessagesInASecondShowOnlyTheFirst)
{
    BookManagerViewController& library = Library(pf::EDeviceProfile::kPhone);
    library.presentSheetAtMid(u"first");
    // The search starts at the navigation controller's view and goes down, so it would also find a
    // label placed outside the library's view.
    pf::CView* shown = navigation->View()->ViewWithTag(BookManagerViewController::kMessageSheetTag);
    ASSERT_NE(shown, nullptr);
    auto* label = dynamic_cast<pf::CLabel*>(shown);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->Text(), u"first");
    EXPECT_EQ(label->Superview(), library.View().get());
    EXPECT_EQ(label->Bounds().size, pf::MakeSize(200, 50));
    // The centre of the phone's 320 by 480 screen.
    EXPECT_EQ(label->Center(), pf::MakePoint(160, 240));
    EXPECT_FLOAT_EQ(label->Alpha(), 0.8f);
    EXPECT_EQ(label->CornerRadius(), 8);
    loop.RunFor(0.5);
    // Half a second in, the first label is still up, so this text is ignored along with its
    // position.
    library.presentSheet(u"second", 10);
    EXPECT_EQ(label->Text(), u"first");
    // ViewWithTag gives a single view, so a second label is found by counting the subviews with
    // the tag.
    int labels = 0;
    for (const auto& view : library.View()->Subviews())
        labels += view->Tag() == BookManagerViewController::kMessageSheetTag;
    EXPECT_EQ(labels, 1);
    // In 0.3 s, shown 1.0 s, out in 0.3 s.
    loop.RunFor(1.0);
    // 1.5 s have passed of the 1.6 s that the three phases take, so the label is still fading out.
    EXPECT_NE(navigation->View()->ViewWithTag(BookManagerViewController::kMessageSheetTag), nullptr);
    loop.RunFor(0.2);
    // At 1.7 s it is gone. Had the second message restarted the time at 0.5 s, the label would
    // have stayed until 2.1 s.
    EXPECT_EQ(navigation->View()->ViewWithTag(BookManagerViewController::kMessageSheetTag), nullptr);
    library.presentSheet(u"third", 10);
    EXPECT_NE(navigation->View()->ViewWithTag(BookManagerViewController::kMessageSheetTag), nullptr);
}

} // namespace ORVIA_UNITY_ID
