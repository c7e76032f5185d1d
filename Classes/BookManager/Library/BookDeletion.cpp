#include "Classes/BookManager/Library/BookDeletion.h"

#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string_view>

namespace {

void LogNotDeleted(const std::string& path, const std::string& why)
{
    pf::Log(pf::ELogLevel::kError, "could not delete file: " + path + ": " + why);
}

// The folder resolved through its links; empty when it does not exist.
std::string ResolvedFolder(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::path real = std::filesystem::canonical(folder, error);
    return error ? std::string() : real.string();
}

// The fast answer of isBelow for the usual path: the folder itself, a '/',
// then names none of which is empty, "." or "..", every name but the last a
// real folder (not a link). Such a path names an entry inside the folder
// whatever links lead to the folder, which is what resolving both would
// find, at one look per folder between instead of one per name of both.
// False means only "not shown this way".
bool PlainlyBelow(const std::string& path, std::string_view folder)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty() || folder == "/" || path.size() <= folder.size() + 1 ||
        path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return false;
    struct stat st {};
    if (::stat(std::string(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return false;
    size_t start = folder.size() + 1;
    for (;;) {
        const size_t slash = path.find('/', start);
        const std::string_view name =
            std::string_view(path).substr(start, slash == std::string::npos ? slash : slash - start);
        if (name.empty() || name == "." || name == "..")
            return false;
        if (slash == std::string::npos)
            return true;
        if (::lstat(path.substr(0, slash).c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
            return false;
        start = slash + 1;
    }
}

bool QueueHolds(const BookStoreDownloadingSessions& queue, const std::u16string& identifier)
{
    const auto has = [&identifier](const std::vector<std::u16string>& list) {
        return std::find(list.begin(), list.end(), identifier) != list.end();
    };
    return has(queue.startedIdentifiers()) || has(queue.notStartedIdentifiers());
}

} // namespace

BookText CBookDeletion::storeIdentifierOf(const BookInfo& book)
{
    if (book.identifer() && !book.identifer()->empty())
        return book.identifer();
    if (const BookText* store = book.storeIdentifier(); store && *store && !(*store)->empty())
        return *store;
    if (const auto* full = dynamic_cast<const BookBaseFullInfo*>(&book); full && full->identifier() &&
                                                                          !full->identifier()->empty())
        return full->identifier();
    return std::nullopt;
}

std::optional<std::u16string> CBookDeletion::deletedBookObject(const BookInfo& book)
{
    if (book.path().empty())
        return std::nullopt;
    if (const BookText identifier = storeIdentifierOf(book))
        return identifier;
    return BookSrcData::getBookIdentifier(book.path());
}

std::string CBookDeletion::pagesBreakFolderOf(const BookInfo& book)
{
    return PagesBreakFolderIn(ORGloble::getUserDataPath(), book);
}

std::string CBookDeletion::PagesBreakFolderIn(const std::string& userData, const BookInfo& book)
{
    const std::u16string& path = book.path();
    const size_t slash = path.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == u"." || name == u"..")
        return {};
    return userData + "/PagesBreak" + (book.classifier() != 0 ? "/Caches/" : "/LocalBooks/") + pf::ToUTF8(name);
}

bool CBookDeletion::isBelow(const std::string& path, const std::vector<std::string>& folders)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path.find('\0') != std::string::npos)
        return false;
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const std::string& folder : folders) {
        if (PlainlyBelow(path, folder))
            return true;
    }
    const std::string parent = ResolvedFolder(slash == 0 ? "/" : path.substr(0, slash));
    if (parent.empty())
        return false;
    for (const std::string& folder : folders) {
        const std::string root = ResolvedFolder(folder);
        if (root.empty())
            continue;
        if (parent == root || (parent.size() > root.size() && parent.compare(0, root.size(), root) == 0 &&
                               (root.back() == '/' || parent[root.size()] == '/')))
            return true;
    }
    return false;
}

void CBookDeletion::RemoveEntry(const std::string& path, const std::vector<std::string>& folders, bool folderAllowed,
                                BookDeletionReport* report)
{
    // One look without following links tells whether there is an entry and
    // whether it is a folder: a link, even to a folder, is removed as a
    // link, never what it points to.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return;
    const bool isFolder = S_ISDIR(st.st_mode);
    const auto leave = [&](const std::string& why) {
        LogNotDeleted(path, why);
        if (report)
            report->left.push_back(path);
    };
    if (!isBelow(path, folders))
        return leave("outside the library's folders");
    if (isFolder && !folderAllowed)
        return leave("a folder where a file belongs");
    if (!pf::CFileManager::IsDeletable(path))
        return leave("not deletable");
    std::string why;
    if (pf::CFileManager::Remove(path, &why) != 0)
        return leave(why);
    if (report)
        report->removed.push_back(path);
}

void CBookDeletion::deleteBook(BookSrcData& model, const BookInfo& book, BookDeletionReport* report)
{
    const std::u16string path = book.path();
    const BookText cover = book.coverPath();
    // A queued download would go on writing the book's file.
    if (const BookText identifier = storeIdentifierOf(book)) {
        BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
        if (QueueHolds(queue, *identifier)) {
            queue.deleteBooks(*identifier);
            // Saved at once, or the next launch would read the entry back.
            queue.saveDownloadingStateList();
            if (report)
                report->downloadDropped = true;
        }
    }
    {
        // The record and the file go together for a scan running beside.
        const std::lock_guard<std::mutex> hold(model.recordGuard());
        // A damaged row may name no file: its record goes all the same.
        const bool deleted = model.deleteBookFromDataBase(path);
        if (report)
            report->recordDeleted = deleted;
        if (path.empty())
            return;
        RemoveEntry(pf::ToUTF8(path), {ORGloble::getDocumentsPath(), ORGloble::getCachesPath()}, false, report);
    }
    // The user-data folder is looked up (and made when missing) once.
    const std::string userData = ORGloble::getUserDataPath();
    if (const std::string folder = PagesBreakFolderIn(userData, book); !folder.empty())
        RemoveEntry(folder, {userData + "/PagesBreak"}, true, report);
    if (cover && !cover->empty())
        RemoveEntry(pf::ToUTF8(*cover), {userData + "/History"}, false, report);
    // The bookmark list is kept by the book's path: a later book at the same
    // path would show these bookmarks. The folder is taken in the library's
    // own container, which a tool may have named apart from the process's.
    const std::string bookmarks = userData + "/Bookmarks";
    RemoveEntry(bookmarks + "/" + CMKDocAnnotation::BookmarkFileName(path), {bookmarks}, false, report);
}
