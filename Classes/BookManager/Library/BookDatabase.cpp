/*
 * Opens the SQLite library file, brings its schema up to date and supplies the helpers that the
 * book queries go through. The constructor fixes the container folders and then runs the open
 * sequence, which ends in the numbered migrations. A query passes through Run, which holds a
 * Session while StoreRun hands rows to a callback; ReadBookRow turns such a row into a book with
 * absolute paths. Since the lock is not recursive, neither a row callback nor code with a live
 * Session may call a method that takes it again.
 */
#include "Classes/BookManager/Library/BookDatabase.h"

#include "Classes/Annotation/DataBase.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabaseSession.h"
#include "Classes/Store/StoreQuickCheck.h"
#include "Classes/Store/StoreSchema.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>

using namespace BookDatabaseRows;

namespace {

// The library's own migrations, numbered after the open sequence's steps.
// One row per path even when a scan and an add race: the open sequence has
// removed duplicates before this runs.
constexpr CStoreMigration kLibraryMigrations[] = {
    {1, "CREATE UNIQUE INDEX IF NOT EXISTS FileInfoFilePath ON FileInfo(FilePath)"},
};

} // namespace

// The folder texts are filled before Open and end in a slash, so a stored relative path can be
// appended directly.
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

// The kit lets go of the connection here, in the destructor body, because m_connection is
// destroyed only after the body has run.
BookDatabase::~BookDatabase()
{
    if (m_releaseKit != nullptr)
        m_releaseKit(this);
}

void BookDatabase::Open()
{
    // A damaged file is found before the read-write open writes to it.
    std::string damage;
    m_openResult = StoreQuickCheck(m_file, &damage);
    if (m_openResult != StoreResult::kOk) {
        m_openError = m_file + ": " + damage;
    } else {
        m_openResult = CStoreConnection::Open(m_file, &m_connection);
        if (m_openResult != StoreResult::kOk)
            m_openError = m_file + ": " + StoreOpenFailureText(m_openResult);
    }
    if (m_openResult != StoreResult::kOk) {
        // The code is added only when the message does not already carry one, so the log line
        // never shows it twice.
        if (m_openError.find("(code") == std::string::npos)
            m_openError += " (code " + std::to_string(m_openResult) + ")";
        pf::Log(pf::ELogLevel::kError, "Failed to open database " + m_openError);
        // Every statement then fails to prepare and its operation gives its
        // empty result.
        m_connection = std::make_unique<CStoreConnection>(nullptr, nullptr);
    } else {
        // Duplicates must go before MigrateLibrarySchema builds the unique index on FilePath,
        // which SQLite refuses while two rows share a path. These steps take the lock themselves,
        // so the Session for the migrations is made only after the last of them.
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
    return HasRow("select name from sqlite_master WHERE type = \"table\" AND name = ?", {table});
}

// Searches the table's CREATE text in sqlite_master, for example with the pattern "%[LastModTime]
// varchar%". Only a column spelled in brackets and followed by one space and the type matches. The
// ALTER statements below use that spelling, so a column added at one start is found at the next.
bool BookDatabase::isExistsColumn(const std::string& table, const std::string& column, const std::string& type)
{
    return HasRow("select * from sqlite_master WHERE type = 'table' and name = ? and sql like ?",
                  {table, "%[" + column + "] " + type + "%"});
}

// Keeps the row with the lowest FileID for a path: of rows 3, 7 and 9 with the same FilePath, 7
// and 9 are deleted. A row whose FilePath is NULL equals nothing in the subquery and stays.
void BookDatabase::deleteSameFileInfo()
{
    Run("DELETE from FileInfo WHERE FileID > (SELECT min(FileID) FROM FileInfo AS B WHERE FileInfo.FilePath = "
        "B.FilePath)",
        {});
}

void BookDatabase::insertLastModTimetoFileInfo()
{
    if (!isExistsColumn("FileInfo", "LastModTime", "varchar"))
        Run("ALTER TABLE [FileInfo] ADD [LastModTime] varchar NULL", {});
}

void BookDatabase::insertFileDownloadInfo()
{
    if (!isExistsTable("FileDownloadInfo"))
        Run("Create TABLE MAIN.[FileDownloadInfo]([FileID] integer PRIMARY KEY UNIQUE NOT NULL,[Status] "
            "integer,[Process] float,[URL] varchar,[NetFlag] integer);",
            {});
}

// Runs at each open and sets all rows to status 0, so no download state from an earlier run
// survives a restart.
void BookDatabase::setDownloadingFileStatusToNone()
{
    Run("UPDATE FileDownloadInfo SET Status = ?", {0}, {kFailedLineDot, kFailedLineDot});
}

void BookDatabase::insertReadingProcessColumn()
{
    if (!isExistsColumn("FileHistoryInfo", "LastReadingProcess", "float"))
        Run("ALTER TABLE [FileHistoryInfo] ADD [LastReadingProcess] float NULL", {});
}

void BookDatabase::insertGroupPasswordtoFileGroupInfo()
{
    if (!isExistsColumn("FileGroupInfo", "GroupPassword", "varchar"))
        Run("ALTER TABLE [FileGroupInfo] ADD [GroupPassword] varchar", {});
}

// ---- helpers ----

int BookDatabase::Run(std::string_view sql, std::span<const CStoreValue> values, const CStoreFailureLines& lines,
                      const StoreRowReader& row, EStoreRows rows)
{
    // The Session lives until the return, so the row callback runs with the lock held and must not
    // call Run, HasRow or QueryInteger.
    Session session(*this);
    return StoreRun(session.store(), sql, values, lines, row, rows);
}

bool BookDatabase::HasRow(std::string_view sql, std::initializer_list<CStoreValue> values,
                          const CStoreFailureLines& lines)
{
    // The flag changes only when a row arrives, so a statement that fails reads the same as one
    // without rows.
    bool found = false;
    const auto read = [&found](const CStoreStatement&) { found = true; };
    Run(sql, values, lines, read, EStoreRows::kFirst);
    return found;
}

int64_t BookDatabase::QueryInteger(std::string_view sql, int64_t fallback)
{
    int64_t value = fallback;
    const auto read = [&value](const CStoreStatement& row) { value = row.ColumnInt64(0); };
    Run(sql, {}, {kFailedLine}, read, EStoreRows::kFirst);
    return value;
}

BookText BookDatabase::getPathRelative(const BookText& path) { return CMKDataBase::getPathRelative(path); }

// Cuts after the last "/Library/", so "/a/Library/Covers/x.png" becomes "Covers/x.png". A path
// without that folder, or with nothing behind it, comes back whole, and so does an already
// relative one.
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

// The folder is chosen by the text alone: a stored "OnlineShop/a.epub" goes under Caches, and a
// path without "OnlineShop/" goes under Documents. Whether the file exists is not checked.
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
    // Any ID other than the recent and local groups gets the download group's name, so callers
    // should pass fixed group IDs only.
    default:
        key = tablet ? u"STRING_BOOKSHELF_DOWNLOAD_IPAD" : u"STRING_BOOKSHELF_DOWNLOAD_IPHONE";
        break;
    }
    return pf::CBundle::Main().LocalizedString(key);
}

// Gives a book without an author a localized text naming its format. The format comes from the
// book's path, so the path must be set before this call; without a known format a missing author
// stays unset.
void BookDatabase::setBookInfoAuthor(const BookText& author, BookInfo& book) const
{
    const BookText format = BookFormatOfPath(book.path());
    // Dereferences the format, so it is called only where the format is known to be present. With
    // a localized text such as "%@ document" and the format "PDF" the result is "PDF document";
    // only the first placeholder is replaced.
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

// The source column decides which class is made, and the caller has to skip the null returned for
// an unknown source. The path is set early because setBookInfoAuthor reads it.
std::shared_ptr<BookInfo> BookDatabase::ReadBookRow(const CStoreStatement& statement) const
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
    // The cast relies on the classes made above for non-local sources, BookInfoElibrary included,
    // being kinds of BookInfoDownloaded.
    if (source != kBookSourceLocal && !statement.IsNull(7))
        static_cast<BookInfoDownloaded&>(*book).setIdentifier(pf::FromUTF8(statement.ColumnText(7)));
    return book;
}

void BookDatabase::SortBooks(BookInfoList& books, int32_t sortType)
{
    // For the other sort types the order that the SQL statement produced is left as it is.
    if (sortType != kSortByTitle && sortType != kSortByFileName)
        return;
    // The returned view points into the book's own text, so title() and relativePath() must return
    // references and the books must not change during the sort.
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
