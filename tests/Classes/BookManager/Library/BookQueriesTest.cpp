/*
 * Checks the database's reading and writing of books and groups: how rows turn into records, how
 * lists are sorted and limited, and what happens to books when their group goes. Tests insert
 * through the database's methods or, for rows those would not write, with plain SQL, and compare
 * the results with the records returned. Paths are stored relative to a base folder and come back
 * complete, so both forms appear. Several listings also depend on user defaults, such as the sort
 * type and the cut-off for recent books.
 */
#include "Classes/BookManager/Library/BookDatabase.h"

#include "Platform/Foundation/Bundle.h"
#include "tests/support/views/LibraryFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

using BookQueriesTest = LibraryFixture;

// A book without a title shows as "-", so it keeps its place in the compared order.
std::vector<std::string> Titles(const BookInfoList& books)
{
    std::vector<std::string> titles;
    for (const auto& book : books)
        titles.push_back(book->title() ? pf::ToUTF8(*book->title()) : "-");
    return titles;
}

// Builds the expected author from the localized text itself, so the tests hold in any language.
// The text must contain "%@", as replace throws when find comes back empty-handed.
std::u16string FormatText(const char16_t* word)
{
    std::u16string text = pf::CBundle::Main().LocalizedString(u"STRING_DOCFORMAT");
    text.replace(text.find(u"%@"), 2, word);
    return text;
}

TEST_F(BookQueriesTest, InsertLookUpUpdateAndDeleteABook)
{
    BookDatabase& db = Open();
    BookBaseFullInfo book = Book(Documents("O'Neil's book.pdf"), u"Title", u"Writer");
    // The full path is given here, but the table keeps only the part after "Library/", just as the
    // file path loses its folder up to "Documents/". The apostrophes in the file name check that
    // it is passed as a value and not pasted into the SQL.
    book.setCoverPath(pf::FromUTF8(folder.Join("Library/UserData/History/LocalBooks/x.jpg")));
    book.setPublisher(std::u16string(u"House"));
    ASSERT_TRUE(db.insertFileInfo(book));
    // Each path once, also when a scan and an add race.
    EXPECT_FALSE(db.insertFileInfo(book));
    EXPECT_EQ(db.getFileInfoCount(), 1);
    EXPECT_EQ(Text("SELECT FilePath || '|' || CoverPath FROM FileInfo"),
              "O'Neil's book.pdf|UserData/History/LocalBooks/x.jpg\n");

    const std::shared_ptr<BookBaseFullInfo> full = db.getFileBaseFullInfoByPath(book.path());
    ASSERT_TRUE(full);
    EXPECT_EQ(full->path(), book.path());
    EXPECT_EQ(full->format(), std::u16string(u"PDF"));
    EXPECT_EQ(full->title(), std::u16string(u"Title"));
    EXPECT_EQ(full->publisher(), std::u16string(u"House"));
    EXPECT_EQ(full->date(), std::u16string(u"2026-01-01 00:00:00 +0000"));
    EXPECT_EQ(full->coverPath(), book.coverPath());
    // This method answers with the stored short path, while coverPath() of the full record two
    // lines up gives the complete one.
    EXPECT_EQ(db.getBookcoverPathByPath(book.path()), u"UserData/History/LocalBooks/x.jpg");

    book.setTitle(std::u16string(u"Second"));
    EXPECT_TRUE(db.updateFileInfo(book));
    EXPECT_EQ(db.getFileInfoByPath(book.path())->title(), std::u16string(u"Second"));
    // Every value of the update lands in its own column of the book's row.
    book.setFormat(std::u16string(u"EPUB"));
    // The numbers 7, 8, 12 and 13 and the texts are all different, so two values bound in the
    // wrong order would show in the row read below.
    book.setGroupID(7);
    book.setOrder(8);
    book.setDate(std::u16string(u"2026-02-03 04:05:06 +0000"));
    book.setAuthor(std::u16string(u"Other"));
    book.setPublisher(std::u16string(u"Press"));
    book.setPublisherDate(std::u16string(u"1999"));
    book.setTotalNo(12);
    book.setFileSize(13);
    book.setCoverPath(pf::FromUTF8(folder.Join("Library/UserData/History/LocalBooks/y.jpg")));
    book.setIdentifier(std::u16string(u"urn:1"));
    EXPECT_TRUE(db.updateFileInfo(book));
    // In SQL, joining with "||" gives NULL as soon as one part is NULL, so the comparison also
    // proves that each of these columns has a value.
    EXPECT_EQ(Text("SELECT FilePath || '|' || FileFormat || '|' || GroupID || '|' || OrderInGroup || '|' || "
                   "FileSourceID || '|' || DateAdded || '|' || Title || '|' || Author || '|' || Publisher || '|' || "
                   "PublishDate || '|' || TotalPageCount || '|' || FileSize || '|' || CoverPath || '|' || IDentifier "
                   "FROM FileInfo"),
              "O'Neil's book.pdf|EPUB|7|8|0|2026-02-03 04:05:06 +0000|Second|Other|Press|1999|12|13|"
              "UserData/History/LocalBooks/y.jpg|urn:1\n");
    // An update does not add a book that is not there.
    EXPECT_FALSE(db.updateFileInfo(Book(Documents("absent.pdf"), u"X")));

    EXPECT_TRUE(db.deleteFileInfoByPath(book.path()));
    EXPECT_EQ(db.getFileInfoCount(), 0);
    EXPECT_FALSE(db.deleteFileInfoByPath(book.path()));
    // A path without a record is answered with the local group and not with an error.
    EXPECT_EQ(db.getBookGroupIDByBookPath(book.path()), kLocalGroupID);
}

TEST_F(BookQueriesTest, RowsBecomeRecordsOfTheirSource)
{
    BookDatabase& db = Open();
    // Plain SQL is used to get in a source number, 7, for which there is no kind of record. The
    // doubled quote is SQL's way of writing one, so the identifier is "id'1".
    ASSERT_EQ(Exec("INSERT INTO FileInfo (FilePath, FileSourceID, GroupID, IDentifier, Title) VALUES "
                   "('l.pdf', 0, 1, 'x', 'L'), ('OnlineShop/e.epub', 1, 2, 'id''1', 'E'), "
                   "('OnlineShop/d.pdf', 3, 2, 'id2', 'D'), ('odd.pdf', 7, 1, NULL, 'Odd')"),
              0);
    EXPECT_FALSE(db.getFileInfoByPath(Documents("odd.pdf")));
    const auto elibrary = std::dynamic_pointer_cast<BookInfoElibrary>(
        db.getFileInfoByPath(pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/e.epub"))));
    ASSERT_TRUE(elibrary);
    EXPECT_EQ(elibrary->identifier(), std::u16string(u"id'1"));
    EXPECT_EQ(db.getTheBookFrom(std::u16string(u"id'1")), pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/e.epub")));
    // Nothing found is answered with an empty path. The quote in the text has no effect on the
    // query, which would otherwise match every book.
    EXPECT_EQ(db.getTheBookFrom(std::u16string(u"' OR 1=1 --")), u"");
    const auto local = db.getFileInfoByPath(Documents("l.pdf"));
    ASSERT_TRUE(local);
    // The row of the local book holds the identifier "x", yet its record offers none, as only
    // store records carry one.
    EXPECT_EQ(local->storeIdentifier(), nullptr);
    EXPECT_EQ(db.getLocalFileCount(), 1);
    EXPECT_EQ(db.getNumberOfFilesInGroup(2), 2);
    // Counting does not look at the source: "odd.pdf" is counted in group 1 together with "l.pdf",
    // although it cannot be turned into a record.
    EXPECT_EQ(db.getBookInfoCountByGroupID(1), 2);
}

struct AuthorCase {
    const char* file;
    const char16_t* stored; // null: NULL
    const char16_t* shown;  // null: no author; u"#PDF": the format text of PDF
};

TEST_F(BookQueriesTest, AuthorRuleStandsInForMissingAuthors)
{
    BookDatabase& db = Open();
    const AuthorCase cases[] = {
        {"a.pdf", nullptr, u"#PDF"},    {"b.pdf", u"", u"#PDF"},         {"c.PDF", u"PDF document", u"#PDF"},
        {"d.velm", u"PDF man", u"PDF man"}, {"e.mobi", nullptr, nullptr}, {"f.txt", u"Ann", u"Ann"},
        {"g.epub", u"EPUB文档", u"#EPUB"}, {"h.pdf", u"pdf lower", u"pdf lower"},
    };
    for (const AuthorCase& c : cases) {
        BookInfo book(Documents(c.file));
        db.setBookInfoAuthor(c.stored ? BookText(c.stored) : std::nullopt, book);
        BookText expected;
        // "#" marks a format: "#PDF" asks for the localized text made with "PDF".
        if (c.shown && c.shown[0] == u'#')
            expected = FormatText(c.shown + 1);
        else if (c.shown)
            expected = std::u16string(c.shown);
        EXPECT_EQ(book.author(), expected) << c.file;
    }
}

TEST_F(BookQueriesTest, GroupListingSortsByEachSortType)
{
    BookDatabase& db = Open();
    struct Row {
        const char* file;
        const char16_t* title;
        const char16_t* author;
        int size;
        const char16_t* added;
    };
    // Worked through: dates from newest to oldest give B, b, 阿, a; authors W to Z give a, 阿, B, b;
    // sizes 10 to 40 give B, 阿, b, a. The file names a to d give the same order as the sizes, so
    // types 4 and 6 share their expected list. Note that type 0 puts the newest first here, while
    // a search with sort 0 starts with the oldest.
    const Row rows[] = {
        {"c.pdf", u"b", u"Z", 30, u"2026-01-02 00:00:00 +0000"},
        {"a.pdf", u"B", u"Y", 10, u"2026-01-03 00:00:00 +0000"},
        {"b.pdf", u"阿", u"X", 20, u"2026-01-01 00:00:00 +0000"},
        {"d.pdf", u"a", u"W", 40, u"2025-12-31 00:00:00 +0000"},
    };
    for (const Row& row : rows) {
        BookBaseFullInfo book = Book(Documents(row.file), row.title, row.author);
        book.setFileSize(row.size);
        book.setDate(std::u16string(row.added));
        ASSERT_TRUE(db.insertFileInfo(book));
    }
    struct Expect {
        int sort;
        std::vector<std::string> titles;
    };
    const Expect expects[] = {
        {0, {"B", "b", "阿", "a"}},
        // zh-Hans collation, case-sensitive: Han before Latin, lower before upper.
        {1, {"阿", "a", "b", "B"}},
        {2, {"a", "阿", "B", "b"}},
        {4, {"B", "阿", "b", "a"}},
        {6, {"B", "阿", "b", "a"}},
    };
    for (const Expect& e : expects) {
        // The sort type is read from the user defaults and not from the group passed in. The
        // listing writes the type it used back into that group.
        ORGloble::userDefaults().Set(u"bookSortType", pf::CValue::Integer(e.sort));
        BookGroupInfo group;
        EXPECT_EQ(Titles(db.getBooksByGroup(group)), e.titles) << "sort " << e.sort;
        EXPECT_EQ(group.eSortType(), e.sort);
    }
}

TEST_F(BookQueriesTest, RecentBooksKeepTheLimitAndLeaveOutLockedGroups)
{
    struct Case {
        pf::EDeviceProfile device;
        size_t shown;
    };
    for (const Case& c : {Case{pf::EDeviceProfile::kPhone, 6u}, Case{pf::EDeviceProfile::kTablet, 17u}}) {
        pf::SetCurrentDevice(pf::DeviceProfile(c.device));
        // Each round needs an empty database, since both insert the same paths. The file can be
        // removed because the round before closed its database at the end.
        pf::CFileManager::Remove(DatabaseFile());
        BookDatabase& db = Open();
        BookGroupInfo locked;
        locked.setGroupName(std::u16string(u"Secret"));
        ASSERT_TRUE(db.insertGroupInfo(locked, 3));
        ASSERT_EQ(Exec("UPDATE FileGroupInfo SET GroupPassword = '1234' WHERE GroupName = 'Secret'"), 0);
        // 25 books read, one a minute; the 2nd and 4th most recent in the locked group,
        // one more in a group without a row.
        for (int i = 0; i < 25; ++i) {
            // The last book has the latest time, so 23 and 21 are the second and fourth most
            // recent. Number 20 goes to group 77, which has no row of its own.
            const int group = i == 23 || i == 21 ? 3 : i == 20 ? 77 : 1;
            ASSERT_TRUE(db.insertFileInfo(Book(Documents("r" + std::to_string(i) + ".pdf"), u"t", nullptr, group)));
            const int id = db.getFileIDbyPath(Documents("r" + std::to_string(i) + ".pdf"));
            char time[40];
            std::snprintf(time, sizeof time, "2026-02-01 10:%02d:00 +0000", i);
            ASSERT_EQ(Exec("INSERT INTO FileHistoryInfo (FileID, LastReadingTime) VALUES (" + std::to_string(id) +
                           ", '" + time + "')"),
                      0);
        }
        BookGroupInfo recent;
        recent.setGroupID(kRecentGroupID);
        const BookInfoList books = db.getBooksByGroup(recent);
        EXPECT_EQ(recent.eSortType(), kSortByLastReading);
        // The limit has to apply after the locked books are left out. Cutting first would take
        // books 24 to 19 on a phone, and dropping 23 and 21 from those would leave fewer than 6.
        ASSERT_EQ(books.size(), c.shown);
        EXPECT_EQ(books[0]->relativePath(), std::u16string(u"r24.pdf"));
        EXPECT_EQ(books[1]->relativePath(), std::u16string(u"r22.pdf"));
        // The cut-off was set to its first value, and moving it empties the group.
        EXPECT_EQ(ORGloble::userDefaults().Text(u"RecentTimeSpan"), u"1900-01-01 00:00:00 +0000");
        // The latest reading was at 10:24, so a cut-off at 10:30 leaves nothing to show. It is
        // removed again so that later listings start from the default.
        ORGloble::userDefaults().Set(u"RecentTimeSpan", pf::CValue::Text(u"2026-02-01 10:30:00 +0000"));
        EXPECT_TRUE(db.getBooksByGroup(recent).empty());
        ORGloble::userDefaults().Remove(u"RecentTimeSpan");
        // The locked group still lists its own books.
        ORGloble::userDefaults().Set(u"bookSortType", pf::CValue::Integer(0));
        EXPECT_EQ(db.getBooksByGroupID(3)->size(), 2u);
        // A group number without a row in the group table still lists its book, so such books are
        // not lost from view.
        BookGroupInfo orphan;
        orphan.setGroupID(77);
        EXPECT_EQ(db.getBooksByGroup(orphan).size(), 1u);
        database.reset();
    }
}

// Follows one group from its making to its removal, with a local and a store book in it to show
// where each goes afterwards.
TEST_F(BookQueriesTest, GroupsAreMadeFoundMovedAndRemoved)
{
    BookDatabase& db = Open();
    // A new database starts with two fixed groups, so the group made below gets id 3.
    EXPECT_EQ(db.getAutoGroupNameID(), 2);
    BookGroupInfo group;
    group.setGroupName(std::u16string(u"O'Brien"));
    group.setESortType(1);
    ASSERT_TRUE(db.insertGroupInfo(group, 2));
    // The quote is text: the name is found, so a second group of it is refused.
    EXPECT_TRUE(db.isExistsAtGroupName(u"O'Brien"));
    EXPECT_FALSE(db.insertGroupInfo(group, 3));
    const std::shared_ptr<BookGroupInfo> byName = db.getFileGroupInfoByName(u"O'Brien");
    ASSERT_TRUE(byName);
    EXPECT_EQ(byName->groupID(), 3);
    EXPECT_EQ(byName->eSortType(), 1);
    EXPECT_EQ(db.getFileGroupInfoByName(BookDatabase::FixedGroupName(2))->groupID(), 2);
    // An unknown name does not give null but a record of group 1 without a name, so a caller can
    // tell the two apart only by groupName().
    EXPECT_EQ(db.getFileGroupInfoByName(u"none")->groupID(), 1);
    EXPECT_FALSE(db.getFileGroupInfoByName(u"none")->groupName());

    byName->set_groupPassword(std::u16string(u"0000"));
    ASSERT_TRUE(db.updateGroupInfo(*byName, 5));
    // The list has one entry more than the table: the recent group is put in front of the three
    // stored ones, which shifts the new group to index 3.
    const BookGroupList groups = db.getFileGroupInfo();
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[0]->groupID(), kRecentGroupID);
    EXPECT_EQ(groups[1]->groupName(), BookDatabase::FixedGroupName(1));
    EXPECT_EQ(groups[3]->_groupPassword(), std::u16string(u"0000"));
    EXPECT_FALSE(groups[1]->_groupPassword());

    ASSERT_TRUE(db.insertFileInfo(Book(Documents("mine.pdf"), u"m", nullptr, 3)));
    ASSERT_TRUE(db.insertFileInfo(Book(pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/s.pdf")), u"s", nullptr, 3, 3)));
    ASSERT_TRUE(db.updateBooksGroupID(Documents("mine.pdf"), 2));
    EXPECT_EQ(db.getBookGroupIDByBookPath(Documents("mine.pdf")), 2);
    EXPECT_FALSE(db.updateBooksGroupID(Documents("absent.pdf"), 2));
    ASSERT_TRUE(db.updateBooksGroupID(Documents("mine.pdf"), 3));
    // The books are moved out before the group goes, or they would keep the number of a group that
    // no longer exists. The local book returns to group 1 and the store book to group 2.
    ASSERT_TRUE(db.resetBooksGroupByID(3));
    ASSERT_TRUE(db.deleteGroupInfoByID(3));
    EXPECT_EQ(db.getBookGroupIDByBookPath(Documents("mine.pdf")), 1);
    EXPECT_EQ(db.getBookGroupIDByBookPath(pf::FromUTF8(folder.Join("Library/Caches/OnlineShop/s.pdf"))), 2);
    EXPECT_EQ(db.getGroupInfoCount(), 2);
}

TEST_F(BookQueriesTest, GroupPagesAreFoundByGroupOrder)
{
    BookDatabase& db = Open();
    // Without the fixed groups only the 30 made below take part, so their places can be worked out
    // exactly.
    ASSERT_EQ(Exec("DELETE FROM FileGroupInfo"), 0);
    EXPECT_EQ(db.getAutoGroupNameID(), 0);
    EXPECT_EQ(db.getGroupInfoPageIndex(1, 10), 0);
    for (int i = 0; i < 30; ++i) {
        BookGroupInfo group;
        group.setGroupName(pf::FromUTF8("g" + std::to_string(i)));
        // Stored out of order: GroupOrder decides.
        ASSERT_TRUE(db.insertGroupInfo(group, 29 - i));
    }
    // Ids go on after the deleted ones (3 to 32); the 25th group by
    // GroupOrder is the one stored 6th.
    EXPECT_EQ(db.getGroupInfoPageIndex(8, 10), 20);
    EXPECT_EQ(db.getGroupInfoPageIndex(32, 10), 0);
    EXPECT_EQ(db.getGroupInfoPageIndex(999, 10), 0);
    const BookGroupList page = db.getGroupInfoRange(20, 10);
    ASSERT_EQ(page.size(), 10u);
    // Order 24 is index 4 on a page that starts at 20, in line with the offset found for id 8
    // above.
    EXPECT_EQ(page[4]->groupID(), 8);
    EXPECT_FALSE(page[4]->_groupPassword());
}

// Both books are recorded with a cover, but only "here.pdf" is on disk. The other must be listed
// with its cover path, complete and not in the stored short form.
TEST_F(BookQueriesTest, UselessLocalBooksAreTheOnesWhoseFileIsGone)
{
    BookDatabase& db = Open();
    folder.WriteFile("Documents/here.pdf", "%PDF-1.4");
    for (const char* name : {"here.pdf", "gone.pdf"}) {
        BookBaseFullInfo book = Book(Documents(name), u"x");
        book.setCoverPath(pf::FromUTF8(folder.Join(std::string("Library/c/") + name + ".jpg")));
        ASSERT_TRUE(db.insertFileInfo(book));
    }
    const std::optional<BookInfoList> useless = db.getUselessFilePathArray();
    ASSERT_TRUE(useless);
    ASSERT_EQ(useless->size(), 1u);
    EXPECT_EQ((*useless)[0]->path(), Documents("gone.pdf"));
    EXPECT_EQ((*useless)[0]->coverPath(), pf::FromUTF8(folder.Join("Library/c/gone.pdf.jpg")));
    ASSERT_TRUE(db.deleteFileInfoByPath(Documents("gone.pdf")));
    // When no file is missing the answer is null and not an empty list, so callers have to test
    // the optional before using it.
    EXPECT_FALSE(db.getUselessFilePathArray());
}

} // namespace

}  // namespace ORVIA_UNITY_ID
