// The library model's rescans, adds and first-start import on the kit's
// double: which files become books, the group a new book goes to, stale
// records with their covers, downloads recorded at their start and their
// end, and the old per-book lists.
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/ImageCodec.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

// Drives the library model against real files under the fixture's folder and checks what its
// rescans, adds and first-start import leave behind in the database, the cover folder and the log.
// Each test starts the model first, then puts or removes files and calls the model. It reads the
// outcome through the shared database and the disk, not from return values alone. Several tests
// run a second scan over the state the first one left, because true from a scan means that
// something changed.
class BookSrcDataScanTest : public LibraryModelFixture {
protected:
    // Asks the database, not the disk: a download is recorded before its file exists, and a
    // deleted book stays recorded until the next scan.
    bool Recorded(const std::u16string& path) { return shared->fileExistsAtPathInDatabase(path); }

    // The book's own extension stays in the name, so Old.txt has its list in Old.txt.plist.
    std::string LegacyList(const std::string& book) const
    {
        return ORGloble::getUserHistoryPath() + "/LocalBooks/" + book + ".plist";
    }
    // An old list is an array holding one dictionary, hence the wrapping. The ASSERT leaves only
    // this helper when it fails; the calling test runs on with the failure noted.
    void WriteLegacyList(const std::string& book, const pf::CValue& dictionary) const
    {
        pf::CValue list = pf::CValue::Array();
        list.Append(dictionary);
        pf::CFileManager::MakeFolder(ORGloble::getUserHistoryPath() + "/LocalBooks", true);
        ASSERT_EQ(pf::WritePlistFile(list, LegacyList(book)), 0);
    }
};

TEST_F(BookSrcDataScanTest, ScanFindsBooksAtTheTopOfDocumentsOnly)
{
    BookSrcData& library = Model();
    const std::u16string upper = Put("Documents/Book.PDF");
    const std::u16string nested = Put("Documents/sub/inner.pdf");
    const std::u16string zip = Put("Documents/notes.zip");
    const std::u16string doc = Put("Documents/letter.doc");
    // A folder with a book's extension: the name alone must not make it a book.
    pf::CFileManager::MakeFolder(folder.Join("Documents/folder.epub"), true);
    EXPECT_TRUE(library.checkBooks());
    EXPECT_TRUE(Recorded(upper));
    EXPECT_TRUE(Recorded(Documents("HowtoMake.velm")));
    EXPECT_FALSE(Recorded(nested));
    EXPECT_FALSE(Recorded(zip));
    EXPECT_FALSE(Recorded(doc));
    EXPECT_FALSE(Recorded(Documents("folder.epub")));
    // The title comes from the opened document, here the kit's double, and not from the file name,
    // which would give Book.
    EXPECT_EQ(Record(upper)->title(), BookText(u"Double"));
    EXPECT_EQ(Record(upper)->format(), BookText(u"PDF"));
    // Nothing new: the second rescan changes nothing.
    EXPECT_FALSE(library.checkBooks());
}

TEST_F(BookSrcDataScanTest, NewBooksGoToTheGroupOnDisplay)
{
    // Pairs of the group shown and the group expected. Groups 0, 1 and 2 all send a new book to 1,
    // while 7 keeps it in 7.
    const std::pair<int32_t, int32_t> cases[] = {{0, 1}, {1, 1}, {2, 1}, {7, 7}};
    for (const auto& [shown, expected] : cases) {
        SCOPED_TRACE(shown);
        BookSrcData& library = Model();
        library.setCurrentGroupID(shown);
        // The group number in the names gives every round two files that no earlier round has
        // recorded.
        const std::u16string scanned = Put("Documents/Scanned" + std::to_string(shown) + ".txt");
        const std::u16string added = Put("Documents/Added" + std::to_string(shown) + ".txt");
        // The scan records both files, so addLocalBook then works on a book that already has a
        // record; the group must come out the same by either way.
        library.checkBooks();
        ASSERT_TRUE(library.addLocalBook(added));
        EXPECT_EQ(Record(scanned)->groupID(), expected);
        EXPECT_EQ(Record(added)->groupID(), expected);
    }
}

TEST_F(BookSrcDataScanTest, StaleRecordsGoWithTheirCovers)
{
    BookSrcData& library = Model();
    const std::u16string kept = Put("Documents/Kept.txt");
    const std::u16string gone = Put("Documents/Gone.txt");
    library.checkBooks();
    // Without a cover made by the first scan, the later check that it is gone would prove nothing.
    ASSERT_TRUE(pf::CFileManager::Exists(CoverFile(gone)));
    pf::CFileManager::Remove(pf::ToUTF8(gone));
    // Capture starts after the first scan, so the lines found below belong to the second one.
    pf::CLogCapture log;
    // A removal alone counts as a change, though no new book came in.
    EXPECT_TRUE(library.checkBooks());
    EXPECT_FALSE(Recorded(gone));
    EXPECT_FALSE(pf::CFileManager::Exists(CoverFile(gone)));
    EXPECT_TRUE(Recorded(kept));
    EXPECT_TRUE(pf::CFileManager::Exists(CoverFile(kept)));
    const auto lines = log.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "checkUselessBookinfoRecord"), lines.end());
}

// A scan killed after a book's first record and before its own values, with
// a cover write cut short: the next scan finishes the record and clears the
// dead write at once, and leaves a write still at work alone (an earlier
// kind of temporary name, which does not say its writer, goes once old).
TEST_F(BookSrcDataScanTest, AScanStoppedHalfwayIsFinishedByTheNext)
{
    BookSrcData& library = Model();
    // Takes in the help book first, which leaves Half.pdf as the one book for the later scan to
    // finish.
    library.checkBooks();
    const std::u16string book = Put("Documents/Half.pdf");
    const std::shared_ptr<BookBaseFullInfo> first = library.getDefaultBookFullInfo(book);
    ASSERT_NE(first, nullptr);
    // A group that marks this record: finishing it must keep 7 and fill in only what is missing.
    first->setGroupID(7);
    ASSERT_TRUE(shared->insertFileInfo(*first));
    // The note holds the path of the book being recorded. It must disappear once the record is
    // finished.
    const std::string note = folder.WriteFile("Library/UserData/Recording/book-x1y2z3", pf::ToUTF8(book));
    const std::string covers = "Library/UserData/History/LocalBooks/";
    // Age is taken from the file's modification time, not from the number in its name: this file
    // and the next carry almost the same number, but only this one is set back by utimes and
    // removed.
    const std::string dead = folder.WriteFile(covers + ".Half.pdf.jpg.1700000000-3", "");
    const std::string young = folder.WriteFile(covers + ".Other.pdf.jpg.1700000001-4", "");
    // Made as old as the dead write, so only its name can save it: it ends in .pdf.jpg, as the
    // finished cover of a book called .jpg.1-2.pdf would.
    const std::string lookalike = folder.WriteFile(covers + ".jpg.1-2.pdf.jpg", "");
    const struct timeval old[2] = {{1700000000, 0}, {1700000000, 0}};
    ASSERT_EQ(::utimes(dead.c_str(), old), 0);
    ASSERT_EQ(::utimes(lookalike.c_str(), old), 0);
    // Yields the id of a process that has surely ended. The waitpid below matters, since a child
    // not yet waited for still holds its id.
    const pid_t writer = ::fork();
    ASSERT_GE(writer, 0);
    // The child leaves through _exit so that it runs none of the exit handlers and flushes none of
    // the buffers copied from the test process.
    if (writer == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(writer, nullptr, 0), writer);
    // The stamp carries the present time, so age cannot explain a removal; only the writer's id
    // differs between the killed write and the working one.
    const std::string stamp = "." + std::to_string(std::time(nullptr)) + "-5";
    const std::string killed = folder.WriteFile(covers + ".Half.pdf.jpg." + std::to_string(writer) + stamp, "cover");
    const std::string working = folder.WriteFile(covers + ".Other.pdf.jpg." + std::to_string(::getpid()) + stamp, "");
    std::vector<std::string> lists;
    // Temporary files of three property lists outside the cover folder, named after the same ended
    // writer, must be cleared by the same scan.
    for (const char* list : {"Library/Preferences/.UserDefaults.plist.", "Library/UserData/Setting/.setting.plist.",
                             "Library/UserData/History/.oppointed.plist."})
        lists.push_back(folder.WriteFile(list + std::to_string(writer) + stamp, "<plist/>"));

    EXPECT_TRUE(library.checkBooks());
    const std::shared_ptr<BookBaseFullInfo> done = Record(book);
    EXPECT_EQ(done->title(), BookText(u"Double"));
    // The record inserted above was never given this count by the test, so it shows that the scan
    // opened the book again.
    EXPECT_EQ(done->totalNo(), std::optional<int64_t>(Script().pageCount));
    EXPECT_EQ(done->groupID(), 7);
    EXPECT_FALSE(pf::CFileManager::Exists(note));
    EXPECT_FALSE(pf::CFileManager::Exists(dead));
    EXPECT_FALSE(pf::CFileManager::Exists(killed));
    for (const std::string& list : lists)
        EXPECT_FALSE(pf::CFileManager::Exists(list)) << list;
    EXPECT_TRUE(pf::CFileManager::Exists(working));
    EXPECT_TRUE(pf::CFileManager::Exists(young));
    EXPECT_TRUE(pf::CFileManager::Exists(lookalike));
    // Finished records are not opened again.
    EXPECT_FALSE(library.checkBooks());
}

TEST_F(BookSrcDataScanTest, NamesThatAreNotUtf8AreSkipped)
{
    BookSrcData& library = Model();
    // The bytes ff and fe never occur in UTF-8. The extension is a valid one, so the name's
    // encoding alone keeps the file out.
    folder.WriteFile("Documents/bad\xff\xfe.pdf", "book");
    pf::CLogCapture log;
    library.checkBooks();
    const auto lines = log.Lines();
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("not UTF-8") != std::string::npos; }));
    EXPECT_EQ(shared->getFileInfoCount(), 1); // the help book only
}

TEST_F(BookSrcDataScanTest, StoreFoldersNeedTheirHistoryMirror)
{
    BookSrcData& library = Model();
    const std::u16string mirrored = Put("Library/Caches/OnlineShop/Shucang/Books/PDF/Store.pdf");
    const std::u16string unmirrored = Put("Library/Caches/OnlineShop/Shucang/Books/VELM/Store.velm");
    // Only the PDF folder gets its counterpart under the history path. Both books exist on disk,
    // so the missing VELM folder is what keeps the second one unrecorded.
    pf::CFileManager::MakeFolder(ORGloble::getUserHistoryPath() + "/OnlineShop/Shucang/Books/PDF", true);
    EXPECT_TRUE(library.updateDownloadBooks());
    ASSERT_TRUE(Recorded(mirrored));
    EXPECT_FALSE(Recorded(unmirrored));
    const std::shared_ptr<BookBaseFullInfo> store = Record(mirrored);
    EXPECT_EQ(store->classifier(), kBookSourceOnlineShop);
    // A scan puts every new book in the group on display, store books too.
    EXPECT_EQ(store->groupID(), kLocalGroupID);
    // The identifier is the file name without its extension: Store.pdf gives Store.
    EXPECT_EQ(store->identifier(), BookText(u"Store"));
}

TEST_F(BookSrcDataScanTest, DownloadIsRecordedAtItsStartAndRebuiltAtItsEnd)
{
    BookSrcData& library = Model();
    int posted = 0;
    pf::CObserverToken token = pf::CNotificationCenter::Default().Observe(
        BookSrcData::kAddDownloadBookNotification, nullptr, [&](const pf::CNotification&) { ++posted; });
    // Must be set before the call below: with no file to open yet, this shared object is the
    // source of the title.
    BookStoreBookTemporaryInfo::getBookTemporaryInfo().setTitle(u"Store Title");
    const std::u16string path = pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/Shucang/Books/PDF/978-7.pdf"));
    // False does not mean that nothing was recorded. The record is made here, and true comes only
    // once the file is there to be read.
    EXPECT_FALSE(library.addDownloadBook(path));
    ASSERT_TRUE(Recorded(path));
    EXPECT_EQ(Record(path)->title(), BookText(u"Store Title"));
    EXPECT_EQ(KindOfCover(Cover(path)), ECoverKind::kDefault);
    // The file is not there yet: nothing more.
    EXPECT_FALSE(library.addDownloadBook(path));
    EXPECT_EQ(posted, 0);
    Put("Library/Caches/OnlineShop/Shucang/Books/PDF/978-7.pdf");
    // The same call with the file in place rebuilds the record: the document's title replaces the
    // store's, the page count is filled in and the notification is posted once.
    EXPECT_TRUE(library.addDownloadBook(path));
    EXPECT_EQ(posted, 1);
    EXPECT_EQ(Record(path)->title(), BookText(u"Double"));
    EXPECT_EQ(Record(path)->totalNo(), 100);
    EXPECT_TRUE(pf::CFileManager::IsExcludedFromBackup(pf::ToUTF8(path)));
    EXPECT_FALSE(library.addDownloadBook(std::nullopt));

    // A file naming no title of its own keeps the store's.
    BookStoreBookTemporaryInfo::getBookTemporaryInfo().setTitle(u"Store Text");
    const std::u16string text = pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/OPDS/Books/TXT/t1.txt"));
    EXPECT_FALSE(library.addDownloadBook(text));
    ASSERT_EQ(pf::CFileManager::MakeFolder(folder.Join("Library/Caches/OnlineShop/OPDS/Books/TXT"), true), 0);
    folder.WriteFile("Library/Caches/OnlineShop/OPDS/Books/TXT/t1.txt", "plain text\n");
    EXPECT_TRUE(library.addDownloadBook(text));
    EXPECT_EQ(Record(text)->title(), BookText(u"Store Text"));
}

TEST_F(BookSrcDataScanTest, AddLocalBookReplacesTheRecordAndTellsTheScreen)
{
    BookSrcData& library = Model();
    int posted = 0;
    pf::CObserverToken token = pf::CNotificationCenter::Default().Observe(
        BookSrcData::kAddLocalBookNotification, nullptr, [&](const pf::CNotification&) { ++posted; });
    const std::u16string path = Put("Documents/Handed.epub");
    EXPECT_TRUE(library.addLocalBook(path));
    // Changes what the double reports between two adds of one path, so the title read below shows
    // whether the second add really read the book again.
    Script().title = u"Second";
    EXPECT_TRUE(library.addLocalBook(path));
    // Adding a path again posts again, hence two. The refused adds come after this check and are
    // not covered by it.
    EXPECT_EQ(posted, 2);
    EXPECT_EQ(Record(path)->title(), BookText(u"Second"));
    EXPECT_FALSE(library.addLocalBook(std::nullopt));
    EXPECT_FALSE(library.addLocalBook(Put("Documents/Handed.rar")));
}

TEST_F(BookSrcDataScanTest, FirstStartImportsOldPerBookLists)
{
    BookSrcData& library = Model(true);
    // The import depends on the model still needing its data update, so there is no point in going
    // on otherwise.
    ASSERT_TRUE(library.bNeedUpdateData());
    const std::u16string path = Put("Documents/Old.txt");
    pf::CValue entry = pf::CValue::Dictionary();
    entry.Set(u"title", pf::CValue::Text(u"Old Title"));
    entry.Set(u"author", pf::CValue::Text(u"Old Author"));
    entry.Set(u"totalNo", pf::CValue::Integer(12));
    entry.Set(u"isReflow", pf::CValue::Integer(1));
    entry.Set(u"pageNo", pf::CValue::Integer(3));
    entry.Set(u"reflowScale", pf::CValue::Real(1.5));
    // Two to the power of 40 does not fit in 32 bits and would turn into 0 if cut down to them. It
    // is stored unsigned and must come back as the same signed value.
    entry.Set(u"reflowStartParaIndex", pf::CValue::Unsigned(uint64_t(1) << 40));
    entry.Set(u"reflowStartElemIndex", pf::CValue::Integer(7));
    std::vector<uint8_t> png;
    {
        // The buffer is 64 rows of 256 bytes, four for each pixel. Adopt takes it over along with
        // the function that frees it, so it is not deleted here.
        auto* pixels = new uint8_t[64 * 64 * 4];
        std::fill(pixels, pixels + 64 * 64 * 4, uint8_t(0x80));
        const pf::CImage picture =
            pf::CImage::Adopt(pixels, 64, 64, 256, pf::EPixelFormat::kOpaqueXRGB, 1, [](uint8_t* p) { delete[] p; });
        ASSERT_EQ(pf::EncodePNG(picture, &png), 0);
    }
    entry.Set(u"image", pf::CValue::Data(png));
    WriteLegacyList("Old.txt", entry);

    library.checkBooks();
    EXPECT_FALSE(pf::CFileManager::Exists(LegacyList("Old.txt")));
    const std::shared_ptr<BookBaseFullInfo> book = Record(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->title(), BookText(u"Old Title"));
    EXPECT_EQ(book->author(), BookText(u"Old Author"));
    EXPECT_EQ(book->totalNo(), 12);
    const pf::CImage cover = Cover(path);
    ASSERT_TRUE(cover);
    // The width of 64 identifies the picture from the list, as opposed to a cover made from the
    // file.
    EXPECT_EQ(cover.PixelWidth(), 64);
    const std::shared_ptr<BookHistoryInfo> history = shared->getFileHistoryByPath(path);
    ASSERT_TRUE(history);
    // The list's isReflow of 1 arrives as the reading mode.
    EXPECT_EQ(history->readingMode, 1);
    EXPECT_EQ(history->curPageNo, 3);
    EXPECT_EQ(history->reflowScale, 1.5);
    EXPECT_EQ(history->reflowStartParaIndex, int64_t(1) << 40);
    EXPECT_EQ(history->reflowStartElemIndex, 7);
    // The help book had no list: recorded from the file.
    EXPECT_TRUE(Recorded(Documents("HowtoMake.velm")));
}

TEST_F(BookSrcDataScanTest, MistypedOldListsGiveDefaults)
{
    BookSrcData& library = Model(true);
    const std::u16string path = Put("Documents/Odd.pdf");
    // Each value but the image has the wrong type for its key. None may stop the import: the title
    // falls back to the file name, the author to NULL and the page count to 0.
    pf::CValue entry = pf::CValue::Dictionary();
    entry.Set(u"title", pf::CValue::Integer(5));
    entry.Set(u"author", pf::CValue::Array());
    entry.Set(u"totalNo", pf::CValue::Text(u"many"));
    entry.Set(u"pageNo", pf::CValue::Text(u"x"));
    entry.Set(u"reflowScale", pf::CValue::Text(u"big"));
    // The type is right this time but the bytes are no picture, so decoding fails and the default
    // cover is used.
    entry.Set(u"image", pf::CValue::Data(pf::CData{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'}));
    WriteLegacyList("Odd.pdf", entry);
    // A list of two entries is removed and makes no record this time.
    const std::u16string two = Put("Documents/Two.velm");
    pf::CValue list = pf::CValue::Array();
    list.Append(entry);
    list.Append(entry);
    ASSERT_EQ(pf::WritePlistFile(list, LegacyList("Two.velm")), 0);

    library.checkBooks();
    EXPECT_FALSE(pf::CFileManager::Exists(LegacyList("Odd.pdf")));
    EXPECT_FALSE(pf::CFileManager::Exists(LegacyList("Two.velm")));
    const std::shared_ptr<BookBaseFullInfo> book = Record(path);
    ASSERT_TRUE(book);
    EXPECT_EQ(book->title(), BookText(u"Odd"));
    // Asked in SQL to tell NULL from an empty text. The FilePath column holds just Odd.pdf here,
    // while the model's calls take the full path.
    EXPECT_EQ(Query("SELECT COUNT(*) FROM FileInfo WHERE Author IS NULL AND FilePath = 'Odd.pdf'"), 1);
    EXPECT_EQ(book->totalNo(), 0);
    EXPECT_EQ(KindOfCover(Cover(path)), ECoverKind::kDefault);
    const std::shared_ptr<BookHistoryInfo> history = shared->getFileHistoryByPath(path);
    ASSERT_TRUE(history);
    // Accepts a page number that is missing as well as one of 0.
    EXPECT_FALSE(history->curPageNo.has_value() && *history->curPageNo != 0);
    EXPECT_FALSE(Recorded(two));
    // The next start records it from the file.
    BookSrcData& again = Model();
    // The old list is gone by now but the book is still on disk, so this scan treats it like any
    // new file.
    again.checkBooks();
    EXPECT_TRUE(Recorded(two));
}

} // namespace

} // namespace ORVIA_UNITY_ID
