#include "Classes/BookManager/Library/BookDatabase.h"

#include "Classes/Annotation/DataBase.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabaseSession.h"
#include "Classes/Store/StoreSchema.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sqlite3.h>

namespace {

// The library's own migrations, numbered after the open sequence's steps.
// One row per path even when a scan and an add race: the open sequence has
// removed duplicates before this runs.
constexpr CStoreMigration kLibraryMigrations[] = {
    {1, "CREATE UNIQUE INDEX IF NOT EXISTS FileInfoFilePath ON FileInfo(FilePath)"},
};

uint32_t BigEndian(const unsigned char* bytes, int count)
{
    uint32_t value = 0;
    for (int i = 0; i < count; ++i)
        value = value << 8 | bytes[i];
    return value;
}

// A file shorter than the pages its header counts was cut off (SQLite reads
// the missing pages as empty and may find nothing wrong); "" when it is not,
// or when the header does not tell (a log of changes beside it holds pages
// the file has not taken yet).
std::string CutShort(const std::string& file, int64_t size)
{
    pf::CFileAttributes log;
    if (pf::CFileManager::Attributes(file + "-wal", log) == 0 && log.size > 0)
        return {};
    unsigned char header[100];
    std::FILE* in = std::fopen(file.c_str(), "rb");
    if (in == nullptr)
        return {};
    const bool read = std::fread(header, 1, sizeof header, in) == sizeof header;
    std::fclose(in);
    if (!read || std::memcmp(header, "SQLite format 3", 16) != 0)
        return {};
    const uint32_t pageSize = BigEndian(header + 16, 2) == 1 ? 65536 : BigEndian(header + 16, 2);
    const uint32_t pages = BigEndian(header + 28, 4);
    // The count is valid only while the change counter and its copy agree.
    if (pages == 0 || BigEndian(header + 24, 4) != BigEndian(header + 92, 4))
        return {};
    if (static_cast<int64_t>(pages) * pageSize <= size)
        return {};
    return "database disk image is malformed (" + std::to_string(size) + " bytes of " + std::to_string(pages) +
           " pages of " + std::to_string(pageSize) + ")";
}

// A file that SQLite refuses as a database, or whose pages are malformed, is
// looked at through a read-only connection first, so that the read-write
// open (which switches the journal mode in the file's header) never writes
// to it. "" when the file reads whole (or is not there yet), else SQLite's
// message.
std::string DamageOf(const std::string& file, int* code)
{
    pf::CFileAttributes attributes;
    if (!pf::CFileManager::Exists(file) || pf::CFileManager::Attributes(file, attributes) != 0 || attributes.size == 0)
        return {};
    if (const std::string cut = CutShort(file, attributes.size); !cut.empty()) {
        *code = StoreResult::kDamaged;
        return cut;
    }
    sqlite3* handle = nullptr;
    int result = sqlite3_open_v2(file.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr);
    std::string message;
    if (result == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        result = sqlite3_prepare_v2(handle, "PRAGMA quick_check", -1, &statement, nullptr);
        if (result == SQLITE_OK) {
            result = sqlite3_step(statement);
            if (result == SQLITE_ROW) {
                const unsigned char* text = sqlite3_column_text(statement, 0);
                const std::string answer = text ? reinterpret_cast<const char*>(text) : "";
                result = answer == "ok" ? SQLITE_OK : SQLITE_CORRUPT;
                if (result != SQLITE_OK)
                    message = "database disk image is malformed (" + answer + ")";
            }
        }
        if (result != SQLITE_OK && message.empty())
            message = sqlite3_errmsg(handle);
        sqlite3_finalize(statement);
    } else {
        message = handle ? sqlite3_errmsg(handle) : sqlite3_errstr(result);
    }
    sqlite3_close_v2(handle);
    // A busy file (another process writing) is not damage: the read-write
    // open waits for it.
    if (result == SQLITE_OK || (result & 0xff) == SQLITE_BUSY || (result & 0xff) == SQLITE_LOCKED)
        return {};
    *code = StoreResultOfSQLite(result);
    return message;
}

// SQLite's words for a failed open, by the store's code.
std::string OpenFailureText(int code)
{
    struct Words {
        int store;
        int sqlite;
    };
    static constexpr Words kWords[] = {
        {StoreResult::kCannotOpen, SQLITE_CANTOPEN}, {StoreResult::kDamaged, SQLITE_NOTADB},
        {StoreResult::kBusy, SQLITE_BUSY},           {StoreResult::kReadOnly, SQLITE_READONLY},
        {StoreResult::kIOError, SQLITE_IOERR},       {StoreResult::kFull, SQLITE_FULL},
    };
    for (const Words& words : kWords) {
        if (words.store == code)
            return sqlite3_errstr(words.sqlite);
    }
    return sqlite3_errstr(SQLITE_ERROR);
}

} // namespace

BookDatabase::BookDatabase(const std::string& file) : m_file(file)
{
    m_documents = ORGloble::getDocumentsPath();
    m_caches = ORGloble::getCachesPath();
    m_library = ORGloble::getLibraryPath();
    m_documentsText = pf::FromUTF8(m_documents) + u"/";
    m_cachesText = pf::FromUTF8(m_caches) + u"/";
    m_libraryText = pf::FromUTF8(m_library) + u"/";
    Open();
}

BookDatabase::~BookDatabase()
{
    if (m_releaseKit != nullptr)
        m_releaseKit(this);
}

void BookDatabase::Open()
{
    int code = 0;
    const std::string damage = DamageOf(m_file, &code);
    if (!damage.empty()) {
        m_openResult = code;
        m_openError = m_file + ": " + damage;
    } else {
        m_openResult = CStoreConnection::Open(m_file, &m_connection);
        if (m_openResult != StoreResult::kOk)
            m_openError = m_file + ": " + OpenFailureText(m_openResult);
    }
    if (m_openResult != StoreResult::kOk) {
        if (m_openError.find("(code") == std::string::npos)
            m_openError += " (code " + std::to_string(m_openResult) + ")";
        pf::Log(pf::ELogLevel::kError, "Failed to open database " + m_openError);
        // Every statement then fails to prepare and its operation gives its
        // empty result.
        m_connection = std::make_unique<CStoreConnection>(nullptr, nullptr);
    } else {
        deleteSameFileInfo();
        insertLastModTimetoFileInfo();
        insertFileDownloadInfo();
        setDownloadingFileStatusToNone();
        insertReadingProcessColumn();
        insertGroupPasswordtoFileGroupInfo();
        Session session(*this);
        if (const int migrated = MigrateLibrarySchema(session.store()); migrated != StoreResult::kOk)
            pf::Log(pf::ELogLevel::kError,
                    "Error: failed to migrate " + m_file + " (code " + std::to_string(migrated) + ")");
    }
}

int BookDatabase::MigrateLibrarySchema(CStoreSession& session)
{
    return StoreMigrate(session, "library", kLibraryMigrations);
}

// ---- tests and migrations ----

bool BookDatabase::isExistsTable(const std::string& table)
{
    Session session(*this);
    CStoreStatement statement(session.store(), "select name from sqlite_master WHERE type = \"table\" AND name = ?");
    statement.BindText(1, table);
    return statement && statement.Next();
}

bool BookDatabase::isExistsColumn(const std::string& table, const std::string& column, const std::string& type)
{
    Session session(*this);
    CStoreStatement statement(session.store(),
                              "select * from sqlite_master WHERE type = 'table' and name = ? and sql like ?");
    statement.BindText(1, table);
    statement.BindText(2, "%[" + column + "] " + type + "%");
    return statement && statement.Next();
}

void BookDatabase::deleteSameFileInfo()
{
    RunWrite("DELETE from FileInfo WHERE FileID > (SELECT min(FileID) FROM FileInfo AS B WHERE FileInfo.FilePath = "
             "B.FilePath)",
             {}, {});
}

void BookDatabase::insertLastModTimetoFileInfo()
{
    if (!isExistsColumn("FileInfo", "LastModTime", "varchar"))
        RunWrite("ALTER TABLE [FileInfo] ADD [LastModTime] varchar NULL", {}, {});
}

void BookDatabase::insertFileDownloadInfo()
{
    if (!isExistsTable("FileDownloadInfo"))
        RunWrite("Create TABLE MAIN.[FileDownloadInfo]([FileID] integer PRIMARY KEY UNIQUE NOT NULL,[Status] "
                 "integer,[Process] float,[URL] varchar,[NetFlag] integer);",
                 {}, {});
}

void BookDatabase::setDownloadingFileStatusToNone()
{
    const std::string sql = "UPDATE FileDownloadInfo SET Status = ?";
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    statement.BindInt(1, 0);
    if (!statement || statement.Run() != StoreResult::kOk)
        pf::Log(pf::ELogLevel::kError, "Error: failed to " + sql + ".");
}

void BookDatabase::insertReadingProcessColumn()
{
    if (!isExistsColumn("FileHistoryInfo", "LastReadingProcess", "float"))
        RunWrite("ALTER TABLE [FileHistoryInfo] ADD [LastReadingProcess] float NULL", {}, {});
}

void BookDatabase::insertGroupPasswordtoFileGroupInfo()
{
    if (!isExistsColumn("FileGroupInfo", "GroupPassword", "varchar"))
        RunWrite("ALTER TABLE [FileGroupInfo] ADD [GroupPassword] varchar", {}, {});
}

// ---- helpers ----

namespace {

// "%@" in a log line stands for the statement.
std::string LogLine(const std::string& line, const std::string& sql)
{
    std::string out = line;
    if (const size_t at = out.find("%@"); at != std::string::npos)
        out.replace(at, 2, sql);
    return out;
}

} // namespace

bool BookDatabase::RunWrite(const std::string& sql, const std::string& prepareLine, const std::string& stepLine)
{
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        if (!prepareLine.empty())
            pf::Log(pf::ELogLevel::kError, LogLine(prepareLine, sql));
        return false;
    }
    if (statement.Run() != StoreResult::kOk) {
        if (!stepLine.empty())
            pf::Log(pf::ELogLevel::kError, LogLine(stepLine, sql));
        return false;
    }
    return true;
}

int64_t BookDatabase::QueryInteger(const std::string& sql, int64_t fallback)
{
    Session session(*this);
    CStoreStatement statement(session.store(), sql);
    if (!statement) {
        pf::Log(pf::ELogLevel::kError, LogLine("Error: failed to %@", sql));
        return fallback;
    }
    return statement.Next() ? statement.ColumnInt64(0) : fallback;
}

BookText BookDatabase::getPathRelative(const BookText& path) { return CMKDataBase::getPathRelative(path); }

BookText BookDatabase::getCoverPathRelative(const BookText& path)
{
    if (!path)
        return std::nullopt;
    constexpr std::u16string_view kLibrary = u"/Library/";
    const size_t at = path->rfind(kLibrary);
    if (at == std::u16string::npos || at + kLibrary.size() >= path->size())
        return path;
    return path->substr(at + kLibrary.size());
}

std::u16string BookDatabase::getPathAbsoluted(std::u16string_view stored) const
{
    const std::u16string& root =
        stored.find(u"OnlineShop/") != std::u16string_view::npos ? m_cachesText : m_documentsText;
    std::u16string path;
    path.reserve(root.size() + stored.size());
    return path.append(root).append(stored);
}

std::u16string BookDatabase::FixedGroupName(int32_t groupID)
{
    const bool tablet = ORGloble::isTablet();
    const char16_t* key = nullptr;
    switch (groupID) {
    case kRecentGroupID:
        key = tablet ? u"STRING_BOOKSHELF_RECENT_IPAD" : u"STRING_BOOKSHELF_RECENT_IPHONE";
        break;
    case kLocalGroupID:
        key = tablet ? u"STRING_BOOKSHELF_LOCAL_IPAD" : u"STRING_BOOKSHELF_LOCAL_IPHONE";
        break;
    default:
        key = tablet ? u"STRING_BOOKSHELF_DOWNLOAD_IPAD" : u"STRING_BOOKSHELF_DOWNLOAD_IPHONE";
        break;
    }
    return pf::CBundle::Main().LocalizedString(key);
}

void BookDatabase::setBookInfoAuthor(const BookText& author, BookInfo& book) const
{
    const BookText format = BookFormatOfPath(book.path());
    const auto formatText = [&format] {
        std::u16string text = pf::CBundle::Main().LocalizedString(u"STRING_DOCFORMAT");
        if (const size_t at = text.find(u"%@"); at != std::u16string::npos)
            text.replace(at, 2, *format);
        return text;
    };
    if (!author || author->empty()) {
        if (format)
            book.setAuthor(formatText());
        return;
    }
    // An author stored as the format text of some language reads in the
    // present one.
    if (format && author->find(*format) != std::u16string::npos)
        book.setAuthor(formatText());
    else
        book.setAuthor(author);
}

std::shared_ptr<BookInfo> BookDatabase::ReadBookRow(CStoreStatement& statement) const
{
    const int source = statement.ColumnInt(2);
    std::shared_ptr<BookInfo> book;
    switch (source) {
    case kBookSourceLocal:
        book = std::make_shared<BookInfo>();
        break;
    case kBookSourceElibrary:
        book = std::make_shared<BookInfoElibrary>();
        break;
    case kBookSourceEBook:
    case kBookSourceOnlineShop:
        book = std::make_shared<BookInfoDownloaded>();
        break;
    default:
        return nullptr;
    }
    book->setClassifier(source);
    book->setPath(getPathAbsoluted(pf::FromUTF8(statement.ColumnText(0))));
    book->setOrder(statement.ColumnInt(1));
    book->setTotalNo(statement.ColumnInt64(5));
    if (!statement.IsNull(3))
        book->setTitle(pf::FromUTF8(statement.ColumnText(3)));
    BookText author;
    if (!statement.IsNull(4))
        author = pf::FromUTF8(statement.ColumnText(4));
    setBookInfoAuthor(author, *book);
    book->setCoverPath(m_libraryText + pf::FromUTF8(statement.ColumnText(6)));
    if (source != kBookSourceLocal && !statement.IsNull(7))
        static_cast<BookInfoDownloaded&>(*book).setIdentifier(pf::FromUTF8(statement.ColumnText(7)));
    return book;
}

void BookDatabase::SortBooks(BookInfoList& books, int32_t sortType)
{
    if (sortType != kSortByTitle && sortType != kSortByFileName)
        return;
    const auto key = [sortType](const BookInfo& book) -> std::u16string_view {
        const BookText& text = sortType == kSortByTitle ? book.title() : book.relativePath();
        return text ? std::u16string_view(*text) : std::u16string_view();
    };
    // One collator for the whole sort; a book without the text sorts as
    // empty text, so the order stays a strict one.
    static const pf::CCollator collator("zh-Hans");
    std::stable_sort(books.begin(), books.end(),
                     [&key](const auto& a, const auto& b) { return collator.Compare(key(*a), key(*b)) < 0; });
}
