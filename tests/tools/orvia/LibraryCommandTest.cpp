/*
 * Drives the library commands against a container in a scratch folder and checks their output,
 * their exit status and what they leave in the database and on disk. Most tests call RunLibrary in
 * this process through Library(), and write or read rows directly through BookDatabase between the
 * calls; scan and cover run the built program through a pipe instead. The commands share state
 * through the database file, so init comes before the steps that need it, and later calls in a
 * test see the changes of earlier ones.
 */
#include "tools/orvia/LibraryCommand.h"

#include "Classes/Annotation/AnnotationResult.h"
#include "Classes/Annotation/DocAnnotation.h"
#include "Classes/AppShell/Global/ORGloble.h"
#include "Classes/BookManager/Library/BookDatabase.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Text.h"
#include "Platform/Foundation/Value.h"
#include "tests/support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/wait.h>

namespace ORVIA_UNITY_ID {

namespace {

struct Output {
    int status = 0;
    std::string out;
    std::string err;
};

class LibraryCommandTest : public ::testing::Test {
protected:
    // The container home is set through a static call and outlasts a run, so it is cleared here
    // before the next test, which has a folder of its own.
    void TearDown() override { ORGloble::setContainerHome({}); }

    // The arguments are taken by value because --home goes in front of them; that keeps each run
    // inside the scratch folder.
    Output Library(std::vector<std::string> args)
    {
        args.insert(args.begin(), {"--home", folder.Path()});
        Output result;
        char* outText = nullptr;
        char* errText = nullptr;
        size_t outSize = 0;
        size_t errSize = 0;
        std::FILE* out = open_memstream(&outText, &outSize);
        std::FILE* err = open_memstream(&errText, &errSize);
        FrontEndSetup setup;
        result.status = RunLibrary(args, setup, out, err);
        // open_memstream settles the buffer pointer and its size only on a flush or close, so both
        // streams are closed before the texts are copied. The buffers then belong to the caller
        // and have to be freed.
        std::fclose(out);
        std::fclose(err);
        result.out.assign(outText, outSize);
        result.err.assign(errText, errSize);
        std::free(outText);
        std::free(errText);
        return result;
    }
    std::string File() const { return folder.Join("Library/UserData/Database/BookDatabase_v1_0.sqlite"); }

    // Books and a locked group written through the database.
    void Fill()
    {
        // Needs a database made by init, whose two groups take ids 1 and 2, so Shelf becomes 3.
        // Only rows are written: no file exists under Documents until a test makes one. A failed
        // ASSERT leaves this helper, not the test that called it.
        BookDatabase db(File());
        BookGroupInfo group;
        group.setGroupName(std::u16string(u"Shelf"));
        ASSERT_TRUE(db.insertGroupInfo(group, 2));
        const char* names[] = {"b.pdf", "a.txt", "c.epub"};
        int pages = 10;
        for (const char* name : names) {
            BookBaseFullInfo book(pf::FromUTF8(folder.Join(std::string("Documents/") + name)));
            book.setTitle(pf::FromUTF8(std::string("Title ") + name));
            book.setAuthor(std::u16string(u"Ann"));
            book.setGroupID(1);
            book.setTotalNo(pages++);
            // pages has already gone up by one here, so the day digit runs one step ahead of the
            // page count: b.pdf has 10 pages and day 1, a.txt 11 and day 2, c.epub 12 and day 3.
            // The cast turns the sum back into one character, which is good for nine books.
            book.setDate(std::u16string(u"2026-01-0") + char16_t(u'0' + pages - 10) + u" 00:00:00 +0000");
            ASSERT_TRUE(db.insertFileInfo(book));
        }
        // The only book with a reading position, and so the only one that --group 0, the recent
        // books, lists.
        BookHistoryInfo history(pf::FromUTF8(folder.Join("Documents/a.txt")));
        history.curPageNo = 4;
        history.readingProcess = 0.5f;
        ASSERT_TRUE(db.updateFileHistory(history));
    }

    ScratchFolder folder;
};

TEST_F(LibraryCommandTest, InitMakesTheDatabaseOnce)
{
    const Output first = Library({"init"});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(first.out, "Database: " + File() + "\nCreated: yes\nBooks: 0\nGroups: 2\n");
    EXPECT_NE(Library({"init"}).out.find("Created: no\n"), std::string::npos);
    // Debian's sqlite3 module reads the file.
    const std::string command = "python3 -c \"import sqlite3,sys; c=sqlite3.connect(sys.argv[1]); "
                                "print(c.execute('select count(*) from FileGroupInfo').fetchone()[0])\" '" +
                                File() + "' 2>&1";
    // 2>&1 sends Python's error text down the same pipe, so a failed import or query shows up in
    // the compared line.
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, pipe), nullptr);
    EXPECT_EQ(pclose(pipe), 0);
    EXPECT_STREQ(line, "2\n");
}

TEST_F(LibraryCommandTest, ListsSearchesShowsAndMovesBooks)
{
    ASSERT_EQ(Library({"init"}).status, 0);
    Fill();
    // An empty err means that standard error is not checked, not that it has to be empty.
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
        std::string err = {};
    };
    const Case cases[] = {
        {{"list", "--sort", "6"},
         0,
         "1\ta.txt\tTitle a.txt\tAnn\t11\n1\tb.pdf\tTitle b.pdf\tAnn\t10\n1\tc.epub\tTitle c.epub\tAnn\t12\n"},
        {{"list", "--group", "0"}, 0, "1\ta.txt\tTitle a.txt\tAnn\t11\n"},
        {{"search", "b.p"}, 0, "1\tb.pdf\tTitle b.pdf\tAnn\t10\n"},
        {{"search", "'"}, 0, ""},
        {{"groups"}, 0, "1\tLocal\t0\t-\t3\n2\tDownloads\t0\t-\t0\n3\tShelf\t0\t-\t0\n"},
        {{"move", "c.epub", "3"}, 0, ""},
        {{"list", "--group", "3"}, 0, "3\tc.epub\tTitle c.epub\tAnn\t12\n"},
        {{"move", "c.epub", "9"}, 1, ""},
        {{"move", "none.pdf", "3"}, 1, ""},
        {{"info", "none.pdf"}, 1, ""},
        {{"list", "--sort", "9"}, 2, ""},
        {{"move", "c.epub"}, 2, ""},
        // An unknown group, or an order only the recent books have, is an error.
        {{"list", "--group", "99"}, 1, "", "orvia library: no group 99\n"},
        {{"search", "Title", "--group", "99"}, 1, "", "orvia library: no group 99\n"},
        {{"list", "--group", "3", "--sort", "5"},
         2,
         "",
         "orvia library: --sort 5 is the recent books' order (--group 0)\n"},
        {{"list", "--group", "0", "--sort", "5"}, 0, "1\ta.txt\tTitle a.txt\tAnn\t11\n"},
    };
    for (const Case& c : cases) {
        const Output got = Library(c.args);
        EXPECT_EQ(got.status, c.status) << c.args[0] << " " << got.err;
        EXPECT_EQ(got.out, c.out) << c.args[0];
        if (!c.err.empty()) {
            EXPECT_EQ(got.err, c.err) << c.args[0];
        }
    }
    // info takes a full path here, where the rows above name books by file name alone.
    const Output info = Library({"info", folder.Join("Documents/a.txt")});
    ASSERT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("Title: Title a.txt\nAuthor: Ann\n"), std::string::npos);
    EXPECT_NE(info.out.find("Format: TXT\nPages: 11\n"), std::string::npos);
    EXPECT_NE(info.out.find("Group: 1\nAdded: 2026-01-02 00:00:00 +0000\n"), std::string::npos);
    // A TXT book's stored place is a file offset, no page: without its page
    // breaks the reader shows no page number, nor does info.
    EXPECT_NE(info.out.find("Page: -\nProgress: 0.5\n"), std::string::npos) << info.out;
}

// Titles, authors, paths and group names holding a tab, a line break or a
// backslash keep every record on one line of TAB-separated fields.
TEST_F(LibraryCommandTest, FieldsAreEscapedSoEachRecordKeepsItsLine)
{
    ASSERT_EQ(Library({"init"}).status, 0);
    {
        // The block ends the database object's life before a command opens the same file.
        BookDatabase db(File());
        BookGroupInfo group;
        group.setGroupName(std::u16string(u"Tab\there"));
        ASSERT_TRUE(db.insertGroupInfo(group, 2));
        BookBaseFullInfo book(pf::FromUTF8(folder.Join("Documents/back\\slash.txt")));
        book.setTitle(std::u16string(u"Line\nbreak\tand\r\\"));
        book.setAuthor(std::u16string(u"A\tB"));
        book.setGroupID(1);
        book.setTotalNo(2);
        ASSERT_TRUE(db.insertFileInfo(book));
    }
    // After C++ unescaping, the record has four real tabs between its five fields, and the other
    // control characters appear as a backslash and a letter. The backslash is doubled as well:
    // otherwise a title holding a backslash and a t would read like an escaped tab.
    const std::string line = "1\tback\\\\slash.txt\tLine\\nbreak\\tand\\r\\\\\tA\\tB\t2\n";
    EXPECT_EQ(Library({"list"}).out, line);
    EXPECT_EQ(Library({"search", "break"}).out, line);
    EXPECT_NE(Library({"groups"}).out.find("\n3\tTab\\there\t0\t-\t0\n"), std::string::npos);
}

TEST_F(LibraryCommandTest, DamagedOrMissingDatabaseExitsOneNamingTheFile)
{
    EXPECT_EQ(Library({"groups"}).status, 1);
    ASSERT_EQ(Library({"init"}).status, 0);
    const std::string good = ScratchFolder::ReadFile(File());
    // Two kinds of damage: 4096 bytes without the SQLite header, and a real database cut in half,
    // which keeps its header but has lost pages.
    for (const std::string& bad : {std::string(4096, 'x'), good.substr(0, good.size() / 2)}) {
        pf::CFileManager::Remove(File());
        folder.WriteFile("Library/UserData/Database/BookDatabase_v1_0.sqlite", bad);
        for (const char* sub : {"init", "groups", "list"}) {
            const Output got = Library({sub});
            EXPECT_EQ(got.status, 1) << sub;
            EXPECT_NE(got.err.find(File()), std::string::npos) << got.err;
        }
        // Even init must leave a damaged file byte for byte as it was, so that a user's library is
        // not replaced by an empty one.
        EXPECT_EQ(ScratchFolder::ReadFile(File()), bad);
    }
}

TEST_F(LibraryCommandTest, GroupsAreAddedAndDeleted)
{
    ASSERT_EQ(Library({"init"}).status, 0);
    const Output added = Library({"group", "add", "O'Brien"});
    ASSERT_EQ(added.status, 0) << added.err;
    // atoi stops at the first character that is not a digit and gives 0 when there is none, so the
    // check against 2 catches an unreadable id as well as one of the built-in groups.
    const int id = std::atoi(added.out.substr(added.out.find("Group: ") + 7).c_str());
    ASSERT_GT(id, 2);
    // A blank or existing name is refused.
    EXPECT_EQ(Library({"group", "add", "O'Brien"}).status, 1);
    EXPECT_EQ(Library({"group", "add", "  "}).status, 1);
    // An unknown action is a usage error with status 2; the refused names above are failures with
    // status 1.
    EXPECT_EQ(Library({"group", "rename", "x"}).status, 2);
    {
        BookDatabase db(File());
        BookBaseFullInfo book(pf::FromUTF8(folder.Join("Documents/kept.pdf")));
        book.setTitle(std::u16string(u"Kept"));
        book.setGroupID(id);
        ASSERT_TRUE(db.insertFileInfo(book));
    }
    // The library's own groups and unknown ones are not deleted.
    EXPECT_EQ(Library({"group", "delete", "1"}).status, 1);
    EXPECT_EQ(Library({"group", "delete", "999"}).status, 1);
    // Deleting a group keeps its books: kept.pdf must turn up in group 1 afterwards.
    EXPECT_EQ(Library({"group", "delete", std::to_string(id)}).status, 0);
    EXPECT_EQ(Library({"groups"}).out.find("O'Brien"), std::string::npos);
    EXPECT_NE(Library({"list", "--group", "1"}).out.find("kept.pdf"), std::string::npos);
}

TEST_F(LibraryCommandTest, ClearHistoryForgetsPositionsAndPageBreaks)
{
    ASSERT_EQ(Library({"init"}).status, 0);
    const std::u16string path = pf::FromUTF8(folder.Join("Documents/read.txt"));
    {
        BookDatabase db(File());
        BookBaseFullInfo book(path);
        book.setTitle(std::u16string(u"Read"));
        ASSERT_TRUE(db.insertFileInfo(book));
        BookHistoryInfo history(path);
        history.curPageNo = 5;
        ASSERT_TRUE(db.insertFileHistory(history));
    }
    // The page breaks of a book are a folder named after it. The command removes the whole
    // PagesBreak tree, not just this entry.
    pf::CFileManager::MakeFolder(folder.Join("Library/UserData/PagesBreak/LocalBooks/read.txt"), true);
    EXPECT_EQ(Library({"clear-history"}).status, 0);
    EXPECT_FALSE(pf::CFileManager::Exists(folder.Join("Library/UserData/PagesBreak")));
    BookDatabase db(File());
    EXPECT_FALSE(db.getHasFileHistoryRecord());
}

TEST_F(LibraryCommandTest, DeleteRemovesBooksAsTheLibraryScreenDoes)
{
    ASSERT_EQ(Library({"init"}).status, 0);
    Fill();
    pf::CFileManager::MakeFolder(folder.Join("Documents"), true);
    folder.WriteFile("Documents/a.txt", "text");
    folder.WriteFile("Documents/b.pdf", "pdf");
    pf::CFileManager::MakeFolder(folder.Join("Library/UserData/PagesBreak/LocalBooks/a.txt"), true);
    // The unknown name stands in the middle to show that the deletion goes on past it: both real
    // books go, yet the status is 1.
    const Output both = Library({"delete", "a.txt", "missing.pdf", "b.pdf"});
    EXPECT_EQ(both.status, 1);
    EXPECT_EQ(both.out, "Deleted: a.txt\nDeleted: b.pdf\n");
    EXPECT_NE(both.err.find("missing.pdf: not in the library"), std::string::npos) << both.err;
    EXPECT_FALSE(pf::CFileManager::Exists(folder.Join("Documents/a.txt")));
    EXPECT_FALSE(pf::CFileManager::Exists(folder.Join("Library/UserData/PagesBreak/LocalBooks/a.txt")));
    const std::string left = Library({"list"}).out;
    EXPECT_EQ(left.find("a.txt"), std::string::npos);
    EXPECT_NE(left.find("c.epub"), std::string::npos);
    EXPECT_EQ(Library({"delete"}).status, 2);
    // c.epub has a row but never had a file, and its deletion still succeeds.
    EXPECT_EQ(Library({"delete", "c.epub"}).status, 0);
}

// Under --home the annotation store keeps a book's bookmark list in that
// container, whatever ORVIA_HOME names, so the deletion finds it there.
TEST_F(LibraryCommandTest, DeletingUnderHomeTakesTheBookmarkListKeptThere)
{
    ScratchFolder decoy;
    const char* saved = std::getenv("ORVIA_HOME");
    // Copied at once, because the pointer from getenv may no longer hold the old value after
    // setenv.
    const std::optional<std::string> oldHome = saved ? std::optional<std::string>(saved) : std::nullopt;
    setenv("ORVIA_HOME", decoy.Path().c_str(), 1);
    ASSERT_EQ(Library({"init"}).status, 0);
    Fill();
    pf::CFileManager::MakeFolder(folder.Join("Documents"), true);
    folder.WriteFile("Documents/a.txt", "text");
    const std::u16string book = pf::FromUTF8(folder.Join("Documents/a.txt"));
    {
        // The store is given no home. It finds the container through the state that the Library
        // call above left in this process, so that call has to come first.
        CMKDocAnnotation store;
        store.setFilePath(book);
        store.loadAnnotation();
        store.loadBookMark();
        const pf::CValue mark =
            pf::CValue::Dictionary({{u"title", pf::CValue::Text(u"kept")}, {u"pageNo", pf::CValue::Integer(3)}});
        ASSERT_EQ(store.addBookMark(mark), kMKAnnotOk);
    }
    const std::string list = folder.Join("Library/UserData/Bookmarks/") + CMKDocAnnotation::BookmarkFileName(book);
    EXPECT_TRUE(pf::CFileManager::Exists(list)) << list;
    EXPECT_FALSE(pf::CFileManager::Exists(decoy.Join("Library/UserData/Bookmarks")));
    EXPECT_EQ(Library({"delete", "a.txt"}).out, "Deleted: a.txt\n");
    EXPECT_FALSE(pf::CFileManager::Exists(list));
    // A variable that was not set is removed again, as an empty one would not be the same.
    if (oldHome)
        setenv("ORVIA_HOME", oldHome->c_str(), 1);
    else
        unsetenv("ORVIA_HOME");
}

// `orvia library scan` and `cover` as a user runs them: the front end runs
// the kit's library program beside it.
TEST_F(LibraryCommandTest, ScanRecordsBooksAndCoverGivesTheirPictures)
{
    // popen carries only one stream, so standard error goes to a file that is read once the
    // program has ended.
    const auto run = [this](const std::string& arguments) {
        Output result;
        const std::string command = std::string(ORVIA_FRONT_END) + " library --home '" + folder.Path() + "' " +
                                    arguments + " 2>'" + folder.Join("err.txt") + "'";
        std::FILE* pipe = popen(command.c_str(), "r");
        char buffer[4096];
        size_t n = 0;
        // The pipe is read to its end before pclose; a child with much output could otherwise
        // block or be cut off.
        while (pipe != nullptr && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            result.out.append(buffer, n);
        const int status = pipe != nullptr ? pclose(pipe) : -1;
        // A child ended by a signal gives -1, and so does a failed popen, since WIFEXITED is false
        // for -1.
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        result.err = ScratchFolder::ReadFile(folder.Join("err.txt"));
        return result;
    };
    pf::CFileManager::MakeFolder(folder.Join("Documents"), true);
    folder.WriteFile("Documents/notes.txt", "Line one.\nLine two.\n");
    folder.WriteFile("Documents/skip.zip", "PK");
    const Output first = run("scan");
    ASSERT_EQ(first.status, 0);
    // The test did not write this book; the first scan brings it in. Together with notes.txt it
    // makes the count of 2, while skip.zip is passed over.
    EXPECT_NE(first.out.find("Added: HowtoMake.velm\n"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("Added: notes.txt\n"), std::string::npos);
    EXPECT_NE(first.out.find("Books: 2\n"), std::string::npos);
    EXPECT_EQ(first.out.find("skip.zip"), std::string::npos);
    // A scan that went well says nothing on standard error: its information
    // lines are in the container's log, and on standard error with --verbose.
    EXPECT_EQ(first.err, "");
    const std::string log = ScratchFolder::ReadFile(folder.Join("Library/Logs/orvia.log"));
    EXPECT_NE(log.find("[info] not fileExistsAtPathInDatabase"), std::string::npos) << log;
    EXPECT_NE(Library({"list"}).out.find("How to make your library"), std::string::npos);

    // The command prints where the library keeps the picture, and -o writes one to the given file.
    // FF D8 are the two bytes that open a JPEG.
    const Output cover = run("cover notes.txt -o '" + folder.Join("notes.jpg") + "'");
    ASSERT_EQ(cover.status, 0);
    EXPECT_NE(cover.out.find("LocalBooks/notes.txt.jpg"), std::string::npos) << cover.out;
    EXPECT_EQ(ScratchFolder::ReadFile(folder.Join("notes.jpg")).substr(0, 2), "\xFF\xD8");
    EXPECT_EQ(run("cover missing.txt").status, 1);

    // With the file gone, the next scan has to drop the row, taking the count from 2 to 1, and the
    // cover picture that is looked for further down.
    pf::CFileManager::Remove(folder.Join("Documents/notes.txt"));
    const Output second = run("scan");
    EXPECT_NE(second.out.find("Removed: notes.txt\n"), std::string::npos) << second.out;
    EXPECT_NE(second.out.find("Books: 1\n"), std::string::npos);
    EXPECT_EQ(second.err, "");
    // A new file gives the verbose scan a book that the database does not hold yet.
    folder.WriteFile("Documents/again.txt", "Line one.\n");
    EXPECT_NE(run("--verbose scan").err.find("[info] not fileExistsAtPathInDatabase"), std::string::npos);
    EXPECT_FALSE(pf::CFileManager::Exists(folder.Join("Library/UserData/History/LocalBooks/notes.txt.jpg")));
    EXPECT_EQ(run("scan extra").status, 2);
}

} // namespace

} // namespace ORVIA_UNITY_ID
