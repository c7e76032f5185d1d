#include "Classes/BookManager/Library/BookDeletion.h"

#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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
// False means only "not shown this way". When the entry is known to exist
// (a look at it succeeded), the folder was found a folder on the way there
// and is not looked at again.
bool PlainlyBelow(const std::string& path, std::string_view folder, bool entryExists)
{
    while (folder.size() > 1 && folder.back() == '/')
        folder.remove_suffix(1);
    if (folder.empty() || folder == "/" || path.size() <= folder.size() + 1 ||
        path.compare(0, folder.size(), folder) != 0 || path[folder.size()] != '/')
        return false;
    struct stat st {};
    if (!entryExists && (::stat(std::string(folder).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)))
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

// The names a folder opened as fd holds and whether each is plainly not a
// folder (a file or a link), read straight from the system: the folder is
// already open, and a directory stream would look at it again first. False
// when the listing failed.
bool ListOpenedFolder(int fd, std::vector<std::pair<std::string, bool>>& entries)
{
    alignas(struct dirent64) char buffer[8192];
    for (;;) {
        const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
        if (got < 0)
            return false;
        if (got == 0)
            return true;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
            if (entry->d_reclen == 0)
                return false;
            const std::string_view name = entry->d_name;
            if (name != "." && name != "..")
                entries.emplace_back(std::string(name), entry->d_type != DT_DIR && entry->d_type != DT_UNKNOWN);
            at += entry->d_reclen;
        }
    }
}

// Empties the folder opened as fd and removes it; empty, or why it could
// not. The names are read first, then removed, as the listing of a folder
// that changes under it is not to be trusted.
std::string RemoveOpenedFolder(int fd, const std::string& path)
{
    // A folder goes only when its own folder lets it go: one that could not
    // go as a whole is not emptied first.
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || ::access(slash == 0 ? "/" : path.substr(0, slash).c_str(), W_OK | X_OK) != 0)
        return "not deletable";
    std::vector<std::pair<std::string, bool>> entries;
    if (!ListOpenedFolder(fd, entries))
        return std::strerror(errno);
    for (const auto& [name, plain] : entries) {
        // Files and links go through the opened folder, one call each; a
        // folder inside (the caches hold none), or an entry the listing
        // gives no type for, the general way, which follows no link either.
        if (plain) {
            if (::unlinkat(fd, name.c_str(), 0) != 0 && errno != ENOENT)
                return std::strerror(errno);
        } else if (std::string why; pf::CFileManager::Remove(path + "/" + name, &why) != 0) {
            return why;
        }
    }
    return ::rmdir(path.c_str()) == 0 ? std::string() : std::strerror(errno);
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
    if (const auto* full = dynamic_cast<const BookBaseFullInfo*>(&book);
        full && full->identifier() && !full->identifier()->empty())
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
    return IsBelow(path, folders, false);
}

bool CBookDeletion::IsBelow(const std::string& path, const std::vector<std::string>& folders, bool entryExists)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path.find('\0') != std::string::npos)
        return false;
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const std::string& folder : folders) {
        if (PlainlyBelow(path, folder, entryExists))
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
    const auto leave = [&](const std::string& why) {
        LogNotDeleted(path, why);
        if (report)
            report->left.push_back(path);
    };
    // Whether the path lies inside is told by its names and the folders
    // between, before anything is touched; the entry itself is not looked
    // at, removing it answers whether it is there. Outside, only an entry
    // that is there is worth a word.
    if (!IsBelow(path, folders, true)) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0)
            leave("outside the library's folders");
        return;
    }
    if (folderAllowed) {
        // Opened without following a link: a link in the folder's place is
        // removed as a link below, never what it points to.
        const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            const std::string why = RemoveOpenedFolder(fd, path);
            ::close(fd);
            if (!why.empty())
                return leave(why);
            if (report)
                report->removed.push_back(path);
            return;
        }
        if (errno != ENOTDIR && errno != ELOOP) {
            if (errno != ENOENT)
                leave(std::strerror(errno));
            return;
        }
    }
    // A file or a link goes by unlink, which never follows a link: whether it
    // may go is the system's answer to that.
    if (::unlink(path.c_str()) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return;
        struct stat st {};
        if ((error == EISDIR || error == EPERM) && ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return leave("a folder where a file belongs");
        return leave(std::strerror(error));
    }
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
    // Nothing is made to delete from: without the user-data folder there is
    // no cache, cover or bookmark list to remove.
    const std::string userData = ORGloble::getLibraryPath() + "/UserData";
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
