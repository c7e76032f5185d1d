// Deleting one book completely, as the library screen does it for each
// selected book and `orvia library delete` for each book named: its queued
// download, its record, its file, its page-break folder, its cover and its
// bookmark list, in that order.
//
// Whatever cannot be removed is logged ("could not delete file: ...") and the
// rest goes on; the record goes in every case, so the next rescan does not
// bring the book back as long as its file is gone. Paths come from the
// database, which may be damaged or edited: each file is removed only when
// it lies below the folder its kind belongs in (books in Documents or
// Library/Caches, covers in UserData/History, page breaks in
// UserData/PagesBreak, bookmark lists in UserData/Bookmarks); anything else
// is logged and left. A book file or cover that is a folder is left too.
//
// Main thread (the library screen) or a tool's only thread; the database
// takes its own lock.
#pragma once

#include "Classes/BookManager/Library/BookInfo.h"

#include <optional>
#include <string>
#include <vector>

class BookSrcData;

// What one deletion did, for callers that report it.
struct BookDeletionReport {
    bool downloadDropped = false;
    bool recordDeleted = false;
    // Files and folders removed, and those left (outside their folder, or
    // refused by the file system), as absolute paths.
    std::vector<std::string> removed;
    std::vector<std::string> left;
};

class CBookDeletion {
public:
    // The book's store identifier, from whichever field holds it: group rows
    // carry it in `identifer`, search rows only in the store record's
    // `identifier`. None for a local book.
    static BookText storeIdentifierOf(const BookInfo& book);
    // The object "deleteBook" is posted with: the store identifier, else the
    // path's file name without its extension; none without a path.
    static std::optional<std::u16string> deletedBookObject(const BookInfo& book);
    // UserData/PagesBreak/(Caches|LocalBooks)/<file name>; empty when the
    // path has no usable file name.
    static std::string pagesBreakFolderOf(const BookInfo& book);
    // Whether the path names an entry strictly below one of the folders: its
    // own name is not "", "." or "..", and its folder, links resolved, is
    // one of them or lies inside one.
    static bool isBelow(const std::string& path, const std::vector<std::string>& folders);

    // The whole deletion; report may be null.
    static void deleteBook(BookSrcData& model, const BookInfo& book, BookDeletionReport* report = nullptr);

private:
    static std::string PagesBreakFolderIn(const std::string& userData, const BookInfo& book);
    // isBelow, told whether a look at the entry found it.
    static bool IsBelow(const std::string& path, const std::vector<std::string>& folders, bool entryExists);
    static void RemoveEntry(const std::string& path, const std::vector<std::string>& folders, bool folderAllowed,
                            BookDeletionReport* report);
};
