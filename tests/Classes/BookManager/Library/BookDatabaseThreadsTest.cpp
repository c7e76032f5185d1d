/*
 * Runs three threads against one open library: one adds books, one saves the history and crops of
 * a single book, and one inserts bookmarks through the annotation store. Each thread only counts
 * its failures; the main thread checks that count and the stored rows once all are joined. The
 * book open.pdf must be in the library before the store is pointed at it, and both happen before
 * the threads start.
 */
#include "Classes/Annotation/DataBase.h"
#include "Classes/BookManager/Library/BookDatabase.h"

#include "tests/support/views/LibraryFixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace ORVIA_UNITY_ID {

namespace {

using BookDatabaseThreadsTest = LibraryFixture;

// Two writers of the library (a scan adding books, the reading screen
// saving positions and crops) and the kit's annotation store, all on the
// one connection under the one lock.
TEST_F(BookDatabaseThreadsTest, TwoWritersAndTheAnnotationStoreShareTheConnection)
{
    BookDatabase& db = Open();
    ASSERT_TRUE(db.insertFileInfo(Book(Documents("open.pdf"), u"Open")));
    std::shared_ptr<CMKDataBase> kit = CMKDataBase::sharedDatabase();
    kit->setFileIDbyPath(Documents("open.pdf"));
    // A negative id would mean the store did not find the book, leaving the bookmarks without an
    // owner.
    ASSERT_GE(kit->nFileID(), 0);
    constexpr int kRounds = 200;
    // Atomic because all three threads may increment it at once.
    std::atomic<int> failures{0};
    std::thread scan([&] {
        for (int i = 0; i < kRounds; ++i) {
            const std::u16string path = Documents("scan" + std::to_string(i) + ".txt");
            if (!db.fileExistsAtPathInDatabase(path) && !db.insertFileInfo(Book(path, u"S")))
                ++failures;
            if (!db.getFileBaseFullInfoByPath(path))
                ++failures;
        }
    });
    std::thread reader([&] {
        BookCropsInfo crops;
        for (int i = 0; i < kRounds; ++i) {
            BookHistoryInfo history(Documents("open.pdf"));
            history.curPageNo = i;
            if (!db.updateFileHistory(history))
                ++failures;
            crops.setECropsType(i % 3);
            // Round 0 creates the crops row and later rounds update it, so the insert has to come
            // first.
            if (!(i == 0 ? db.insertBookCropsInfo(crops, Documents("open.pdf"))
                         : db.updateBookCropsInfo(crops, Documents("open.pdf"))))
                ++failures;
            BookGroupInfo recent;
            recent.setGroupID(kRecentGroupID);
            db.getBooksByGroup(recent);
        }
    });
    std::thread annotations([&] {
        for (int i = 0; i < kRounds; ++i) {
            CMKAnnBookmarkObject mark;
            mark.setNPageNumber(i);
            if (kit->insertAnnObject(&mark) != 1)
                ++failures;
        }
    });
    // The threads use locals by reference, so they must end before the checks read the results.
    scan.join();
    reader.join();
    annotations.join();
    EXPECT_EQ(failures.load(), 0);
    // 200 scanned books plus open.pdf make 201.
    EXPECT_EQ(db.getFileInfoCount(), kRounds + 1);
    EXPECT_EQ(Integer("SELECT COUNT(*) FROM FileAnnotationsInfo"), kRounds);
    // One thread alone writes this page number, in rising order, so the last round's 199 must
    // remain.
    EXPECT_EQ(*db.getFileHistoryByPath(Documents("open.pdf"))->curPageNo, kRounds - 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
