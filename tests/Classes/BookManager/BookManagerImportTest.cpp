// Files handed in by other applications, the reopen that follows, the
// library's notifications, the wifi transfer's group bookkeeping and the
// polling of Documents, on the kit's test double.
#include "Classes/BookManager/ArchiveBooks.h"
#include "Classes/BookManager/BookManagerViewController.h"
#include "Classes/BookViewer/ReadingViewController.h"
#include "Platform/Foundation/PlistCodec.h"
#include "support/bytes/FileBytes.h"
#include "tests/support/bytes/RarWriter.h"
#include "tests/support/views/LibraryScreenFixture.h"
#include "tools/gen/books/ZipWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace ORVIA_UNITY_ID {

namespace {

// Files enter through an Inbox folder beside Documents, or are put into Documents directly. Time
// and the main loop are driven by the test, so queued additions and delayed openings happen only
// while the loop is run.
class BookManagerImportTest : public LibraryScreenFixture {
protected:
    void SetUp() override
    {
        LibraryScreenFixture::SetUp();
        pf::CFileManager::MakeFolder(folder.Join("Inbox"), true);
    }
    // A file handed in by another application (the platform's Inbox copy).
    std::u16string HandIn(const std::string& name, const std::vector<unsigned char>& bytes)
    {
        const std::string path = folder.Join("Inbox/" + name);
        WriteFileBytes(path, bytes);
        return pf::FromUTF8(path);
    }
    // Runs the main loop on the virtual clock until done() or 30 s pass.
    bool RunUntil(const std::function<bool()>& done)
    {
        // 3000 slices of 0.01 s make the 30 s. The condition is asked once more at the end, so
        // something finished in the last slice still counts.
        for (int i = 0; i < 3000; ++i) {
            if (loop.RunUntil(done, 0.01))
                return true;
        }
        return done();
    }
    ReadingViewController* Reading()
    {
        // Null when there is no screen, when nothing is presented, or when what is presented is
        // not a reading screen. Waiting for non-null is therefore the test for an opened book.
        return screen ? dynamic_cast<ReadingViewController*>(screen->PresentedViewController()) : nullptr;
    }
    std::u16string RecordedBook()
    {
        // An empty result covers both a missing record and a record without a book.
        const auto record = LastBookRecord::readForLibrary(BookSrcData::getOppointedPlistPath());
        return record && record->book ? *record->book : u"";
    }
    bool Recorded(const std::string& name) { return screen->hasFile(Documents(name)); }
    // Opens and lets the model drop nothing between tests.
    void RecordBooks(std::initializer_list<const char*> names)
    {
        // The files are in place before the screen is built, so its rescans find them. Their 'b'
        // bytes differ from the 'x' bytes of Book(), which shows whether a namesake was
        // overwritten.
        for (const char* name : names)
            Put(std::string("Documents/") + name, std::string(300, 'b'));
        Screen();
        ASSERT_TRUE(SettleRescan());
        screen->checkBookState();
        ASSERT_TRUE(SettleRescan());
    }
    // 300 bytes is above the 200 at or below which an archive entry is refused as no book.
    static std::vector<unsigned char> Book(size_t size = 300) { return std::vector<unsigned char>(size, 'x'); }
};

} // namespace

TEST_F(BookManagerImportTest, AHandedInNamesakeTakesTheNextNumberAndOpens)
{
    // With the plain name, 2 and 3 taken, the copy handed in has to become "novel 4.epub".
    RecordBooks({"novel.epub", "novel 2.epub", "novel 3.epub"});
    const std::u16string inbox = HandIn("novel.epub", Book());
    screen->handleOpenInBooks(inbox);
    // The opening follows later on the main loop, so the loop is run until the reading screen
    // appears.
    ASSERT_TRUE(RunUntil([&] { return Reading() != nullptr; }));
    EXPECT_EQ(Reading()->bookPath(), Documents("novel 4.epub"));
    EXPECT_EQ(RecordedBook(), Documents("novel 4.epub"));
    // The Inbox copy is removed once the book is in Documents, and the older namesake keeps its
    // own contents. The launch mode is back at nothing, so this book is not opened a second time
    // by a later reopen.
    EXPECT_FALSE(pf::CFileManager::Exists(pf::ToUTF8(inbox)));
    EXPECT_EQ(ScratchFolder::ReadFile(folder.Join("Documents/novel.epub")), std::string(300, 'b'));
    EXPECT_EQ(ORAppState::launchMode(), ORAppState::kLaunchNothing);
    EXPECT_FALSE(screen->isWaitingForOppointedBook());
}

TEST_F(BookManagerImportTest, ARarOfOneBookAndAShortTextOpensTheBook)
{
    RecordBooks({});
    CRarWriter rar;
    // The path inside the archive is dropped. The 150 bytes of readme.txt are too few for a book,
    // so just one book comes out of the archive, and one is the number that is opened.
    rar.AddStored("inside/story.epub", std::string(400, 'e'));
    rar.AddStored("readme.txt", std::string(150, 't'));
    const std::u16string inbox = HandIn("pack.rar", rar.Finish());
    screen->handleOpenInBooks(inbox);
    ASSERT_TRUE(RunUntil([&] { return Reading() != nullptr; }));
    EXPECT_EQ(Reading()->bookPath(), Documents("story.epub"));
    EXPECT_TRUE(Recorded("story.epub"));
    EXPECT_FALSE(pf::CFileManager::Exists(folder.Join("Documents/readme.txt")));
    EXPECT_FALSE(pf::CFileManager::Exists(pf::ToUTF8(inbox)));
}

TEST_F(BookManagerImportTest, TwoBooksAreAddedAndNoneIsOpened)
{
    RecordBooks({});
    // Taken before the import to show that adding two books leaves the last-book record alone.
    const std::u16string before = RecordedBook();
    CZipWriter zip;
    zip.AddDeflated("one/first.pdf", Book());
    zip.AddDeflated("two/second.txt", Book());
    std::vector<std::u16string> imported;
    // 0 means that there is no single book to open, although two were added. The import of one
    // book further down returns 1. The names come back in archive order and without their folders.
    EXPECT_EQ(screen->openBookfromWebsite(HandIn("two.zip", zip.Finish()), &imported), 0);
    EXPECT_EQ(imported, (std::vector<std::u16string>{u"first.pdf", u"second.txt"}));
    // The additions were queued to the main thread.
    ASSERT_TRUE(RunUntil([&] { return Recorded("first.pdf") && Recorded("second.txt"); }));
    EXPECT_EQ(RecordedBook(), before);
    // Gives an opening that was wrongly queued the time to show itself. Without this the next
    // check would pass too early.
    loop.RunFor(3);
    EXPECT_EQ(Reading(), nullptr);
}

TEST_F(BookManagerImportTest, APictureHandedInStaysOutOfDocumentsAndIsNeverOpened)
{
    RecordBooks({});
    const std::u16string before = RecordedBook();
    const std::u16string inbox = HandIn("photo.png", Book());
    std::vector<std::u16string> imported;
    std::vector<CArchiveSkip> skipped;
    EXPECT_EQ(screen->openBookfromWebsite(inbox, &imported, &skipped), 0);
    EXPECT_TRUE(imported.empty());
    ASSERT_EQ(skipped.size(), 1u);
    // The empty name stands for the handed-in file itself, as opposed to an entry inside an
    // archive.
    EXPECT_EQ(skipped[0].name, "");
    EXPECT_EQ(skipped[0].reason, "not a book");
    EXPECT_FALSE(pf::CFileManager::Exists(folder.Join("Documents/photo.png")));
    // The Inbox copy goes even when the file is refused, so nothing piles up there.
    EXPECT_FALSE(pf::CFileManager::Exists(pf::ToUTF8(inbox)));
    EXPECT_EQ(RecordedBook(), before);

    // Handed in while running: nothing to wait for, nothing opened.
    screen->handleOpenInBooks(HandIn("photo.png", Book()));
    loop.RunFor(3);
    EXPECT_FALSE(screen->isWaitingForOppointedBook());
    EXPECT_EQ(Reading(), nullptr);
    EXPECT_EQ(screen->lastOpenAlert(), nullptr);
}

TEST_F(BookManagerImportTest, TheLaunchModeAndPreferenceDecideTheReopen)
{
    RecordBooks({"last.pdf"});
    // The preference counts only for the last-book mode. A file handed in opens with the
    // preference off, and the nothing mode opens none even with it on.
    const struct {
        const char* name;
        int mode;
        bool openRecentBook;
        bool opens;
    } cases[] = {
        {"last book, preference on", ORAppState::kLaunchLastBook, true, true},
        {"last book, preference off", ORAppState::kLaunchLastBook, false, false},
        {"handed in, preference off", ORAppState::kLaunchHandedIn, false, true},
        {"nothing", ORAppState::kLaunchNothing, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Written again in each round, so that no case depends on what the one before left in the
        // record.
        ASSERT_EQ(LastBookRecord::write(BookSrcData::getOppointedPlistPath(), Documents("last.pdf"), 0, 1), 0);
        ORAppState::setLaunchMode(c.mode);
        ORAppState::setLaunchOpenRecentBook(c.openRecentBook);
        screen->opentheOppointedBook();
        // The reopen is not immediate. Two seconds on the loop let it happen, or show that it does
        // not.
        loop.RunFor(2);
        EXPECT_EQ(Reading() != nullptr, c.opens);
        if (Reading())
            screen->DismissViewController(false);
        // An honoured mode is used up; one refused stays for nobody to act on.
        if (c.opens) {
            EXPECT_EQ(ORAppState::launchMode(), ORAppState::kLaunchNothing);
        }
    }
}

TEST_F(BookManagerImportTest, ALaunchImportQueuedBeforeTheModelIsRecordedByTheFirstRescan)
{
    // The controller exists here before the screen is built and has no model yet, as when a file
    // is handed in at launch.
    auto early = BookManagerViewController::getCurrentBookManager();
    ASSERT_EQ(early->bookSrcData(), nullptr);
    CZipWriter zip;
    zip.AddDeflated("early.epub", Book());
    // The file is placed in Documents and the record is written at once, neither needing the
    // model. Only the addition to the library is queued, and that is the part lost here.
    EXPECT_EQ(early->openBookfromWebsite(HandIn("early.zip", zip.Finish())), 1);
    early.reset();
    // The queued addition finds no model and does nothing.
    loop.RunFor(0.1);
    Screen();
    // The rescan finds the file on disk, which makes up for the lost addition. The last-book
    // record checked below was written by the import and has survived.
    ASSERT_TRUE(SettleRescan());
    screen->checkBookState();
    ASSERT_TRUE(SettleRescan());
    EXPECT_TRUE(Recorded("early.epub"));
    EXPECT_EQ(RecordedBook(), Documents("early.epub"));
}

TEST_F(BookManagerImportTest, AnUploadedFontKeepsTheGroupAndABookGoesToTheLocalBooks)
{
    RecordBooks({});
    auto& center = pf::CNotificationCenter::Default();
    screen->setCurrentBookGroupByID(kDownloadGroupID);
    Put("Documents/font.ttf", std::string(300, 'f'));
    pf::CNotification font;
    font.name = BookManagerViewController::kAddBookNotification;
    font.object = pf::CValue::Text(u"font.ttf");
    // The effects are checked directly after Post, with no turn of the loop between, so the
    // library handles the notification within the call.
    center.Post(font);
    EXPECT_EQ(screen->getCurrentBookGroupID(), kDownloadGroupID);
    EXPECT_FALSE(Recorded("font.ttf"));

    // The transfer screen opened on the recent books: a book shows the local ones.
    screen->setCurrentBookGroupByID(kRecentGroupID);
    // Remembers the group shown now. The book posted below then moves both the shown and the
    // remembered group to the local books.
    screen->rememberGroupIDWifiOpenning();
    EXPECT_EQ(screen->nGroupIDWifiOpenning(), kRecentGroupID);
    Put("Documents/upload.pdf", std::string(300, 'u'));
    pf::CNotification book;
    book.name = BookManagerViewController::kAddBookNotification;
    book.object = pf::CValue::Text(u"upload.pdf");
    center.Post(book);
    EXPECT_EQ(screen->getCurrentBookGroupID(), kLocalGroupID);
    EXPECT_TRUE(Recorded("upload.pdf"));
    ASSERT_NE(screen->arrBooksDisplay(), nullptr);
    // The index points at the last book of the array, the place of the one just added.
    EXPECT_EQ(screen->nShowBookIndex(), static_cast<int>(screen->arrBooksDisplay()->size()) - 1);
    // The library's own announcement turned the remembered 0 into 1.
    EXPECT_EQ(screen->nGroupIDWifiOpenning(), kLocalGroupID);
}

TEST_F(BookManagerImportTest, ADeletedFileLosesItsCoverAndRecord)
{
    RecordBooks({"doomed.pdf", "kept.pdf"});
    const std::u16string path = Documents("doomed.pdf");
    // The model gives a cover path relative to Library, so the container's folder has to go in
    // front of it.
    const std::string cover =
        ORGloble::containerHome() + "/Library/" + pf::ToUTF8(screen->bookSrcData()->getBookcoverPathByPath(path));
    ASSERT_TRUE(pf::CFileManager::Exists(cover));
    // The file is removed first because the notification only reports a deletion. The library's
    // part is to clear the cover, the record and the displayed array.
    pf::CFileManager::Remove(pf::ToUTF8(path));
    pf::CNotification deleted;
    deleted.name = BookManagerViewController::kDeleteBookNotification;
    deleted.object = pf::CValue::Text(u"doomed.pdf");
    pf::CNotificationCenter::Default().Post(deleted);
    EXPECT_FALSE(pf::CFileManager::Exists(cover));
    EXPECT_FALSE(Recorded("doomed.pdf"));
    EXPECT_TRUE(Recorded("kept.pdf"));
    ASSERT_NE(screen->arrBooksDisplay(), nullptr);
    for (const auto& shown : *screen->arrBooksDisplay())
        EXPECT_NE(shown->path(), path);
    // A name without a record, or no name, changes nothing.
    deleted.object = pf::CValue::Text(u"never.pdf");
    pf::CNotificationCenter::Default().Post(deleted);
    // An empty value in place of a text, so the handler must cope with a notification that names
    // no file.
    deleted.object = pf::CValue();
    pf::CNotificationCenter::Default().Post(deleted);
    EXPECT_TRUE(Recorded("kept.pdf"));
}

TEST_F(BookManagerImportTest, TheWifiTransferRemembersAndRecoversTheGroup)
{
    RecordBooks({});
    // Nothing remembered: nothing recovered.
    screen->setCurrentBookGroupByID(kDownloadGroupID);
    // Called without a remembered group, this has to leave the shown group as it is.
    screen->recoverGroupIDWifiClosed();
    EXPECT_EQ(screen->getCurrentBookGroupID(), kDownloadGroupID);
    screen->setCurrentBookGroupByID(kLocalGroupID);
    // The order matters: remember the local books, move to the downloads, then recover. The move
    // in between makes the return visible.
    screen->rememberGroupIDWifiOpenning();
    screen->setCurrentBookGroupByID(kDownloadGroupID);
    screen->recoverGroupIDWifiClosed();
    EXPECT_EQ(screen->getCurrentBookGroupID(), kLocalGroupID);
    // Downloads remembered and shown: left as they are.
    screen->setCurrentBookGroupByID(kDownloadGroupID);
    screen->rememberGroupIDWifiOpenning();
    screen->recoverGroupIDWifiClosed();
    EXPECT_EQ(screen->getCurrentBookGroupID(), kDownloadGroupID);
    EXPECT_EQ(screen->nGroupIDWifiOpenning(), kDownloadGroupID);
}

TEST_F(BookManagerImportTest, PollingRescansWhenTheCountOfBooksChanges)
{
    RecordBooks({"a.pdf"});
    pf::CDeviceFacts device = pf::CurrentDevice();
    // With the battery charging, manageBookByItunes starts the polling timer. Unplugged, the same
    // call stops it.
    device.batteryState = pf::EBatteryState::kCharging;
    pf::SetCurrentDevice(device);
    screen->manageBookByItunes();
    EXPECT_TRUE(screen->isPolling());
    // The first turn has no remembered count: a rescan.
    int started = screen->rescansStarted();
    // Advancing by exactly one interval fires the timer once, so each step can expect one rescan
    // or none.
    clock.Advance(BookManagerViewController::kPollInterval);
    EXPECT_EQ(screen->rescansStarted(), started + 1);
    // The rescan has to end here, so that the next turn compares with a finished count.
    ASSERT_TRUE(SettleRescan());
    // Counts agree: nothing.
    started = screen->rescansStarted();
    clock.Advance(BookManagerViewController::kPollInterval);
    EXPECT_EQ(screen->rescansStarted(), started);
    // A book copied in, and a picture that does not count.
    Put("Documents/b.pdf", "b");
    // The count goes by extension and not by size: b.pdf counts with a single byte and raises it
    // from 1 to 2, while the picture adds nothing.
    Put("Documents/c.png", "c");
    clock.Advance(BookManagerViewController::kPollInterval);
    EXPECT_EQ(screen->rescansStarted(), started + 1);
    ASSERT_TRUE(SettleRescan());

    // Unplugged: the timer stops and one rescan runs.
    device.batteryState = pf::EBatteryState::kUnplugged;
    pf::SetCurrentDevice(device);
    started = screen->rescansStarted();
    screen->manageBookByItunes();
    EXPECT_FALSE(screen->isPolling());
    EXPECT_EQ(screen->rescansStarted(), started + 1);
}

TEST_F(BookManagerImportTest, BookFormatsAreTheFourExtensionsInAnyCase)
{
    // The last extension decides, so "h.txt.zip" is dropped, as is "g", which has none. ".pdf"
    // passes with nothing before its dot. The names kept stay in their order with case and folders
    // unchanged.
    EXPECT_EQ(BookManagerViewController::checkBookFormat(
                  {u"a.EPUB", u"b.png", u"c/d.Pdf", u"e.txt", u"f.velm", u"g", u"h.txt.zip", u".pdf"}),
              (std::vector<std::u16string>{u"a.EPUB", u"c/d.Pdf", u"e.txt", u"f.velm", u".pdf"}));
}

} // namespace ORVIA_UNITY_ID
