// The value records that carry a book between the book database, the
// library model and the screens: a book of a group (BookInfo and the store
// books), a whole FileInfo row (BookBaseFullInfo), a group, a reading
// position, a download state. Records hold data only and carry no lock: one
// is made and filled on one thread and then handed on. Texts are platform
// text; an absent text or number is std::nullopt.
#pragma once

#include "Classes/Kit/Core/BookCropsInfo.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

using BookText = std::optional<std::u16string>;

// Book sources (column FileSourceID).
enum EBookSource : int32_t {
    kBookSourceLocal = 0,
    kBookSourceElibrary = 1,
    kBookSourceEBook = 2,
    kBookSourceOnlineShop = 3
};

// Sort types of a group (eSortType).
enum EBookSortType : int32_t {
    kSortByDateAdded = 0,
    kSortByTitle = 1,
    kSortByAuthor = 2,
    kSortByPublisher = 3,
    kSortByFileSize = 4,
    kSortByLastReading = 5,
    kSortByFileName = 6,
};

// The group ids the system knows.
constexpr int32_t kRecentGroupID = 0;
constexpr int32_t kLocalGroupID = 1;
constexpr int32_t kDownloadGroupID = 2;

// "VELM", "PDF", "TXT" or "EPUB" for the path's extension in any case; none
// for another extension.
BookText BookFormatOfPath(std::u16string_view path);

class BookInfo {
public:
    BookInfo() = default;
    explicit BookInfo(std::u16string path) : m_path(std::move(path)) {}
    virtual ~BookInfo() = default;

    int32_t order() const { return m_order; }
    void setOrder(int32_t v) { m_order = v; }
    const std::u16string& path() const { return m_path; }
    void setPath(std::u16string v) { m_path = std::move(v); }
    const BookText& relativePath() const { return m_relativePath; }
    void setRelativePath(BookText v) { m_relativePath = std::move(v); }
    const BookText& title() const { return m_title; }
    void setTitle(BookText v) { m_title = std::move(v); }
    const BookText& author() const { return m_author; }
    void setAuthor(BookText v) { m_author = std::move(v); }
    const BookText& coverPath() const { return m_coverPath; }
    void setCoverPath(BookText v) { m_coverPath = std::move(v); }
    int32_t classifier() const { return m_classifier; }
    void setClassifier(int32_t v) { m_classifier = v; }
    const std::optional<int64_t>& totalNo() const { return m_totalNo; }
    void setTotalNo(std::optional<int64_t> v) { m_totalNo = v; }
    const BookText& identifer() const { return m_identifer; }
    void setIdentifer(BookText v) { m_identifer = std::move(v); }
    const BookText& publisher() const { return m_publisher; }
    void setPublisher(BookText v) { m_publisher = std::move(v); }
    bool isDownloadFile() const { return m_isDownloadFile; }
    void setIsDownloadFile(bool v) { m_isDownloadFile = v; }
    bool isDownloading() const { return m_isDownloading; }
    void setIsDownloading(bool v) { m_isDownloading = v; }

    // The store identifier of a store book; none for a local one.
    virtual const BookText* storeIdentifier() const { return nullptr; }

private:
    int32_t m_order = 0;
    std::u16string m_path;
    BookText m_relativePath;
    BookText m_title;
    BookText m_author;
    BookText m_coverPath;
    int32_t m_classifier = 0;
    std::optional<int64_t> m_totalNo;
    BookText m_identifer;
    BookText m_publisher;
    bool m_isDownloadFile = false;
    bool m_isDownloading = false;
};

// A book that came from a store (classifier 2 or 3; 1 through its subclass).
class BookInfoDownloaded : public BookInfo {
public:
    using BookInfo::BookInfo;
    const BookText& identifier() const { return m_identifier; }
    void setIdentifier(BookText v) { m_identifier = std::move(v); }
    const BookText* storeIdentifier() const override { return &m_identifier; }

private:
    BookText m_identifier;
};

// A book of the library store (classifier 1).
class BookInfoElibrary : public BookInfoDownloaded {
public:
    using BookInfoDownloaded::BookInfoDownloaded;
};

// A whole FileInfo row: inserts, updates, the detail screen.
class BookBaseFullInfo : public BookInfo {
public:
    BookBaseFullInfo() = default;
    // The format follows from the path's extension.
    explicit BookBaseFullInfo(std::u16string path);

    const BookText& identifier() const { return m_identifier; }
    void setIdentifier(BookText v) { m_identifier = std::move(v); }
    const BookText& format() const { return m_format; }
    void setFormat(BookText v) { m_format = std::move(v); }
    const BookText& publisherDate() const { return m_publisherDate; }
    void setPublisherDate(BookText v) { m_publisherDate = std::move(v); }
    // The time added in the stored text form ("yyyy-MM-dd HH:mm:ss +0000").
    const BookText& date() const { return m_date; }
    void setDate(BookText v) { m_date = std::move(v); }
    int32_t fileSize() const { return m_fileSize; }
    void setFileSize(int32_t v) { m_fileSize = v; }
    int32_t groupID() const { return m_groupID; }
    void setGroupID(int32_t v) { m_groupID = v; }

    // Fills the record from a shelf record; nothing for none or a source
    // without a path.
    void setBookInfo(const BookInfo* source);

private:
    BookText m_identifier;
    BookText m_format;
    BookText m_publisherDate;
    BookText m_date;
    int32_t m_fileSize = 0;
    int32_t m_groupID = 0;
};

class BookGroupInfo {
public:
    int32_t groupID() const { return m_groupID; }
    void setGroupID(int32_t v) { m_groupID = v; }
    const BookText& groupName() const { return m_groupName; }
    void setGroupName(BookText v) { m_groupName = std::move(v); }
    int32_t eSortType() const { return m_eSortType; }
    void setESortType(int32_t v) { m_eSortType = v; }
    // The passcode; none for a group without one.
    const BookText& _groupPassword() const { return m_groupPassword; }
    void set_groupPassword(BookText v) { m_groupPassword = std::move(v); }
    // Where the group's row stands on the group table screen (memory only).
    struct IndexPath {
        int section = 0;
        int row = 0;
    };
    const IndexPath& _indexPathInTableView() const { return m_indexPath; }
    void set_indexPathInTableView(IndexPath v) { m_indexPath = v; }

private:
    int32_t m_groupID = kLocalGroupID;
    BookText m_groupName;
    int32_t m_eSortType = 0;
    BookText m_groupPassword;
    IndexPath m_indexPath;
};

// The saved reading position of one book.
struct BookHistoryInfo {
    BookHistoryInfo() = default;
    explicit BookHistoryInfo(std::u16string bookPath) : path(std::move(bookPath)) {}

    std::u16string path;
    std::optional<int64_t> readingMode;
    std::optional<int64_t> curPageNo;
    std::optional<int64_t> reflowStartParaIndex;
    std::optional<int64_t> reflowStartElemIndex;
    std::optional<double> reflowScale;
    std::optional<double> fixedScale;
    BookText date;
    float readingProcess = 0;
};

// The page crops of one book: the kit's record, which the reading screen
// hands to the kit as it is.
using BookCropsInfo = CMKBookCropsInfo;

// The download state of one book.
struct BookDownloadingInfo {
    BookDownloadingInfo() = default;
    explicit BookDownloadingInfo(std::u16string bookPath, int32_t status = 0, float progress = 0, BookText url = {},
                                 int32_t netFlag = 0)
        : path(std::move(bookPath)), eStatus(status), process(progress), strURL(std::move(url)), nNetFlag(netFlag)
    {
    }

    std::u16string path;
    int32_t eStatus = 0;
    float process = 0;
    BookText strURL;
    int32_t nNetFlag = 0;
};
