// The library database: every book of the device in one SQLite file
// (Library/UserData/Database/BookDatabase_v1_0.sqlite), with its group,
// reading position, page crops and download state. One connection and one
// plain (not recursive) lock serve the process: the main thread, the
// library's rescan and the reading kit's annotation store, which is handed
// the same connection and lock when the file has been opened. Every
// operation takes the lock for its own statements only and never calls
// another locking operation while it holds it.
//
// Book paths are stored relative to the Documents folder (or to Caches for
// store downloads under "OnlineShop/"), cover paths relative to the Library
// folder, times as "yyyy-MM-dd HH:mm:ss +0000" texts compared as text.
//
// Failures are logged and give empty results: a file that cannot be opened
// or is damaged leaves the database without a connection (openResult()
// tells why) and is never written. Texts from callers (paths, search keys,
// group names, store identifiers) are bound as parameters, never pasted
// into a statement.
#pragma once

#include "Classes/BookManager/Library/BookInfo.h"
#include "Classes/Store/StoreConnection.h"
#include "Classes/Store/StoreRun.h"

#include <initializer_list>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <vector>

using BookInfoList = std::vector<std::shared_ptr<BookInfo>>;
using BookGroupList = std::vector<std::shared_ptr<BookGroupInfo>>;

class BookDatabase {
public:
    // The file's name and the folder under the user-data folder.
    static constexpr const char* kDatabaseFolder = "Database";
    static constexpr const char* kDatabaseFileName = "BookDatabase_v1_0.sqlite";

    // The shared database over the container's file, opened at the first
    // call and kept to the end of the process.
    static std::shared_ptr<BookDatabase> database();

    // Opens the file and runs the open sequence (the folders of ORGloble's
    // container) up to the hand-over to the kit.
    explicit BookDatabase(const std::string& file);
    ~BookDatabase();
    BookDatabase(const BookDatabase&) = delete;
    BookDatabase& operator=(const BookDatabase&) = delete;

    // The store's code of the open sequence (0 opened), and its message
    // naming the file and the reason.
    int openResult() const { return m_openResult; }
    const std::string& openError() const { return m_openError; }
    const std::string& file() const { return m_file; }
    // The connection and its lock; a null handle when the open failed.
    const CStoreConnection& connection() const { return *m_connection; }

    // The open sequence's last step: the kit's annotation store is made on
    // this connection and lock, and lets go of them when this object goes.
    // The shared database does it; a program without the kit (the front
    // end's library command) leaves it out, and links no kit.
    void handToKit();

    bool isExistsTable(const std::string& table);
    bool isExistsColumn(const std::string& table, const std::string& column, const std::string& type);

    // Stored forms of paths.
    static BookText getPathRelative(const BookText& path);
    static BookText getCoverPathRelative(const BookText& path);
    std::u16string getPathAbsoluted(std::u16string_view stored) const;

    // Migrations of the open sequence (each takes the lock for its own
    // statements).
    void deleteSameFileInfo();
    void insertLastModTimetoFileInfo();
    void insertFileDownloadInfo();
    void setDownloadingFileStatusToNone();
    void insertReadingProcessColumn();
    void insertGroupPasswordtoFileGroupInfo();

    // ---- books ----
    BookInfoList getBooksByGroup(BookGroupInfo& group);
    std::optional<BookInfoList> getBooksByGroupID(int32_t groupID);
    int32_t getFileIDbyPath(const std::u16string& path);
    bool fileExistsAtPathInDatabase(const std::u16string& path) { return getFileIDbyPath(path) >= 0; }
    std::u16string getTheBookFrom(const BookText& identifier);
    std::shared_ptr<BookInfo> getFileInfoByPath(const std::u16string& path);
    std::shared_ptr<BookBaseFullInfo> getFileBaseFullInfoByPath(const std::u16string& path);
    int32_t getBookGroupIDByBookPath(const std::u16string& path);
    std::u16string getBookcoverPathByPath(const std::u16string& path);
    int getNumberOfFilesInGroup(int32_t groupID);
    int getBookInfoCountByGroupID(int32_t groupID);
    int getLocalFileCount();
    int getFileInfoCount();
    std::optional<BookInfoList> getUselessFilePathArray();
    bool insertFileInfo(const BookBaseFullInfo& book);
    bool updateFileInfo(const BookBaseFullInfo& book);
    bool updateBooksGroupID(const std::u16string& path, int32_t groupID);
    bool deleteFileInfoByPath(const BookText& path);
    bool deleteFileInfoByRelativePath(const std::u16string& path);
    void deleteUserGuideAndHelpDocRecord();
    void setBookInfoAuthor(const BookText& author, BookInfo& book) const;

    // ---- groups ----
    BookGroupList getFileGroupInfo();
    std::shared_ptr<BookGroupInfo> getFileGroupInfoByID(int32_t groupID);
    std::shared_ptr<BookGroupInfo> getFileGroupInfoByName(const std::u16string& name);
    bool isExistsAtGroupName(const std::u16string& name);
    bool insertGroupInfo(const BookGroupInfo& group, int32_t order);
    bool deleteGroupInfoByID(int32_t groupID);
    bool updateGroupInfo(const BookGroupInfo& group, int32_t order);
    bool updateGroupInfoSortingType(const BookGroupInfo& group);
    bool resetBooksGroupByID(int32_t groupID);
    bool resetDownloadBooksGroupByID(int32_t groupID);
    bool resetLocalBooksGroupByID(int32_t groupID);
    int32_t getAutoGroupNameID();
    int getGroupInfoCount();
    BookGroupList getGroupInfoRange(int first, int count);
    bool isGroupInfoIDInRange(int32_t groupID, int first, int count);
    int getGroupInfoPageIndex(int32_t groupID, int count);
    // The shown name of a fixed group (0, 1, 2) by the device's idiom.
    static std::u16string FixedGroupName(int32_t groupID);

    // ---- reading history ----
    std::shared_ptr<BookHistoryInfo> getFileHistoryByPath(const std::u16string& path);
    bool HistoryExistsAtPathInDatabase(const std::u16string& path);
    bool insertFileHistory(const BookHistoryInfo& history);
    bool updateFileHistory(const BookHistoryInfo& history);
    bool deleteFileHistoryByID(int32_t fileID);
    bool deleteFileHistoryByPath(const std::u16string& path);
    bool clearAllFileHistoryRecord();
    bool getHasFileHistoryRecord();

    // ---- page crops ----
    std::shared_ptr<BookCropsInfo> getCropsInfoByPath(const std::u16string& path);
    bool insertBookCropsInfo(const BookCropsInfo& crops, const std::u16string& path);
    bool updateBookCropsInfo(const BookCropsInfo& crops, const std::u16string& path);
    bool deleteBookCropsInfo(const std::u16string& path);

    // ---- downloads ----
    bool insertFileDownloadingInfo(const BookDownloadingInfo& info);
    bool updateFileDownloadingInfo(const BookDownloadingInfo& info);
    bool deleteFileDownloadingInfo(const std::u16string& path);
    std::shared_ptr<BookDownloadingInfo> getFileDownloadingInfo(const std::u16string& path);

    // ---- title search ----
    std::optional<BookInfoList> searchBooksByKey(const BookText& key, int32_t sortType, int32_t groupID);

    // The library's own numbered migrations (after the open sequence's).
    static int MigrateLibrarySchema(CStoreSession& session);

private:
    class Session;

    void Open();
    // One statement under the lock (StoreRun): values bound to parameters
    // 1, 2, ...; lines logged when it fails; row called for every row, or
    // for the first. The store's code.
    int Run(std::string_view sql, std::span<const CStoreValue> values, const CStoreFailureLines& lines = {},
            const StoreRowReader& row = {}, EStoreRows rows = EStoreRows::kAll);
    int Run(std::string_view sql, std::initializer_list<CStoreValue> values, const CStoreFailureLines& lines = {},
            const StoreRowReader& row = {}, EStoreRows rows = EStoreRows::kAll)
    {
        return Run(sql, std::span<const CStoreValue>(values.begin(), values.size()), lines, row, rows);
    }
    // True when the statement gives a row.
    bool HasRow(std::string_view sql, std::initializer_list<CStoreValue> values, const CStoreFailureLines& lines = {});
    // The first column of the first row as an integer; fallback on failure.
    int64_t QueryInteger(std::string_view sql, int64_t fallback);
    // Reads the common columns of a book row (FilePath 0, OrderInGroup 1,
    // FileSourceID 2, Title 3, Author 4, TotalPageCount 5, CoverPath 6,
    // IDentifier 7); null for an unknown source.
    std::shared_ptr<BookInfo> ReadBookRow(const CStoreStatement& statement) const;
    // The ORDER BY clause of a listing by its sort type: the group
    // listing's (the newest first; also by reading time and by file name) or
    // the title search's; empty for a sort type the statement leaves alone.
    static std::string SortClause(int32_t sortType, bool groupListing);
    // Sorts by title or stored path as the library's collation orders them.
    static void SortBooks(BookInfoList& books, int32_t sortType);
    std::shared_ptr<BookGroupInfo> GroupOfRow(const CStoreStatement& statement, bool withPassword) const;

    std::string m_file;
    std::string m_documents;
    std::string m_caches;
    std::string m_library;
    // The same as platform text, for the paths of every row read.
    std::u16string m_documentsText;
    std::u16string m_cachesText;
    std::u16string m_libraryText;
    std::unique_ptr<CStoreConnection> m_connection;
    int m_openResult = 0;
    std::string m_openError;
    // Set by handToKit: takes the kit's store off this connection.
    void (*m_releaseKit)(const BookDatabase*) = nullptr;
};
