/*
 * Runs CMKDocAnnotation against real files in a temporary container, so what counts is the
 * bookmark list that a fresh store reads back from disk. ORVIA_HOME points at a scratch folder
 * while a test runs, and Open prepares a store in a fixed order: path, annotations, bookmarks.
 * Many checks edit through one store, open the same book again and compare titles. The rest look
 * at the file itself: its name for a book path, its form for a foreign reader, and what becomes of
 * it when it is damaged or cannot be written.
 */
#include "Classes/Annotation/DocAnnotation.h"

#include "Classes/Annotation/AnnotationResult.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PlistCodec.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace ORVIA_UNITY_ID {

using pf::CValue;

// isReflow follows from the paragraph: Bookmark(3, 10, 2, ...) is a reflow bookmark, Bookmark(1,
// 0, 0, ...) is not. The date is fixed, 2024-03-05 00:09:10 UTC, because the property-list test
// compares it to the second.
CValue Bookmark(int64_t page, int64_t para, int64_t elem, const char16_t* title) {
    return CValue::Dictionary({
        {u"date", CValue::Date(1709597350)},
        {u"title", CValue::Text(title)},
        {u"pageNo", CValue::Integer(page)},
        {u"isReflow", CValue::Boolean(para != 0)},
        {u"paraIndex", CValue::Integer(para)},
        {u"elemIndex", CValue::Integer(elem)},
    });
}

// Keeps the order of the list, so comparing the result checks count and order as well as the
// titles.
std::vector<std::u16string> Titles(const CValue& list) {
    std::vector<std::u16string> titles;
    for (size_t i = 0; i < list.Count(); ++i)
        titles.push_back(list.At(i).Get(u"title").AsText());
    return titles;
}

// The application's container in a scratch folder (ORVIA_HOME).
class DocAnnotationTest : public ::testing::Test {
protected:
    // The earlier value has to be read before setenv replaces it, or TearDown would have nothing
    // to put back.
    void SetUp() override {
        if (const char* home = std::getenv("ORVIA_HOME"))
            m_savedHome = home;
        setenv("ORVIA_HOME", m_scratch.Path().c_str(), 1);
    }
    // Environment variables belong to the whole process, so a value left behind would send later
    // tests to a scratch folder that is gone.
    void TearDown() override {
        if (m_savedHome)
            setenv("ORVIA_HOME", m_savedHome->c_str(), 1);
        else
            unsetenv("ORVIA_HOME");
    }

    std::string Bookmarks() const { return m_scratch.Join("Library/UserData/Bookmarks"); }

    // A store of the book with its bookmarks loaded, as the engine opens one.
    std::unique_ptr<CMKDocAnnotation> Open(const std::u16string& path, int expected = kMKAnnotOk) {
        // The path comes first because the bookmark file's name is derived from it. A wrong answer
        // from loadBookMark is an EXPECT, not an ASSERT, so the caller still gets a store to work
        // with.
        auto store = std::make_unique<CMKDocAnnotation>();
        store->setFilePath(path);
        store->loadAnnotation();
        EXPECT_EQ(store->loadBookMark(), expected);
        return store;
    }

    ScratchFolder m_scratch;
    // Empty means the variable was not set at all, which differs from set to an empty string;
    // TearDown unsets it in the first case and restores it in the second.
    std::optional<std::string> m_savedHome;
};

TEST_F(DocAnnotationTest, FileNamePerBookPath)
{
    // 300 bytes of folder name alone exceed the 255 allowed for a file name, which forces the
    // digest form.
    const std::string longFolder(300, 'f');
    // The part up to Documents or Library/Caches is dropped, and in the rest "/" becomes %2F and
    // "%" becomes %25. A path outside both folders is kept whole, leading slash included.
    const struct {
        std::u16string path;
        std::string name;
    } cases[] = {
        {u"/h/Documents/story.txt", "story.txt.plist"},
        {u"story.txt", "story.txt.plist"},
        {u"/h/Documents/a/story.txt", "a%2Fstory.txt.plist"},
        {u"/h/Documents/b/story.txt", "b%2Fstory.txt.plist"},
        {u"/h/Library/Caches/c/story.txt", "c%2Fstory.txt.plist"},
        {u"/h/Documents/100%.txt", "100%25.txt.plist"},
        {u"/srv/books/x.txt", "%2Fsrv%2Fbooks%2Fx.txt.plist"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMKDocAnnotation::BookmarkFileName(c.path), c.name) << pf::ToUTF8(c.path);

    // Past 255 bytes: the file name, "-" and the MD5 of the relative path.
    const std::string relative = longFolder + "/\xE4\xB9\xA6.txt";
    // md5sum gives a digest computed independently of the store's. printf '%s' adds no newline,
    // which would change the digest, and the path holds no quote that could end the shell string.
    const std::string command = "printf '%s' '" + relative + "' | md5sum";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    // 32 hex digits and a closing zero: the array starts zeroed and fread fills the first 32
    // bytes, so it can be read as a C string. The file name md5sum prints after the digest is left
    // unread.
    char digest[33] = {};
    ASSERT_EQ(std::fread(digest, 1, 32, pipe), 32u);
    pclose(pipe);
    const std::string name =
        CMKDocAnnotation::BookmarkFileName(u"/h/Documents/" + pf::FromUTF8(longFolder) + u"/\u4E66.txt");
    EXPECT_EQ(name, "\xE4\xB9\xA6.txt-" + std::string(digest) + ".plist");

    // A long file name is cut at a character, the whole within 255 bytes.
    std::u16string longName;
    // 200 characters of three UTF-8 bytes make 600 bytes, so the file name is too long even
    // without a folder.
    for (int i = 0; i < 200; ++i)
        longName += u"\u4E66";
    const std::string cut = CMKDocAnnotation::BookmarkFileName(u"/h/Documents/" + longName);
    EXPECT_LE(cut.size(), 255u);
    // The strict conversion fails if the cut fell inside one of the three-byte characters.
    EXPECT_TRUE(pf::FromUTF8Strict(cut).has_value());
    EXPECT_EQ(cut.substr(cut.size() - 6), ".plist");
}

// Same-named books in different folders keep their own lists.
TEST_F(DocAnnotationTest, SameNamedBooksKeepTheirOwnLists)
{
    // Both stores are open with empty lists before either writes. If they shared a file, the
    // second write would replace the first one's bookmark and the titles below would show it.
    auto first = Open(u"/h/Documents/a/story.txt");
    auto second = Open(u"/h/Documents/b/story.txt");
    EXPECT_EQ(first->addBookMark(Bookmark(1, 0, 0, u"in a")), kMKAnnotOk);
    EXPECT_EQ(second->addBookMark(Bookmark(2, 0, 0, u"in b")), kMKAnnotOk);
    EXPECT_EQ(Titles(Open(u"/h/Documents/a/story.txt")->getBookMark()), std::vector<std::u16string>{u"in a"});
    EXPECT_EQ(Titles(Open(u"/h/Documents/b/story.txt")->getBookMark()), std::vector<std::u16string>{u"in b"});
    EXPECT_TRUE(pf::CFileManager::Exists(Bookmarks() + "/a%2Fstory.txt.plist"));
}

TEST_F(DocAnnotationTest, AddFindDeleteAndReopen)
{
    auto store = Open(u"/h/Documents/story.txt");
    EXPECT_FALSE(store->bChanged());
    EXPECT_EQ(store->getBookMark().Count(), 0u);
    store->addBookMark(Bookmark(3, 10, 2, u"one"));
    store->addBookMark(Bookmark(3, 12, 0, u"two"));
    store->addBookMark(Bookmark(5, 20, 1, u"three"));
    // The flag stays set although the bookmarks are written as they are added; it is
    // saveAnnotation that clears it, as the end of this test checks.
    EXPECT_TRUE(store->bChanged());
    // With a page alone, a bookmark anywhere on that page matches; with three numbers, all of them
    // must. (3, 12, 1) differs from "two" just in the element, and so is not found.
    EXPECT_TRUE(store->hasBookMark(3));
    EXPECT_FALSE(store->hasBookMark(4));
    EXPECT_TRUE(store->hasBookMark(3, 12, 0));
    EXPECT_FALSE(store->hasBookMark(3, 12, 1));

    // By position, then reopened: it stays removed.
    EXPECT_EQ(store->deleteBookMark(3, 12, 0), kMKAnnotOk);
    auto reopened = Open(u"/h/Documents/story.txt");
    EXPECT_EQ(Titles(reopened->getBookMark()), (std::vector<std::u16string>{u"one", u"three"}));
    EXPECT_FALSE(reopened->hasBookMark(3, 12, 0));

    // A returned list is a new array: changing it leaves the store's alone.
    CValue copy = reopened->getBookMark();
    copy.Append(Bookmark(9, 0, 0, u"x"));
    EXPECT_EQ(reopened->getBookMark().Count(), 2u);

    // size_t{} selects the overload that takes a place in the list. Index 5 of a list of two is
    // refused and removes nothing: after index 0 goes as well, "three" is still there.
    EXPECT_EQ(reopened->deleteBookMark(size_t{5}), kMKAnnotInvalidArgument);
    EXPECT_EQ(reopened->deleteBookMark(size_t{0}), kMKAnnotOk);
    EXPECT_EQ(Titles(Open(u"/h/Documents/story.txt")->getBookMark()), std::vector<std::u16string>{u"three"});

    reopened->saveAnnotation();
    EXPECT_FALSE(reopened->bChanged());
}

TEST_F(DocAnnotationTest, DeleteBookMarksOfAPageRemovesTheFirst)
{
    auto store = Open(u"/h/Documents/story.txt");
    store->addBookMark(Bookmark(3, 1, 0, u"first"));
    store->addBookMark(Bookmark(3, 2, 0, u"second"));
    EXPECT_TRUE(store->hasBookMark(3));
    // Despite two bookmarks on page 3, one call takes away just the earlier one in the list, so
    // hasBookMark(3) still answers true afterwards.
    store->deleteBookMarks(3);
    EXPECT_EQ(Titles(Open(u"/h/Documents/story.txt")->getBookMark()), std::vector<std::u16string>{u"second"});
    EXPECT_TRUE(store->hasBookMark(3));
}

TEST_F(DocAnnotationTest, RenameWritesTheFile)
{
    // This store is gone at the end of the statement without a saveAnnotation, so the next Open
    // finds the bookmark only if addBookMark wrote it.
    Open(u"/h/Documents/story.txt")->addBookMark(Bookmark(3, 0, 0, u"old"));
    auto store = Open(u"/h/Documents/story.txt");
    // Taken before the rename, to show that the rename puts a new dictionary into the list and
    // does not alter one already handed out.
    const CValue before = store->getBookMark().At(0);
    EXPECT_EQ(store->updateBookMarkTitle(u"new", 0), kMKAnnotOk);
    EXPECT_EQ(Titles(store->getBookMark()), std::vector<std::u16string>{u"new"});
    // The dictionary handed out earlier keeps its title.
    EXPECT_EQ(before.Get(u"title").AsText(), u"old");
    EXPECT_EQ(store->getBookMark().At(0).Get(u"pageNo").AsInteger(), 3);
    EXPECT_EQ(Titles(Open(u"/h/Documents/story.txt")->getBookMark()), std::vector<std::u16string>{u"new"});

    // The same title still writes the file.
    const std::string file = Bookmarks() + "/story.txt.plist";
    // With the file removed, its return proves a write. A rename that stopped early on an equal
    // title would leave it missing.
    ASSERT_EQ(std::remove(file.c_str()), 0);
    EXPECT_EQ(store->updateBookMarkTitle(u"new", 0), kMKAnnotOk);
    EXPECT_TRUE(pf::CFileManager::Exists(file));
    EXPECT_EQ(store->updateBookMarkTitle(u"x", 1), kMKAnnotInvalidArgument);
}

// The file as another property-list reader sees it.
TEST_F(DocAnnotationTest, FileReadsAsAPropertyListArray)
{
    if (access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "Debian's python3 is not installed";
    auto store = Open(u"/h/Documents/it's \u4E66.txt");
    store->addBookMark(Bookmark(7, 4, 2, u"Chapter \u4E00 & <two>"));
    const std::string file = Bookmarks() + "/" + CMKDocAnnotation::BookmarkFileName(u"/h/Documents/it's \u4E66.txt");
    // The name holds a quote: the path goes through the environment.
    setenv("ORVIA_BOOKMARK_FILE", file.c_str(), 1);
    const std::string check =
        "/usr/bin/python3 -c \"import plistlib,os,datetime; "
        "l=plistlib.load(open(os.environ['ORVIA_BOOKMARK_FILE'],'rb')); "
        "assert isinstance(l, list) and len(l)==1, l; d=l[0]; "
        "assert d['title']=='Chapter \\u4e00 & <two>', d; assert d['pageNo']==7 and d['paraIndex']==4 and "
        "d['elemIndex']==2, d; assert d['isReflow'] is True, d; "
        "assert d['date']==datetime.datetime(2024,3,5,0,9,10), d\"";
    // A failed assert ends Python with a non-zero status, which std::system returns.
    EXPECT_EQ(std::system(check.c_str()), 0);
    unsetenv("ORVIA_BOOKMARK_FILE");
}

TEST_F(DocAnnotationTest, AnnotationOperationsOfTheBase)
{
    // No path is set and nothing is loaded. Adding, deleting and updating an annotation answer 0
    // or nothing, yet mark the store as changed, and the lookups give null.
    CMKDocAnnotation store;
    auto note = std::make_shared<CMKAnnNoteObject>();
    EXPECT_EQ(store.addAnnot(note), 0);
    EXPECT_TRUE(store.bChanged());
    store.saveAnnotation();
    EXPECT_FALSE(store.bChanged());
    EXPECT_EQ(store.deleteAnnot(note), 0);
    EXPECT_TRUE(store.bChanged());
    store.saveAnnotation();
    store.updateAnnObject(note);
    EXPECT_TRUE(store.bChanged());
    EXPECT_EQ(store.getAnnObjectsfromPageNumber(1), nullptr);
    EXPECT_EQ(store.getContentTextforAnnObject(note), nullptr);
    EXPECT_EQ(store.bookMarkArray().Count(), 0u);
}

// A bookmark file that is not a list of bookmarks is moved aside, whole;
// the list starts empty and new bookmarks are kept.
TEST_F(DocAnnotationTest, DamagedFileIsMovedAsideAndNewBookmarksKept)
{
    // Three ways to be no list: bytes that do not parse, a well-formed property list whose root is
    // a dictionary, and an array broken off in the middle.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"not XML", "garbage \x01\x02"},
        {"a dictionary", "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>"},
        {"cut short", "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><dict>"},
    };
    int round = 0;
    for (const auto& c : cases) {
        ++round;
        const std::u16string book = u"/h/Documents/book" + pf::FromUTF8(std::to_string(round)) + u".txt";
        const std::string file = Bookmarks() + "/" + CMKDocAnnotation::BookmarkFileName(book);
        // The damaged file must exist before the store has written anything, so the test makes the
        // folder itself.
        ASSERT_EQ(pf::CFileManager::MakeFolder(Bookmarks(), true), 0);
        m_scratch.WriteFile("Library/UserData/Bookmarks/" + CMKDocAnnotation::BookmarkFileName(book), c.bytes);
        auto store = Open(book, kMKBookmarkFileDamaged);
        EXPECT_EQ(ScratchFolder::ReadFile(file + ".damaged"), c.bytes) << c.what;
        EXPECT_EQ(store->getBookMark().Count(), 0u);
        EXPECT_FALSE(store->hasBookMark(1));
        EXPECT_EQ(store->addBookMark(Bookmark(1, 0, 0, u"kept")), kMKAnnotOk);
        // Opened with the default expectation of kMKAnnotOk: the file written after the damage is
        // a valid list under the original name.
        EXPECT_EQ(Titles(Open(book)->getBookMark()), std::vector<std::u16string>{u"kept"}) << c.what;
    }

    // A second damaged file does not replace the first one set aside.
    const std::string file = Bookmarks() + "/book1.txt.plist";
    // Replaces the valid list that round 1 left behind. "book1.txt.plist.damaged" is already
    // taken, so this one must go to "-2".
    m_scratch.WriteFile("Library/UserData/Bookmarks/book1.txt.plist", "again");
    Open(u"/h/Documents/book1.txt", kMKBookmarkFileDamaged);
    EXPECT_EQ(ScratchFolder::ReadFile(file + ".damaged"), "garbage \x01\x02");
    EXPECT_EQ(ScratchFolder::ReadFile(file + ".damaged-2"), "again");

    // An empty file holds no bookmarks and is no damage.
    m_scratch.WriteFile("Library/UserData/Bookmarks/empty.txt.plist", "");
    EXPECT_EQ(Open(u"/h/Documents/empty.txt")->getBookMark().Count(), 0u);
}

// When the damaged file cannot be moved aside it is never overwritten:
// bookmarks stay in memory and every write answers so.
TEST_F(DocAnnotationTest, UnmovableDamagedFileIsNeverOverwritten)
{
    const std::string file = Bookmarks() + "/story.txt.plist";
    ASSERT_EQ(pf::CFileManager::MakeFolder(Bookmarks(), true), 0);
    m_scratch.WriteFile("Library/UserData/Bookmarks/story.txt.plist", "garbage");
    // Every name it could be moved to is taken.
    m_scratch.WriteFile("Library/UserData/Bookmarks/story.txt.plist.damaged", "x");
    // The first name has no number, so numbering starts at 2: with ".damaged" itself, 1000 names
    // are occupied.
    for (int n = 2; n <= 1000; ++n)
        m_scratch.WriteFile("Library/UserData/Bookmarks/story.txt.plist.damaged-" + std::to_string(n), "x");
    auto store = Open(u"/h/Documents/story.txt", kMKBookmarkFileHeld);
    // The answer tells that nothing reached the disk, not that the bookmark was refused: it is in
    // the list, and the store still counts as changed.
    EXPECT_EQ(store->addBookMark(Bookmark(1, 0, 0, u"memory")), kMKBookmarkFileHeld);
    EXPECT_TRUE(store->hasBookMark(1));
    EXPECT_TRUE(store->bChanged());
    EXPECT_EQ(ScratchFolder::ReadFile(file), "garbage");
}

// A write that fails leaves the change in memory and says so.
TEST_F(DocAnnotationTest, FailedWriteKeepsTheListInMemory)
{
    ASSERT_EQ(pf::CFileManager::MakeFolder(m_scratch.Join("Library"), true), 0);
    // A plain file named UserData keeps the folder Library/UserData/Bookmarks from being created,
    // so writing must fail. Opening still answers kMKAnnotOk, because a bookmark file that does
    // not exist means an empty list.
    m_scratch.WriteFile("Library/UserData", "a file where the folder belongs");
    auto store = Open(u"/h/Documents/story.txt");
    EXPECT_EQ(store->addBookMark(Bookmark(2, 0, 0, u"t")), kMKBookmarkWriteFailed);
    EXPECT_TRUE(store->hasBookMark(2));
    EXPECT_TRUE(store->bChanged());
}

}  // namespace ORVIA_UNITY_ID
