// Reading history, page crops, download rows and the title search of the
// library database.
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookDatabaseSession.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <set>

using namespace BookDatabaseRows;

namespace {

// Parameters 1-8 of a history update (2-9 of the insert, after the id); the
// time is now's. The paragraph index stays 64 bits: a TXT book's is its file
// offset, past 32 bits in a large file.
template <typename... Before>
auto HistoryColumns(const BookHistoryInfo& history, Before&&... before)
{
    // The insert passes the file id in before, which makes it parameter 1 and shifts the rest by
    // one; the update passes nothing. The order here must follow the column lists of both
    // statements. Absent optional fields are stored as 0, so they read back as 0 and not as
    // absent.
    return StoreValues(
        std::forward<Before>(before)..., static_cast<int32_t>(history.readingMode.value_or(0)),
        history.reflowStartParaIndex.value_or(0), static_cast<int32_t>(history.reflowStartElemIndex.value_or(0)),
        static_cast<int32_t>(history.curPageNo.value_or(0)), static_cast<float>(history.reflowScale.value_or(0)),
        static_cast<float>(history.fixedScale.value_or(0)), pf::ToUTF8(pf::CDate::Now().Description()),
        history.readingProcess);
}

// Parameters 1-10 of a crops update (2-11 of the insert, after the id): the
// rectangles keep their fractions.
template <typename... Before>
auto CropsColumns(const BookCropsInfo& crops, Before&&... before)
{
    // Odd comes before even, each as x, y, width, height, the same order in which RectOfColumns
    // reads them back.
    const pf::CRect& odd = crops.rcCropsOdd();
    const pf::CRect& even = crops.rcCropsEven();
    return StoreValues(std::forward<Before>(before)..., crops.eCropsType(), crops.isParityEnabled() ? 1 : 0,
                       odd.origin.x, odd.origin.y, odd.size.width, odd.size.height, even.origin.x, even.origin.y,
                       even.size.width, even.size.height);
}

// Takes four neighbouring columns: with first at 6, columns 6 and 7 are the origin and 8 and 9 the
// size.
pf::CRect RectOfColumns(const CStoreStatement& row, int first)
{
    return {{static_cast<float>(row.ColumnDouble(first)), static_cast<float>(row.ColumnDouble(first + 1))},
            {static_cast<float>(row.ColumnDouble(first + 2)), static_cast<float>(row.ColumnDouble(first + 3))}};
}

} // namespace

// ---- reading history ----

std::shared_ptr<BookHistoryInfo> BookDatabase::getFileHistoryByPath(const std::u16string& path)
{
    // A negative id means the path has no book in the database. The path-based methods below rely
    // on the same test.
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return nullptr;
    // The path goes to its relative form and back, so the history carries the absolute path the
    // library builds, not the caller's spelling.
    const std::u16string absolute = getPathAbsoluted(*getPathRelative(path));
    std::shared_ptr<BookHistoryInfo> last;
    // Null is returned both when the book has no history and when the statement fails before
    // giving a row. If there are several rows, the last one wins.
    Run("SELECT LastReadingMode, LastParaIndex, LastElemIndex, LastPageNumber, LastReflowScale, LastFixedScale, "
        "LastReadingTime, LastReadingProcess FROM FileHistoryInfo WHERE FileID = '" +
            std::to_string(fileID) + "'",
        {}, {kFailedLine}, [&](const CStoreStatement& row) {
            auto history = std::make_shared<BookHistoryInfo>();
            history->path = absolute;
            history->readingMode = row.ColumnInt(0);
            // Has to be read as 64 bits, as HistoryColumns writes it; ColumnInt would cut a large
            // file offset.
            history->reflowStartParaIndex = row.ColumnInt64(1);
            history->reflowStartElemIndex = row.ColumnInt(2);
            history->curPageNo = row.ColumnInt(3);
            history->reflowScale = static_cast<float>(row.ColumnDouble(4));
            history->fixedScale = static_cast<float>(row.ColumnDouble(5));
            if (!row.IsNull(6))
                history->date = pf::FromUTF8(row.ColumnText(6));
            history->readingProcess = static_cast<float>(row.ColumnDouble(7));
            last = std::move(history);
        });
    return last;
}

bool BookDatabase::HistoryExistsAtPathInDatabase(const std::u16string& path)
{
    // An unknown book and a known book without history both give false.
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    return HasRow("SELECT FileID FROM FileHistoryInfo WHERE FileID = " + std::to_string(fileID), {}, {kFailedLine});
}

// Does not look for an existing row. Callers that cannot know whether there is one go through
// updateFileHistory.
bool BookDatabase::insertFileHistory(const BookHistoryInfo& history)
{
    const int32_t fileID = getFileIDbyPath(history.path);
    if (fileID < 0)
        return false;
    return Run("INSERT INTO FileHistoryInfo (FileID, LastReadingMode, LastParaIndex, LastElemIndex, LastPageNumber, "
               "LastReflowScale, LastFixedScale, LastReadingTime, LastReadingProcess) VALUES(?,?,?,?,?,?,?,?,?)",
               HistoryColumns(history, fileID),
               {kListingFailed, "Error: failed to insert into the database  BookHistoryInfo with message."}) ==
           StoreResult::kOk;
}

bool BookDatabase::updateFileHistory(const BookHistoryInfo& history)
{
    // A book not in the database has no position to keep.
    const int32_t known = getFileIDbyPath(history.path);
    if (known < 0)
        return false;
    // The first save for a book becomes an insert, so callers need only this method to store a
    // position.
    if (!HistoryExistsAtPathInDatabase(history.path))
        return insertFileHistory(history);
    // The id is looked up afresh, and a book no longer found by now ends here.
    const int32_t fileID = getFileIDbyPath(history.path);
    if (fileID < 0)
        return false;
    // The file id sits in the statement's text, not among the parameters, so HistoryColumns is
    // called without it and fills exactly the eight places.
    return Run("UPDATE FileHistoryInfo SET LastReadingMode = ?, LastParaIndex = ?, LastElemIndex = ?, "
               "LastPageNumber = ?, LastReflowScale = ?, LastFixedScale = ?, LastReadingTime = ?, "
               "LastReadingProcess = ? WHERE FileID = " +
                   std::to_string(fileID),
               HistoryColumns(history), {kFailedLineDot, kFailedLineDot}) == StoreResult::kOk;
}

bool BookDatabase::deleteFileHistoryByID(int32_t fileID)
{
    // Deleting where no row matches is no error in SQLite, so a book without history is still a
    // success.
    return Run("DELETE FROM FileHistoryInfo WHERE FileID = '" + std::to_string(fileID) + "'", {},
               {kFailedLine, kFailedLine}) == StoreResult::kOk;
}

bool BookDatabase::deleteFileHistoryByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    // False for a path the database does not know, while a known book without history gives true.
    return fileID >= 0 && deleteFileHistoryByID(fileID);
}

bool BookDatabase::clearAllFileHistoryRecord()
{
    // Empties the history of all books; the books' own rows in FileInfo are not touched.
    return Run("DELETE FROM FileHistoryInfo", {}, {kFailedLine, kFailedLine}) == StoreResult::kOk;
}

bool BookDatabase::getHasFileHistoryRecord() { return QueryInteger("SELECT COUNT(*) FROM FileHistoryInfo ", 0) != 0; }

// ---- page crops ----

std::shared_ptr<BookCropsInfo> BookDatabase::getCropsInfoByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return nullptr;
    std::shared_ptr<BookCropsInfo> last;
    // The column order is what the indexes below count on: type 0, parity 1, the odd rectangle 2
    // to 5 and the even one 6 to 9. Null is returned for a book without crops, as for an unknown
    // one.
    Run("SELECT PageCropType, ParityEnabled, PageCropOddX, PageCropOddY, PageCropOddWidth, PageCropOddHeight, "
        "PageCropEvenX, PageCropEvenY, PageCropEvenWidth, PageCropEvenHeight FROM FileCropInfo WHERE FileID = " +
            std::to_string(fileID),
        {}, {kFailedLine, kFailedLineDot}, [&last](const CStoreStatement& row) {
            auto crops = std::make_shared<BookCropsInfo>();
            crops->setECropsType(row.ColumnInt(0));
            crops->setIsParityEnabled(row.ColumnInt(1) != 0);
            crops->setRcCropsOdd(RectOfColumns(row, 2));
            crops->setRcCropsEven(RectOfColumns(row, 6));
            last = std::move(crops);
        });
    return last;
}

// Adds a row without testing for one already there, so the caller decides between this and
// updateBookCropsInfo.
bool BookDatabase::insertBookCropsInfo(const BookCropsInfo& crops, const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    return Run("INSERT INTO FileCropInfo (FileID, PageCropType, ParityEnabled, PageCropOddX, PageCropOddY, "
               "PageCropOddWidth, PageCropOddHeight, PageCropEvenX, PageCropEvenY, PageCropEvenWidth, "
               "PageCropEvenHeight) VALUES(?,?,?,?,?,?,?,?,?,?,?)",
               CropsColumns(crops, fileID), {kFailedLine, kFailedLineDot}) == StoreResult::kOk;
}

// Unlike updateFileHistory this does not fall back to an insert: for a book without a crops row
// the statement changes nothing, which SQLite does not report as an error.
bool BookDatabase::updateBookCropsInfo(const BookCropsInfo& crops, const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    return Run("UPDATE FileCropInfo SET PageCropType = ?, ParityEnabled = ?, PageCropOddX = ?,  PageCropOddY = ?, "
               "PageCropOddWidth = ?, PageCropOddHeight = ?, PageCropEvenX = ?, PageCropEvenY = ?, "
               "PageCropEvenWidth = ?, PageCropEvenHeight = ? WHERE FileID = " +
                   std::to_string(fileID),
               CropsColumns(crops), {kFailedLine, kFailedLineDot}) == StoreResult::kOk;
}

bool BookDatabase::deleteBookCropsInfo(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    return Run("DELETE FROM FileCropInfo WHERE FileID = " + std::to_string(fileID), {}, {kFailedLine, kFailedLine}) ==
           StoreResult::kOk;
}

// ---- downloads ----

bool BookDatabase::insertFileDownloadingInfo(const BookDownloadingInfo& info)
{
    const int32_t fileID = getFileIDbyPath(info.path);
    if (fileID < 0)
        return false;
    // The values follow the column list one by one. An absent URL is stored as NULL and reads back
    // as absent.
    return Run("INSERT INTO FileDownloadInfo (FileID, Status, Process, URL, NetFlag) VALUES(?,?,?,?,?)",
               {fileID, info.eStatus, info.process, Utf8OrNone(info.strURL), info.nNetFlag},
               {kListingFailed, "failed to %@."}) == StoreResult::kOk;
}

bool BookDatabase::updateFileDownloadingInfo(const BookDownloadingInfo& info)
{
    const int32_t fileID = getFileIDbyPath(info.path);
    if (fileID < 0)
        return false;
    // Changes an existing row only; a book without one has to go through insertFileDownloadingInfo
    // first.
    return Run("UPDATE FileDownloadInfo SET Status = ?, Process = ?, URL = ?, NetFlag = ? WHERE FileID = " +
                   std::to_string(fileID),
               {info.eStatus, info.process, Utf8OrNone(info.strURL), info.nNetFlag},
               {kFailedLineDot, kFailedLineDot}) == StoreResult::kOk;
}

bool BookDatabase::deleteFileDownloadingInfo(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    // Only the row goes; this call touches neither the book's file nor a running download.
    return Run("DELETE FROM FileDownloadInfo WHERE FileID = " + std::to_string(fileID), {},
               {kFailedLineDot, kFailedLineDot}) == StoreResult::kOk;
}

std::shared_ptr<BookDownloadingInfo> BookDatabase::getFileDownloadingInfo(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return nullptr;
    std::shared_ptr<BookDownloadingInfo> last;
    // With "SELECT *" the indexes below depend on the order of the table's columns: id 0, status
    // 1, process 2, URL 3, net flag 4. A column added anywhere but at the end would shift them.
    Run("SELECT * FROM FileDownloadInfo WHERE FileID = " + std::to_string(fileID), {}, {kFailedLineDot},
        [&](const CStoreStatement& row) {
            pf::Log(pf::ELogLevel::kInfo, "ID:" + std::to_string(row.ColumnInt(0)));
            auto info = std::make_shared<BookDownloadingInfo>();
            // The caller's path is kept as given, where getFileHistoryByPath returns the rebuilt
            // one.
            info->path = path;
            info->eStatus = row.ColumnInt(1);
            info->process = static_cast<float>(row.ColumnDouble(2));
            if (!row.IsNull(3))
                info->strURL = pf::FromUTF8(row.ColumnText(3));
            info->nNetFlag = row.ColumnInt(4);
            last = std::move(info);
        });
    return last;
}

// ---- title search ----

std::optional<BookInfoList> BookDatabase::searchBooksByKey(const BookText& key, int32_t sortType, int32_t groupID)
{
    // No key gives no result at all, which differs from an empty list. An empty key is still
    // searched: its pattern "%%" matches any text that is not NULL.
    if (!key)
        return std::nullopt;
    BookInfoList books;
    // The key is bound: a quote in it is text, while "%" and "_" keep their
    // LIKE meaning (any text, any one character).
    std::string sql = "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, "
                      "IDentifier, GroupID FROM FileInfo WHERE (FilePath LIKE '%' || ?1 || '%') OR (Title LIKE '%' || "
                      "?1 || '%') OR (Author LIKE '%' || ?1 || '%') OR (Publisher LIKE '%' || ?1 || '%')";
    // A sort order cannot be bound as a parameter, so the clause is joined to the text.
    if (const std::string clause = SortClause(sortType, false); !clause.empty())
        sql += " ORDER BY " + clause + " ";
    {
        // One session covers both statements, so the groups and the books are read under the same
        // hold of the lock. Inside this block use session.store(); opening another Session here
        // would wait for itself. The block ends before the sorting, which needs no lock.
        Session session(*this);
        // The groups whose books may show: those without a password, and the one asked for even if
        // it has one. If only group 5 has a password, asking with 5 also finds its books, while
        // asking with 1 leaves them out. The search is not limited to groupID. If this query fails
        // the set is empty and no book is found.
        const std::set<int32_t> visible = GroupIDs(
            session.store(), "SELECT GroupID FROM FileGroupInfo WHERE GroupPassword ISNULL OR GroupID = ?", {groupID});
        StoreRun(session.store(), sql, {pf::ToUTF8(*key)}, {kListingFailed}, [&](const CStoreStatement& row) {
            // Column 8 is the book's GroupID. A book whose group has no row in FileGroupInfo is
            // dropped as well.
            if (!visible.contains(row.ColumnInt(8)))
                return;
            // A row that ReadBookRow makes no book of is skipped without ending the search.
            if (std::shared_ptr<BookInfo> book = ReadBookRow(row)) {
                book->setRelativePath(pf::FromUTF8(row.ColumnText(0)));
                books.push_back(std::move(book));
            }
        });
    }
    // Sorted once more in memory, after the order the statement gave. A failed search also arrives
    // here, as an empty list.
    SortBooks(books, sortType);
    return books;
}
