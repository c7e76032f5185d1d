// The library model's folders and file names, and its record, history and
// group operations that do more than forward (reading progress, clearing
// the history, removing a group, the help book). Nothing here opens a book,
// so the front end's library command links it without the kit.
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Kit/Engines/Base/BookFormats.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/FileNames.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr const char* kLibraryStoreSubPath = BookSrcData::kStoreSubPaths[0];
constexpr const char* kShucangBooks = "/OnlineShop/Shucang/Books/";
constexpr const char* kPagesBreakFolder = "PagesBreak";
constexpr const char* kOppointedPlist = "oppointed.plist";

// Letter case counts here, unlike in FindFolded: "/ebook/" does not match "/eBook/".
bool Contains(std::u16string_view text, const char* ascii)
{
    return text.find(pf::FromUTF8(ascii)) != std::u16string_view::npos;
}

// Only A to Z are folded; accented and other letters compare as they are.
char16_t FoldAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

// The first place of needle in text, ASCII letters compared in any case.
size_t FindFolded(std::u16string_view text, std::u16string_view needle)
{
    // An empty needle is found at 0, so getFileNameNoExt with an empty extension returns an empty
    // name, not the whole one.
    if (needle.empty())
        return 0;
    const auto found = std::search(text.begin(), text.end(), needle.begin(), needle.end(),
                                   [](char16_t a, char16_t b) { return FoldAscii(a) == FoldAscii(b); });
    return found == text.end() ? std::u16string_view::npos : static_cast<size_t>(found - text.begin());
}

void MakeFolder(const std::string& folder)
{
    if (pf::CFileManager::Exists(folder))
        return;
    std::string error;
    // The folder may have been created by another thread since the first check, so a failure
    // counts only if it is still absent. It is then logged and not reported to the caller.
    if (pf::CFileManager::MakeFolder(folder, true, &error) != 0 && !pf::CFileManager::Exists(folder))
        pf::Log(pf::ELogLevel::kError, "Error:" + error);
}

// A fraction for the shelf: NaN, infinities and values outside 0..1 never
// reach the progress ring.
float ClampedProgress(double value)
{
    if (!std::isfinite(value))
        return 0;
    return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

} // namespace

std::string BookSrcData::getBookDir() { return ORGloble::getDocumentsPath(); }

std::string BookSrcData::getDownloadBookDir() { return ORGloble::getCachesPath(); }

// Maps a book's path to the history folder that holds its files, and creates that folder if
// needed, so even a plain lookup touches the disk. An absent path belongs to the library store.
std::u16string BookSrcData::getPlistPathfromBookPath(const BookText& path)
{
    const std::string history = ORGloble::getUserHistoryPath();
    std::string folder;
    if (!path || Contains(*path, kLibraryStoreSubPath))
        folder = history + kLibraryStoreSubPath;
    else if (Contains(*path, kShucangBooks))
        folder = history + kShucangBooks;
    else
        folder = history + "/" + BookSrcData::kLocalBooksFolder;
    MakeFolder(folder);
    return pf::FromUTF8(folder);
}

// The first match wins, so the order matters: a path with both "/eBook/" and "/OnlineShop/" counts
// as eBook. An absent path counts as a library book, in line with getPlistPathfromBookPath.
int32_t BookSrcData::getBookClassfier(const BookText& path)
{
    if (!path || Contains(*path, "/eLibrary/"))
        return kBookSourceElibrary;
    if (Contains(*path, "/eBook/"))
        return kBookSourceEBook;
    if (Contains(*path, "/OnlineShop/"))
        return kBookSourceOnlineShop;
    return kBookSourceLocal;
}

// Despite the name, this returns the last part of the path with its extension. Text without a
// slash comes back whole, and text ending in a slash gives an empty name.
BookText BookSrcData::getFileNameByExt(const BookText& text)
{
    if (!text)
        return std::nullopt;
    const size_t slash = text->find_last_of(u'/');
    return slash == std::u16string::npos ? *text : text->substr(slash + 1);
}

// Cuts at the first match, not the last: "a.pdf.pdf" without ".pdf" gives "a". The match need not
// stand at the end of the name.
BookText BookSrcData::getFileNameNoExt(const BookText& name, std::u16string_view ext)
{
    if (!name)
        return std::nullopt;
    const size_t at = FindFolded(*name, ext);
    return at == std::u16string_view::npos ? *name : name->substr(0, at);
}

// The identifier drops only what follows the last dot, so "/x/a.b.epub" gives "a.b", where
// getFileNameNoExt with "." would give "a".
std::u16string BookSrcData::getBookIdentifier(std::u16string_view path)
{
    const size_t slash = path.find_last_of(u'/');
    std::u16string_view name = slash == std::u16string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(u'.');
    if (dot != std::u16string_view::npos)
        name = name.substr(0, dot);
    return std::u16string(name);
}

// Builds the path from the same folder and file name rules as the cover writers, so the two have
// to change together or covers are no longer found.
std::u16string BookSrcData::coverPathOfBook(const std::u16string& path)
{
    return getPlistPathfromBookPath(path) + u"/" + coverFileName(getFileNameByExt(path).value_or(u""));
}

std::u16string BookSrcData::coverFileName(const std::u16string& bookName)
{
    return pf::FromUTF8(pf::FitFileName(pf::ToUTF8(bookName), ".jpg"));
}

// -1 stands for an unsupported format, and callers test for a negative value before going on.
int32_t BookSrcData::docTypeOfPath(std::u16string_view path)
{
    const CMKBookFormat* format = CMKBookFormatOfPath(path);
    return format != nullptr ? format->docType : -1;
}

// Chooses the record class by where the book lies. The record is new and holds only what the path
// tells; nothing is read from the database.
std::shared_ptr<BookInfo> BookSrcData::recordForPath(const std::u16string& path)
{
    const int32_t classifier = getBookClassfier(path);
    std::shared_ptr<BookInfo> book;
    if (classifier == kBookSourceEBook || classifier == kBookSourceOnlineShop)
        book = std::make_shared<BookInfoDownloaded>(path);
    else if (classifier == kBookSourceElibrary)
        book = std::make_shared<BookInfoElibrary>(path);
    else
        book = std::make_shared<BookInfo>(path);
    book->setClassifier(classifier);
    // The cast is unchecked: it needs both classes made above for books that are not local to
    // derive from BookInfoDownloaded. A new classifier value that falls into the plain BookInfo
    // branch would break this.
    if (classifier != kBookSourceLocal)
        static_cast<BookInfoDownloaded&>(*book).setIdentifier(getBookIdentifier(path));
    return book;
}

bool BookSrcData::deleteGroupInfoByID(int32_t groupID)
{
    // The group's books are reset while the group still exists, so none is left pointing at a
    // deleted one. Only the result of the deletion is returned.
    m_database->resetBooksGroupByID(groupID);
    return m_database->deleteGroupInfoByID(groupID);
}

float BookSrcData::getReadingProcess(const std::u16string& path, int64_t totalProcess)
{
    const std::shared_ptr<BookHistoryInfo> history = m_database->getFileHistoryByPath(path);
    return getReadingProcess(path, totalProcess, history.get());
}

float BookSrcData::getReadingProcess(const std::u16string& path, int64_t totalProcess, const BookHistoryInfo* history)
{
    // A book without history has not been opened, so its progress is 0.
    if (!history)
        return 0;
    const BookText format = BookFormatOfPath(path);
    // For EPUB the stored fraction is the progress, and totalProcess plays no part.
    if (format == u"EPUB")
        return ClampedProgress(history->readingProcess);
    const double page = static_cast<double>(history->curPageNo.value_or(0));
    if (format == u"TXT") {
        // The stored fraction is used unless it is practically zero while a page is recorded. Only
        // then is progress worked out from the page and the total in the database: page 30 of 120
        // gives 0.25.
        if (std::fabs(history->readingProcess) >= 1e-6 || std::fabs(page) < 1e-6)
            return ClampedProgress(history->readingProcess);
        const std::shared_ptr<BookInfo> book = m_database->getFileInfoByPath(path);
        const int64_t total = book ? book->totalNo().value_or(0) : 0;
        return total > 0 ? ClampedProgress(page / static_cast<double>(total)) : 0.0f;
    }
    // A book without pages has read nothing (the rule divides by the total).
    if (totalProcess <= 0)
        return 0;
    const int64_t current = history->curPageNo.value_or(0);
    // The last page is tested before the first, so a book of one page at page 1 counts as
    // finished. Otherwise page 1 means 0, page 30 of 120 gives 0.25, and a page past the total is
    // clamped to 1.
    if (current == totalProcess)
        return 1;
    if (current == 1)
        return 0;
    return ClampedProgress(static_cast<double>(current) / static_cast<double>(totalProcess));
}

void BookSrcData::clearAllFileHistoryRecord()
{
    // The folder of page breaks goes along with the history. If it can't be removed, that is
    // logged and the database is cleared all the same.
    const std::string pages = ORGloble::getUserDataPath() + "/" + kPagesBreakFolder;
    if (pf::CFileManager::Exists(pages)) {
        std::string error;
        if (pf::CFileManager::Remove(pages, &error) != 0)
            pf::Log(pf::ELogLevel::kError, "could not delete file: " + error);
    }
    m_database->clearAllFileHistoryRecord();
}

void BookSrcData::AddSkipBackupAttributeToFile(const BookText& path)
{
    if (!path || path->empty())
        return;
    pf::CFileManager::SetExcludedFromBackup(pf::ToUTF8(*path), true);
}

std::string BookSrcData::helpBookPath() { return pf::CBundle::Main().PathForResource("HowtoMake", "velm"); }

std::string BookSrcData::getOppointedPlistPath() { return ORGloble::getUserHistoryPath() + "/" + kOppointedPlist; }

// Installs the bundled help book when the app's version orders after the recorded one, and returns
// whether it went through the installation. An equal or earlier version leaves everything
// untouched.
bool BookSrcData::copyHelpDoctoDocument()
{
    const std::u16string version = pf::CBundle::Main().Version();
    const std::string initApp = ORGloble::getUserSettingDataPath() + "/" + kInitAppPlist;
    const pf::CValue installed = pf::ReadPlistFile(initApp);
    // A missing file or a list of another length counts as no earlier installation, so the copying
    // goes ahead.
    if (installed.Kind() == pf::EValueKind::kArray && installed.Count() == 1) {
        // Compared as text, as the versions were always compared: "10"
        // orders before "9".
        const std::u16string stored = installed.At(0).Get(u"Version").AsText();
        if (!(version > stored))
            return false;
    }
    const std::string oppointed = getOppointedPlistPath();
    const pf::CValue last = pf::ReadPlistFile(oppointed);
    // The remembered group is reset to the local group, but only in a file that already has the
    // expected shape; none is created here.
    if (last.Kind() == pf::EValueKind::kArray && last.Count() == 1 &&
        last.At(0).Kind() == pf::EValueKind::kDictionary) {
        last.At(0).Set(u"KLastBookGroupID", pf::CValue::Integer(kLocalGroupID));
        pf::WritePlistFile(last, oppointed);
    }
    const std::string target = getBookDir() + "/" + kHelpBookName;
    if (pf::CFileManager::Exists(target)) {
        pf::CFileManager::Remove(target);
        // The list kept for the old copy goes with it, so that it is not applied to the new book.
        // The folder lookup gives the same place as for other books on this path.
        const std::string list =
            pf::ToUTF8(getPlistPathfromBookPath(pf::FromUTF8(target))) + "/" + kHelpBookName + ".plist";
        if (pf::CFileManager::Exists(list) && pf::CFileManager::IsDeletable(list))
            pf::CFileManager::Remove(list);
    }
    const std::string source = helpBookPath();
    if (!source.empty())
        pf::CFileManager::Copy(source, target);
    // An array with one dictionary is the shape the check at the top expects. It is written last,
    // so if the app stops before this point, the next call installs again.
    pf::CValue entry = pf::CValue::Dictionary();
    entry.Set(u"Version", pf::CValue::Text(version));
    pf::CValue list = pf::CValue::Array();
    list.Append(entry);
    pf::WritePlistFile(list, initApp);
    return true;
}
