// The library model: the one object between the screens and the book
// database. It knows where book files live, keeps the database in step with
// the book folders (rescans, the first start's import of old per-book
// lists), adds books handed to it, builds each book's title, author, page
// count and cover through the reading kit's document object, and forwards
// the screens' record, history and group requests to the database.
//
// The database file's place and the first start's template copy are static
// and link no kit (the front end's library command uses them alone); the
// operations that open books and draw covers are compiled apart.
//
// Threads: the rescan runs on a background thread of the library screen;
// the adds on their caller's. The model has no lock of its own: every
// statement takes the database's lock.
#pragma once

#include "Classes/BookManager/Library/BookDatabase.h"
#include "Platform/Graphics/Geometry.h"
#include "Platform/Graphics/Image.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

class OrviaKitDoc;
namespace pf {
class CView;
}

// A note, in UserData/Recording, naming the book whose record is being
// written, from its first record until its own values are in: a process
// killed in between leaves the note, and the next scan finishes the record.
class CRecordingNote {
public:
    explicit CRecordingNote(const std::u16string& path);
    ~CRecordingNote();
    CRecordingNote(const CRecordingNote&) = delete;
    CRecordingNote& operator=(const CRecordingNote&) = delete;
    static std::string Folder();

private:
    std::string m_note;
};

// What the library screen tells the model.
class ReadBookDataDelegate {
public:
    virtual ~ReadBookDataDelegate() = default;
    // The title the shelf shows for the book (its title, or its file name
    // when the reader chose file names for that format).
    virtual std::u16string getBookDisplayTitle(const BookInfo& book) = 0;
};

class BookSrcData {
public:
    // Notifications posted (no object) after a local or a downloaded book was
    // recorded.
    static constexpr const char16_t* kAddLocalBookNotification = u"BookDataAddLocalBookNotification";
    static constexpr const char16_t* kAddDownloadBookNotification = u"BookDataAddDownloadBookNotification";
    // The help book and the file that records its installed version.
    static constexpr const char* kHelpBookName = "HowtoMake.velm";
    static constexpr const char* kInitAppPlist = "initApp.plist";
    // The store sub-folders, under Caches (books) and mirrored under the
    // history folder (per-book files), in the order the rescan takes them.
    static constexpr const char* kStoreSubPaths[3] = {
        "/OnlineShop/Orvia/eLibrary/Velm", "/OnlineShop/Shucang/Books/PDF", "/OnlineShop/Shucang/Books/VELM"};
    static constexpr const char* kLocalBooksFolder = "LocalBooks";
    // Results of openBookPre beyond the kit's: no document, or not a book.
    static constexpr int32_t kPreOpenNoDocument = 100;

    BookSrcData() = default;
    BookSrcData(const BookSrcData&) = delete;
    BookSrcData& operator=(const BookSrcData&) = delete;

    // ---- the database file (static: no kit) ----
    // Library/UserData/Database/BookDatabase_v1_0.sqlite; the folder is made
    // when missing.
    static std::u16string getDatabasePath();
    // Copies the bundle's template "Database/BookDatabase_v1_0.sqlite" to
    // the database path when nothing is there: YES when this run made the
    // file (a first start), NO when a file or folder was there or the copy
    // failed (logged). The copy is written beside the target and renamed
    // into place, so a cut-off copy never stands as the database.
    static bool copyDatabaseToDocument();
    // The same from a given template file (the bundle's by default).
    static bool copyDatabaseToDocument(const std::string& templateFile);
    // The bundle's template, empty when the bundle has none.
    static std::string templatePath();

    // ---- construction ----
    // The database the model works on; the shared one when none is given
    // before initMembers (a test or a tool opens its own).
    void setDatabaseOpener(std::function<std::shared_ptr<BookDatabase>()> opener) { m_opener = std::move(opener); }
    // The template copied on a first start, the database opened, the help
    // book installed when the application's version is new.
    void initMembers();
    // The database alone, without the construction's first-start steps: for
    // a program that only forwards record and group requests.
    void useDatabase(std::shared_ptr<BookDatabase> database) { m_database = std::move(database); }
    BookDatabase* bookDatabaseQuery() const { return m_database.get(); }

    ReadBookDataDelegate* readBookdelegate() const { return m_readBookdelegate; }
    void setReadBookdelegate(ReadBookDataDelegate* delegate) { m_readBookdelegate = delegate; }
    int32_t currentGroupID() const { return m_currentGroupID; }
    void setCurrentGroupID(int32_t groupID) { m_currentGroupID = groupID; }
    bool bNeedUpdateData() const { return m_bNeedUpdateData; }

    // ---- folders and names (static: no kit) ----
    static std::string getBookDir();
    static std::string getDownloadBookDir();
    // The per-book folder of a book path (covers, old per-book lists); made
    // when missing.
    static std::u16string getPlistPathfromBookPath(const BookText& path);
    // 1 "/eLibrary/", 2 "/eBook/", 3 "/OnlineShop/", else 0; 1 for none.
    static int32_t getBookClassfier(const BookText& path);
    // The text after the last "/" (the extension stays).
    static BookText getFileNameByExt(const BookText& text);
    // The name cut at the first occurrence of ext, in any case.
    static BookText getFileNameNoExt(const BookText& name, std::u16string_view ext);
    // The path's last component without its extension.
    static std::u16string getBookIdentifier(std::u16string_view path);
    // "%@/%@.jpg": the per-book folder and the book's file name.
    // The cover's file name for a book's file name, within the name limit.
    static std::u16string coverFileName(const std::u16string& bookName);
    static std::u16string coverPathOfBook(const std::u16string& path);
    // The kit's document type of the path's extension: 0 VELM, 1 PDF, 2 TXT,
    // 3 EPUB, -1 another.
    static int32_t docTypeOfPath(std::u16string_view path);
    // The shelf record that fits the path (by its classifier).
    static std::shared_ptr<BookInfo> recordForPath(const std::u16string& path);

    // ---- rescans and imports ----
    bool checkBooks();
    bool checkUselessBookinfoRecord();
    bool updateLocalBooks();
    bool updateDownloadBooks();
    bool loadBooksFromDirName(const std::string& booksDir, const std::string& historyDir, const std::string& subPath);
    bool loadBooksFromDir(const std::string& booksDir, const std::string& plistDir);
    bool importFromPlistToDatabase(const std::string& booksDir, const std::string& plistDir,
                                   const std::string& fileName);
    void getBookBaseInfoFromPlist(const std::string& plistPath, const pf::CValue& dictionary, BookInfo& book);
    bool addLocalBook(const BookText& path);
    bool addDownloadBook(const BookText& path);

    // ---- book information through the kit ----
    int32_t openBookPre(const std::u16string& path, const std::optional<std::u16string>& password);
    std::shared_ptr<BookBaseFullInfo> generateBookFullInfo(const std::u16string& path);
    std::shared_ptr<BookBaseFullInfo> getDefaultBookFullInfo(const std::u16string& path);
    void generateVELMBookInfo(const std::u16string& plistDir, BookInfo& book, OrviaKitDoc* doc, int32_t docType);
    void generatePDFBookInfo(const std::u16string& plistDir, BookInfo& book, OrviaKitDoc* doc, int32_t docType);
    void generateTXTBookInfo(const std::u16string& plistDir, BookInfo& book, OrviaKitDoc* doc, int32_t docType);
    void generateePubBookInfo(const std::u16string& plistDir, BookInfo& book, OrviaKitDoc* doc, int32_t docType);
    void getBookPublisherAndDate(OrviaKitDoc* doc, BookBaseFullInfo& book);
    std::u16string displayTitle(const BookInfo& book) const;

    // ---- covers ----
    // The cover requests' sizes (VELM and PDF; EPUB), doubled on a screen of
    // scale above 1.
    static pf::CSize velmPdfCoverSize();
    static pf::CSize epubCoverSize();
    // The size an own cover is scaled to; none when it stays as it is.
    static std::optional<pf::CSize> coverScaledSize(pf::CSize image);
    pf::CImage getBookDefaultCoverImage(const std::u16string& title, const std::u16string& bookPath) const;
    static pf::CImage getSecrecyCoverImage(const pf::CImage& image);
    static pf::CImage getImageFromView(pf::CView& view);
    // The image as a JPEG of quality 1.0 written atomically to the book's
    // cover path (transparency over white); the record's coverPath is set
    // whether or not there was an image to write.
    static void writeCover(const pf::CImage& image, const std::u16string& coverPath, BookInfo& book);

    // ---- records, history and groups ----
    BookInfoList getBooksByGroupID(int32_t groupID)
    {
        return m_database->getBooksByGroupID(groupID).value_or(BookInfoList());
    }
    BookInfoList getBooksByGroup(BookGroupInfo& group) { return m_database->getBooksByGroup(group); }
    BookGroupList getBookGroupInfo() { return m_database->getFileGroupInfo(); }
    std::shared_ptr<BookGroupInfo> getBookGroupInfoByID(int32_t id) { return m_database->getFileGroupInfoByID(id); }
    std::shared_ptr<BookInfo> getBookInfoByPath(const std::u16string& p) { return m_database->getFileInfoByPath(p); }
    std::shared_ptr<BookBaseFullInfo> getBookBaseFullInfoByPath(const std::u16string& p)
    {
        return m_database->getFileBaseFullInfoByPath(p);
    }
    std::u16string getBookcoverPathByPath(const std::u16string& p) { return m_database->getBookcoverPathByPath(p); }
    int32_t getBookGroupIDByBookPath(const std::u16string& p) { return m_database->getBookGroupIDByBookPath(p); }
    int getNumberOfBooksInGroup(int32_t id) { return m_database->getNumberOfFilesInGroup(id); }
    bool deleteBookFromDataBase(const std::u16string& p) { return m_database->deleteFileInfoByPath(p); }
    bool insertBookFullInfoToDatabase(const BookBaseFullInfo& b) { return m_database->insertFileInfo(b); }
    bool updateBookInfo(const BookBaseFullInfo& b) { return m_database->updateFileInfo(b); }
    bool insertBookGroupInfo(const BookGroupInfo& g, int32_t order) { return m_database->insertGroupInfo(g, order); }
    bool updateGroupInfo(const BookGroupInfo& g, int32_t order) { return m_database->updateGroupInfo(g, order); }
    bool updateGroupInfoSortingType(const BookGroupInfo& g) { return m_database->updateGroupInfoSortingType(g); }
    int32_t getAutoGroupNameID() { return m_database->getAutoGroupNameID(); }
    bool updateBooksGroupID(const std::u16string& p, int32_t id) { return m_database->updateBooksGroupID(p, id); }
    bool isExistsAtGroupName(const std::u16string& name) { return m_database->isExistsAtGroupName(name); }
    bool resetBooksGroupByID(int32_t id) { return m_database->resetBooksGroupByID(id); }
    BookGroupList getGroupInfoRange(int first, int count) { return m_database->getGroupInfoRange(first, count); }
    int getGroupInfoPageIndex(int32_t id, int count) { return m_database->getGroupInfoPageIndex(id, count); }
    int getGroupInfoCount() { return m_database->getGroupInfoCount(); }
    std::u16string getDownloadBook(const BookText& identifier) { return m_database->getTheBookFrom(identifier); }
    std::shared_ptr<BookHistoryInfo> getTheBookHistory(const std::u16string& p, int32_t /*adaptReadingMode*/)
    {
        return m_database->getFileHistoryByPath(p);
    }
    bool updateHistoryInfo(const BookHistoryInfo& h) { return m_database->updateFileHistory(h); }
    bool getHasBookHistoryRecord() { return m_database->getHasFileHistoryRecord(); }
    std::shared_ptr<BookCropsInfo> getCropsInfoByPath(const std::u16string& p)
    {
        return m_database->getCropsInfoByPath(p);
    }
    bool updateCropsInfoByPath(const BookCropsInfo& c, const std::u16string& p)
    {
        return m_database->updateBookCropsInfo(c, p);
    }
    bool insertCropsInfoByPath(const BookCropsInfo& c, const std::u16string& p)
    {
        return m_database->insertBookCropsInfo(c, p);
    }
    BookInfoList searchBooksByKey(const BookText& key, int32_t sortType, int32_t groupID)
    {
        return m_database->searchBooksByKey(key, sortType, groupID).value_or(BookInfoList());
    }

    // The group's books back to their default groups, then the group gone.
    bool deleteGroupInfoByID(int32_t groupID);
    // The fraction of the book read, 0 to 1 (never NaN or infinite).
    float getReadingProcess(const std::u16string& path, int64_t totalProcess);
    // The same from the book's history record already read (none: nothing
    // read), for a caller that needs the record itself too.
    float getReadingProcess(const std::u16string& path, int64_t totalProcess, const BookHistoryInfo* history);
    // The pagination caches and every history record removed.
    void clearAllFileHistoryRecord();
    static void AddSkipBackupAttributeToFile(const BookText& path);
    // Installs the bundle's help book as Documents/HowtoMake.velm when no
    // version was recorded or the bundle's orders after it (as text).
    static bool copyHelpDoctoDocument();
    // The bundle's help book, empty when the bundle has none.
    static std::string helpBookPath();
    static std::string getOppointedPlistPath();

    // ---- file-sharing synchronisation (BookSrcDataSync.cpp) ----
    // Files copied into Documents, or removed from it, while the application
    // runs: a pass finds removals (then a rescan) or waits for arriving
    // books to stop growing (then a rescan once all are accounted for, else
    // another pass). Passes run one at a time on a background thread; the
    // library screen's calls are handed to the main thread.
    struct SharingCalls {
        std::function<void()> checkBookState;
        std::function<void()> directoryDidChange;
    };
    // Set on the main thread before the first pass.
    void setSharingCalls(SharingCalls calls);
    // On the main thread: the flag set and a pass started, unless one runs.
    bool startSharingPass();
    // One pass, on the calling (background) thread.
    void importBookFromiTunesCompleted();
    bool scanDeleteBooksByiTunes();
    void scanUploadBooksByiTunes();
    void checkBookUploadStatus(const std::string& path);
    bool isUploadingByiTunes() const;
    void setIsUploadingByiTunes(bool on);
    int iTunesUploadFilesCount() const;
    void setITunesUploadFilesCount(int count);
    // Passes started and not yet ended (a test drives its clock until 0).
    int sharingPassesRunning() const;
    // Held while a book's record and file go, and while a scan checks a
    // file and writes its record: a scan on its own thread never records a
    // book again that the main thread is deleting under it.
    std::mutex& recordGuard() const { return m_recordGuard; }

private:
    // The folder scan's step for one book not yet recorded, into the group
    // for new books or the record's own; false when the book is gone.
    bool RecordNewBook(const std::u16string& path, bool toNewGroup);
    // The book's own values into the record a stopped scan left half-written,
    // keeping its group and date.
    bool CompleteRecord(const std::u16string& path);
    // Finishes the records whose recording notes a killed process left.
    bool FinishStoppedRecords();
    // Removes the temporary covers of writes that never finished.
    static void RemoveDeadCoverWrites(const std::string& coverDir);
    // The group a new book goes to: currentGroupID, or 1 for 0 and 2.
    int32_t GroupForNewBook() const;
    // The default cover for the record written to its cover path, with the
    // lock badge when asked.
    void WriteDefaultCover(BookInfo& book, const std::u16string& plistDir, bool locked) const;
    // The own cover fitted to the shelf and written, or the default cover
    // when it has no area.
    void WriteScaledCover(const pf::CImage& cover, const std::u16string& plistDir, BookInfo& book) const;
    // The picture written as the cover, or the default cover without one.
    void WriteCoverOrDefault(const pf::CImage& cover, const std::u16string& plistDir, BookInfo& book) const;

    std::function<std::shared_ptr<BookDatabase>()> m_opener;
    std::shared_ptr<BookDatabase> m_database;
    ReadBookDataDelegate* m_readBookdelegate = nullptr;
    int32_t m_currentGroupID = kLocalGroupID;
    bool m_bNeedUpdateData = false;
    // The file-sharing synchronisation's state, shared with its passes.
    std::shared_ptr<class CSharingSync> m_sync;
    std::shared_ptr<class CSharingSync> Sync();
    mutable std::mutex m_recordGuard;
};
