/*
 * Runs the annotation store against real SQLite databases, mostly in memory, and compares the
 * rows, ids and lists that come out. The fixture freezes time and device facts so that stored
 * texts can be compared literally. Objects go in through the store, raw SQL inspects the table
 * behind its back, and queries turn rows back into typed objects. Further tests refuse single
 * statements, reopen a file, feed in a damaged one and watch the lock. The store works on a
 * connection and a mutex lent to it, so it must be let go before the connection closes.
 */
#include "Classes/Annotation/DataBase.h"

#include "Classes/Store/StoreSchema.h"
#include "Classes/Store/StoreStatement.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/common/ScratchFolder.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <future>
#include <regex>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

// 2024-03-05 00:09:10 UTC, 08:09:10 in Shanghai.
constexpr double kClockStart = 1709597350;

// Fills ten fields with ten consecutive numbers, so two swapped columns cannot go unnoticed:
// Reference(100) has 100 to 104 as its start and 105 to 109 as its end.
std::shared_ptr<CMKRefContentObject> Reference(uint32_t base)
{
    auto reference = std::make_shared<CMKRefContentObject>();
    reference->setStartPos(std::make_shared<CMKRefPosObject>(base, base + 1, base + 2, base + 3, base + 4));
    reference->setEndPos(std::make_shared<CMKRefPosObject>(base + 5, base + 6, base + 7, base + 8, base + 9));
    return reference;
}

// An in-memory library database with its FileInfo table, the device in
// Shanghai and the process clock standing still.
class DataBaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        // The doubled quote is SQL for one quote, so the stored path is Books/it's.velm. One path
        // is entered twice, under 9 and 11, to show which row a lookup takes.
        Exec("CREATE TABLE FileInfo (FileID integer, FilePath varchar);"
             "INSERT INTO FileInfo VALUES (7, 'Books/it''s.velm');"
             "INSERT INTO FileInfo VALUES (9, 'twice.velm');"
             "INSERT INTO FileInfo VALUES (11, 'twice.velm');");
        // Device facts are shared by the process, so they are kept here for TearDown to put back.
        m_savedDevice = pf::CurrentDevice();
        pf::CDeviceFacts facts = m_savedDevice;
        facts.name = "Reader Phone";
        facts.timeZone = "Asia/Shanghai";
        pf::SetCurrentDevice(facts);
        pf::SetProcessClock(&m_clock);
        m_store = std::make_unique<CMKDataBase>(m_db, &m_lock);
        // Makes the annotations table; SetUp itself creates only FileInfo.
        m_store->insertAnnotationsInfo();
    }

    void TearDown() override
    {
        // The store goes first because it uses m_db. The process clock is then detached, since
        // m_clock is a member and ends with the fixture.
        m_store.reset();
        pf::SetProcessClock(nullptr);
        pf::SetCurrentDevice(m_savedDevice);
        sqlite3_close(m_db);
    }

    void Exec(const std::string& sql)
    {
        char* error = nullptr;
        // A failed ASSERT returns from Exec only, so the calling test goes on with the failure
        // recorded.
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }

    // Every column of the rows a query returns: the value as text with its
    // storage class ("integer:3", "real:2.5", "text:Solid"), or "null".
    std::vector<std::vector<std::string>> Rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> rows;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                // The type is asked for before the text: sqlite3_column_text may convert the
                // value, after which the column's type is no longer defined.
                const int type = sqlite3_column_type(statement, i);
                if (type == SQLITE_NULL) {
                    row.push_back("null");
                    continue;
                }
                const char* kind = type == SQLITE_INTEGER ? "integer:" : type == SQLITE_FLOAT ? "real:" : "text:";
                row.push_back(kind + std::string(reinterpret_cast<const char*>(sqlite3_column_text(statement, i))));
            }
            rows.push_back(std::move(row));
        }
        // An unfinalized statement would keep sqlite3_close in TearDown from closing the
        // connection.
        sqlite3_finalize(statement);
        return rows;
    }

    int RowCount() { return static_cast<int>(Rows("SELECT AnnID FROM FileAnnotationsInfo").size()); }

    sqlite3* m_db = nullptr;
    std::mutex m_lock;
    // The process clock points at this member, so advancing it moves the time the store sees.
    pf::CVirtualClock m_clock{kClockStart};
    pf::CDeviceFacts m_savedDevice;
    std::unique_ptr<CMKDataBase> m_store;
};

TEST_F(DataBaseTest, CreateStatementAndColumns)
{
    EXPECT_EQ(CMKDataBase::CreateTableSQL(),
              "Create TABLE MAIN.[FileAnnotationsInfo]([AnnID] integer PRIMARY KEY UNIQUE NOT NULL,[FileID] integer,"
              "[CreateTime] datetime,[Author] varchar,[LastModTime] datetime,[Type] integer,[PosOrder] integer,"
              "[Color] varchar,[Width] float,[Style] integer,[StartObjID] integer,[StartPageNum] integer,"
              "[StartObjElemIndex] integer,[StartParaIndex] integer,[StartElemIndex] integer,[EndObjID] integer,"
              "[EndPageNum] integer,[EndObjElemIndex] integer,[EndParaIndex] integer,[EndElemIndex] integer,"
              "[Points] varchar,[PageNum] integer,[CenterX] float,[CenterY] float,[PositionX] float,"
              "[PositionY] float,[ParaIndex] integer,[ElemIndex] integer,[Content] varchar);");
    EXPECT_EQ(
        CMKDataBase::getNewInsertSQLString(),
        "INSERT INTO FileAnnotationsInfo (AnnID,FileID,CreateTime,Author,LastModTime,Type,PosOrder,Color,"
        "Width,Style,StartObjID,StartPageNum,StartObjElemIndex,StartParaIndex,StartElemIndex,EndObjID,"
        "EndPageNum,EndObjElemIndex,EndParaIndex,EndElemIndex,Points,PageNum,CenterX,CenterY,PositionX,"
        "PositionY,ParaIndex,ElemIndex,Content) VALUES(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // Asks SQLite for the columns it really made, in table order. Points is the 21st and Content
    // the 29th and last, matching the 29 placeholders of the insert.
    const auto columns = Rows("SELECT name, type FROM pragma_table_info('FileAnnotationsInfo')");
    ASSERT_EQ(columns.size(), 29u);
    EXPECT_EQ(columns[0][0], "text:AnnID");
    EXPECT_EQ(columns[20], (std::vector<std::string>{"text:Points", "text:varchar"}));
    EXPECT_EQ(columns[28], (std::vector<std::string>{"text:Content", "text:varchar"}));
    EXPECT_TRUE(m_store->isExistsTable(u"FileAnnotationsInfo"));
    // The quote in the name must stay part of the name. Pasted raw between quotes it would end the
    // literal and make the condition true for whatever table exists.
    EXPECT_FALSE(m_store->isExistsTable(u"FileInfo' OR '1'='1"));
}

TEST_F(DataBaseTest, PathRelativeToDocumentsOrCaches)
{
    // The part after the last Documents/ is taken, and Documents is tried before Caches, which is
    // why in/Caches/d.velm stays whole. With nothing after the folder, or neither folder in the
    // path, the path comes back unchanged.
    const struct {
        std::optional<std::u16string> path, relative;
    } cases[] = {
        {u"/h/Documents/a/b.velm", u"a/b.velm"},
        {u"/h/Documents/x/Documents/b.velm", u"b.velm"},
        {u"/h/Library/Caches/c.velm", u"c.velm"},
        {u"/h/Documents/in/Caches/d.velm", u"in/Caches/d.velm"},
        {u"/h/Documents/", u"/h/Documents/"},
        {u"/srv/e.velm", u"/srv/e.velm"},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CMKDataBase::getPathRelative(c.path), c.relative) << pf::ToUTF8(c.path.value_or(u"(null)"));
}

TEST_F(DataBaseTest, FileIDByPath)
{
    m_store->setFileIDbyPath(u"/h/Documents/Books/it's.velm");
    EXPECT_EQ(m_store->nFileID(), 7);
    // Both 9 and 11 have this path; the later row's id is the answer.
    m_store->setFileIDbyPath(u"/h/Documents/twice.velm");
    EXPECT_EQ(m_store->nFileID(), 11);
    // An unknown path sets -1 and does not leave the 11 of the lookup before.
    m_store->setFileIDbyPath(u"/h/Documents/missing.velm");
    EXPECT_EQ(m_store->nFileID(), -1);

    // A book missing from the library keeps its annotations under -1.
    CMKAnnHighlightObject highlight;
    ASSERT_EQ(m_store->insertAnnObject(&highlight), 1);
    EXPECT_EQ(Rows("SELECT FileID FROM FileAnnotationsInfo")[0][0], "integer:-1");
    ASSERT_NE(m_store->getAllAnnotations(), nullptr);
}

// What each type writes into which column; the rest stays NULL.
TEST_F(DataBaseTest, InsertedRowsPerType)
{
    // The file id is a state of the store: inserts write it into FileID and queries filter by it.
    m_store->setNFileID(7);
    CMKAnnNoteObject note;
    note.setNPageNumber(3);
    note.setPtPosition({12.5f, 40.25f});
    note.setNParaIndex(4);
    note.setNElemIndex(5);
    // Quotes and non-Latin characters have to arrive in the column unaltered.
    note.setStrContent(u"\u7B14\u8BB0 'quoted'");
    CMKAnnBookmarkObject bookmark;
    // This author does not reach the table: the bookmark's row carries the device name. The
    // highlight's author below is kept.
    bookmark.setAuthor(u"someone");
    bookmark.setNPageNumber(8);
    bookmark.setStrContent(u"Chapter 2");
    bookmark.setCreatedTime(u"2023-12-31 23:59:58");
    CMKAnnHighlightObject highlight;
    highlight.setAuthor(u"Ann");
    highlight.setRefObject(Reference(100));
    // A text that cannot be read as a time is stored as it stands.
    highlight.setCreatedTime(u"not a date");
    // This mark gets no reference, and its ten position columns are then written as 0, not NULL.
    CMKAnnUnderlineObject underline;
    underline.setWidth(2.5f);
    underline.setStyle(kMKAnnLineStyleDot);
    underline.setColor(pf::MakeColor(0, 0, 1, 1));
    CMKAnnPencilObject pencil;
    pencil.setNPageNumber(6);
    pencil.setWidth(3.0f);
    pencil.setArrayPoints({{1.005f, 2.0f}, {3.5f, 4.25f}});
    // The element type is spelled out because the addresses have different pointer types, from
    // which a braced list cannot deduce a common one.
    for (CMKAnnotationObject* object :
         std::initializer_list<CMKAnnotationObject*>{&note, &bookmark, &highlight, &underline, &pencil})
        ASSERT_EQ(m_store->insertAnnObject(object), 1);

    const std::string n = "null";
    // The clock stands at 00:09:10 UTC; Shanghai adds eight hours. New rows put a T between date
    // and time.
    const std::string now = "text:2024-03-05T08:09:10";
    // The inner lists follow the table's column order. Of these rows only the note's has a
    // LastModTime, and the bookmark's paragraph and element are 0 although nothing set them.
    const std::vector<std::vector<std::string>> expected = {
        {"integer:1",
         "integer:7",
         now,
         "text:Reader Phone",
         now,
         "integer:1",
         "integer:0",
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         "integer:3",
         n,
         n,
         "real:12.5",
         "real:40.25",
         "integer:4",
         "integer:5",
         "text:\u7B14\u8BB0 'quoted'"},
        {"integer:2",
         "integer:7",
         "text:2023-12-31T23:59:58",
         "text:Reader Phone",
         n,
         "integer:3",
         "integer:0",
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         "integer:8",
         n,
         n,
         n,
         n,
         "integer:0",
         "integer:0",
         "text:Chapter 2"},
        {"integer:3",
         "integer:7",
         "text:not a date",
         "text:Ann",
         n,
         "integer:4",
         "integer:0",
         "text:255 239 113",
         n,
         n,
         "integer:100",
         "integer:101",
         "integer:102",
         "integer:103",
         "integer:104",
         "integer:105",
         "integer:106",
         "integer:107",
         "integer:108",
         "integer:109",
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n},
        {"integer:4",
         "integer:7",
         now,
         "text:Reader Phone",
         n,
         "integer:5",
         "integer:0",
         "text:0 0 255",
         "real:2.5",
         "integer:3",
         "integer:0",
         "integer:0",
         "integer:0",
         "integer:0",
         "integer:0",
         "integer:0",
         "integer:0",
         "integer:0",
         "integer:0",
         "integer:0",
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n},
        {"integer:5",
         "integer:7",
         now,
         "text:Reader Phone",
         n,
         "integer:7",
         "integer:0",
         "text:255 0 0",
         "real:3.0",
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         n,
         "text:1.00 2.00 3.50 4.25",
         "integer:6",
         n,
         n,
         n,
         n,
         n,
         n,
         n},
    };
    // SELECT * yields the columns in table order, which is what the expected lists rely on;
    // sorting by AnnID gives the order of insertion.
    const auto rows = Rows("SELECT * FROM FileAnnotationsInfo ORDER BY AnnID");
    // Must stop the test on a mismatch, since the loop indexes both vectors by the same number.
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i)
        EXPECT_EQ(rows[i], expected[i]) << "row " << i + 1;
    // Inserting writes the new row's id back into the object; later updates and deletions depend
    // on it.
    EXPECT_EQ(note.nID(), 1u);
    EXPECT_EQ(pencil.nID(), 5u);
}

TEST_F(DataBaseTest, SecondInsertUpdatesTheRow)
{
    CMKAnnNoteObject note;
    note.setStrContent(u"first");
    ASSERT_EQ(m_store->insertAnnObject(&note), 1);
    ASSERT_EQ(note.nID(), 1u);
    // The object now has a row, so the same insert call changes that row and adds none.
    note.setStrContent(u"second");
    // One hour moves 08:09:10 to 09:09:10. An update writes the time with a blank and the zone
    // offset, unlike the T form of an insert.
    m_clock.Advance(3600);
    ASSERT_EQ(m_store->insertAnnObject(&note), 1);
    EXPECT_EQ(RowCount(), 1);
    EXPECT_EQ(Rows("SELECT Content, LastModTime FROM FileAnnotationsInfo")[0],
              (std::vector<std::string>{"text:second", "text:2024-03-05 09:09:10 +0800"}));

    CMKAnnPencilObject pencil;
    ASSERT_EQ(m_store->insertAnnObject(&pencil), 1);
    pencil.setColor(pf::MakeColor(0, 1, 0, 1));
    pencil.setWidth(4);
    pencil.setArrayPoints({{5, 6}});
    // Calling the update directly must do the same as a second insert. The pencil is the second
    // row, hence AnnID 2 in the query.
    ASSERT_EQ(m_store->updateAnnObject(&pencil), 1);
    EXPECT_EQ(Rows("SELECT Color, Width, Points FROM FileAnnotationsInfo WHERE AnnID = 2")[0],
              (std::vector<std::string>{"text:0 255 0", "real:4.0", "text:5.00 6.00"}));

    CMKAnnCrosslineObject crossline;
    ASSERT_EQ(m_store->insertAnnObject(&crossline), 1);
    // Colour is left alone, so the row must still hold the default red after style and width have
    // changed.
    crossline.setStyle(kMKAnnLineStyleDash);
    crossline.setWidth(2);
    ASSERT_EQ(m_store->insertAnnObject(&crossline), 1);
    EXPECT_EQ(Rows("SELECT Color, Width, Style FROM FileAnnotationsInfo WHERE AnnID = 3")[0],
              (std::vector<std::string>{"text:255 0 0", "real:2.0", "integer:2"}));
}

TEST_F(DataBaseTest, UnusedAndUnknownTypesInsertNothing)
{
    // The cast gives the braced list a single element type. 0, 8 and -1 lie outside the types the
    // store writes.
    for (int32_t type : {int32_t(kMKAnnTypeUnused), 0, 8, -1}) {
        CMKAnnBookmarkObject object;
        // The number set here decides what is written, not the C++ class: a bookmark object with
        // type 8 makes no row.
        object.setNType(type);
        // The answer is 1 although nothing was written, so the id that stays 0 is what shows that
        // there is no row.
        EXPECT_EQ(m_store->insertAnnObject(&object), 1) << type;
        EXPECT_EQ(object.nID(), 0u);
    }
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(m_store->insertAnnObject(nullptr), 0);
}

// A refused insert is answered as a failure and leaves the object without
// an identity, so that no later update lands on another row.
TEST_F(DataBaseTest, RefusedInsertIsAFailure)
{
    CMKAnnNoteObject first;
    // Leaves 1 as the connection's last inserted row id. Taking that id without checking the next
    // insert's result would give the second note the first note's row.
    ASSERT_EQ(m_store->insertAnnObject(&first), 1);
    // RAISE(ABORT) makes each insert fail while the table stays readable, much as a full disk
    // would.
    Exec("CREATE TRIGGER refuse BEFORE INSERT ON FileAnnotationsInfo BEGIN SELECT RAISE(ABORT, 'full'); END;");
    CMKAnnNoteObject second;
    EXPECT_EQ(m_store->insertAnnObject(&second), 0);
    EXPECT_EQ(second.nID(), 0u);
    EXPECT_EQ(m_store->insertNoteObject(second), 0);
    // Dropping the table drops its trigger too, so from here on the failures come from the missing
    // table.
    Exec("DROP TABLE FileAnnotationsInfo");
    EXPECT_EQ(m_store->insertAnnObject(&second), 0);
    EXPECT_EQ(m_store->getlastInsertAnnID(), -1);
    EXPECT_FALSE(m_store->deleteAnnObject(1));
    // A failed query gives a null list, the same answer as a query that finds nothing.
    EXPECT_EQ(m_store->getAllAnnotations(), nullptr);
}

TEST_F(DataBaseTest, ReadBackEveryKind)
{
    m_store->setNFileID(7);
    auto note = std::make_shared<CMKAnnNoteObject>();
    note->setNPageNumber(2);
    note->setPtPosition({1.5f, 2.5f});
    note->setNParaIndex(3);
    note->setNElemIndex(4);
    note->setStrContent(u"text");
    note->setAuthor(u"Ann");
    auto underline = std::make_shared<CMKAnnUnderlineObject>();
    underline->setWidth(2.5f);
    underline->setStyle(kMKAnnLineStyleDotDash);
    underline->setRefObject(Reference(10));
    auto pencil = std::make_shared<CMKAnnPencilObject>();
    pencil->setNPageNumber(2);
    pencil->setArrayPoints({{1.25f, 2.5f}, {3, 4}});
    pencil->setWidth(2.7f);
    CMKAnnotationObjects list;
    *list.annObjects() = {note, underline, pencil};
    ASSERT_EQ(m_store->saveAnnotations2Database(&list), 1);

    const auto read = m_store->getAllAnnotations();
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(read->getAnnotationCount(), 3u);
    // Rows sort by EndPageNum, where SQLite puts NULL first: note and pencil, then the underline
    // with 16. Text marks are then moved to the front, so the underline comes first. The cast
    // proves that the class was rebuilt from the row's type.
    const auto* line = dynamic_cast<CMKAnnUnderlineObject*>((*read->annObjects())[0].get());
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->width(), 2.0f); // stored 2.5, read whole
    EXPECT_EQ(line->style(), kMKAnnLineStyleDotDash);
    EXPECT_EQ(line->color(), pf::MakeColor(1, 0, 0, 1));
    ASSERT_NE(line->refObject(), nullptr);
    // Reference(10) put 10 to 14 into the start and 15 to 19 into the end.
    EXPECT_EQ(*line->refObject()->startPos(), CMKRefPosObject(10, 11, 12, 13, 14));
    EXPECT_EQ(*line->refObject()->endPos(), CMKRefPosObject(15, 16, 17, 18, 19));
    EXPECT_EQ(line->createdTime(), u"2024-03-05T08:09:10");
    EXPECT_EQ(line->author(), u"Reader Phone");
    const auto* readNote = dynamic_cast<CMKAnnNoteObject*>((*read->annObjects())[1].get());
    ASSERT_NE(readNote, nullptr);
    EXPECT_EQ(readNote->nID(), note->nID());
    EXPECT_EQ(readNote->strContent(), u"text");
    EXPECT_EQ(readNote->author(), u"Ann");
    EXPECT_EQ(readNote->nPageNumber(), 2);
    EXPECT_EQ(readNote->ptPosition().x, 1.5f);
    EXPECT_EQ(readNote->ptPosition().y, 2.5f);
    EXPECT_EQ(readNote->nParaIndex(), 3u);
    EXPECT_EQ(readNote->nElemIndex(), 4u);
    // Reading clears the flag that a note made in memory starts with.
    EXPECT_FALSE(readNote->bAddedNew());
    const auto* readPencil = dynamic_cast<CMKAnnPencilObject*>((*read->annObjects())[2].get());
    ASSERT_NE(readPencil, nullptr);
    // 2.7 was stored; reading cuts it to 2 and does not round it to 3.
    EXPECT_EQ(readPencil->width(), 2.0f);
    EXPECT_EQ(readPencil->nPageNumber(), 2);
    EXPECT_EQ(readPencil->arrayPoints(), (std::vector<pf::CPoint>{{1.25f, 2.5f}, {3, 4}}));
}

// A null list gives an empty vector, so a query without result can be compared with {}.
std::vector<uint32_t> Ids(const std::shared_ptr<CMKAnnotationObjects>& list)
{
    std::vector<uint32_t> ids;
    if (list)
        for (const auto& object : *list->annObjects())
            ids.push_back(object->nID());
    return ids;
}

// Newest first from the database; then text marks ahead of the rest, in
// the reverse of that order, the rest in it.
TEST_F(DataBaseTest, PageQueryOrderAndBookmarksLeftOut)
{
    // Takes the creation time apart from the object, so that the time order can differ from the id
    // order. The ASSERT inside leaves only the lambda.
    auto add = [&](std::shared_ptr<CMKAnnotationObject> object, const char16_t* time) {
        object->setCreatedTime(time);
        ASSERT_EQ(m_store->insertAnnObject(object.get()), 1);
    };
    // Sets just the two page numbers; the other position fields stay 0.
    auto pages = [](uint32_t start, uint32_t end) {
        auto reference = std::make_shared<CMKRefContentObject>();
        reference->setStartPos(std::make_shared<CMKRefPosObject>(0, start, 0, 0, 0));
        reference->setEndPos(std::make_shared<CMKRefPosObject>(0, end, 0, 0, 0));
        return reference;
    };
    auto highlight = std::make_shared<CMKAnnHighlightObject>();
    highlight->setRefObject(pages(3, 4));
    add(highlight, u"2024-01-01 10:00:05"); // 1
    auto note = std::make_shared<CMKAnnNoteObject>();
    note->setNPageNumber(3);
    add(note, u"2024-01-01 10:00:04"); // 2
    auto underline = std::make_shared<CMKAnnUnderlineObject>();
    underline->setRefObject(pages(2, 3));
    add(underline, u"2024-01-01 10:00:03"); // 3
    auto pencil = std::make_shared<CMKAnnPencilObject>();
    pencil->setNPageNumber(3);
    add(pencil, u"2024-01-01 10:00:02"); // 4
    auto bookmark = std::make_shared<CMKAnnBookmarkObject>();
    bookmark->setNPageNumber(3);
    add(bookmark, u"2024-01-01 10:00:06"); // 5
    auto crossline = std::make_shared<CMKAnnCrosslineObject>();
    // End page 0 sorts after the NULLs and before 3 and 4. The full list thus leaves the database
    // as 2, 4, 5, 7, 6, 3, 1, and reversing the text marks ahead of the rest gives 1, 3, 6, 2, 4,
    // 5, 7.
    crossline->setRefObject(pages(0, 0));
    add(crossline, u"2024-01-01 10:00:07"); // 6

    // By time, newest first, the rows are 1, 2, 3, 4. The marks 1 and 3 move to the front in
    // reverse, giving 3, 1, and the note and pencil follow as 2, 4. The bookmark is newer than
    // these but is left out.
    EXPECT_EQ(Ids(m_store->getAnnotationsfromPageNumber(3)), (std::vector<uint32_t>{3, 1, 2, 4}));
    // The underline runs from page 2 to page 3, so a query by start page does not find it on 3.
    EXPECT_EQ(Ids(m_store->getAnnotationsfromStartPageNumber(3)), (std::vector<uint32_t>{1, 2, 4}));
    EXPECT_EQ(Ids(m_store->getBookmarksAnnObject()), (std::vector<uint32_t>{5}));
    EXPECT_EQ(m_store->getAnnotationsfromPageNumber(5), nullptr);
    // The pages the start-page query finds something on, each once: the
    // underline's start, then page 3; the crossline's page 0 is no page.
    EXPECT_EQ(m_store->getAnnotatedPageNumbers(), (std::vector<int32_t>{2, 3}));
    auto bookmarkAlone = std::make_shared<CMKAnnBookmarkObject>();
    // Page 8 holds nothing but this bookmark, so the page would show up if bookmarks were counted.
    bookmarkAlone->setNPageNumber(8);
    add(bookmarkAlone, u"2024-01-01 10:00:08"); // 7
    EXPECT_EQ(m_store->getAnnotatedPageNumbers(), (std::vector<int32_t>{2, 3})) << "bookmarks are not listed";
    // Moves the store to a neighbouring file id and back, showing that the page list is filtered
    // by book.
    m_store->setNFileID(m_store->nFileID() + 1);
    EXPECT_TRUE(m_store->getAnnotatedPageNumbers().empty()) << "another book's rows";
    m_store->setNFileID(m_store->nFileID() - 1);
    // All rows ordered by their end page, those without one (notes,
    // bookmarks, pencils) first.
    EXPECT_EQ(Ids(m_store->getAllAnnotations()), (std::vector<uint32_t>{1, 3, 6, 2, 4, 5, 7}));

    ASSERT_EQ(m_store->deleteAnnObject(2), true);
    EXPECT_FALSE(m_store->isAnnObjectExists(2));
    EXPECT_TRUE(m_store->isAnnObjectExists(1));
    // Rebuilding empties the table, whatever it held.
    m_store->insertAnnotationsInfo();
    EXPECT_EQ(RowCount(), 0);
    EXPECT_EQ(m_store->getAllAnnotations(), nullptr);
}

TEST_F(DataBaseTest, QueryTexts)
{
    m_store->setNFileID(7);
    // The blank at the end belongs to the expected text.
    EXPECT_EQ(m_store->AllAnnotationsSQL(), "SELECT * FROM FileAnnotationsInfo WHERE FileID = 7 ORDER BY EndPageNum ");
    EXPECT_EQ(m_store->PageNumberSQL(3),
              "SELECT * FROM FileAnnotationsInfo WHERE FileID = 7 AND ((StartPageNum = 3 OR EndPageNum = 3 OR "
              "PageNum = 3) AND (Type != 3)) ORDER BY CreateTime DESC");
    // Unlike the page query, this one does not compare EndPageNum, so a mark that merely ends on
    // the page is not matched.
    EXPECT_EQ(m_store->StartPageNumberSQL(3),
              "SELECT * FROM FileAnnotationsInfo WHERE FileID = 7 AND ((StartPageNum = 3 OR PageNum = 3) AND "
              "(Type != 3)) ORDER BY CreateTime DESC");
    EXPECT_EQ(m_store->BookmarksSQL(), "SELECT * FROM FileAnnotationsInfo WHERE FileID = 7 AND (Type = 3)");
    // With both bounds given, a mark matches by overlap: it starts no later than 9 and ends no
    // earlier than 4. A note has one paragraph, which must lie between them.
    EXPECT_EQ(m_store->RangeSQL(4, 9),
              "SELECT * FROM FileAnnotationsInfo WHERE FileID = 7 AND (Type != 3) AND ((StartParaIndex <= 9 AND "
              "EndParaIndex >= 4) OR (ParaIndex >= 4 AND ParaIndex <= 9)) ORDER BY CreateTime DESC");
    // An end of -1 leaves the range open upward from the start.
    EXPECT_EQ(m_store->RangeSQL(4, -1),
              "SELECT * FROM FileAnnotationsInfo WHERE FileID = 7 AND (Type != 3) AND ((StartParaIndex >= 4) OR "
              "(EndParaIndex >= 4) OR (ParaIndex >= 4)) ORDER BY CreateTime DESC");
    // An end below the start, other than -1, is itself the lower bound: 4 and 2 ask for what
    // reaches paragraph 2 or lies after it.
    EXPECT_EQ(m_store->RangeSQL(4, 2),
              "SELECT * FROM FileAnnotationsInfo WHERE FileID = 7 AND (Type != 3) AND ((EndParaIndex >= 2) OR "
              "(ParaIndex >= 2)) ORDER BY CreateTime DESC");
}

TEST_F(DataBaseTest, ParagraphRangeQuery)
{
    auto mark = [&](uint32_t start, uint32_t end) {
        CMKAnnHighlightObject highlight;
        auto reference = std::make_shared<CMKRefContentObject>();
        reference->setStartPos(std::make_shared<CMKRefPosObject>(0, 0, 0, start, 0));
        reference->setEndPos(std::make_shared<CMKRefPosObject>(0, 0, 0, end, 0));
        highlight.setRefObject(reference);
        // The row count becomes the last digit of the seconds, so the three marks get :00, :01 and
        // :02 and sort by insertion. A single digit is enough for at most ten rows.
        highlight.setCreatedTime(u"2024-01-01 00:00:0" + std::u16string(1, static_cast<char16_t>(u'0' + RowCount())));
        EXPECT_EQ(m_store->insertAnnObject(&highlight), 1);
    };
    mark(1, 2);  // 1
    mark(5, 7);  // 2
    mark(9, 12); // 3
    CMKAnnNoteObject note;
    note.setNParaIndex(6);
    note.setCreatedTime(u"2024-01-01 00:00:09");
    ASSERT_EQ(m_store->insertAnnObject(&note), 1); // 4
    CMKAnnBookmarkObject bookmark;
    // Lies inside several of the ranges below, yet id 5 is expected in none of them, because
    // bookmarks are excluded.
    bookmark.setNParaIndex(6);
    ASSERT_EQ(m_store->insertAnnObject(&bookmark), 1); // 5

    // For 6 to 10, mark 2 (5 to 7) and mark 3 (9 to 12) overlap, and the note at 6 lies inside.
    // Times give 4, 3, 2; with the marks reversed in front the result is 2, 3, 4. For 10 to 7 the
    // bound is 7, so the note at 6 drops out.
    const struct {
        int32_t s, e;
        std::vector<uint32_t> ids;
    } cases[] = {
        {6, 10, {2, 3, 4}}, {3, 4, {}}, {8, -1, {3}}, {0, -1, {1, 2, 3, 4}}, {10, 7, {2, 3}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ids(m_store->getAnnotationsfromRange(c.s, 0, c.e, 0)), c.ids) << c.s << ".." << c.e;
}

TEST_F(DataBaseTest, CreationTimeText)
{
    // An empty time takes the clock's, and a valid one gets a T in place of the blank. 30 February
    // has the right shape but is no date, so it is stored untouched.
    const struct {
        std::u16string created, stored;
    } cases[] = {
        {u"", u"2024-03-05T08:09:10"},
        {u"2023-02-01 03:04:05", u"2023-02-01T03:04:05"},
        {u"2023-02-01T03:04:05", u"2023-02-01T03:04:05"},
        {u"2023-02-30 03:04:05", u"2023-02-30 03:04:05"},
        {u"soon", u"soon"},
    };
    for (const auto& c : cases) {
        CMKAnnHighlightObject highlight;
        highlight.setCreatedTime(c.created);
        ASSERT_EQ(m_store->insertAnnObject(&highlight), 1);
        // Each case adds a row of its own, so the query picks it by the id the insert wrote back.
        EXPECT_EQ(
            Rows("SELECT CreateTime FROM FileAnnotationsInfo WHERE AnnID = " + std::to_string(highlight.nID()))[0][0],
            "text:" + pf::ToUTF8(c.stored));
    }
}

TEST_F(DataBaseTest, StoreWithoutConnectionAnswersFailure)
{
    // Without a connection each call must give its failure value and must not reach SQLite with a
    // null handle.
    CMKDataBase bare(nullptr, nullptr);
    CMKAnnNoteObject note;
    EXPECT_EQ(bare.insertAnnObject(&note), 0);
    EXPECT_EQ(bare.getlastInsertAnnID(), -1);
    EXPECT_FALSE(bare.deleteAnnObject(1));
    EXPECT_FALSE(bare.isAnnObjectExists(1));
    EXPECT_EQ(bare.getAllAnnotations(), nullptr);
    EXPECT_EQ(bare.insertAnnotationsInfo(), 0);
    bare.setFileIDbyPath(u"/h/Documents/twice.velm");
    // The same path gives 11 in the fixture's store, so the -1 comes from the missing connection.
    EXPECT_EQ(bare.nFileID(), -1);

    auto made = CMKDataBase::createDatabase(m_db, &m_lock);
    EXPECT_EQ(CMKDataBase::sharedDatabase(), made);
    // Each creation replaces the shared store, even one without a connection. Tests use this to
    // take the shared store off a connection they are about to close.
    auto next = CMKDataBase::createDatabase(nullptr, nullptr);
    EXPECT_EQ(CMKDataBase::sharedDatabase(), next);
    EXPECT_NE(next, made);
}

// Refuses one kind of statement, as a full disk or a read-only file would.
int RefuseCreateTable(void*, int action, const char*, const char*, const char*, const char*)
{
    // SQLite asks this while compiling a statement, and SQLITE_DENY makes the compilation fail.
    // Dropping a table is still allowed, so a rebuild that drops first has to be able to take that
    // back.
    return action == SQLITE_CREATE_TABLE ? SQLITE_DENY : SQLITE_OK;
}

int RefuseCommit(void*, int action, const char* what, const char*, const char*, const char*)
{
    // For transaction statements SQLite passes the operation's name as text. BEGIN and ROLLBACK go
    // through, which lets the store open the transaction and also undo it.
    return action == SQLITE_TRANSACTION && what != nullptr && std::string(what) == "COMMIT" ? SQLITE_DENY : SQLITE_OK;
}

// A rebuild that cannot make the table anew leaves the old one with its
// rows: the table is never missing, and never emptied without a new one.
TEST_F(DataBaseTest, FailedRebuildKeepsTheTable)
{
    CMKAnnHighlightObject highlight;
    ASSERT_EQ(m_store->insertAnnObject(&highlight), 1);
    sqlite3_set_authorizer(m_db, RefuseCreateTable, nullptr);
    // The row counted below must have outlived this refused rebuild.
    EXPECT_EQ(m_store->insertAnnotationsInfo(), 0);
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    EXPECT_EQ(RowCount(), 1);
    // With the refusal lifted, the same call succeeds and empties the table, so the row above was
    // kept because of the refusal.
    m_store->insertAnnotationsInfo();
    EXPECT_EQ(RowCount(), 0);
}

// A book's list goes in whole or not at all; a list that cannot be
// committed hands out no row ids of rows that are not there.
TEST_F(DataBaseTest, ListGoesInAsOneTransaction)
{
    CMKAnnotationObjects list;
    for (int i = 0; i < 3; ++i)
        list.annObjects()->push_back(std::make_shared<CMKAnnNoteObject>());
    sqlite3_set_authorizer(m_db, RefuseCommit, nullptr);
    // The answer is 1 even with the commit refused; the row count and the ids tell whether the
    // list went in.
    EXPECT_EQ(m_store->saveAnnotations2Database(&list), 1);
    sqlite3_set_authorizer(m_db, nullptr, nullptr);
    EXPECT_EQ(RowCount(), 0);
    for (const auto& object : *list.annObjects())
        EXPECT_EQ(object->nID(), 0u);
    // Autocommit is on only outside a transaction, so this shows that the refused commit was
    // followed by a rollback. An open transaction would swallow the next save.
    EXPECT_EQ(sqlite3_get_autocommit(m_db), 1);

    // The same objects go in again. This works as an insert because their ids are still 0.
    EXPECT_EQ(m_store->saveAnnotations2Database(&list), 1);
    EXPECT_EQ(RowCount(), 3);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ((*list.annObjects())[i]->nID(), i + 1);
}

// The application opens its library database again at every start and
// hands it to the kit again: the kit's schema step makes the table once and
// never empties it; a file whose table an earlier kit made is taken as it is.
TEST(DataBaseFileTest, TableOutlivesTheConnection)
{
    // Declared before the connections, so the folder outlives them and the file is closed by the
    // time it goes.
    ScratchFolder folder;
    const std::string path = folder.Join("BookDatabase_v1_0.sqlite");
    const auto version = [](const CStoreConnection& connection) {
        CStoreSession session(connection);
        // Starts at a value that is no version, so a call that fills nothing in is not mistaken
        // for version 0. The session ends with the lambda, before a store is created on the
        // connection.
        int found = -1;
        EXPECT_EQ(StoreSchemaVersion(session, "FileAnnotationsInfo", &found), StoreResult::kOk);
        return found;
    };
    {
        std::unique_ptr<CStoreConnection> library;
        ASSERT_EQ(CStoreConnection::Open(path, &library), StoreResult::kOk);
        // An earlier kit's table, without the schema's row.
        sqlite3_exec(library->handle(), CMKDataBase::CreateTableSQL().c_str(), nullptr, nullptr, nullptr);
        // The table exists but the schema has no record of it, which reads as version 0.
        EXPECT_EQ(version(*library), 0);
        auto store = CMKDataBase::createDatabase(library->handle(), library->lock());
        // Creating the store takes the existing table over and records version 1.
        EXPECT_EQ(version(*library), 1);
        CMKAnnNoteObject note;
        note.setStrContent(u"kept");
        ASSERT_EQ(store->insertAnnObject(&note), 1);
        // The shared store outlives this block, but the connection does not. Replacing it here
        // keeps it from holding a closed handle.
        CMKDataBase::createDatabase(nullptr, nullptr);
    }
    // Two further starts: the first shows that the row outlived the closing, the second that
    // opening at version 1 does not empty the table either.
    for (int start = 0; start < 2; ++start) {
        std::unique_ptr<CStoreConnection> library;
        ASSERT_EQ(CStoreConnection::Open(path, &library), StoreResult::kOk);
        auto store = CMKDataBase::createDatabase(library->handle(), library->lock());
        EXPECT_EQ(version(*library), 1);
        auto all = store->getAllAnnotations();
        // An emptied table would give a null list, so this has to stop the test before the list is
        // used.
        ASSERT_NE(all, nullptr);
        ASSERT_EQ(all->getAnnotationCount(), 1);
        auto* note = dynamic_cast<CMKAnnNoteObject*>((*all->annObjects())[0].get());
        ASSERT_NE(note, nullptr);
        EXPECT_EQ(note->strContent(), u"kept");
        CMKDataBase::createDatabase(nullptr, nullptr);
    }
}

// A library file that is no database: every operation answers its failure
// value, nothing crashes.
TEST(DataBaseFileTest, DamagedLibraryAnswersFailureValues)
{
    ScratchFolder folder;
    // SQLite recognises its files by their header, which this filler lacks.
    const std::string path = folder.WriteFile("BookDatabase_v1_0.sqlite", std::string(8192, '\x5a'));
    sqlite3* db = nullptr;
    // Opening still succeeds because SQLite reads the file later, when a statement first needs it.
    // The failures therefore appear in the calls below.
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    std::mutex lock;
    auto store = CMKDataBase::createDatabase(db, &lock);
    CMKAnnHighlightObject highlight;
    EXPECT_EQ(store->insertAnnObject(&highlight), 0);
    EXPECT_EQ(highlight.nID(), 0u);
    // A rebuild is the call most likely to write, and it too has to fail and leave the bytes
    // alone, as the last check confirms.
    EXPECT_EQ(store->insertAnnotationsInfo(), 0);
    EXPECT_FALSE(store->isExistsTable(u"FileAnnotationsInfo"));
    EXPECT_EQ(store->getAllAnnotations(), nullptr);
    EXPECT_EQ(store->getlastInsertAnnID(), -1);
    EXPECT_FALSE(store->deleteAnnObject(1));
    store->setFileIDbyPath(u"/h/Documents/a.velm");
    EXPECT_EQ(store->nFileID(), -1);
    // The shared reference and the local one are both let go before the connection they use is
    // closed.
    CMKDataBase::createDatabase(nullptr, nullptr);
    store.reset();
    sqlite3_close(db);
    // The file is left as it was found.
    EXPECT_EQ(ScratchFolder::ReadFile(path), std::string(8192, '\x5a'));
}

// The library's lock is held while each statement runs and free afterwards.
TEST_F(DataBaseTest, EveryStatementRunsUnderTheLock)
{
    // The counters need no lock: the trace callback runs on the thread that executes the
    // statement, and the helper thread has finished before they change.
    struct Probe {
        std::mutex* lock;
        int statements = 0;
        int unlocked = 0;
    } probe{&m_lock};
    // SQLITE_TRACE_STMT calls back as a statement starts to run, the moment at which the lock has
    // to be held.
    sqlite3_trace_v2(
        m_db, SQLITE_TRACE_STMT,
        [](unsigned, void* context, void*, void*) -> int {
            auto* p = static_cast<Probe*>(context);
            ++p->statements;
            // Asked from another thread: this one may be the holder.
            const bool free = std::async(std::launch::async, [p] {
                                  // Getting the lock means that nobody held it. It is given back
                                  // at once, or the statement's own thread could block on it
                                  // later.
                                  if (!p->lock->try_lock())
                                      return false;
                                  p->lock->unlock();
                                  return true;
                              }).get();
            if (free)
                ++p->unlocked;
            return 0;
        },
        &probe);
    CMKAnnNoteObject note;
    m_store->insertAnnObject(&note);
    // The second call takes the update path, so insert, update, query, deletion, path lookup and
    // rebuild are all traced.
    m_store->insertAnnObject(&note);
    m_store->getAnnotationsfromPageNumber(0);
    m_store->deleteAnnObject(note.nID());
    m_store->setFileIDbyPath(u"/x");
    m_store->insertAnnotationsInfo();
    // The probe is local to this test, while TearDown still uses the connection; the callback must
    // be gone before then.
    sqlite3_trace_v2(m_db, 0, nullptr, nullptr);
    // A lower bound proves that the probe saw the statements. Without it, zero unlocked ones would
    // also hold if the callback had never run.
    EXPECT_GE(probe.statements, 9);
    EXPECT_EQ(probe.unlocked, 0);
    // Shows that the lock was released after the last call. ASSERT keeps the unlock below from
    // running on a mutex this thread does not hold.
    ASSERT_TRUE(m_lock.try_lock());
    m_lock.unlock();
}

} // namespace ORVIA_UNITY_ID
