/*
 * Checks what the database keeps beside the book records: reading positions, crop rectangles and
 * download progress, and also how writes fail and how search treats its key. These rows belong to
 * a book's FileID, found from its path, so a book must be inserted before anything can be stored
 * for it. Most tests write through the database's own methods and then look at the tables with
 * plain SQL. The last one forks a process that writes until it is killed, then reopens the file to
 * see that nothing answered as done was lost.
 */
#include "Classes/BookManager/Library/BookDatabase.h"

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Log.h"
#include "tests/support/views/LibraryFixture.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

using BookHistoryTest = LibraryFixture;

// One method serves for adding and changing: the first call finds no history row and adds one, the
// second changes that row, so the count stays at 1.
TEST_F(BookHistoryTest, PositionIsAddedThenUpdatedWithTheTimeOfWriting)
{
    BookDatabase& db = Open();
    ASSERT_TRUE(db.insertFileInfo(Book(Documents("h.epub"), u"H")));
    BookHistoryInfo history{Documents("h.epub")};
    history.curPageNo = 7;
    history.reflowStartParaIndex = 3;
    history.reflowScale = 1.5;
    history.readingProcess = 0.25f;
    // A date far in the past, given by the caller, which must not reach the table: the database
    // stamps its own time on the row.
    history.date = std::u16string(u"1999-01-01 00:00:00 +0000");
    // The text runs from year to second at fixed width, so comparing strings compares times.
    // Equality is allowed below because a write within the same second gets the same text.
    const std::u16string before = pf::CDate::Now().Description();
    EXPECT_FALSE(db.getHasFileHistoryRecord());
    ASSERT_TRUE(db.updateFileHistory(history));
    history.curPageNo = 8;
    ASSERT_TRUE(db.updateFileHistory(history));
    EXPECT_EQ(Integer("SELECT COUNT(*) FROM FileHistoryInfo"), 1);
    const std::shared_ptr<BookHistoryInfo> read = db.getFileHistoryByPath(Documents("h.epub"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->curPageNo, 8);
    EXPECT_EQ(read->reflowStartParaIndex, 3);
    EXPECT_FLOAT_EQ(*read->reflowScale, 1.5f);
    EXPECT_FLOAT_EQ(read->readingProcess, 0.25f);
    ASSERT_TRUE(read->date);
    EXPECT_GE(*read->date, before);
    EXPECT_TRUE(db.getHasFileHistoryRecord());
    EXPECT_TRUE(db.clearAllFileHistoryRecord());
    EXPECT_FALSE(db.getHasFileHistoryRecord());
}

// With no FileID to hang a row on, each call has to answer false or null instead of storing
// something under an id of no book.
TEST_F(BookHistoryTest, BookNotInTheDatabaseTouchesNoTable)
{
    BookDatabase& db = Open();
    const std::u16string absent = Documents("absent.pdf");
    BookCropsInfo crops;
    EXPECT_FALSE(db.updateFileHistory(BookHistoryInfo{absent}));
    EXPECT_FALSE(db.insertFileHistory(BookHistoryInfo{absent}));
    EXPECT_FALSE(db.getFileHistoryByPath(absent));
    EXPECT_FALSE(db.HistoryExistsAtPathInDatabase(absent));
    EXPECT_FALSE(db.deleteFileHistoryByPath(absent));
    EXPECT_FALSE(db.insertBookCropsInfo(crops, absent));
    EXPECT_FALSE(db.updateBookCropsInfo(crops, absent));
    EXPECT_FALSE(db.deleteBookCropsInfo(absent));
    EXPECT_FALSE(db.getCropsInfoByPath(absent));
    EXPECT_FALSE(db.insertFileDownloadingInfo(BookDownloadingInfo{absent}));
    EXPECT_FALSE(db.getFileDownloadingInfo(absent));
    // Counts cannot be negative, so a sum of 0 proves that each of the three tables is empty.
    EXPECT_EQ(Integer("SELECT (SELECT COUNT(*) FROM FileHistoryInfo) + (SELECT COUNT(*) FROM FileCropInfo) + "
                      "(SELECT COUNT(*) FROM FileDownloadInfo)"),
              0);
}

TEST_F(BookHistoryTest, CropRectanglesKeepTheirFractions)
{
    BookDatabase& db = Open();
    ASSERT_TRUE(db.insertFileInfo(Book(Documents("c.pdf"), u"C")));
    BookCropsInfo crops;
    crops.setECropsType(2);
    crops.setIsParityEnabled(true);
    // Fractions and a negative value would show any cut to whole numbers: 12.7 would come back as
    // 12. The rectangles are compared exactly, so even 12.7f, which binary cannot hold precisely,
    // must return as the same float.
    crops.setRcCropsOdd({{12.7f, -3.5f}, {100.25f, 200.5f}});
    crops.setRcCropsEven({{1.125f, 2}, {3, 4.75f}});
    ASSERT_TRUE(db.insertBookCropsInfo(crops, Documents("c.pdf")));
    std::shared_ptr<BookCropsInfo> read = db.getCropsInfoByPath(Documents("c.pdf"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->eCropsType(), 2);
    EXPECT_TRUE(read->isParityEnabled());
    EXPECT_EQ(read->rcCropsOdd(), crops.rcCropsOdd());
    EXPECT_EQ(read->rcCropsEven(), crops.rcCropsEven());
    crops.setIsParityEnabled(false);
    crops.setRcCropsOdd({{0.5f, 0.5f}, {9.5f, 9.5f}});
    ASSERT_TRUE(db.updateBookCropsInfo(crops, Documents("c.pdf")));
    read = db.getCropsInfoByPath(Documents("c.pdf"));
    EXPECT_FALSE(read->isParityEnabled());
    EXPECT_EQ(read->rcCropsOdd(), crops.rcCropsOdd());
    ASSERT_TRUE(db.deleteBookCropsInfo(Documents("c.pdf")));
    EXPECT_FALSE(db.getCropsInfoByPath(Documents("c.pdf")));
    // A writer whose statement fails says so.
    ASSERT_EQ(Exec("DROP TABLE FileCropInfo"), 0);
    EXPECT_FALSE(db.insertBookCropsInfo(crops, Documents("c.pdf")));
    EXPECT_FALSE(db.updateBookCropsInfo(crops, Documents("c.pdf")));
    EXPECT_FALSE(db.deleteBookCropsInfo(Documents("c.pdf")));
}

// The download row is found through the book's FileID, so the full path and the short form stored
// in the book record lead to the same row.
TEST_F(BookHistoryTest, DownloadRowsAreKeptByFileID)
{
    BookDatabase& db = Open();
    const std::u16string path = pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/1/d.epub"));
    ASSERT_TRUE(db.insertFileInfo(Book(path, u"D", nullptr, 2, 3)));
    // The values are the path, eStatus 1, process 0.5, the URL and nNetFlag 2, in the order of the
    // fields. Only process is changed later, so the others show that an update keeps them.
    BookDownloadingInfo info{path, 1, 0.5f, std::u16string(u"http://x/d.epub"), 2};
    ASSERT_TRUE(db.insertFileDownloadingInfo(info));
    EXPECT_FALSE(db.insertFileDownloadingInfo(info)); // one row per book
    info.process = 0.75f;
    ASSERT_TRUE(db.updateFileDownloadingInfo(info));
    // The path comes back as the caller gave it.
    const std::u16string relative = u"OnlineShop/1/d.epub";
    const std::shared_ptr<BookDownloadingInfo> read = db.getFileDownloadingInfo(relative);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->path, relative);
    EXPECT_EQ(read->eStatus, 1);
    EXPECT_FLOAT_EQ(read->process, 0.75f);
    EXPECT_EQ(read->strURL, std::u16string(u"http://x/d.epub"));
    EXPECT_EQ(read->nNetFlag, 2);
    ASSERT_TRUE(db.deleteFileDownloadingInfo(path));
    EXPECT_FALSE(db.getFileDownloadingInfo(path));
}

// Makes SQLite refuse the writes by triggers, while the tables and the book stay readable. Looking
// up the book still works, so a false answer comes from the write itself and not from an unknown
// path.
TEST_F(BookHistoryTest, RefusedWritesAnswerFalseAndLogTheirLines)
{
    BookDatabase& db = Open();
    const BookBaseFullInfo book = Book(Documents("w.pdf"), u"W");
    ASSERT_TRUE(db.insertFileInfo(book));
    // RAISE(ABORT) fails the statement that fired the trigger and undoes its changes. The history
    // trigger covers only inserts, which is enough because the book has no position yet and
    // updateFileHistory therefore has to add one.
    ASSERT_EQ(Exec("CREATE TRIGGER NoHistory BEFORE INSERT ON FileHistoryInfo BEGIN SELECT RAISE(ABORT, 'no'); END;"
                   "CREATE TRIGGER NoGroup BEFORE INSERT ON FileGroupInfo BEGIN SELECT RAISE(ABORT, 'no'); END;"
                   "CREATE TRIGGER NoChange BEFORE UPDATE ON FileInfo BEGIN SELECT RAISE(ABORT, 'no'); END;"
                   "CREATE TRIGGER NoDelete BEFORE DELETE ON FileInfo BEGIN SELECT RAISE(ABORT, 'no'); END;"),
              0);
    BookGroupInfo group;
    group.setGroupName(std::u16string(u"G"));
    // The lambdas capture nothing, so they convert to plain function pointers and get all they
    // need as arguments.
    struct Case {
        bool (*write)(BookDatabase&, const BookBaseFullInfo&, const BookGroupInfo&);
        const char* line;
    };
    // The lines are compared whole, spacing included. Two of them name FileID 1, since the book is
    // the first row of a new database, so inserting another book ahead of it would break the
    // match.
    const Case cases[] = {
        {[](BookDatabase& d, const BookBaseFullInfo& b, const BookGroupInfo&) {
             return d.updateFileHistory(BookHistoryInfo(b.path()));
         },
         "Error: failed to insert into the database  BookHistoryInfo with message."},
        {[](BookDatabase& d, const BookBaseFullInfo&, const BookGroupInfo& g) { return d.insertGroupInfo(g, 3); },
         "Error: failed to INSERT INTO FileGroupInfo (GroupID, GroupName, GroupOrderType, GroupOrder) VALUES(?,?,?,?)."},
        {[](BookDatabase& d, const BookBaseFullInfo& b, const BookGroupInfo&) { return d.updateFileInfo(b); },
         "Error: failed to update into the database with message."},
        {[](BookDatabase& d, const BookBaseFullInfo& b, const BookGroupInfo&) {
             return d.updateBooksGroupID(b.path(), 2);
         },
         "Error: failed to UPDATE FileInfo SET GroupID=?WHERE FileID = 1."},
        {[](BookDatabase& d, const BookBaseFullInfo& b, const BookGroupInfo&) { return d.deleteFileInfoByPath(b.path()); },
         "Error: failed to DELETE FROM FileInfo WHERE FileID = 1"},
    };
    for (const Case& c : cases) {
        // A new capture for each case keeps a line logged by an earlier write from counting for
        // this one.
        pf::CLogCapture capture;
        EXPECT_FALSE(c.write(db, book, group)) << c.line;
        bool found = false;
        for (const std::string& line : capture.Lines())
            found = found || line == c.line;
        EXPECT_TRUE(found) << c.line;
    }
    EXPECT_EQ(db.getFileInfoCount(), 1);
}

// A null result and an empty list both come out as an empty vector, so a test that has to tell
// them apart must look at the optional itself. A book without a relative path shows as "?" and
// fails the comparison.
std::vector<std::u16string> Paths(const std::optional<BookInfoList>& books)
{
    std::vector<std::u16string> paths;
    for (const auto& book : books.value_or(BookInfoList()))
        paths.push_back(book->relativePath().value_or(u"?"));
    return paths;
}

TEST_F(BookHistoryTest, SearchBindsItsKeyAndSeesOnlyOpenGroupsAndTheOneOnScreen)
{
    BookDatabase& db = Open();
    BookGroupInfo locked;
    locked.setGroupName(std::u16string(u"Locked"));
    ASSERT_TRUE(db.insertGroupInfo(locked, 2));
    // A new database already has groups 1 and 2, so the added one gets id 3. Setting a password is
    // what locks it.
    ASSERT_EQ(Exec("UPDATE FileGroupInfo SET GroupPassword = 'x' WHERE GroupID = 3"), 0);
    struct Row {
        const char* file;
        const char16_t* title;
        int group;
        const char16_t* added;
    };
    // The books are inserted in the order b, a, c, while their names sort a, b, c and their dates
    // a, c, b. A result in order of insertion would therefore not pass for a sorted one.
    const Row rows[] = {
        {"b.pdf", u"Rock 'n' Roll", 1, u"2026-01-03 00:00:00 +0000"},
        {"a.pdf", u"50% off", 1, u"2026-01-01 00:00:00 +0000"},
        {"c.pdf", u"500 miles", 1, u"2026-01-02 00:00:00 +0000"},
        {"d.pdf", u"Secret 50", 3, u"2026-01-04 00:00:00 +0000"},
    };
    for (const Row& row : rows) {
        BookBaseFullInfo book = Book(Documents(row.file), row.title, nullptr, row.group);
        book.setDate(std::u16string(row.added));
        ASSERT_TRUE(db.insertFileInfo(book));
    }
    // No key gives no result at all, which differs from a search that finds nothing.
    EXPECT_FALSE(db.searchBooksByKey(std::nullopt, 0, 1));
    // A quote is text, neither a break nor an injection.
    EXPECT_EQ(Paths(db.searchBooksByKey(std::u16string(u"'n'"), 0, 1)), std::vector<std::u16string>{u"b.pdf"});
    EXPECT_TRUE(Paths(db.searchBooksByKey(std::u16string(u"x') OR 1=1 --"), 0, 1)).empty());
    // "%" and "_" match as wildcards; oldest first for sort 0.
    EXPECT_EQ(Paths(db.searchBooksByKey(std::u16string(u"50%"), 0, 1)),
              (std::vector<std::u16string>{u"a.pdf", u"c.pdf"}));
    // "_" stands for exactly one character, so "5_0" matches "500" in "500 miles" but not "50%",
    // where the third character is no zero.
    EXPECT_EQ(Paths(db.searchBooksByKey(std::u16string(u"5_0"), 6, 1)), std::vector<std::u16string>{u"c.pdf"});
    // No title contains "PDF", so the match comes from elsewhere in the record and ignores case.
    // "d.pdf" would match too, but it is in the locked group.
    EXPECT_EQ(Paths(db.searchBooksByKey(std::u16string(u"PDF"), 6, 1)),
              (std::vector<std::u16string>{u"a.pdf", u"b.pdf", u"c.pdf"}));
    // From inside the locked group its books are found too.
    EXPECT_EQ(Paths(db.searchBooksByKey(std::u16string(u"50"), 6, 3)),
              (std::vector<std::u16string>{u"a.pdf", u"c.pdf", u"d.pdf"}));
}

// The child: writes positions through the database and clears 10,000
// history rows in a loop, telling the parent (one byte) each write that was
// answered as done; killed in the middle of that.
[[noreturn]] void WriteUntilKilled(const std::string& file, int pipeOut)
{
    // The child opens its own connection after the fork, because SQLite connections must not be
    // carried over into a child process.
    BookDatabase db(file);
    for (int round = 0;; ++round) {
        {
            CStoreSession session(db.connection());
            // The recursive query counts from 1 to 10000 and gives the rows FileID 100001 to
            // 110000, far above the book's own id, so the parent can count them apart. One
            // transaction holds them all, so a kill cannot leave part of them.
            if (session.Exec("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 10000) "
                             "INSERT INTO FileHistoryInfo (FileID, LastPageNumber) SELECT 100000 + i, i FROM n; "
                             "COMMIT") != 0)
                _exit(1);
        }
        BookHistoryInfo history{pf::FromUTF8("book.pdf")};
        history.curPageNo = round;
        // The first position is written while the bulk rows are there, then the clear takes both.
        // Writing the position again afterwards means that an answered round ends with the book's
        // row in place.
        if (!db.updateFileHistory(history) || !db.clearAllFileHistoryRecord())
            _exit(1);
        if (!db.updateFileHistory(history))
            _exit(1);
        // The parent counts bytes and ignores their value. The mask only keeps the round number
        // within 0 to 127, which fits a char.
        const char said = static_cast<char>(round & 0x7f);
        (void)!write(pipeOut, &said, 1);
    }
}

// The parameter is the number of answered rounds the parent waits for before it kills the child.
class BookKilledWriterTest : public LibraryFixture, public ::testing::WithParamInterface<int> {};

TEST_P(BookKilledWriterTest, ReopenedFileIsWholeAndHoldsEveryAnsweredWrite)
{
    BookDatabase& db = Open();
    ASSERT_TRUE(db.insertFileInfo(Book(Documents("book.pdf"), u"B")));
    // The parent closes its database before the fork, so the child inherits no open connection and
    // no locks stand in its way.
    database.reset();
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // WriteUntilKilled does not return, so the child can never run on into the parent's checks
        // below.
        close(pipeEnds[0]);
        WriteUntilKilled(DatabaseFile(), pipeEnds[1]);
    }
    // The parent has to give up its own copy of the writing end. While it is open the pipe never
    // reports its end, and the loop that drains it after the kill would wait forever.
    close(pipeEnds[1]);
    // Kill after a number of answered rounds, then a moment into the next.
    int heard = 0;
    // Each wait lasts at most 60 seconds. If the child hangs or dies early the loop stops, and the
    // checks below fail instead of the test blocking.
    pollfd ready{pipeEnds[0], POLLIN, 0};
    char said = 0;
    while (heard < GetParam() && poll(&ready, 1, 60000) == 1 && read(pipeEnds[0], &said, 1) == 1)
        ++heard;
    // The pause grows with the parameter, from 1.5 ms for 1 to 18 ms for 12, so the kills fall at
    // different points of a round.
    usleep(static_cast<useconds_t>(GetParam() * 1500));
    kill(child, SIGKILL);
    int status = 0;
    // Once the child has been waited for it can write nothing more, so the count made after this
    // is final. A child that gave up through _exit is not WIFSIGNALED, which tells a failed write
    // from the kill.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer failed by itself";
    // Bytes already in the pipe are rounds answered as done.
    while (read(pipeEnds[0], &said, 1) == 1)
        ++heard;
    close(pipeEnds[0]);
    ASSERT_GE(heard, GetParam());

    // The capture starts before the file is opened, since a damaged database or a failed recovery
    // would be logged during the opening.
    pf::CLogCapture capture;
    BookDatabase& reopened = Open();
    ASSERT_EQ(reopened.openResult(), 0) << reopened.openError();
    for (const std::string& line : capture.Lines())
        ADD_FAILURE() << "open sequence logged: " << line;
    EXPECT_EQ(Text("PRAGMA integrity_check"), "ok\n");
    // The cut clear is all or nothing: 10,000 rows or none besides the book's.
    const int64_t bulk = Integer("SELECT COUNT(*) FROM FileHistoryInfo WHERE FileID > 100000");
    EXPECT_TRUE(bulk == 0 || bulk == 10000) << bulk;
    // The book's position is the last answered one or later, unless the
    // cut came after a clear, which took it with the bulk rows.
    const std::shared_ptr<BookHistoryInfo> position = reopened.getFileHistoryByPath(Documents("book.pdf"));
    // Rounds count from 0, so after 3 bytes the last answered round is 2 and the stored page must
    // be at least 2. It may be higher, as the next round may have written its position before the
    // kill.
    if (position)
        EXPECT_GE(*position->curPageNo, heard - 1);
    else
        EXPECT_EQ(bulk, 0);
    EXPECT_LE(Integer("SELECT COUNT(*) FROM FileHistoryInfo WHERE FileID < 100000"), 1);
}

INSTANTIATE_TEST_SUITE_P(Points, BookKilledWriterTest, ::testing::Values(1, 3, 7, 12));

} // namespace

}  // namespace ORVIA_UNITY_ID
