// The library model's construction, its rescan of the book folders, the
// first start's import of old per-book lists, and the two ways a book is
// added (a local import, a store download).
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Graphics/Image.h"

#include <cmath>
#include <ctime>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A note names one book's path.
constexpr size_t kMaxNoteBytes = 64 * 1024;

// A cover's temporary file of the earlier kind, which does not name its
// writer, lives for the moment between its write and its rename: one this
// old belongs to no running write.
constexpr std::time_t kDeadWriteSeconds = 10;

// An old per-book list holds a few keys and a cover picture.
constexpr size_t kMaxLegacyListBytes = size_t(32) << 20;
constexpr int kMaxLegacyListDepth = 8;

// ".NAME.jpg.SECONDS-COUNTER": the name a cover's write took before its
// rename until writes named their process (a cover itself ends in ".jpg").
bool IsCoverWriteName(std::string_view name)
{
    constexpr std::string_view kMark = ".jpg.";
    const size_t mark = name.rfind(kMark);
    if (name.empty() || name[0] != '.' || mark == std::string_view::npos || mark == 0)
        return false;
    const std::string_view stamp = name.substr(mark + kMark.size());
    const size_t dash = stamp.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash + 1 == stamp.size())
        return false;
    for (size_t i = 0; i < stamp.size(); ++i)
        if (i != dash && (stamp[i] < '0' || stamp[i] > '9'))
            return false;
    return true;
}

bool IsBookName(std::u16string_view name) { return BookFormatOfPath(name).has_value(); }

void Post(const char16_t* name) { pf::CNotificationCenter::Default().Post(pf::CNotification{name, nullptr, {}, {}}); }

BookText TextOrNone(const pf::CValue& dictionary, std::u16string_view key)
{
    const pf::CValue value = dictionary.Get(key);
    if (value.Kind() != pf::EValueKind::kText)
        return std::nullopt;
    return value.AsText();
}

std::optional<int64_t> IntegerOrNone(const pf::CValue& dictionary, std::u16string_view key, bool unsignedValue)
{
    const pf::CValue value = dictionary.Get(key);
    if (value.Kind() != pf::EValueKind::kInteger)
        return std::nullopt;
    if (unsignedValue && value.IsUnsigned()) {
        // The history column is signed: an offset past it is no offset of a
        // real file.
        const uint64_t offset = value.AsUnsigned();
        return offset > uint64_t(std::numeric_limits<int64_t>::max()) ? std::numeric_limits<int64_t>::max()
                                                                      : static_cast<int64_t>(offset);
    }
    return value.AsInteger();
}

std::optional<double> RealOrNone(const pf::CValue& dictionary, std::u16string_view key)
{
    const pf::CValue value = dictionary.Get(key);
    if (value.Kind() != pf::EValueKind::kReal && value.Kind() != pf::EValueKind::kInteger)
        return std::nullopt;
    const double real = value.AsReal();
    return std::isfinite(real) ? std::optional<double>(real) : std::nullopt;
}

} // namespace

CRecordingNote::CRecordingNote(const std::u16string& path)
{
    const std::string folder = Folder();
    pf::CFileManager::MakeFolder(folder, true);
    std::string pattern = folder + "/book-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    const std::string text = pf::ToUTF8(path);
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    if (::close(fd) == 0 && written)
        m_note = pattern;
    else
        ::unlink(pattern.c_str());
}

CRecordingNote::~CRecordingNote()
{
    if (!m_note.empty())
        ::unlink(m_note.c_str());
}

std::string CRecordingNote::Folder() { return ORGloble::getUserDataPath() + "/Recording"; }

void BookSrcData::initMembers()
{
    m_currentGroupID = kLocalGroupID;
    m_bNeedUpdateData = copyDatabaseToDocument();
    m_database = m_opener ? m_opener() : BookDatabase::database();
    if (copyHelpDoctoDocument())
        m_database->deleteUserGuideAndHelpDocRecord();
    setITunesUploadFilesCount(0);
    setIsUploadingByiTunes(false);
}

int32_t BookSrcData::GroupForNewBook() const
{
    return m_currentGroupID == kRecentGroupID || m_currentGroupID == kDownloadGroupID ? kLocalGroupID
                                                                                      : m_currentGroupID;
}

bool BookSrcData::checkBooks()
{
    // The library's own lists (preferences, settings, the last book) are
    // written atomically too: what a killed writer left of them goes here,
    // the covers' with each book folder.
    for (const std::string& folder : {ORGloble::getLibraryPath() + "/Preferences", ORGloble::getUserSettingDataPath(),
                                      ORGloble::getUserHistoryPath()})
        pf::RemoveAbandonedWrites(folder);
    const bool stopped = FinishStoppedRecords();
    const bool stale = checkUselessBookinfoRecord();
    const bool local = updateLocalBooks();
    const bool downloaded = updateDownloadBooks();
    return stopped || stale || local || downloaded;
}

bool BookSrcData::checkUselessBookinfoRecord()
{
    const std::optional<BookInfoList> candidates = m_database->getUselessFilePathArray();
    if (!candidates)
        return false;
    for (const std::shared_ptr<BookInfo>& book : *candidates) {
        if (pf::CFileManager::Exists(pf::ToUTF8(book->path())))
            continue;
        pf::Log(pf::ELogLevel::kInfo, "checkUselessBookinfoRecord");
        m_database->deleteFileInfoByPath(book->path());
        if (book->coverPath())
            pf::CFileManager::Remove(pf::ToUTF8(*book->coverPath()));
    }
    return true;
}

bool BookSrcData::updateLocalBooks()
{
    const std::string plistDir = ORGloble::getUserHistoryPath() + "/" + kLocalBooksFolder;
    if (!pf::CFileManager::Exists(plistDir))
        pf::CFileManager::MakeFolder(plistDir, true);
    return loadBooksFromDir(getBookDir(), plistDir);
}

bool BookSrcData::updateDownloadBooks()
{
    bool any = false;
    for (const char* subPath : kStoreSubPaths)
        any = loadBooksFromDirName(getDownloadBookDir(), ORGloble::getUserHistoryPath(), subPath) || any;
    return any;
}

bool BookSrcData::loadBooksFromDirName(const std::string& booksDir, const std::string& historyDir,
                                       const std::string& subPath)
{
    const std::string plistDir = historyDir + subPath;
    const std::string books = booksDir + subPath;
    if (!pf::CFileManager::Exists(plistDir) || !pf::CFileManager::Exists(books))
        return false;
    return loadBooksFromDir(books, plistDir);
}

bool BookSrcData::loadBooksFromDir(const std::string& booksDir, const std::string& plistDir)
{
    // Books lie directly in the folder: the names of its own entries are
    // all a deep walk would keep.
    std::vector<std::string> names;
    if (pf::CFileManager::List(booksDir, names) != 0)
        return false;
    RemoveDeadCoverWrites(plistDir);
    bool result = false;
    for (const std::string& name : names) {
        // Names on this system are bytes: one that is no UTF-8 cannot be
        // stored or shown as the same name.
        const std::optional<std::u16string> text = pf::FromUTF8Strict(name);
        if (!text) {
            pf::Log(pf::ELogLevel::kInfo, "skipped a file whose name is not UTF-8 in " + booksDir);
            continue;
        }
        if (!IsBookName(*text))
            continue;
        if (m_bNeedUpdateData) {
            result = importFromPlistToDatabase(booksDir, plistDir, name) || result;
            continue;
        }
        const std::u16string path = pf::FromUTF8(booksDir) + u"/" + *text;
        if (m_database->fileExistsAtPathInDatabase(path))
            continue;
        bool folder = false;
        if (!pf::CFileManager::Exists(booksDir + "/" + name, &folder) || folder)
            continue;
        result = RecordNewBook(path, true) || result;
    }
    return result;
}

bool BookSrcData::RecordNewBook(const std::u16string& path, bool toNewGroup)
{
    const std::string file = pf::ToUTF8(path);
    const CRecordingNote note(path);
    {
        // The book may have been deleted since the folder was listed.
        const std::lock_guard<std::mutex> hold(m_recordGuard);
        if (!pf::CFileManager::Exists(file))
            return false;
        pf::Log(pf::ELogLevel::kInfo, "not fileExistsAtPathInDatabase " + file);
        if (const std::shared_ptr<BookBaseFullInfo> first = getDefaultBookFullInfo(path))
            m_database->insertFileInfo(*first);
    }
    // Opening the book takes long: a deletion may come meanwhile.
    const std::shared_ptr<BookBaseFullInfo> full = generateBookFullInfo(path);
    const std::lock_guard<std::mutex> hold(m_recordGuard);
    if (!pf::CFileManager::Exists(file)) {
        m_database->deleteFileInfoByPath(path);
        return true;
    }
    if (full) {
        if (toNewGroup)
            full->setGroupID(GroupForNewBook());
        m_database->updateFileInfo(*full);
    }
    return true;
}

bool BookSrcData::FinishStoppedRecords()
{
    const std::string folder = CRecordingNote::Folder();
    std::vector<std::string> names;
    if (pf::CFileManager::List(folder, names) != 0)
        return false;
    bool any = false;
    for (const std::string& name : names) {
        const std::string note = folder + "/" + name;
        std::string path;
        if (pf::ReadWholeFile(note, kMaxNoteBytes, path) == 0 && !path.empty()) {
            const std::u16string book = pf::FromUTF8(path);
            if (m_database->fileExistsAtPathInDatabase(book))
                any = CompleteRecord(book) || any;
        }
        pf::CFileManager::Remove(note);
    }
    return any;
}

bool BookSrcData::CompleteRecord(const std::u16string& path)
{
    const std::shared_ptr<BookBaseFullInfo> full = generateBookFullInfo(path);
    const std::lock_guard<std::mutex> hold(m_recordGuard);
    if (!full || !pf::CFileManager::Exists(pf::ToUTF8(path)))
        return false;
    full->setGroupID(m_database->getBookGroupIDByBookPath(path));
    if (const std::shared_ptr<BookBaseFullInfo> stored = m_database->getFileBaseFullInfoByPath(path))
        full->setDate(stored->date());
    m_database->updateFileInfo(*full);
    return true;
}

void BookSrcData::RemoveDeadCoverWrites(const std::string& coverDir)
{
    // A write killed between its temporary file's link and its rename
    // leaves the whole file under the temporary name; the name says which
    // process wrote it, and one gone cannot finish it.
    pf::RemoveAbandonedWrites(coverDir);
    std::vector<std::string> names;
    if (pf::CFileManager::List(coverDir, names) != 0)
        return;
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : names) {
        // Earlier writes took ".NAME.jpg.STAMP" and renamed it in place at
        // once; such a name that has stood a while was left by a process
        // that ended in the middle of the write.
        if (!IsCoverWriteName(name))
            continue;
        const std::string file = coverDir + "/" + name;
        struct stat st {};
        if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - st.st_mtime >= kDeadWriteSeconds)
            pf::CFileManager::Remove(file);
    }
}

bool BookSrcData::importFromPlistToDatabase(const std::string& booksDir, const std::string& plistDir,
                                            const std::string& fileName)
{
    const std::string list = plistDir + "/" + fileName + ".plist";
    const std::u16string path = pf::FromUTF8(booksDir + "/" + fileName);
    if (pf::CFileManager::Exists(list)) {
        pf::CValue entries;
        pf::CPlistLimits limits;
        limits.maxBytes = kMaxLegacyListBytes;
        limits.maxDepth = kMaxLegacyListDepth;
        if (pf::ReadPlistFile(list, entries, limits) == 0 && entries.Kind() == pf::EValueKind::kArray &&
            entries.Count() == 1 && entries.At(0).Kind() == pf::EValueKind::kDictionary) {
            const std::lock_guard<std::mutex> hold(m_recordGuard);
            if (pf::CFileManager::Exists(pf::ToUTF8(path))) {
                const std::shared_ptr<BookInfo> book = recordForPath(path);
                getBookBaseInfoFromPlist(list, entries.At(0), *book);
            }
        }
        pf::CFileManager::Remove(list);
        return false;
    }
    if (m_database->fileExistsAtPathInDatabase(path))
        return false;
    return RecordNewBook(path, false);
}

void BookSrcData::getBookBaseInfoFromPlist(const std::string& plistPath, const pf::CValue& dictionary, BookInfo& book)
{
    const std::u16string name = getFileNameByExt(book.path()).value_or(u"");
    book.setTitle(TextOrNone(dictionary, u"title"));
    // A list without a title gives the title a new record would get.
    if (!book.title() || book.title()->empty())
        book.setTitle(getFileNameNoExt(name, u"."));
    book.setAuthor(TextOrNone(dictionary, u"author"));

    const size_t slash = plistPath.find_last_of('/');
    const std::u16string folder = pf::FromUTF8(slash == std::string::npos ? std::string() : plistPath.substr(0, slash));
    const std::u16string coverPath = folder + u"/" + coverFileName(name);
    const bool txt = BookFormatOfPath(book.path()) == u"TXT";
    const pf::CValue image = dictionary.Get(u"image");
    pf::CImage cover;
    if (image.Kind() == pf::EValueKind::kData && image.DataBytes() != nullptr && !image.DataBytes()->empty())
        cover = pf::CImage::FromData(image.DataBytes()->data(), image.DataBytes()->size());
    if (cover) {
        writeCover(cover, coverPath, book);
    } else if (image.Kind() != pf::EValueKind::kNull || txt || !pf::CFileManager::Exists(pf::ToUTF8(coverPath))) {
        // A picture that does not decode gets the default cover too.
        writeCover(getBookDefaultCoverImage(displayTitle(book), book.path()), coverPath, book);
    }
    book.setCoverPath(coverPath);
    book.setTotalNo(IntegerOrNone(dictionary, u"totalNo", false));

    BookBaseFullInfo full;
    full.setBookInfo(&book);
    if (full.format() == u"VELM")
        getBookPublisherAndDate(nullptr, full);
    m_database->insertFileInfo(full);

    BookHistoryInfo history(book.path());
    history.readingMode = IntegerOrNone(dictionary, u"isReflow", false);
    history.curPageNo = IntegerOrNone(dictionary, u"pageNo", false);
    history.reflowScale = RealOrNone(dictionary, u"reflowScale");
    history.reflowStartParaIndex = IntegerOrNone(dictionary, u"reflowStartParaIndex", txt);
    history.reflowStartElemIndex = IntegerOrNone(dictionary, u"reflowStartElemIndex", false);
    m_database->insertFileHistory(history);
}

bool BookSrcData::addLocalBook(const BookText& path)
{
    if (!path)
        return false;
    if (m_database->fileExistsAtPathInDatabase(*path))
        m_database->deleteFileInfoByPath(*path);
    const CRecordingNote note(*path);
    if (const std::shared_ptr<BookBaseFullInfo> first = getDefaultBookFullInfo(*path))
        m_database->insertFileInfo(*first);
    const std::shared_ptr<BookBaseFullInfo> full = generateBookFullInfo(*path);
    if (!full)
        return false;
    full->setGroupID(GroupForNewBook());
    m_database->updateFileInfo(*full);
    Post(kAddLocalBookNotification);
    return true;
}

bool BookSrcData::addDownloadBook(const BookText& path)
{
    if (!path)
        return false;
    if (!m_database->fileExistsAtPathInDatabase(*path)) {
        if (const std::shared_ptr<BookBaseFullInfo> first = getDefaultBookFullInfo(*path)) {
            first->setDate(pf::CDate::Now().Description());
            m_database->insertFileInfo(*first);
        }
        return false;
    }
    if (!pf::CFileManager::Exists(pf::ToUTF8(*path)))
        return false;
    const std::shared_ptr<BookBaseFullInfo> full = generateBookFullInfo(*path);
    if (!full)
        return false;
    // A file that names no title, author or publisher of its own (a TXT
    // book, a PDF without information) keeps the store's, which the book's
    // first record took when its download started.
    if (const std::shared_ptr<BookInfo> stored = m_database->getFileInfoByPath(*path)) {
        const BookText fileName = getFileNameNoExt(getFileNameByExt(*path), u".");
        if ((!full->title() || full->title()->empty() || full->title() == fileName) && stored->title())
            full->setTitle(stored->title());
        if ((!full->author() || full->author()->empty()) && stored->author())
            full->setAuthor(stored->author());
        if ((!full->publisher() || full->publisher()->empty()) && stored->publisher())
            full->setPublisher(stored->publisher());
    }
    m_database->updateFileInfo(*full);
    AddSkipBackupAttributeToFile(*path);
    Post(kAddDownloadBookNotification);
    return true;
}
