// The book and group queries of the library database.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Classes/BookManager/Library/BookDatabaseSession.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <set>

using namespace BookDatabaseRows;

namespace {

constexpr const char* kListingFailed = "Error: failed to insert:FileInfo";
constexpr const char16_t* kRecentTimeSpanKey = u"RecentTimeSpan";
constexpr const char16_t* kEarliestRecentTime = u"1900-01-01 00:00:00 +0000";

// The sort clause of a group listing; empty for an unknown sort type.
std::string GroupSortClause(int32_t sortType)
{
    switch (sortType) {
    case kSortByDateAdded:
        return "DateAdded DESC";
    case kSortByTitle:
        return "Title";
    case kSortByAuthor:
        return "Author";
    case kSortByPublisher:
        return "Publisher";
    case kSortByFileSize:
        return "FileSize";
    case kSortByLastReading:
        return ORGloble::isTablet() ? "LastReadingTime DESC LIMIT 20" : "LastReadingTime DESC LIMIT 9";
    case kSortByFileName:
        return "FilePath";
    default:
        return {};
    }
}

// The ids of the groups a statement lists; empty when it fails.
std::set<int32_t> GroupIDs(CStoreSession& session, const std::string& sql)
{
    std::set<int32_t> ids;
    CStoreStatement statement(session, sql);
    while (statement.Next())
        ids.insert(statement.ColumnInt(0));
    return ids;
}

} // namespace

BookInfoList BookDatabase::getBooksByGroup(BookGroupInfo& group)
{
    BookInfoList books;
    std::string sql;
    const bool recent = group.groupID() == kRecentGroupID;
    if (!recent) {
        sql = "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, "
              "IDentifier,GroupID ,Publisher FROM FileInfo WHERE GroupID = " +
              std::to_string(group.groupID());
        group.setESortType(static_cast<int32_t>(ORGloble::userDefaults().Integer(u"bookSortType")));
    } else {
        pf::CUserDefaults& defaults = ORGloble::userDefaults();
        std::u16string cutOff = defaults.Text(kRecentTimeSpanKey);
        if (cutOff.empty()) {
            cutOff = kEarliestRecentTime;
            defaults.Set(kRecentTimeSpanKey, pf::CValue::Text(cutOff));
        }
        sql = "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, IDentifier, "
              "GroupID, Publisher FROM FileInfo AS a join FileHistoryInfo AS b ON a.FileID = b.FileID WHERE "
              "LastReadingTime > ?";
        group.setESortType(kSortByLastReading);
        sql += " ORDER BY " + GroupSortClause(kSortByLastReading) + " ";
        Session session(*this);
        const std::set<int32_t> open =
            GroupIDs(session.store(), "SELECT GroupID FROM FileGroupInfo WHERE GroupPassword IS NULL");
        CStoreStatement statement(session.store(), sql);
        if (!statement) {
            LogError(kListingFailed);
            return books;
        }
        statement.BindText(1, pf::ToUTF8(cutOff));
        while (statement.Next()) {
            // The limit counts before this test: the shelf may show fewer.
            if (!open.contains(statement.ColumnInt(8)))
                continue;
            if (std::shared_ptr<BookInfo> book = ReadBookRow(statement)) {
                book->setRelativePath(ColumnTextOrNone(statement, 0));
                book->setIdentifer(ColumnTextOrNone(statement, 7));
                book->setPublisher(ColumnTextOrNone(statement, 9));
                books.push_back(std::move(book));
            }
        }
        return books;
    }
    if (const std::string clause = GroupSortClause(group.eSortType()); !clause.empty())
        sql += " ORDER BY " + clause + " ";
    {
        Session session(*this);
        CStoreStatement statement(session.store(), sql);
        if (!statement) {
            LogError(kListingFailed);
            return books;
        }
        while (statement.Next()) {
            if (std::shared_ptr<BookInfo> book = ReadBookRow(statement)) {
                book->setRelativePath(ColumnTextOrNone(statement, 0));
                book->setIdentifer(ColumnTextOrNone(statement, 7));
                book->setPublisher(ColumnTextOrNone(statement, 9));
                books.push_back(std::move(book));
            }
        }
    }
    SortBooks(books, group.eSortType());
    return books;
}

std::optional<BookInfoList> BookDatabase::getBooksByGroupID(int32_t groupID)
{
    std::shared_ptr<BookGroupInfo> group = getFileGroupInfoByID(groupID);
    if (!group)
        return std::nullopt;
    return getBooksByGroup(*group);
}

int32_t BookDatabase::getFileIDbyPath(const std::u16string& path)
{
    const std::string relative = pf::ToUTF8(*getPathRelative(path));
    Session session(*this);
    // The unique index on FilePath finds the one row; equality is exact
    // (binary collation).
    CStoreStatement statement(session.store(), "SELECT FileID FROM FileInfo WHERE FilePath = ?");
    statement.BindText(1, relative);
    return statement.Next() ? statement.ColumnInt(0) : -1;
}

std::u16string BookDatabase::getTheBookFrom(const BookText& identifier)
{
    if (!identifier)
        return {};
    std::u16string found;
    Session session(*this);
    CStoreStatement statement(session.store(), "SELECT FilePath FROM FileInfo WHERE IDentifier = ?");
    statement.BindText(1, pf::ToUTF8(*identifier));
    while (statement.Next()) {
        if (!statement.IsNull(0))
            found = getPathAbsoluted(pf::FromUTF8(statement.ColumnText(0)));
    }
    return found;
}

std::shared_ptr<BookInfo> BookDatabase::getFileInfoByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    const std::string sql = "SELECT FilePath, OrderInGroup, FileSourceID, Title, Author, TotalPageCount, CoverPath, "
                            "IDentifier, Publisher FROM FileInfo WHERE FileID = " +
                            std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return nullptr;
    }
    std::shared_ptr<BookInfo> last;
    while (statement.Next()) {
        if (std::shared_ptr<BookInfo> book = ReadBookRow(statement)) {
            book->setPublisher(ColumnTextOrNone(statement, 8));
            last = std::move(book);
        }
    }
    return last;
}

std::shared_ptr<BookBaseFullInfo> BookDatabase::getFileBaseFullInfoByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    const std::string sql = "SELECT FilePath, FileFormat, GroupID, OrderInGroup, FileSourceID, DateAdded, Title, "
                            "Author, Publisher, PublishDate ,TotalPageCount, FileSize, CoverPath, IDentifier FROM "
                            "FileInfo WHERE FileID = " +
                            std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return nullptr;
    }
    std::shared_ptr<BookBaseFullInfo> last;
    while (statement.Next()) {
        auto book = std::make_shared<BookBaseFullInfo>();
        if (!statement.IsNull(0))
            book->setPath(getPathAbsoluted(pf::FromUTF8(statement.ColumnText(0))));
        book->setFormat(statement.IsNull(1) ? BookFormatOfPath(book->path()) : ColumnTextOrNone(statement, 1));
        book->setGroupID(statement.ColumnInt(2));
        book->setOrder(statement.ColumnInt(3));
        book->setClassifier(statement.ColumnInt(4));
        if (!statement.IsNull(5))
            book->setDate(ColumnTextOrNone(statement, 5));
        if (!statement.IsNull(6))
            book->setTitle(ColumnTextOrNone(statement, 6));
        setBookInfoAuthor(ColumnTextOrNone(statement, 7), *book);
        if (!statement.IsNull(8))
            book->setPublisher(ColumnTextOrNone(statement, 8));
        if (!statement.IsNull(9))
            book->setPublisherDate(ColumnTextOrNone(statement, 9));
        book->setTotalNo(statement.ColumnInt64(10));
        book->setFileSize(statement.ColumnInt(11));
        if (!statement.IsNull(12))
            book->setCoverPath(pf::FromUTF8(m_library) + u"/" + pf::FromUTF8(statement.ColumnText(12)));
        if (!statement.IsNull(13))
            book->setIdentifier(ColumnTextOrNone(statement, 13));
        last = std::move(book);
    }
    return last;
}

int32_t BookDatabase::getBookGroupIDByBookPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID == -1)
        return kLocalGroupID;
    const std::string sql = "SELECT GroupID FROM FileInfo WHERE FileID = " + std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to " + sql);
        return 0;
    }
    int32_t groupID = 0;
    while (statement.Next())
        groupID = statement.ColumnInt(0);
    return groupID;
}

std::u16string BookDatabase::getBookcoverPathByPath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    const std::string sql = "SELECT CoverPath FROM FileInfo WHERE FileID = '" + std::to_string(fileID) + "'";
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError("Error: failed to get bookcoverPath");
        return {};
    }
    std::u16string cover;
    // A NULL cover reads as empty text.
    while (statement.Next())
        cover = pf::FromUTF8(statement.ColumnText(0));
    return cover;
}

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

std::optional<BookInfoList> BookDatabase::getUselessFilePathArray()
{
    BookInfoList books;
    const std::string sql = "SELECT FilePath, FileSourceID, CoverPath FROM FileInfo";
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement)
        LogError("Error: failed to " + sql);
    while (statement.Next()) {
        if (statement.IsNull(0) || statement.IsNull(2) || statement.ColumnInt(1) != kBookSourceLocal)
            continue;
        const std::u16string path = getPathAbsoluted(pf::FromUTF8(statement.ColumnText(0)));
        if (pf::CFileManager::Exists(pf::ToUTF8(path)))
            continue;
        pf::Log(pf::ELogLevel::kInfo, "getUselessFilePathArray :" + pf::ToUTF8(path));
        auto book = std::make_shared<BookInfo>(path);
        book->setCoverPath(pf::FromUTF8(m_library) + u"/" + pf::FromUTF8(statement.ColumnText(2)));
        books.push_back(std::move(book));
    }
    if (books.empty())
        return std::nullopt;
    return books;
}

namespace {

// Parameters 3-15 of the insert (1-13 of the update) from a full record.
void BindBookColumns(CStoreStatement& statement, int first, const BookBaseFullInfo& book)
{
    BindTextOrNull(statement, first, book.format());
    statement.BindInt(first + 1, book.groupID());
    statement.BindInt(first + 2, book.order());
    statement.BindInt(first + 3, book.classifier());
    BindTextOrNull(statement, first + 4, book.date());
    BindTextOrNull(statement, first + 5, book.title());
    BindTextOrNull(statement, first + 6, book.author());
    BindTextOrNull(statement, first + 7, book.publisher());
    BindTextOrNull(statement, first + 8, book.publisherDate());
    statement.BindInt(first + 9, static_cast<int32_t>(book.totalNo().value_or(0)));
    statement.BindInt(first + 10, book.fileSize());
    BindTextOrNull(statement, first + 11, BookDatabase::getCoverPathRelative(book.coverPath()));
    BindTextOrNull(statement, first + 12, book.identifier());
}

} // namespace

bool BookDatabase::insertFileInfo(const BookBaseFullInfo& book)
{
    if (getFileIDbyPath(book.path()) != -1)
        return false;
    Session session(*this);
    CStoreStatement statement(session.store(),
                              "INSERT INTO FileInfo (FileID, FilePath, FileFormat, GroupID, OrderInGroup, "
                              "FileSourceID, DateAdded, Title, Author, Publisher, PublishDate ,TotalPageCount, "
                              "FileSize, CoverPath, IDentifier) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    if (!statement) {
        LogError(kListingFailed);
        return false;
    }
    BindTextOrNull(statement, 2, getPathRelative(book.path()));
    BindBookColumns(statement, 3, book);
    // A scan and an add racing for one path: the unique index refuses the
    // second row.
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to insert into the database with message.");
        return false;
    }
    return true;
}

bool BookDatabase::updateFileInfo(const BookBaseFullInfo& book)
{
    const int32_t fileID = getFileIDbyPath(book.path());
    // A book not in the database has no row to rewrite.
    if (fileID < 0)
        return false;
    Session session(*this);
    CStoreStatement statement(session.store(),
                              "UPDATE FileInfo SET FileFormat=?,GroupID=?,OrderInGroup=?,FileSourceID=?, "
                              "DateAdded=?,Title=?,Author=?,Publisher=?,PublishDate=?,TotalPageCount=?,FileSize=?,"
                              "CoverPath=?,IDentifier=? WHERE FileID = ?");
    if (!statement) {
        LogError(kListingFailed);
        return false;
    }
    BindBookColumns(statement, 1, book);
    statement.BindInt(14, fileID);
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to update into the database with message.");
        return false;
    }
    return true;
}

bool BookDatabase::updateBooksGroupID(const std::u16string& path, int32_t groupID)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    const std::string sql = "UPDATE FileInfo SET GroupID=?WHERE FileID = " + std::to_string(fileID);
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        LogError(kListingFailed);
        return false;
    }
    statement.BindInt(1, groupID);
    if (statement.Run() != StoreResult::kOk) {
        LogError("Error: failed to " + sql + ".");
        return false;
    }
    return true;
}

bool BookDatabase::deleteFileInfoByPath(const BookText& path)
{
    if (!path)
        return false;
    deleteFileHistoryByPath(*path);
    deleteBookCropsInfo(*path);
    deleteFileDownloadingInfo(*path);
    return deleteFileInfoByRelativePath(*getPathRelative(path));
}

bool BookDatabase::deleteFileInfoByRelativePath(const std::u16string& path)
{
    const int32_t fileID = getFileIDbyPath(path);
    if (fileID < 0)
        return false;
    const std::string id = std::to_string(fileID);
    // The kit's annotation rows of the book go with it: FileIDs are never
    // given again, but rows left behind would only be dead weight.
    if (isExistsTable("FileAnnotationsInfo"))
        RunWrite("DELETE FROM FileAnnotationsInfo WHERE FileID = " + id, "Error: failed to %@", "Error: failed to %@");
    return RunWrite("DELETE FROM FileInfo WHERE FileID = " + id, "Error: failed to %@", "Error: failed to %@");
}

void BookDatabase::deleteUserGuideAndHelpDocRecord()
{
    deleteFileInfoByRelativePath(u"UserGuide.velm");
    deleteFileInfoByRelativePath(u"HowtoMake.velm");
}
