// Deleting one book completely: what goes (queue entry, record, file,
// page-break folder, cover, bookmark list), what "deleteBook" names, and
// what stays when the database points outside the container or a file
// cannot go.
#include "Classes/BookManager/Library/BookDeletion.h"
#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/BookStore/BookStoreDownloadingSessions.h"
#include "Platform/Foundation/Log.h"
#include "support/store/TestDownload.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

// Gives each test a helper that lays down a whole book, record and files together, and a list of
// the lines logged since SetUp, so a test can check both what a deletion took and what it
// reported.
class BookDeletionTest : public LibraryModelFixture {
protected:
    void SetUp() override
    {
        LibraryModelFixture::SetUp();
        // The queue is reached through a static accessor, so entries can outlive a test. It is
        // emptied here and again in TearDown, so that exact comparisons of its identifiers hold
        // whatever ran before.
        BookStoreDownloadingSessions::getCurrentDownloadSessions().clearAll();
        logged = std::make_shared<std::vector<std::string>>();
        // The sink holds its own shared pointer to the list instead of the fixture, so the list
        // stays alive for as long as the sink does.
        auto lines = logged;
        oldSink = pf::SetLogSink([lines](pf::ELogLevel, std::string_view line) { lines->emplace_back(line); });
    }
    void TearDown() override
    {
        // The former sink goes back first, so what the base fixture logs while it closes down no
        // longer lands in this test's list.
        pf::SetLogSink(oldSink);
        BookStoreDownloadingSessions::getCurrentDownloadSessions().clearAll();
        LibraryModelFixture::TearDown();
    }

    // A recorded book with its file, cover, page-break folder and bookmark
    // list on disk.
    std::u16string Record(BookSrcData& library, const std::string& relative, int32_t source,
                          const char16_t* identifier = nullptr)
    {
        const std::u16string path = Put(relative);
        // A source other than 0 files the book under the download group, source 0 under the local
        // one. Tests must ask Row for the same group, or they get null.
        BookBaseFullInfo book = Book(path, u"T", nullptr, source ? kDownloadGroupID : kLocalGroupID, source);
        if (identifier)
            book.setIdentifier(std::u16string(identifier));
        const std::u16string cover = BookSrcData::coverPathOfBook(path);
        book.setCoverPath(cover);
        EXPECT_TRUE(library.insertBookFullInfoToDatabase(book));
        std::ofstream(pf::ToUTF8(cover)) << "jpeg";
        // The page-break folder is asked of the deletion code itself, with a shelf record of the
        // same path and source. The tests so put their file exactly where deleteBook will look,
        // without repeating the naming rule.
        BookInfo shelf(path);
        shelf.setClassifier(source);
        const std::string pages = CBookDeletion::pagesBreakFolderOf(shelf);
        // The folder has to exist before the next line, since opening an output file stream does
        // not create missing folders and would fail silently.
        pf::CFileManager::MakeFolder(pages, true);
        std::ofstream(pages + "/x_2.00.json") << "{}";
        pf::CFileManager::MakeFolder(BookmarksFolder(), true);
        std::ofstream(BookmarkFile(path)) << "<plist/>";
        return path;
    }
    static std::string BookmarksFolder() { return ORGloble::getUserDataPath() + "/Bookmarks"; }
    static std::string BookmarkFile(const std::u16string& path)
    {
        return BookmarksFolder() + "/" + CMKDocAnnotation::BookmarkFileName(path);
    }
    // Returns the row as the group listing gives it, which is what most of these tests hand to
    // deleteBook, or null when the group does not list that path. Callers that dereference the
    // result rely on the book being there.
    std::shared_ptr<BookInfo> Row(BookSrcData& library, int32_t group, const std::u16string& path)
    {
        for (const auto& book : library.getBooksByGroupID(group))
            if (book->path() == path)
                return book;
        return nullptr;
    }
    // Looks for the text anywhere inside a line, so whatever the log puts before or after the
    // message does not matter.
    bool Logged(const std::string& text) const
    {
        return std::any_of(logged->begin(), logged->end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    std::shared_ptr<std::vector<std::string>> logged;
    pf::LogSink oldSink;
};

} // namespace

// Runs the same deletion from two kinds of row for a store book, because the identifier that finds
// the queue entry sits in different places in them. Both must lead to the same result.
TEST_F(BookDeletionTest, StoreBookGoesWholeFromAGroupRowOrASearchRow)
{
    struct Case {
        const char* name;
        bool fromSearch;
    };
    for (const Case c : {Case{"group", false}, Case{"search", true}}) {
        SCOPED_TRACE(c.name);
        BookStoreDownloadingSessions& queue = BookStoreDownloadingSessions::getCurrentDownloadSessions();
        queue.clearAll();
        BookSrcData& library = Model();
        // Each round has its own name, "store-group" or "store-search", which serves as file name
        // and identifier, so the rounds cannot mistake each other's record or files for their own.
        const std::string name = std::string("store-") + c.name;
        const std::u16string id = pf::FromUTF8(name);
        const std::u16string path = Record(library, "Library/Caches/OnlineShop/Orvia/eLibrary/Velm/" + name + ".velm",
                                           kBookSourceElibrary, id.c_str());
        CTestDownload::Add(queue, id, 1, nullptr);
        // The second entry is the control: dropping the deleted book's download must leave it
        // alone, in memory and in the saved list.
        CTestDownload::Add(queue, u"other", 1, nullptr);
        std::shared_ptr<BookInfo> row = Row(library, kDownloadGroupID, path);
        if (c.fromSearch) {
            // Every recorded title is just "T", so the identifier used as the key cannot match by
            // title. Exactly one hit is required before front() is taken.
            const BookInfoList found = library.searchBooksByKey(id, 0, kDownloadGroupID);
            ASSERT_EQ(found.size(), 1u);
            row = found.front();
            // Search rows carry the identifier in the store record only.
            EXPECT_FALSE(row->identifer());
        }
        ASSERT_TRUE(row);
        EXPECT_EQ(CBookDeletion::storeIdentifierOf(*row), BookText(id));
        EXPECT_EQ(CBookDeletion::deletedBookObject(*row), std::optional<std::u16string>(id));

        BookDeletionReport report;
        CBookDeletion::deleteBook(library, *row, &report);
        EXPECT_TRUE(report.downloadDropped);
        EXPECT_TRUE(report.recordDeleted);
        EXPECT_TRUE(report.left.empty());
        // The four are the book file, the page-break folder, the cover and the bookmark list. The
        // queue entry and the record are reported by the two flags above and are not counted here.
        EXPECT_EQ(report.removed.size(), 4u);
        EXPECT_FALSE(library.getBookInfoByPath(path));
        EXPECT_FALSE(pf::CFileManager::Exists(pf::ToUTF8(path)));
        EXPECT_FALSE(pf::CFileManager::Exists(CoverFile(path)));
        EXPECT_FALSE(pf::CFileManager::Exists(CBookDeletion::pagesBreakFolderOf(*row)));
        // Only the book's own page-break folder goes. The "Caches" folder on the way to it stays,
        // as other books may have theirs there.
        EXPECT_TRUE(pf::CFileManager::Exists(ORGloble::getUserDataPath() + "/PagesBreak/Caches"));
        EXPECT_FALSE(pf::CFileManager::Exists(BookmarkFile(path)));
        EXPECT_EQ(queue.startedIdentifiers(), std::vector<std::u16string>{u"other"});
        // The saved queue does not bring the entry back at the next launch.
        queue.clearAll();
        // The list is read back from what was saved, so "other" returning shows that clearAll
        // emptied only the memory. It was a started download before and comes back as one not
        // started.
        queue.readDownloadingStateList();
        EXPECT_EQ(queue.notStartedIdentifiers(), std::vector<std::u16string>{u"other"});
    }
}

// The name reported for a deleted book is its store identifier if it has one, else the file name
// without its extension: "My Novel.epub" gives "My Novel". An empty identifier counts as none, and
// a book with no path gives no name at all.
TEST_F(BookDeletionTest, DeletedBookObject)
{
    BookInfo local(Documents("My Novel.epub"));
    EXPECT_EQ(CBookDeletion::deletedBookObject(local), std::optional<std::u16string>(u"My Novel"));
    local.setIdentifer(u"");
    EXPECT_EQ(CBookDeletion::deletedBookObject(local), std::optional<std::u16string>(u"My Novel"));
    BookInfoDownloaded store(Documents("a.pdf"));
    store.setIdentifier(u"s-1");
    EXPECT_EQ(CBookDeletion::deletedBookObject(store), std::optional<std::u16string>(u"s-1"));
    EXPECT_EQ(CBookDeletion::deletedBookObject(BookInfo()), std::nullopt);
}

TEST_F(BookDeletionTest, WhatCannotGoIsLoggedAndTheRestGoes)
{
    BookSrcData& library = Model();
    const std::u16string path = Record(library, "Documents/shelf.pdf", kBookSourceLocal);
    // The book's name is a folder now: it is not a book file to remove.
    const std::string file = pf::ToUTF8(path);
    // The file has to be gone before a folder can take its name. The folder then gets something
    // inside, so the later check can tell that its contents were not removed along with it.
    ASSERT_EQ(pf::CFileManager::Remove(file), 0);
    pf::CFileManager::MakeFolder(file + "/inside", true);
    const std::shared_ptr<BookInfo> row = Row(library, kLocalGroupID, path);
    ASSERT_TRUE(row);
    BookDeletionReport report;
    CBookDeletion::deleteBook(library, *row, &report);
    EXPECT_TRUE(report.recordDeleted);
    // Exactly one path is left and the checks below find everything else gone, so a step that
    // fails is noted and does not stop the others.
    EXPECT_EQ(report.left, std::vector<std::string>{file});
    EXPECT_TRUE(Logged("could not delete file: " + file));
    EXPECT_TRUE(pf::CFileManager::Exists(file + "/inside"));
    EXPECT_FALSE(library.getBookInfoByPath(path));
    EXPECT_FALSE(pf::CFileManager::Exists(CoverFile(path)));
    EXPECT_FALSE(pf::CFileManager::Exists(CBookDeletion::pagesBreakFolderOf(*row)));
    EXPECT_FALSE(pf::CFileManager::Exists(BookmarkFile(path)));
}

// Paths from a damaged or edited database: nothing outside the folder of
// its kind is removed, and the record still goes.
TEST_F(BookDeletionTest, PathsOutsideTheContainerAreLeft)
{
    // One edited row for each case, with a file or folder that a deletion following the stored
    // paths too trustingly would take.
    struct Case {
        const char* filePath;   // stored, relative to Documents
        const char* coverPath;  // stored, relative to Library
        const char* victim;     // under the container, must survive
        bool recordGoes = true; // false: the row names no file the database can find again
    };
    // "../victim.epub" climbs from Documents to the container, and ".." names the container itself
    // with all it holds. An empty path leaves no book name to add below the page-break folder, so
    // another book's pages are the ones at risk. The covers named under "UserData/Database" or as
    // "UserData/History" lie inside Library but not below the folder meant for covers, so being
    // somewhere in Library is not enough.
    const Case cases[] = {
        {"../victim.epub", "UserData/History/LocalBooks/ok.jpg", "victim.epub"},
        {"../Library/UserData/Database/keep.pdf", "UserData/History/LocalBooks/ok.jpg",
         "Library/UserData/Database/keep.pdf"},
        {"..", "UserData/History/LocalBooks/ok.jpg", "Documents/kept.txt"},
        {"", "UserData/History/LocalBooks/ok.jpg", "Library/UserData/PagesBreak/LocalBooks/other/p.json", false},
        {"gone.pdf", "../../victim.jpg", "victim.jpg"},
        {"gone.pdf", "UserData/Database/other.sqlite", "Library/UserData/Database/other.sqlite"},
        {"gone.pdf", "UserData/History", "Library/UserData/History/LocalBooks/kept.jpg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.filePath) + " / " + c.coverPath);
        BookSrcData& library = Model();
        // The book is recorded in the ordinary way and its row edited afterwards, so apart from
        // the two changed columns it is a normal record with all its files.
        const std::u16string path = Record(library, "Documents/gone.pdf", kBookSourceLocal);
        Put(c.victim, "precious");
        ASSERT_EQ(
            Exec(std::string("UPDATE FileInfo SET FilePath = '") + c.filePath + "', CoverPath = '" + c.coverPath + "'"),
            0);
        // The row is read after the edit, so it carries the altered paths into deleteBook. The
        // path returned by Record still names the real file and is used for cleaning up.
        const BookInfoList rows = library.getBooksByGroupID(kLocalGroupID);
        ASSERT_EQ(rows.size(), 1u);
        CBookDeletion::deleteBook(library, *rows.front());
        EXPECT_EQ(ScratchFolder::ReadFile(folder.Join(c.victim)), "precious");
        EXPECT_EQ(Query("SELECT COUNT(*) FROM FileInfo"), c.recordGoes ? 0 : 1);
        // The case with the empty path leaves its row behind. Without this the next round would
        // find two rows where it requires one.
        Exec("DELETE FROM FileInfo");
        pf::CFileManager::Remove(pf::ToUTF8(path));
        pf::CFileManager::Remove(folder.Join(c.victim));
    }
}

// The book's name in Documents is a symbolic link to a file outside it. Deleting must unlink the
// name and never follow it, so the target keeps its text.
TEST_F(BookDeletionTest, ALinkGoesAsALinkOnly)
{
    BookSrcData& library = Model();
    const std::u16string path = Record(library, "Documents/linked.pdf", kBookSourceLocal);
    const std::string target = folder.Join("outside.pdf");
    folder.WriteFile("outside.pdf", "precious");
    ASSERT_EQ(pf::CFileManager::Remove(pf::ToUTF8(path)), 0);
    ASSERT_EQ(::symlink(target.c_str(), pf::ToUTF8(path).c_str()), 0);
    CBookDeletion::deleteBook(library, *Row(library, kLocalGroupID, path));
    std::error_code error;
    // is_symlink looks at the link itself, so it would still notice a link left behind, even a
    // dangling one. The form with an error code does not throw when the path is gone.
    EXPECT_FALSE(std::filesystem::is_symlink(pf::ToUTF8(path), error));
    EXPECT_EQ(ScratchFolder::ReadFile(target), "precious");
}

TEST_F(BookDeletionTest, ABookDeletedWhileTheScanRunsIsNotRecordedAgain)
{
    // The scan runs on its own thread: it lists the folder, then opens each
    // new book in turn, and the user may delete a listed book on the main
    // thread meanwhile. Both the first start's scans (which also take over
    // the old lists) and the later ones.
    for (const bool firstStart : {true, false}) {
        SCOPED_TRACE(firstStart);
        // Clears away the book that survived the round before, so both rounds start with just the
        // two new files.
        pf::CFileManager::Remove(folder.Join("Documents"));
        BookSrcData& library = Model(firstStart);
        const std::u16string one = Put("Documents/one.pdf");
        const std::u16string two = Put("Documents/two.pdf");
        std::u16string deleted;
        // The hook plays the user's part without a second thread: when the scan opens either book,
        // the other one is deleted in the middle of the run. This works in whichever order the
        // folder is listed. The check for an empty name lets it happen once, or opening the second
        // book would delete the first as well.
        Script().onDocOpen = [&](const std::u16string& path) {
            if (deleted.empty() && (path == one || path == two)) {
                deleted = path == one ? two : one;
                CBookDeletion::deleteBook(library, BookInfo(deleted));
            }
        };
        library.checkBooks();
        // The hook refers to local variables of this round, so it must be taken off before they go
        // out of scope.
        Script().onDocOpen = nullptr;
        ASSERT_FALSE(deleted.empty());
        EXPECT_FALSE(pf::CFileManager::Exists(pf::ToUTF8(deleted)));
        EXPECT_EQ(library.getBookInfoByPath(deleted), nullptr);
        // The book that was not deleted must be recorded, which shows that the scan went on after
        // the deletion.
        EXPECT_NE(library.getBookInfoByPath(deleted == one ? two : one), nullptr);
    }
}

// A path counts as below a root when the folder holding it, with links and ".." resolved, is that
// root or lies inside it. The last part of the path is not followed, since deleting acts on the
// name itself. The root is not below itself in any spelling.
TEST_F(BookDeletionTest, IsBelow)
{
    const std::string documents = ORGloble::getDocumentsPath();
    const std::vector<std::string> roots{documents};
    pf::CFileManager::MakeFolder(documents + "/sub", true);
    // This sibling's name starts with the whole text of the root, so a plain comparison of
    // prefixes would wrongly take "x/a.pdf" as inside.
    pf::CFileManager::MakeFolder(documents + "x", true);
    EXPECT_TRUE(CBookDeletion::isBelow(documents + "/a.pdf", roots));
    EXPECT_TRUE(CBookDeletion::isBelow(documents + "/sub/a.pdf", roots));
    EXPECT_TRUE(CBookDeletion::isBelow(documents + "/sub/../a.pdf", roots));
    EXPECT_FALSE(CBookDeletion::isBelow(documents, roots));
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "/", roots));
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "/.", roots));
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "/sub/..", roots));
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "/../a.pdf", roots));
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "x/a.pdf", roots));
    // A folder that does not exist cannot be resolved, so the answer is no. The same goes for the
    // relative path on the next line, which names no place under a root.
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "/missing/a.pdf", roots));
    EXPECT_FALSE(CBookDeletion::isBelow("a.pdf", roots));
    // Folders between that are links lead wherever they point: below only
    // when that is inside.
    const std::string outside = folder.Join("outside");
    pf::CFileManager::MakeFolder(outside + "/deep", true);
    // Two links in Documents: "out" leads outside and "in" leads back to "sub". The first must be
    // refused and the second accepted, although both look alike as text.
    ASSERT_EQ(::symlink(outside.c_str(), (documents + "/out").c_str()), 0);
    ASSERT_EQ(::symlink((documents + "/sub").c_str(), (documents + "/in").c_str()), 0);
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "/out/a.pdf", roots));
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "/out/deep/a.pdf", roots));
    EXPECT_FALSE(CBookDeletion::isBelow(documents + "/sub/../out/a.pdf", roots));
    EXPECT_TRUE(CBookDeletion::isBelow(documents + "/in/a.pdf", roots));
    EXPECT_TRUE(CBookDeletion::isBelow(documents + "/out", roots)) << "the link itself lies inside";
    // The folder named with a trailing slash, or reached through a link.
    EXPECT_TRUE(CBookDeletion::isBelow(documents + "/sub/a.pdf", {documents + "/"}));
    const std::string alias = folder.Join("alias");
    // Here the root itself is reached through a link. Both sides have to be resolved before they
    // are compared, or the same folder under two names would not match.
    ASSERT_EQ(::symlink(documents.c_str(), alias.c_str()), 0);
    EXPECT_TRUE(CBookDeletion::isBelow(alias + "/sub/a.pdf", {documents}));
    EXPECT_TRUE(CBookDeletion::isBelow(documents + "/sub/a.pdf", {alias}));
    EXPECT_FALSE(CBookDeletion::isBelow(alias + "/out/a.pdf", {documents}));
}

} // namespace ORVIA_UNITY_ID
