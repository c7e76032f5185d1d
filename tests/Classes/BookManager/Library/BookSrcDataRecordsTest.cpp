// The library model's own record operations: folders and names, reading
// progress, removing a group, clearing the history, and the help book's
// installation by the bundle's version.
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Platform/Foundation/Bundle.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace ORVIA_UNITY_ID {

namespace {

// Checks the model's record operations on a scratch folder and database, reading results back
// through the model and through shared, the fixture's own handle on the same database. The path
// and name helpers are static and need no model. The help book tests switch the main bundle with
// UseBundle, then compare the copy in Documents and the version noted in initApp.plist with what
// the switch should have caused.
class BookSrcDataRecordsTest : public LibraryModelFixture {
protected:
    void TearDown() override
    {
        // The main bundle is process-wide and would otherwise still point into this test's scratch
        // folder when the next test runs.
        pf::CBundle::SetMain(pf::CBundle());
        LibraryModelFixture::TearDown();
    }
    // A bundle of the given version holding a help book of the given text.
    void UseBundle(const std::string& version, const std::string& helpText)
    {
        // Each version gets its own folder, so a test can move from one bundle to a newer one
        // without rewriting the first.
        const std::string bundle = folder.Join("Bundle-" + version);
        pf::CFileManager::MakeFolder(bundle, true);
        pf::CValue info = pf::CValue::Dictionary();
        info.Set(u"CFBundleVersion", pf::CValue::TextUTF8(version));
        ASSERT_EQ(pf::WritePlistFile(info, bundle + "/Info.plist"), 0);
        // The temporary stream closes at the end of the statement, so the text is on disk before
        // the bundle comes into use.
        std::ofstream(bundle + "/HowtoMake.velm") << helpText;
        pf::CBundle::SetMain(pf::CBundle(bundle));
    }
    std::string InstalledHelp() { return ScratchFolder::ReadFile(folder.Join("Documents/HowtoMake.velm")); }
};

TEST_F(BookSrcDataRecordsTest, NamesAndFolders)
{
    EXPECT_EQ(BookSrcData::getFileNameByExt(u"/a/b/c.pdf"), BookText(u"c.pdf"));
    EXPECT_EQ(BookSrcData::getFileNameByExt(u"c.pdf"), BookText(u"c.pdf"));
    EXPECT_FALSE(BookSrcData::getFileNameByExt(std::nullopt));
    // The name is cut at the first place where the given text occurs, regardless of case:
    // "Book.VELM" loses ".velm". Without a match the name is returned whole.
    EXPECT_EQ(BookSrcData::getFileNameNoExt(u"Vol.1 Intro.txt", u"."), BookText(u"Vol"));
    EXPECT_EQ(BookSrcData::getFileNameNoExt(u"Book.VELM", u".velm"), BookText(u"Book"));
    EXPECT_EQ(BookSrcData::getFileNameNoExt(u"Book", u".pdf"), BookText(u"Book"));
    // The class follows from folder names in the path. A missing path counts as 1, the same as
    // eLibrary, while a path with none of these folders is 0.
    const std::pair<BookText, int32_t> classifiers[] = {{u"/x/eLibrary/a.velm", 1},
                                                        {u"/x/OnlineShop/eBook/a.pdf", 2},
                                                        {u"/x/OnlineShop/Shucang/a.pdf", 3},
                                                        {u"/x/Documents/a.pdf", 0},
                                                        {std::nullopt, 1}};
    for (const auto& [path, expected] : classifiers)
        EXPECT_EQ(BookSrcData::getBookClassfier(path), expected);
    // Shop books keep their path from OnlineShop onwards under the history folder. The Shucang
    // path ends at "Books/" with its slash and loses the PDF folder; a book outside the shop goes
    // to LocalBooks.
    const std::string history = ORGloble::getUserHistoryPath();
    EXPECT_EQ(pf::ToUTF8(BookSrcData::getPlistPathfromBookPath(u"/c/OnlineShop/Orvia/eLibrary/Velm/a.velm")),
              history + "/OnlineShop/Orvia/eLibrary/Velm");
    EXPECT_EQ(pf::ToUTF8(BookSrcData::getPlistPathfromBookPath(u"/c/OnlineShop/Shucang/Books/PDF/a.pdf")),
              history + "/OnlineShop/Shucang/Books/");
    EXPECT_EQ(pf::ToUTF8(BookSrcData::getPlistPathfromBookPath(u"/d/a.pdf")), history + "/LocalBooks");
    EXPECT_TRUE(pf::CFileManager::Exists(history + "/LocalBooks"));
    // The ending is added to the full file name, so a.pdf and a.txt in one folder do not share a
    // cover.
    EXPECT_EQ(pf::ToUTF8(BookSrcData::coverPathOfBook(u"/d/a.pdf")), history + "/LocalBooks/a.pdf.jpg");
}

TEST_F(BookSrcDataRecordsTest, ReadingProgress)
{
    BookSrcData& library = Model();
    struct Case {
        const char* name;
        // The count stored in the book's record, as opposed to total, which the caller passes in.
        int64_t bookPages;
        std::optional<int64_t> page;
        float stored;
        int64_t total;
        float expected;
    };
    // For PDF and VELM the progress is page / total, kept between 0 and 1: 50 of 100 is 0.5, 200
    // of 100 is 1, and page 1 counts as 0 rather than 0.01. Text books given a total of 0 use the
    // record's own count, 3 / 12 being 0.25, unless a stored progress such as 0.6 is there to take
    // precedence. EPUB uses the stored value, so 7.0 is cut to 1.
    const Case cases[] = {
        {"a.pdf", 100, 1, 0, 100, 0},       {"b.pdf", 100, 100, 0, 100, 1},    {"c.pdf", 100, 50, 0, 100, 0.5f},
        {"d.pdf", 100, 0, 0, 0, 0},         {"e.pdf", 100, 3, 0, -5, 0},       {"f.pdf", 100, 200, 0, 100, 1},
        {"g.velm", 10, -4, 0, 10, 0},       {"h.txt", 12, 3, 0, 0, 0.25f},     {"i.txt", 0, 3, 0, 0, 0},
        {"j.txt", 12, 3, 0.6f, 0, 0.6f},    {"k.epub", 0, 0, 0.4f, 0, 0.4f},   {"l.epub", 0, 0, 7.0f, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::u16string path = Documents(c.name);
        BookBaseFullInfo book = Book(path, u"t");
        book.setTotalNo(c.bookPages);
        ASSERT_TRUE(library.insertBookFullInfoToDatabase(book));
        BookHistoryInfo history(path);
        history.curPageNo = c.page;
        history.readingProcess = c.stored;
        ASSERT_TRUE(shared->insertFileHistory(history));
        const float progress = library.getReadingProcess(path, c.total);
        // Totals of 0 reach the calculation, and a division by them must not leak out as infinity
        // or NaN.
        EXPECT_TRUE(std::isfinite(progress));
        EXPECT_NEAR(progress, c.expected, 1e-6);
        // The same from the record a caller has read already.
        const std::shared_ptr<BookHistoryInfo> read = library.getTheBookHistory(path, 0);
        ASSERT_TRUE(read);
        // Compared exactly, since passing the record in only saves reading it again and must not
        // change the arithmetic.
        EXPECT_EQ(library.getReadingProcess(path, c.total, read.get()), progress);
    }
    EXPECT_EQ(library.getReadingProcess(Documents("unread.pdf"), 10), 0);
    EXPECT_EQ(library.getReadingProcess(Documents("a.pdf"), 100, nullptr), 0) << "no record, nothing read";
}

TEST_F(BookSrcDataRecordsTest, RemovingAGroupKeepsItsBooks)
{
    BookSrcData& library = Model();
    BookGroupInfo group;
    group.setGroupName(u"Holiday");
    ASSERT_TRUE(library.insertBookGroupInfo(group, 3));
    // The insertion returns only success, so the id the database gave the group is fetched by
    // name.
    const std::shared_ptr<BookGroupInfo> made = shared->getFileGroupInfoByName(u"Holiday");
    ASSERT_TRUE(made);
    const std::u16string local = Documents("local.pdf");
    const std::u16string store = pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/Shucang/Books/PDF/s.pdf"));
    ASSERT_TRUE(library.insertBookFullInfoToDatabase(Book(local, u"L", nullptr, made->groupID())));
    // This book is marked as the shop's by both its path and its source, so it must return to the
    // download group while the other goes to the local one.
    ASSERT_TRUE(library.insertBookFullInfoToDatabase(Book(store, u"S", nullptr, made->groupID(), kBookSourceOnlineShop)));
    EXPECT_TRUE(library.deleteGroupInfoByID(made->groupID()));
    EXPECT_FALSE(library.isExistsAtGroupName(u"Holiday"));
    EXPECT_EQ(library.getBookGroupIDByBookPath(local), kLocalGroupID);
    EXPECT_EQ(library.getBookGroupIDByBookPath(store), kDownloadGroupID);
}

TEST_F(BookSrcDataRecordsTest, ClearingTheHistoryRemovesPageBreakCaches)
{
    BookSrcData& library = Model();
    const std::u16string path = Documents("read.txt");
    ASSERT_TRUE(library.insertBookFullInfoToDatabase(Book(path, u"R")));
    BookHistoryInfo history(path);
    history.curPageNo = 4;
    ASSERT_TRUE(shared->insertFileHistory(history));
    // Page breaks are kept in a folder named after the book, below the same LocalBooks level as
    // its history.
    const std::string cache = ORGloble::getUserDataPath() + "/PagesBreak/LocalBooks/read.txt";
    pf::CFileManager::MakeFolder(cache, true);
    std::ofstream(cache + "/read.txt_2.00.json") << "{}";
    // Confirms that there is something to clear, so that the opposite answer afterwards means
    // something.
    ASSERT_TRUE(library.getHasBookHistoryRecord());
    library.clearAllFileHistoryRecord();
    EXPECT_FALSE(library.getHasBookHistoryRecord());
    EXPECT_FALSE(pf::CFileManager::Exists(ORGloble::getUserDataPath() + "/PagesBreak"));
    // Clearing touches the reading history only; the book itself stays in the library.
    EXPECT_TRUE(library.getBookInfoByPath(path));
}

TEST_F(BookSrcDataRecordsTest, HelpBookFollowsTheVersionAsText)
{
    struct Case {
        const char* installed; // null: no record of an installed version
        const char* bundle;
        bool installs;
    };
    // A newer version is one whose text sorts higher. "10" sorts before "9" because "1" comes
    // before "9", so that pair installs nothing; equal versions install nothing either, and no
    // record at all always installs.
    const Case cases[] = {
        {nullptr, "9", true}, {"9", "10", false}, {"1.0", "1.1", true}, {"1.1", "1.1", false}, {"2", "1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.installed ? c.installed : "none") + " then " + c.bundle);
        const std::string initApp = ORGloble::getUserSettingDataPath() + "/initApp.plist";
        // Drops the version noted by the case before, so that each case starts from its own
        // installed version.
        pf::CFileManager::Remove(initApp);
        if (c.installed) {
            pf::CValue entry = pf::CValue::Dictionary();
            entry.Set(u"Version", pf::CValue::TextUTF8(c.installed));
            pf::CValue list = pf::CValue::Array();
            list.Append(entry);
            ASSERT_EQ(pf::WritePlistFile(list, initApp), 0);
        }
        // Known contents show whether the file was replaced or left alone.
        std::ofstream(folder.Join("Documents/HowtoMake.velm")) << "old";
        UseBundle(c.bundle, std::string("help ") + c.bundle);
        EXPECT_EQ(BookSrcData::copyHelpDoctoDocument(), c.installs);
        EXPECT_EQ(InstalledHelp(), c.installs ? std::string("help ") + c.bundle : std::string("old"));
        const pf::CValue recorded = pf::ReadPlistFile(initApp);
        // The noted version moves only together with an installation. The null entry is never used
        // here, because the case without a record installs.
        EXPECT_EQ(recorded.At(0).Get(u"Version").AsUTF8(), c.installs ? c.bundle : c.installed);
    }
}

TEST_F(BookSrcDataRecordsTest, HelpBookResetsTheLastGroupAndItsOldList)
{
    // The library made first, from the build's bundle (its template).
    Model();
    // With no usable version noted, even this first bundle has to install its help book.
    UseBundle("3", "help");
    pf::CValue last = pf::CValue::Dictionary();
    last.Set(u"oppointedBook", pf::CValue::Text(u""));
    // A group other than the expected 1, so that the reset is visible.
    last.Set(u"KLastBookGroupID", pf::CValue::Integer(9));
    pf::CValue list = pf::CValue::Array();
    list.Append(last);
    ASSERT_EQ(pf::WritePlistFile(list, BookSrcData::getOppointedPlistPath()), 0);
    std::ofstream(folder.Join("Documents/HowtoMake.velm")) << "old";
    const std::string oldList = pf::ToUTF8(BookSrcData::getPlistPathfromBookPath(Documents("HowtoMake.velm"))) +
                                "/HowtoMake.velm.plist";
    std::ofstream(oldList) << "<plist/>";
    // A record of an installed version with two entries does not count.
    pf::CValue two = pf::CValue::Array();
    two.Append(pf::CValue::Dictionary());
    two.Append(pf::CValue::Dictionary());
    ASSERT_EQ(pf::WritePlistFile(two, ORGloble::getUserSettingDataPath() + "/initApp.plist"), 0);
    EXPECT_TRUE(BookSrcData::copyHelpDoctoDocument());
    EXPECT_EQ(pf::ReadPlistFile(BookSrcData::getOppointedPlistPath()).At(0).Get(u"KLastBookGroupID").AsInteger(), 1);
    EXPECT_FALSE(pf::CFileManager::Exists(oldList));
    EXPECT_EQ(InstalledHelp(), "help");
    // The model removes the help book's record, so the next rescan records
    // the fresh copy.
    BookSrcData& library = MakeModel();
    // The rescan finds the copy in Documents and gives it a new record, which the last step needs
    // in order to see it removed.
    library.checkBooks();
    ASSERT_TRUE(library.getBookInfoByPath(Documents("HowtoMake.velm")));
    UseBundle("4", "help 4");
    // Making a model under the newer version installs again and drops the record. No rescan
    // follows, so the book is absent from the database at this point.
    MakeModel();
    EXPECT_FALSE(shared->fileExistsAtPathInDatabase(Documents("HowtoMake.velm")));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
