#include "Classes/BookManager/Library/BookDeletion.h"

#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Log.h"
#include "Platform/Foundation/Text.h"

#include <algorithm>
#include <filesystem>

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
    const std::u16string& path = book.path();
    const size_t slash = path.find_last_of(u'/');
    const std::u16string name = slash == std::u16string::npos ? path : path.substr(slash + 1);
    if (name.empty() || name == u"." || name == u"..")
        return {};
    return ORGloble::getUserDataPath() + "/PagesBreak" + (book.classifier() != 0 ? "/Caches/" : "/LocalBooks/") +
           pf::ToUTF8(name);
}

bool CBookDeletion::isBelow(const std::string& path, const std::vector<std::string>& folders)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos || path.find('\0') != std::string::npos)
        return false;
    const std::string name = path.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return false;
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
    bool isFolder = false;
    std::error_code error;
    const bool link = std::filesystem::is_symlink(path, error);
    if (!link && !pf::CFileManager::Exists(path, &isFolder))
        return;
    const auto leave = [&](const std::string& why) {
        LogNotDeleted(path, why);
        if (report)
            report->left.push_back(path);
    };
    if (!isBelow(path, folders))
        return leave("outside the library's folders");
    // A link is removed as a link, never what it points to.
    if (isFolder && !link && !folderAllowed)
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
    // A damaged row may name no file: its record goes all the same.
    const bool deleted = model.deleteBookFromDataBase(path);
    if (report)
        report->recordDeleted = deleted;
    if (path.empty())
        return;
    RemoveEntry(pf::ToUTF8(path), {ORGloble::getDocumentsPath(), ORGloble::getCachesPath()}, false, report);
    if (const std::string folder = pagesBreakFolderOf(book); !folder.empty())
        RemoveEntry(folder, {ORGloble::getUserDataPath() + "/PagesBreak"}, true, report);
    if (cover && !cover->empty())
        RemoveEntry(pf::ToUTF8(*cover), {ORGloble::getUserHistoryPath()}, false, report);
    // The bookmark list is kept by the book's path: a later book at the same
    // path would show these bookmarks. The folder is taken in the library's
    // own container, which a tool may have named apart from the process's.
    const std::string bookmarks = ORGloble::getUserDataPath() + "/Bookmarks";
    RemoveEntry(bookmarks + "/" + CMKDocAnnotation::BookmarkFileName(path), {bookmarks}, false, report);
}
