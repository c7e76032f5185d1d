// The library screen's watcher on Documents (real files copied into a
// scratch home) and its entry to the wifi font transfer.
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/WifiTransfer/WifiTransferFontsViewController.h"
#include "tests/support/views/LibraryScreenFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace ORVIA_UNITY_ID {

namespace {

// Adds Drive to the library fixture for work that runs on real threads. Advancing the virtual
// clock alone can't finish such work, so the tests wait on a condition rather than for a fixed
// time.
class BookManagerWatchTest : public LibraryScreenFixture {
protected:
    // The clock run on (and real time given to the watcher's and the pass's
    // threads) until done() holds.
    bool Drive(const std::function<bool()>& done)
    {
        // At most 3000 turns of 0.05 s each, so about 150 s on the virtual clock and at least 3 s
        // of real time before the wait gives up.
        for (int i = 0; i < 3000; ++i) {
            if (done())
                return true;
            loop.RunOnce();
            clock.Advance(0.05);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // The last turn may have met the condition, so it is asked once more before failure is
        // reported.
        return done();
    }
};

} // namespace

TEST_F(BookManagerWatchTest, BooksCopiedIntoDocumentsAreRecordedAndRemovedOnesDropped)
{
    watchDocuments = true;
    BookManagerViewController& library = Screen();
    ASSERT_TRUE(SettleRescan());
    ASSERT_NE(library.documentWatcher(), nullptr);
    ASSERT_TRUE(library.documentWatcher()->IsWatching());
    const std::u16string copied = Put("Documents/copied.pdf", std::string(500, 'c'));
    Put("Documents/also.epub", std::string(500, 'e'));
    // Both books are waited for together, since the watcher may report the two copies in one
    // change or in several.
    ASSERT_TRUE(Drive([&] { return library.hasFile(copied) && library.hasFile(Documents("also.epub")); }));
    // The pass begun by the copies must end before the removal below, so that the drop is seen as
    // a change of its own.
    ASSERT_TRUE(SettleSharing());
    ASSERT_TRUE(SettleRescan());

    pf::CFileManager::Remove(pf::ToUTF8(copied));
    ASSERT_TRUE(Drive([&] { return !library.hasFile(copied); }));
    // The removal must drop only the missing file; the neighbour that is still on disk keeps its
    // record.
    EXPECT_TRUE(library.hasFile(Documents("also.epub")));
}

TEST_F(BookManagerWatchTest, OneChangeReportStartsOnePassAtATime)
{
    BookManagerViewController& library = Screen();
    ASSERT_TRUE(SettleRescan());
    Put("Documents/slow.pdf", "s");
    // The report is made by hand, so this test doesn't depend on when a real watcher would notice
    // the file.
    library.directoryDidChange();
    EXPECT_TRUE(library.bookSrcData()->isUploadingByiTunes());
    // Two more reports while the first pass is still running must not add passes: three reports,
    // one pass.
    library.directoryDidChange();
    library.directoryDidChange();
    EXPECT_EQ(library.bookSrcData()->sharingPassesRunning(), 1);
    ASSERT_TRUE(SettleSharing());
    EXPECT_FALSE(library.bookSrcData()->isUploadingByiTunes());
    // A change after the pass ended starts a new one.
    library.directoryDidChange();
    EXPECT_TRUE(library.bookSrcData()->isUploadingByiTunes());
    ASSERT_TRUE(SettleSharing());
}

TEST_F(BookManagerWatchTest, TheFontTransferIsPresentedByTheScreenThatAsksAndClosesOnDone)
{
    // The transfer's server listens on the loopback only, on any free port.
    WifiTransferListening loopback;
    loopback.address = "127.0.0.1";
    // Port 0 lets the system choose a free port, so the test can't collide with a server already
    // running on the machine.
    loopback.port = 0;
    // The setting is static and outlives the controllers, so it is put back to its default at the
    // end of the test.
    WifiTransferViewController::setListening(loopback);
    // One object is both the presenting controller and the fonts delegate, as popWifiTransferView
    // needs both from its argument.
    struct CFontList : pf::CViewController, WifiTransferFontsDelegate {};
    for (const auto profile : {pf::EDeviceProfile::kPhone, pf::EDeviceProfile::kTablet}) {
        // The profile is set before the screen is built and the transfer presented, because the
        // presentation style checked below depends on the device.
        pf::SetCurrentDevice(pf::DeviceProfile(profile));
        BookManagerViewController& library = Screen();
        auto presenter = std::make_shared<CFontList>();
        window->SetRootViewController(presenter);
        library.popWifiTransferView(*presenter);
        auto* navigation = dynamic_cast<pf::CNavigationController*>(presenter->PresentedViewController());
        ASSERT_NE(navigation, nullptr);
        EXPECT_EQ(navigation->modalPresentationStyle, profile == pf::EDeviceProfile::kTablet
                                                          ? pf::EModalPresentationStyle::kFormSheet
                                                          : pf::EModalPresentationStyle::kFullScreen);
        auto* fonts = dynamic_cast<WifiTransferFontsViewController*>(navigation->TopViewController());
        ASSERT_NE(fonts, nullptr);
        EXPECT_EQ(fonts->nibName(), "WifiTransferFontsViewController");
        // The cast takes the delegate base of the presenter, so that both sides are pointers of
        // the same type.
        EXPECT_EQ(fonts->delegate().get(), static_cast<WifiTransferFontsDelegate*>(presenter.get()));
        // The library screen remembers nothing of it.
        EXPECT_EQ(library.PresentedViewController(), nullptr);
        fonts->doingDone();
        // The dismissal is given a second of loop time to end before the presenter is checked.
        loop.RunFor(1.0);
        EXPECT_EQ(presenter->PresentedViewController(), nullptr);
        Release();
    }
    WifiTransferViewController::setListening({});
}

} // namespace ORVIA_UNITY_ID
