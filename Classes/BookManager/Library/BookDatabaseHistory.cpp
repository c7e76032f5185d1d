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

// Parameters first..first+7 of a history write; the time is now's.
void BindHistory(CStoreStatement& statement, int first, const BookHistoryInfo& history)
{
    statement.BindInt(first, static_cast<int32_t>(history.readingMode.value_or(0)));
    // A TXT book's paragraph index is its file offset, past 32 bits in a
    // large file.
    statement.BindInt(first + 1, history.reflowStartParaIndex.value_or(0));
    statement.BindInt(first + 2, static_cast<int32_t>(history.reflowStartElemIndex.value_or(0)));
    statement.BindInt(first + 3, static_cast<int32_t>(history.curPageNo.value_or(0)));
    statement.BindDouble(first + 4, static_cast<float>(history.reflowScale.value_or(0)));
    statement.BindDouble(first + 5, static_cast<float>(history.fixedScale.value_or(0)));
    statement.BindText(first + 6, pf::ToUTF8(pf::CDate::Now().Description()));
    statement.BindDouble(first + 7, history.readingProcess);
}

// Parameters first..first+9 of a crops write: the rectangles keep their
// fractions.
void BindCrops(CStoreStatement& statement, int first, const BookCropsInfo& crops)
{
    statement.BindInt(first, crops.eCropsType());
    statement.BindInt(first + 1, crops.isParityEnabled() ? 1 : 0);
    const pf::CRect* rects[] = {&crops.rcCropsOdd(), &crops.rcCropsEven()};
    int index = first + 2;
    for (const pf::CRect* rect : rects) {
        statement.BindDouble(index++, rect->origin.x);
        statement.BindDouble(index++, rect->origin.y);
        statement.BindDouble(index++, rect->size.width);
        statement.BindDouble(index++, rect->size.height);
    }
}

pf::CRect RectOfColumns(CStoreStatement& statement, int first)
{
    return {
        {static_cast<float>(statement.ColumnDouble(first)), static_cast<float>(statement.ColumnDouble(first + 1))},
        {static_cast<float>(statement.ColumnDouble(first + 2)), static_cast<float>(statement.ColumnDouble(first + 3))}};
}

} // namespace

// ---- reading history ----

std::shared_ptr<BookHistoryInfo> BookDatabase::getFileHistoryByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return nullptr;
    const std::string sql =
        "SELECT LastReadingMode, LastParaIndex, LastElemIndex, LastPageNumber, LastReflowScale, "
        "LastFixedScale, LastReadingTime, LastReadingProcess FROM FileHistoryInfo WHERE FileID = '" +
        std::to_string(fileID) + "'";
    const std::u16string absolute = getPathAbsoluted(*getPathRelative(path));
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return nullptr;
    }
    std::shared_ptr<BookHistoryInfo> last;
    while (statement.Next()) {
        auto history = std::make_shared<BookHistoryInfo>();
        history->path = absolute;
        history->readingMode = statement.ColumnInt(0);
        history->reflowStartParaIndex = statement.ColumnInt64(1);
        history->reflowStartElemIndex = statement.ColumnInt(2);
        history->curPageNo = statement.ColumnInt(3);
        history->reflowScale = static_cast<float>(statement.ColumnDouble(4));
        history->fixedScale = static_cast<float>(statement.ColumnDouble(5));
        if (!statement.IsNull(6))
            history->date = pf::FromUTF8(statement.ColumnText(6));
        history->readingProcess = static_cast<float>(statement.ColumnDouble(7));
        last = std::move(history);
    }
    return last;
}

bool BookDatabase::HistoryExistsAtPathInDatabase(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    const std::string sql = "SELECT FileID FROM FileHistoryInfo WHERE FileID = " + std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return false;
    }
    return statement.Next();
}

bool BookDatabase::insertFileHistory(const BookHistoryInfo& history)
{
    const int32_t fileID = getFileIDbyPath(history.path);
    if (fileID < 0)
        return false;
    Session session(*this);
    CStoreStatement statement(session.store(),
                              "INSERT INTO FileHistoryInfo (FileID, LastReadingMode, LastParaIndex, LastElemIndex, "
                              "LastPageNumber, LastReflowScale, LastFixedScale, LastReadingTime, LastReadingProcess) "
                              "VALUES(?,?,?,?,?,?,?,?,?)");
    if (!statement) {
        LogError("Error: failed to insert:FileInfo");
        return false;
    }
    statement.BindInt(1, fileID);
    BindHistory(statement, 2, history);
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to insert into the database  BookHistoryInfo with message.");
        return false;
    }
    return true;
}

bool BookDatabase::updateFileHistory(const BookHistoryInfo& history)
{
    // A book not in the database has no position to keep.
    const int32_t known = getFileIDbyPath(history.path);
    if (known < 0)
        return false;
    if (!HistoryExistsAtPathInDatabase(history.path))
        return insertFileHistory(history);
    const int32_t fileID = getFileIDbyPath(history.path);
    if (fileID < 0)
        return false;
    const std::string sql = "UPDATE FileHistoryInfo SET LastReadingMode = ?, LastParaIndex = ?, LastElemIndex = ?, "
                            "LastPageNumber = ?, LastReflowScale = ?, LastFixedScale = ?, LastReadingTime = ?, "
                            "LastReadingProcess = ? WHERE FileID = " +
                            std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql + ".");
        return false;
    }
    BindHistory(statement, 1, history);
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to " + sql + ".");
        return false;
    }
    return true;
}

bool BookDatabase::deleteFileHistoryByID(int32_t fileID)
{
    return RunWrite("DELETE FROM FileHistoryInfo WHERE FileID = '" + std::to_string(fileID) + "'",
                    "Error: failed to %@", "Error: failed to %@");
}

bool BookDatabase::deleteFileHistoryByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    return fileID >= 0 && deleteFileHistoryByID(fileID);
}

bool BookDatabase::clearAllFileHistoryRecord()
{
    return RunWrite("DELETE FROM FileHistoryInfo", "Error: failed to %@", "Error: failed to %@");
}

bool BookDatabase::getHasFileHistoryRecord() { return QueryInteger("SELECT COUNT(*) FROM FileHistoryInfo ", 0) != 0; }

// ---- page crops ----

std::shared_ptr<BookCropsInfo> BookDatabase::getCropsInfoByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return nullptr;
    const std::string sql = "SELECT PageCropType, ParityEnabled, PageCropOddX, PageCropOddY, PageCropOddWidth, "
                            "PageCropOddHeight, PageCropEvenX, PageCropEvenY, PageCropEvenWidth, PageCropEvenHeight "
                            "FROM FileCropInfo WHERE FileID = " +
                            std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return nullptr;
    }
    std::shared_ptr<BookCropsInfo> last;
    while (statement.Next()) {
        auto crops = std::make_shared<BookCropsInfo>();
        crops->setECropsType(statement.ColumnInt(0));
        crops->setIsParityEnabled(statement.ColumnInt(1) != 0);
        crops->setRcCropsOdd(RectOfColumns(statement, 2));
        crops->setRcCropsEven(RectOfColumns(statement, 6));
        last = std::move(crops);
    }
    if (statement.result() != StoreResult::kOk)
        LogError("Error: failed to " + sql + ".");
    return last;
}

bool BookDatabase::insertBookCropsInfo(const BookCropsInfo& crops, const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    const std::string sql = "INSERT INTO FileCropInfo (FileID, PageCropType, ParityEnabled, PageCropOddX, "
                            "PageCropOddY, PageCropOddWidth, PageCropOddHeight, PageCropEvenX, PageCropEvenY, "
                            "PageCropEvenWidth, PageCropEvenHeight) VALUES(?,?,?,?,?,?,?,?,?,?,?)";
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return false;
    }
    statement.BindInt(1, fileID);
    BindCrops(statement, 2, crops);
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to " + sql + ".");
        return false;
    }
    return true;
}

bool BookDatabase::updateBookCropsInfo(const BookCropsInfo& crops, const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    const std::string sql = "UPDATE FileCropInfo SET PageCropType = ?, ParityEnabled = ?, PageCropOddX = ?,  "
                            "PageCropOddY = ?, PageCropOddWidth = ?, PageCropOddHeight = ?, PageCropEvenX = ?, "
                            "PageCropEvenY = ?, PageCropEvenWidth = ?, PageCropEvenHeight = ? WHERE FileID = " +
                            std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return false;
    }
    BindCrops(statement, 1, crops);
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to " + sql + ".");
        return false;
    }
    return true;
}

bool BookDatabase::deleteBookCropsInfo(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    return RunWrite("DELETE FROM FileCropInfo WHERE FileID = " + std::to_string(fileID), "Error: failed to %@",
                    "Error: failed to %@");
}

// ---- downloads ----

bool BookDatabase::insertFileDownloadingInfo(const BookDownloadingInfo& info)
{
    const int32_t fileID = getFileIDbyPath(info.path);
    if (fileID < 0)
        return false;
    const std::string sql = "INSERT INTO FileDownloadInfo (FileID, Status, Process, URL, NetFlag) VALUES(?,?,?,?,?)";
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to insert:FileInfo");
        return false;
    }
    statement.BindInt(1, fileID);
    statement.BindInt(2, info.eStatus);
    statement.BindDouble(3, info.process);
    if (info.strURL)
        statement.BindText(4, pf::ToUTF8(*info.strURL));
    else
        statement.BindNull(4);
    statement.BindInt(5, info.nNetFlag);
    if (statement.Run() != StoreResult::kOk) {
        LogError("failed to " + sql + ".");
        return false;
    }
    return true;
}

bool BookDatabase::updateFileDownloadingInfo(const BookDownloadingInfo& info)
{
    const int32_t fileID = getFileIDbyPath(info.path);
    if (fileID < 0)
        return false;
    const std::string sql =
        "UPDATE FileDownloadInfo SET Status = ?, Process = ?, URL = ?, NetFlag = ? WHERE FileID = " +
        std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql + ".");
        return false;
    }
    statement.BindInt(1, info.eStatus);
    statement.BindDouble(2, info.process);
    if (info.strURL)
        statement.BindText(3, pf::ToUTF8(*info.strURL));
    else
        statement.BindNull(3);
    statement.BindInt(4, info.nNetFlag);
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to " + sql + ".");
        return false;
    }
    return true;
}

bool BookDatabase::deleteFileDownloadingInfo(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    return RunWrite("DELETE FROM FileDownloadInfo WHERE FileID = " + std::to_string(fileID), "Error: failed to %@.",
                    "Error: failed to %@.");
}

std::shared_ptr<BookDownloadingInfo> BookDatabase::getFileDownloadingInfo(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return nullptr;
    const std::string sql = "SELECT * FROM FileDownloadInfo WHERE FileID = " + std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql + ".");
        return nullptr;
    }
    std::shared_ptr<BookDownloadingInfo> last;
    while (statement.Next()) {
        pf::Log(pf::ELogLevel::kInfo, "ID:" + std::to_string(statement.ColumnInt(0)));
        auto info = std::make_shared<BookDownloadingInfo>();
        info->path = path;
        info->eStatus = statement.ColumnInt(1);
        info->process = static_cast<float>(statement.ColumnDouble(2));
        if (!statement.IsNull(3))
            info->strURL = pf::FromUTF8(statement.ColumnText(3));
        info->nNetFlag = statement.ColumnInt(4);
        last = std::move(info);
    }
    return last;
}

// ---- title search ----

namespace {

std::string SearchSortClause(int32_t sortType)
{
    switch (sortType) {
    case kSortByDateAdded:
        return "DateAdded";
    case kSortByTitle:
        return "Title";
    case kSortByAuthor:
        return "Author";
    case kSortByPublisher:
        return "Publisher";
    case kSortByFileSize:
        return "FileSize";
    default:
        return {};
    }
}

} // namespace

std::optional<BookInfoList> BookDatabase::searchBooksByKey(const BookText& key, int32_t sortType, int32_t groupID)
{
    if (!key)
        return std::nullopt;
    BookInfoList books;
    // The key is bound: a quote in it is text, while "%" and "_" keep their
    // LIKE meaning (any text, any one character).
    std::string sql = "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, "
                      "IDentifier, GroupID FROM FileInfo WHERE (FilePath LIKE '%' || ?1 || '%') OR (Title LIKE '%' || "
                      "?1 || '%') OR (Author LIKE '%' || ?1 || '%') OR (Publisher LIKE '%' || ?1 || '%')";
    if (const std::string clause = SearchSortClause(sortType); !clause.empty())
        sql += " ORDER BY " + clause + " ";
    {
        Session session(*this);
        std::set<int32_t> visible;
        {
            CStoreStatement groups(session.store(),
                                   "SELECT GroupID FROM FileGroupInfo WHERE GroupPassword ISNULL OR GroupID = ?");
            groups.BindInt(1, groupID);
            while (groups.Next())
                visible.insert(groups.ColumnInt(0));
        }
        CStoreStatement statement(session.store(), sql);
        if (!statement) {
            LogError("Error: failed to insert:FileInfo");
        } else {
            statement.BindText(1, pf::ToUTF8(*key));
            while (statement.Next()) {
                if (!visible.contains(statement.ColumnInt(8)))
                    continue;
                if (std::shared_ptr<BookInfo> book = ReadBookRow(statement)) {
                    book->setRelativePath(pf::FromUTF8(statement.ColumnText(0)));
                    books.push_back(std::move(book));
                }
            }
        }
    }
    SortBooks(books, sortType);
    return books;
}
