/*
 * Exercises BookDatabase on SQLite files in the fixture's folder: schema setup, duplicate removal,
 * path conversion, damaged files, template copying and deletion of annotations. Most tests call
 * the fixture's Open and then check the stored rows with SQL through Text, Integer and Exec. Tests
 * of a bad file put it in place first and construct BookDatabase themselves, because the outcome
 * of opening is read right after the constructor.
 */
#include "Classes/BookManager/Library/BookDatabase.h"

#include "Platform/Foundation/Log.h"
#include "tests/support/views/LibraryFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using BookDatabaseTest = LibraryFixture;

// Matches a part of any captured line, so callers need not know the full wording of a message.
bool Logged(const pf::CLogCapture& capture, const std::string& part)
{
    for (const std::string& line : capture.Lines()) {
        if (line.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST_F(BookDatabaseTest, FirstStartBringsTheTemplateUpToDateAndASecondChangesNothing)
{
    BookDatabase& db = Open();
    ASSERT_EQ(db.openResult(), 0) << db.openError();
    EXPECT_TRUE(db.isExistsColumn("FileInfo", "LastModTime", "varchar"));
    EXPECT_TRUE(db.isExistsColumn("FileHistoryInfo", "LastReadingProcess", "float"));
    EXPECT_TRUE(db.isExistsColumn("FileGroupInfo", "GroupPassword", "varchar"));
    EXPECT_TRUE(db.isExistsTable("FileDownloadInfo"));
    EXPECT_FALSE(db.isExistsTable("NoSuchTable"));
    // The column exists as varchar, so this shows that the declared type must match as well as the
    // name.
    EXPECT_FALSE(db.isExistsColumn("FileInfo", "LastModTime", "integer"));
    // The schema and version texts are kept to compare with the second start; ORDER BY makes that
    // comparison independent of row order.
    const std::string schema = Text("SELECT sql FROM sqlite_master ORDER BY name");
    const std::string versions = Text("SELECT Owner || ' ' || Version FROM schema_version ORDER BY Owner");
    EXPECT_NE(versions.find("library 1"), std::string::npos);
    EXPECT_NE(schema.find("[FilePath] text NOT NULL"), std::string::npos);

    Open();
    EXPECT_EQ(Text("SELECT sql FROM sqlite_master ORDER BY name"), schema);
    EXPECT_EQ(Text("SELECT Owner || ' ' || Version FROM schema_version ORDER BY Owner"), versions);
    // A group inserted again by the second start would raise this count above 2. The check goes
    // through database because db was taken from the earlier Open.
    EXPECT_EQ(database->getGroupInfoCount(), 2);
}

TEST_F(BookDatabaseTest, OpenSequenceRemovesDuplicatePathsAndResetsDownloads)
{
    // An old file: no unique index yet, two rows of one path.
    BookSrcData::copyDatabaseToDocument();
    {
        // The inner block makes session and then raw go away before Open, so this connection no
        // longer holds the file when BookDatabase starts its own work on it.
        std::unique_ptr<CStoreConnection> raw;
        ASSERT_EQ(CStoreConnection::Open(DatabaseFile(), &raw), 0);
        CStoreSession session(*raw);
        ASSERT_EQ(session.Exec("INSERT INTO FileInfo (FileID, FilePath, FileSourceID, GroupID) VALUES "
                               "(3, 'a.pdf', 0, 1), (5, 'a.pdf', 0, 1), (4, 'b.pdf', 0, 1);"
                               "Create TABLE MAIN.[FileDownloadInfo]([FileID] integer PRIMARY KEY UNIQUE NOT NULL,"
                               "[Status] integer,[Process] float,[URL] varchar,[NetFlag] integer);"
                               "INSERT INTO FileDownloadInfo VALUES (3, 2, 0.5, 'u', 1), (4, 7, 0.1, NULL, 0)"),
                  0);
    }
    Open();
    // Of ids 3 and 5 for a.pdf the lower one stays, and the single row of b.pdf is untouched.
    EXPECT_EQ(Text("SELECT FileID || ' ' || FilePath FROM FileInfo ORDER BY FileID"), "3 a.pdf\n4 b.pdf\n");
    // The rows went in with statuses 2 and 7, so without the reset this would count 2.
    EXPECT_EQ(Integer("SELECT COUNT(*) FROM FileDownloadInfo WHERE Status != 0"), 0);
    // The unique index stands now.
    EXPECT_NE(Exec("INSERT INTO FileInfo (FilePath) VALUES ('b.pdf')"), 0);
}

// An input path and the form expected back, shared by the book and cover tables below.
struct PathCase {
    const char16_t* path;
    const char16_t* relative;
};

TEST_F(BookDatabaseTest, BookPathsAreStoredRelativeToDocumentsOrCaches)
{
    // The cut falls after the last "Documents/", so the second case leaves just b.txt, and a
    // Caches folder inside Documents stays in the result. A path with no known folder, or with
    // nothing after it, comes back whole.
    const PathCase cases[] = {
        {u"/var/home/Documents/a.pdf", u"a.pdf"},
        {u"/x/Documents/y/Documents/b.txt", u"b.txt"},
        {u"/x/Library/Caches/OnlineShop/1/c.epub", u"OnlineShop/1/c.epub"},
        {u"/x/Documents/Caches/d.pdf", u"Caches/d.pdf"},
        {u"sub/e.pdf", u"sub/e.pdf"},
        {u"/x/Documents/", u"/x/Documents/"},
        {u"/elsewhere/f.pdf", u"/elsewhere/f.pdf"},
    };
    for (const PathCase& c : cases)
        EXPECT_EQ(BookDatabase::getPathRelative(std::u16string(c.path)), std::u16string(c.relative))
            << pf::ToUTF8(c.path);
    // No path in means no path out, not an empty string.
    EXPECT_FALSE(BookDatabase::getPathRelative(std::nullopt));

    // Covers are cut after the last "Library/" instead, under the same rule that an empty
    // remainder keeps the whole path.
    const PathCase covers[] = {
        {u"/x/Library/UserData/History/LocalBooks/a.pdf.jpg", u"UserData/History/LocalBooks/a.pdf.jpg"},
        {u"/x/Library/y/Library/z.jpg", u"z.jpg"},
        {u"/x/cover.jpg", u"/x/cover.jpg"},
        {u"/x/Library/", u"/x/Library/"},
    };
    for (const PathCase& c : covers)
        EXPECT_EQ(BookDatabase::getCoverPathRelative(std::u16string(c.path)), std::u16string(c.relative))
            << pf::ToUTF8(c.path);

    BookDatabase& db = Open();
    const std::u16string home = pf::FromUTF8(folder.Path());
    EXPECT_EQ(db.getPathAbsoluted(u"a.pdf"), home + u"/Documents/a.pdf");
    // The "OnlineShop/" prefix alone selects Library/Caches here, as the relative form no longer
    // says which folder it was cut from.
    EXPECT_EQ(db.getPathAbsoluted(u"OnlineShop/1/c.epub"), home + u"/Library/Caches/OnlineShop/1/c.epub");
    // A book that lay under Caches without "OnlineShop/" comes back under Documents.
    EXPECT_EQ(db.getPathAbsoluted(u"Other/d.pdf"), home + u"/Documents/Other/d.pdf");
}

struct DamageCase {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // The file's bytes from the template's.
    std::string (*make)(const std::string& good);
};

// Three depths of damage: 8192 bytes with no SQLite header at all, the intact 100-byte header with
// nothing after it, and a file cut off halfway.
const DamageCase kDamage[] = {
    {"Garbage", [](const std::string&) { return std::string(8192, '\x5a'); }},
    {"HeaderOnly", [](const std::string& good) { return good.substr(0, 100); }},
    {"Truncated", [](const std::string& good) { return good.substr(0, good.size() / 2); }},
};

class BookDatabaseDamageTest : public LibraryFixture, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(BookDatabaseDamageTest, DamagedFileIsReportedOnceAndNeverWritten)
{
    // A template with a few rows spread over several pages.
    {
        BookDatabase& db = Open();
        for (int i = 0; i < 200; ++i)
            ASSERT_TRUE(db.insertFileInfo(Book(Documents("b" + std::to_string(i) + ".pdf"), u"A long title of a book")));
        // Closing the connection first lets SQLite fold any write-ahead log into the main file,
        // the only one ReadFile looks at. The db reference is dead from here on.
        database.reset();
    }
    const std::string good = ScratchFolder::ReadFile(DatabaseFile());
    const std::string bad = GetParam().make(good);
    pf::CFileManager::Remove(DatabaseFile());
    // This relative path has to name the same file as DatabaseFile(), or the constructor below
    // would not meet the damaged bytes.
    folder.WriteFile("Library/UserData/Database/BookDatabase_v1_0.sqlite", bad);

    // The capture must exist before the constructor runs, since the message is logged while
    // opening.
    pf::CLogCapture capture;
    BookDatabase db(DatabaseFile());
    EXPECT_NE(db.openResult(), 0);
    EXPECT_NE(db.openError().find(DatabaseFile()), std::string::npos);
    int lines = 0;
    for (const std::string& line : capture.Lines())
        lines += line.find("Failed to open database") != std::string::npos;
    EXPECT_EQ(lines, 1);
    // After a failed open, reads give empty results and writes return false.
    EXPECT_EQ(db.getFileInfoCount(), 0);
    EXPECT_TRUE(db.getFileGroupInfo().size() == 1); // the recent-books group only
    BookGroupInfo local;
    EXPECT_TRUE(db.getBooksByGroup(local).empty());
    EXPECT_FALSE(db.insertFileInfo(Book(Documents("new.pdf"), u"New")));
    EXPECT_FALSE(db.updateFileHistory(BookHistoryInfo{Documents("b1.pdf")}));
    // Compared after the refused insert and update, so it covers those calls as well as the open
    // itself.
    EXPECT_EQ(ScratchFolder::ReadFile(DatabaseFile()), bad);
    EXPECT_FALSE(pf::CFileManager::Exists(DatabaseFile() + "-wal"));
}

INSTANTIATE_TEST_SUITE_P(Cases, BookDatabaseDamageTest, ::testing::ValuesIn(kDamage),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(BookDatabaseTest, FileThatCannotBeOpenedGivesEmptyResults)
{
    // A folder where the file should be.
    pf::CFileManager::MakeFolder(DatabaseFile(), true);
    pf::CLogCapture capture;
    BookDatabase db(DatabaseFile());
    EXPECT_NE(db.openResult(), 0);
    EXPECT_TRUE(Logged(capture, "Failed to open database " + DatabaseFile()));
    EXPECT_EQ(db.getGroupInfoCount(), 0);
    // -1 stands for a path with no book, and a database that did not open gives the same answer.
    EXPECT_EQ(db.getFileIDbyPath(Documents("a.pdf")), -1);
    EXPECT_FALSE(db.searchBooksByKey(std::u16string(u"a"), 0, 1).value_or(BookInfoList{nullptr}).size() != 0);
}

TEST_F(BookDatabaseTest, TemplateCopyIsOnceAndRefusesAMissingTemplate)
{
    EXPECT_TRUE(BookSrcData::copyDatabaseToDocument());
    // The file is already there from the first call, so nothing is copied and the result is false.
    EXPECT_FALSE(BookSrcData::copyDatabaseToDocument());
    // With the old file gone, the next refusal can only come from the missing template.
    pf::CFileManager::Remove(DatabaseFile());
    pf::CLogCapture capture;
    EXPECT_FALSE(BookSrcData::copyDatabaseToDocument(folder.Join("no-template.sqlite")));
    EXPECT_FALSE(pf::CFileManager::Exists(DatabaseFile()));
    // A failed copy may leave neither the final file nor a ".copying" one behind.
    EXPECT_FALSE(pf::CFileManager::Exists(DatabaseFile() + ".copying"));
    EXPECT_TRUE(Logged(capture, "Error:"));
}

TEST_F(BookDatabaseTest, KitAnnotationStoreRunsOnTheLibraryConnection)
{
    BookDatabase& db = Open();
    ASSERT_TRUE(db.insertFileInfo(Book(Documents("kit.pdf"), u"Kit")));
    // The kit made its table in the same file when the database opened.
    EXPECT_TRUE(db.isExistsTable("FileAnnotationsInfo"));
    // The id is fetched now because the path can no longer be looked up once the book is deleted.
    const int64_t id = db.getFileIDbyPath(Documents("kit.pdf"));
    ASSERT_EQ(Exec("INSERT INTO FileAnnotationsInfo (FileID) VALUES (" + std::to_string(id) + ")"), 0);
    ASSERT_TRUE(db.deleteFileInfoByPath(Documents("kit.pdf")));
    // Deleting the book by path must also take its annotation rows along.
    EXPECT_EQ(Integer("SELECT COUNT(*) FROM FileAnnotationsInfo"), 0);
    // FileIDs are never given again.
    ASSERT_TRUE(db.insertFileInfo(Book(Documents("next.pdf"), u"Next")));
    // The deleted book held the highest id, the very number a plain SQLite rowid table would hand
    // out again.
    EXPECT_GT(db.getFileIDbyPath(Documents("next.pdf")), id);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
