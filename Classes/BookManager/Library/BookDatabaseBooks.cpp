// The book and group queries of the library database.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookDatabaseSession.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <set>

using namespace BookDatabaseRows;

namespace {

// The defaults key of the cut-off for the recent group. The cut-off has the same fixed-width form
// as LastReadingTime, so comparing the texts compares the times.
constexpr const char16_t* kRecentTimeSpanKey = u"RecentTimeSpan";
constexpr const char16_t* kEarliestRecentTime = u"1900-01-01 00:00:00 +0000";

} // namespace

// The result is pasted into SQL, so it must stay built from fixed words and never from a caller's
// text. An empty result tells the caller to leave out ORDER BY altogether.
std::string BookDatabase::SortClause(int32_t sortType, bool groupListing)
{
    switch (sortType) {
    case kSortByDateAdded:
        return groupListing ? "DateAdded DESC" : "DateAdded";
    case kSortByTitle:
        return "Title";
    case kSortByAuthor:
        return "Author";
    case kSortByPublisher:
        return "Publisher";
    case kSortByFileSize:
        return "FileSize";
    case kSortByLastReading:
        // The row limit travels inside the clause, so a caller that appends anything after it must
        // allow for the LIMIT.
        if (!groupListing)
            return {};
        return ORGloble::isTablet() ? "LastReadingTime DESC LIMIT 20" : "LastReadingTime DESC LIMIT 9";
    case kSortByFileName:
        return groupListing ? "FilePath" : std::string();
    default:
        return {};
    }
}

// Lists a group's books by one of two ways: the recent group is computed from the reading history,
// and other groups are selected by their GroupID. The passed group is changed too, as its sort
// type is overwritten with the one used for the listing.
BookInfoList BookDatabase::getBooksByGroup(BookGroupInfo& group)
{
    BookInfoList books;
    // Shared by both statements below, so they must keep the same column order, with FilePath at
    // 0, IDentifier at 7 and Publisher at 9. Rows with an unknown source are dropped. The relative
    // path set here is the key SortBooks uses when sorting by file name.
    const auto keep = [this, &books](const CStoreStatement& row) {
        if (std::shared_ptr<BookInfo> book = ReadBookRow(row)) {
            book->setRelativePath(ColumnTextOrNone(row, 0));
            book->setIdentifer(ColumnTextOrNone(row, 7));
            book->setPublisher(ColumnTextOrNone(row, 9));
            books.push_back(std::move(book));
        }
    };
    if (group.groupID() == kRecentGroupID) {
        pf::CUserDefaults& defaults = ORGloble::userDefaults();
        std::u16string cutOff = defaults.Text(kRecentTimeSpanKey);
        // On first use the early default is stored as well as used, so a book with any later
        // reading time counts as recent until the cut-off is moved.
        if (cutOff.empty()) {
            cutOff = kEarliestRecentTime;
            defaults.Set(kRecentTimeSpanKey, pf::CValue::Text(cutOff));
        }
        group.setESortType(kSortByLastReading);
        const std::string sql =
            "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, IDentifier, "
            "GroupID, Publisher FROM FileInfo AS a join FileHistoryInfo AS b ON a.FileID = b.FileID WHERE "
            "LastReadingTime > ? ORDER BY " +
            SortClause(kSortByLastReading, true) + " ";
        // One Session covers both statements, so no group password can change between them through
        // this object. They go to StoreRun directly because Run would take the lock a second time
        // and block.
        Session session(*this);
        // Only books in groups without a password pass the test below. If group 5 has a password,
        // a recently read book of group 5 is left out, and so is a book whose GroupID has no row
        // in FileGroupInfo.
        const std::set<int32_t> open =
            GroupIDs(session.store(), "SELECT GroupID FROM FileGroupInfo WHERE GroupPassword IS NULL", {});
        StoreRun(session.store(), sql, {pf::ToUTF8(cutOff)}, {kListingFailed}, [&](const CStoreStatement& row) {
            // The limit counts before this test: the shelf may show fewer.
            if (open.contains(row.ColumnInt(8)))
                keep(row);
        });
        return books;
    }
    std::string sql = "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, "
                      "IDentifier,GroupID ,Publisher FROM FileInfo WHERE GroupID = " +
                      std::to_string(group.groupID());
    // The order comes from one user setting for all these groups, not from the sort type the group
    // arrived with.
    group.setESortType(static_cast<int32_t>(ORGloble::userDefaults().Integer(u"bookSortType")));
    if (const std::string clause = SortClause(group.eSortType(), true); !clause.empty())
        sql += " ORDER BY " + clause + " ";
    Run(sql, {}, {kListingFailed}, keep);
    // SQLite's order by Title or FilePath does not follow the library's collation, so those two
    // listings are sorted again here; the others keep the SQL order.
    SortBooks(books, group.eSortType());
    return books;
}

// An unknown group gives no list, while a known group without books gives an empty one. The lookup
// and the listing take the lock one after the other, not together.
std::optional<BookInfoList> BookDatabase::getBooksByGroupID(int32_t groupID)
{
    std::shared_ptr<BookGroupInfo> group = getFileGroupInfoByID(groupID);
    if (!group)
        return std::nullopt;
    return getBooksByGroup(*group);
}

// Turns a path into its FileID, or -1 when there is no row or the query fails; most path-based
// methods here start with it. The path is made relative first, and deleteFileInfoByRelativePath
// also passes paths that are relative already.
int32_t BookDatabase::getFileIDbyPath(const std::u16string& path)
{
    int32_t fileID = -1;
    // The unique index on FilePath finds the one row; equality is exact
    // (binary collation).
    const auto read = [&fileID](const CStoreStatement& row) { fileID = row.ColumnInt(0); };
    Run("SELECT FileID FROM FileInfo WHERE FilePath = ?", {pf::ToUTF8(*getPathRelative(path))}, {}, read,
        EStoreRows::kFirst);
    return fileID;
}

// Reads all matching rows and overwrites the result, so if several books share the identifier the
// last one read wins. No match or no identifier gives empty text.
std::u16string BookDatabase::getTheBookFrom(const BookText& identifier)
{
    if (!identifier)
        return {};
    std::u16string found;
    Run("SELECT FilePath FROM FileInfo WHERE IDentifier = ?", {pf::ToUTF8(*identifier)}, {},
        [&](const CStoreStatement& row) {
            if (!row.IsNull(0))
                found = getPathAbsoluted(pf::FromUTF8(row.ColumnText(0)));
        });
    return found;
}

// An unknown path goes on as FileID -1, which matches no row, so the result is null. The same
// happens when the book is deleted between the two statements, since each takes the lock on its
// own.
std::shared_ptr<BookInfo> BookDatabase::getFileInfoByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    std::shared_ptr<BookInfo> last;
    Run("SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, IDentifier, "
        "Publisher FROM FileInfo WHERE FileID = " +
            std::to_string(fileID),
        {}, {kFailedLine}, [&](const CStoreStatement& row) {
            if (std::shared_ptr<BookInfo> book = ReadBookRow(row)) {
                book->setPublisher(ColumnTextOrNone(row, 8));
                last = std::move(book);
            }
        });
    return last;
}

// Reads the full row without ReadBookRow, so a row with an unknown source is still returned, with
// that source in its classifier.
std::shared_ptr<BookBaseFullInfo> BookDatabase::getFileBaseFullInfoByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    std::shared_ptr<BookBaseFullInfo> last;
    Run("SELECT FilePath, FileFormat, GroupID, OrderInGroup, FileSourceID, DateAdded, Title, Author, Publisher, "
        "PublishDate ,TotalPageCount, FileSize, CoverPath, IDentifier FROM FileInfo WHERE FileID = " +
            std::to_string(fileID),
        {}, {kFailedLine}, [&](const CStoreStatement& row) {
            auto book = std::make_shared<BookBaseFullInfo>();
            if (!row.IsNull(0))
                book->setPath(getPathAbsoluted(pf::FromUTF8(row.ColumnText(0))));
            // A missing format is derived from the path, which is why the path is set first;
            // setBookInfoAuthor further down needs it as well.
            book->setFormat(row.IsNull(1) ? BookFormatOfPath(book->path()) : ColumnTextOrNone(row, 1));
            book->setGroupID(row.ColumnInt(2));
            book->setOrder(row.ColumnInt(3));
            book->setClassifier(row.ColumnInt(4));
            if (!row.IsNull(5))
                book->setDate(ColumnTextOrNone(row, 5));
            if (!row.IsNull(6))
                book->setTitle(ColumnTextOrNone(row, 6));
            // Called even for a NULL author, unlike the other texts, because it then fills in the
            // format text.
            setBookInfoAuthor(ColumnTextOrNone(row, 7), *book);
            if (!row.IsNull(8))
                book->setPublisher(ColumnTextOrNone(row, 8));
            if (!row.IsNull(9))
                book->setPublisherDate(ColumnTextOrNone(row, 9));
            book->setTotalNo(row.ColumnInt64(10));
            book->setFileSize(row.ColumnInt(11));
            if (!row.IsNull(12))
                book->setCoverPath(pf::FromUTF8(m_library) + u"/" + pf::FromUTF8(row.ColumnText(12)));
            if (!row.IsNull(13))
                book->setIdentifier(ColumnTextOrNone(row, 13));
            last = std::move(book);
        });
    return last;
}

// A path that is not in the database counts as a local book. The 0 below is returned only if the
// row disappears after the lookup or the second query fails.
int32_t BookDatabase::getBookGroupIDByBookPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID == -1)
        return kLocalGroupID;
    int32_t groupID = 0;
    Run("SELECT GroupID FROM FileInfo WHERE FileID = " + std::to_string(fileID), {}, {kFailedLine},
        [&groupID](const CStoreStatement& row) { groupID = row.ColumnInt(0); });
    return groupID;
}

// Returns the cover path as stored, relative to the Library folder, whereas the book objects read
// above carry it in absolute form.
std::u16string BookDatabase::getBookcoverPathByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    std::u16string cover;
    // A NULL cover reads as empty text.
    Run("SELECT CoverPath FROM FileInfo WHERE FileID = '" + std::to_string(fileID) + "'", {},
        {"Error: failed to get bookcoverPath"},
        [&cover](const CStoreStatement& row) { cover = pf::FromUTF8(row.ColumnText(0)); });
    return cover;
}

// The fallback 0 also stands for a failed query, so a caller cannot tell a failure from an empty
// group.
int BookDatabase::getNumberOfFilesInGroup(int32_t groupID)
{
    return static_cast<int>(
        QueryInteger("SELECT COUNT(*) FROM FileInfo WHERE GroupID = '" + std::to_string(groupID) + "'", 0));
}

int BookDatabase::getBookInfoCountByGroupID(int32_t groupID)
{
    return static_cast<int>(
        QueryInteger("SELECT COUNT(*) FROM FileInfo WHERE GroupID = " + std::to_string(groupID), 0));
}

int BookDatabase::getLocalFileCount()
{
    return static_cast<int>(QueryInteger("SELECT COUNT(*) FROM FileInfo WHERE FileSourceID = '0'", 0));
}

int BookDatabase::getFileInfoCount() { return static_cast<int>(QueryInteger("SELECT COUNT(*) FROM FileInfo", 0)); }

// Collects local books whose file no longer exists on disk. No list is returned when nothing is
// found, which includes a failed query.
std::optional<BookInfoList> BookDatabase::getUselessFilePathArray()
{
    BookInfoList books;
    Run("SELECT FilePath, FileSourceID, CoverPath FROM FileInfo", {}, {kFailedLine}, [&](const CStoreStatement& row) {
        // Downloaded books are skipped, so a missing store file is not reported; rows without a
        // path or a cover are skipped as well.
        if (row.IsNull(0) || row.IsNull(2) || row.ColumnInt(1) != kBookSourceLocal)
            return;
        // The file test runs inside the row callback, so the database lock stays held while the
        // disk is checked for the whole table.
        const std::u16string path = getPathAbsoluted(pf::FromUTF8(row.ColumnText(0)));
        if (pf::CFileManager::Exists(pf::ToUTF8(path)))
            return;
        pf::Log(pf::ELogLevel::kInfo, "getUselessFilePathArray :" + pf::ToUTF8(path));
        auto book = std::make_shared<BookInfo>(path);
        book->setCoverPath(pf::FromUTF8(m_library) + u"/" + pf::FromUTF8(row.ColumnText(2)));
        books.push_back(std::move(book));
    });
    if (books.empty())
        return std::nullopt;
    return books;
}

namespace {

// Parameters 3-15 of the insert (2-14 of the update) from a full record,
// after the values bound before them.
template <typename... Before>
auto BookColumns(const BookBaseFullInfo& book, Before&&... before)
{
    // The order must match the column lists of both statements below. The insert binds 2 values
    // before these 13 and the update 1, which makes 15 and 14; a new column has to be added here
    // and in both statements at the same position. An absent page count is stored as 0, not as
    // NULL.
    return StoreValues(std::forward<Before>(before)..., Utf8OrNone(book.format()), book.groupID(), book.order(),
                       book.classifier(), Utf8OrNone(book.date()), Utf8OrNone(book.title()), Utf8OrNone(book.author()),
                       Utf8OrNone(book.publisher()), Utf8OrNone(book.publisherDate()),
                       static_cast<int32_t>(book.totalNo().value_or(0)), book.fileSize(),
                       Utf8OrNone(BookDatabase::getCoverPathRelative(book.coverPath())), Utf8OrNone(book.identifier()));
}

} // namespace

// Refuses a path that already has a row and leaves that row untouched; updateFileInfo is the way
// to change it.
bool BookDatabase::insertFileInfo(const BookBaseFullInfo& book)
{
    if (getFileIDbyPath(book.path()) != -1)
        return false;
    // The empty first value leaves the choice of the FileID to SQLite.
    const auto values = BookColumns(book, std::nullopt, Utf8OrNone(getPathRelative(book.path())));
    // A scan and an add racing for one path: the unique index refuses the
    // second row.
    return Run("INSERT INTO FileInfo (FileID, FilePath, FileFormat, GroupID, OrderInGroup, FileSourceID, DateAdded, "
               "Title, Author, Publisher, PublishDate ,TotalPageCount, FileSize, CoverPath, IDentifier) "
               "VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
               values, {kListingFailed, "Error: failed to insert into the database with message."}) == StoreResult::kOk;
}

// Rewrites every listed column from the record, so a field the caller left unset replaces the
// stored value. FilePath is not among them: the path only finds the row and cannot be changed
// here.
bool BookDatabase::updateFileInfo(const BookBaseFullInfo& book)
{
    const int32_t fileID = getFileIDbyPath(book.path());
    // A book not in the database has no row to rewrite.
    if (fileID < 0)
        return false;
    // The numbered parameters let the FileID be bound first as ?1 although it stands last in the
    // statement.
    return Run("UPDATE FileInfo SET FileFormat=?2,GroupID=?3,OrderInGroup=?4,FileSourceID=?5, DateAdded=?6,Title=?7,"
               "Author=?8,Publisher=?9,PublishDate=?10,TotalPageCount=?11,FileSize=?12,CoverPath=?13,IDentifier=?14 "
               "WHERE FileID = ?1",
               BookColumns(book, fileID),
               {kListingFailed, "Error: failed to update into the database with message."}) == StoreResult::kOk;
}

bool BookDatabase::updateBooksGroupID(const std::u16string& path, int32_t groupID)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    return Run("UPDATE FileInfo SET GroupID=?WHERE FileID = " + std::to_string(fileID), {groupID},
               {kListingFailed, kFailedLineDot}) == StoreResult::kOk;
}

// The history and download tables identify a book by FileID, so the FileInfo row that maps the
// path to that ID has to be deleted last. The steps are not one transaction, and only the result
// of the last one is returned.
bool BookDatabase::deleteFileInfoByPath(const BookText& path)
{
    if (!path)
        return false;
    deleteFileHistoryByPath(*path);
    deleteBookCropsInfo(*path);
    deleteFileDownloadingInfo(*path);
    return deleteFileInfoByRelativePath(*getPathRelative(path));
}

// Removes the book's row and its annotations but not its history, crops or download state;
// deleteFileInfoByPath clears those first.
bool BookDatabase::deleteFileInfoByRelativePath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    const std::string id = std::to_string(fileID);
    // The kit's annotation rows of the book go with it: FileIDs are never
    // given again, but rows left behind would only be dead weight.
    if (isExistsTable("FileAnnotationsInfo"))
        Run("DELETE FROM FileAnnotationsInfo WHERE FileID = " + id, {}, {kFailedLine, kFailedLine});
    // The result speaks for this statement alone; a failed deletion of the annotations is logged
    // but does not stop the book's row from going.
    return Run("DELETE FROM FileInfo WHERE FileID = " + id, {}, {kFailedLine, kFailedLine}) == StoreResult::kOk;
}

// The results are ignored because a library without these two documents is a normal case in which
// nothing is deleted.
void BookDatabase::deleteUserGuideAndHelpDocRecord()
{
    deleteFileInfoByRelativePath(u"UserGuide.velm");
    deleteFileInfoByRelativePath(u"HowtoMake.velm");
}
