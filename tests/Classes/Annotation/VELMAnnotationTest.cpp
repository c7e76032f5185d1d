#include "Classes/Annotation/VELMAnnotation.h"

#include "Classes/Annotation/AnnotationParser.h"
#include "Classes/Annotation/AnnotationResult.h"
#include "Classes/Annotation/DataBase.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Text.h"
#include "support/velm/VelmBookFixture.h"
#include "support/velm/VelmTextPage.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ORVIA_UNITY_ID {

using pf::CValue;

constexpr wchar_t kPartID[] = L"A3F7E980EFD1445995D60F2DCB1C8CB6";

std::shared_ptr<CMKRefContentObject> Reference(uint32_t base) {
    auto reference = std::make_shared<CMKRefContentObject>();
    reference->setStartPos(std::make_shared<CMKRefPosObject>(base, 1, base + 2, base + 3, base + 4));
    reference->setEndPos(std::make_shared<CMKRefPosObject>(base + 5, 1, base + 7, base + 8, base + 9));
    return reference;
}

CValue BookmarkDictionary(int64_t page, int64_t para, const char16_t* title) {
    return CValue::Dictionary({
        {u"date", CValue::Date(1709597350)},
        {u"title", CValue::Text(title)},
        {u"pageNo", CValue::Integer(page)},
        {u"isReflow", CValue::Boolean(para != 0)},
        {u"paraIndex", CValue::Integer(para)},
        {u"elemIndex", CValue::Integer(0)},
    });
}

// Books of the book builder opened as the VELM engine opens them, over an
// in-memory library database whose FileInfo lists the books, the device in
// Shanghai.
class VELMAnnotationTest : public VelmFileTest {
protected:
    void SetUp() override {
        ASSERT_EQ(sqlite3_open(":memory:", &m_db), SQLITE_OK);
        Exec("CREATE TABLE FileInfo (FileID integer, FilePath varchar);"
             "INSERT INTO FileInfo VALUES (5, 'Books/a.velm');"
             "INSERT INTO FileInfo VALUES (6, 'Books/b.velm');");
        CMKDataBase::createDatabase(m_db, &m_lock);
        m_savedDevice = pf::CurrentDevice();
        pf::CDeviceFacts facts = m_savedDevice;
        facts.timeZone = "Asia/Shanghai";
        pf::SetCurrentDevice(facts);
        VelmBookSpec spec;
        spec.documents[0].content.pages.push_back(VelmTextPage(0));
        m_bookA = Book(spec, "a.velm");
        m_bookB = Book(spec, "b.velm");
    }
    void TearDown() override {
        Close();
        CMKDataBase::createDatabase(nullptr, nullptr);
        pf::SetCurrentDevice(m_savedDevice);
        sqlite3_close(m_db);
    }

    void Exec(const std::string& sql) {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
    }
    std::vector<std::string> Column(const std::string& sql) {
        std::vector<std::string> out;
        sqlite3_stmt* statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(m_db, sql.c_str(), -1, &statement, nullptr), SQLITE_OK);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            const unsigned char* text = sqlite3_column_text(statement, 0);
            out.push_back(text != nullptr ? reinterpret_cast<const char*>(text) : "null");
        }
        sqlite3_finalize(statement);
        return out;
    }

    // Opens the book as the engine does (sectionCount 0: writable; above 0:
    // read-only), makes the store and loads it.
    CMKVELMAnnotation& Open(const std::string& path, int sectionCount = 0) {
        Close();
        m_file = Opened(path);
        if (sectionCount > 0) {
            const std::wstring wide(path.begin(), path.end());
            EXPECT_EQ(m_file->Open(wide.c_str(), sectionCount), 0);
        }
        IXEKDoc* doc = nullptr;
        EXPECT_EQ(m_file->OpenDocument(&doc, 0, nullptr), 0);
        m_doc = doc;
        m_store = std::make_unique<CMKVELMAnnotation>(m_file.get(), m_doc, nullptr);
        const std::string name = path.substr(path.rfind('/') + 1);
        m_store->setFilePath(u"/home/reader/Documents/Books/" + pf::FromUTF8(name));
        m_store->loadAnnotation();
        EXPECT_EQ(m_store->loadBookMark(), 0);
        return *m_store;
    }
    void Close() {
        m_store.reset();
        if (m_file != nullptr) {
            if (m_doc != nullptr)
                m_file->CloseDocument(m_doc);
            m_file->Close();
        }
        m_doc = nullptr;
        m_file.reset();
    }

    // The reading-data part of the open book, "<none>" without one.
    std::string Part(std::wstring* author = nullptr) {
        __EK_EXTENSIONDATA data;
        data.PartID = kPartID;
        if (m_doc->GetExtensionDataByID(&data) != 0)
            return "<none>";
        if (author != nullptr)
            *author = std::wstring(data.Name) + L"|" + data.Version + L"|" + data.Author + L"|" + data.Company;
        std::string bytes(reinterpret_cast<const char*>(data.Data.data), data.Data.size);
        m_doc->ReleaseExtensionData(&data);
        return bytes;
    }

    // One annotation of each kind the table keeps besides bookmarks.
    static std::vector<std::shared_ptr<CMKAnnotationObject>> Marks() {
        auto highlight = std::make_shared<CMKAnnHighlightObject>();
        highlight->setNPageNumber(1);
        highlight->setRefObject(Reference(10));
        highlight->setAuthor(u"Ann");
        auto underline = std::make_shared<CMKAnnUnderlineObject>();
        underline->setRefObject(Reference(20));
        underline->setStyle(kMKAnnLineStyleDash);
        auto pencil = std::make_shared<CMKAnnPencilObject>();
        pencil->setNPageNumber(1);
        pencil->setWidth(3);
        pencil->setArrayPoints({{1.5f, 2.25f}, {3, 4}});
        auto note = std::make_shared<CMKAnnNoteObject>();
        note->setNPageNumber(1);
        note->setStrContent(u"a note");
        note->setPtPosition({12, 34});
        return {highlight, underline, pencil, note};
    }

    sqlite3* m_db = nullptr;
    std::mutex m_lock;
    pf::CDeviceFacts m_savedDevice;
    std::string m_bookA;
    std::string m_bookB;
    std::unique_ptr<CXEKVELMFile> m_file;
    IXEKDoc* m_doc = nullptr;
    std::unique_ptr<CMKVELMAnnotation> m_store;
};

// Annotations and bookmarks made while the book is open are in the book
// after it closes, and come back when it opens again with fresh row ids in
// the order of the XML.
TEST_F(VELMAnnotationTest, AnnotationsAndBookmarksKeptAcrossCloseAndReopen) {
    CMKVELMAnnotation& store = Open(m_bookA);
    EXPECT_EQ(Part(), "<none>");
    EXPECT_EQ(CMKDataBase::sharedDatabase()->nFileID(), 5);
    for (const auto& mark : Marks())
        EXPECT_EQ(store.addAnnot(mark), 1);
    const CValue bookmark = BookmarkDictionary(1, 0, u"Chapter one");
    EXPECT_EQ(store.addBookMark(bookmark), 0);
    EXPECT_GT(bookmark.Get(u"annID").AsInteger(), 0);
    EXPECT_TRUE(store.bChanged());
    EXPECT_EQ(store.saveAnnotation(), 0);
    EXPECT_FALSE(store.bChanged());
    Close();

    CMKVELMAnnotation& reopened = Open(m_bookA);
    std::wstring record;
    const std::string xml = Part(&record);
    EXPECT_EQ(record, L"ReadingData|1|1|1");
    EXPECT_EQ(xml.rfind("<?xml", 0), 0u) << xml;
    EXPECT_NE(xml.find("<ReadingData Version=\"1\">"), std::string::npos) << xml;
    // Ids 1-3 go to the rows read from the file, in its order (text marks
    // are written first, by end page); the bookmark is last.
    EXPECT_EQ(Column("SELECT Type || ':' || AnnID || ':' || FileID FROM FileAnnotationsInfo ORDER BY AnnID"),
              (std::vector<std::string>{"5:1:5", "4:2:5", "7:3:5", "1:4:5", "3:5:5"}));
    const auto objects = reopened.getAnnObjectsfromPageNumber(1);
    ASSERT_NE(objects, nullptr);
    ASSERT_EQ(objects->getAnnotationCount(), 4u);
    CMKAnnNoteObject* note = nullptr;
    for (const auto& object : *objects->annObjects())
        if (auto* found = dynamic_cast<CMKAnnNoteObject*>(object.get()))
            note = found;
    ASSERT_NE(note, nullptr);
    EXPECT_EQ(note->strContent(), u"a note");
    EXPECT_EQ(note->ptPosition().x, 12);

    ASSERT_EQ(reopened.bookMarkArray().Count(), 1u);
    const CValue read = reopened.bookMarkArray().At(0);
    EXPECT_EQ(read.Get(u"title").AsText(), u"Chapter one");
    EXPECT_EQ(read.Get(u"pageNo").AsInteger(), 1);
    EXPECT_EQ(read.Get(u"annID").AsInteger(), 5);
    const CValue date = read.Get(u"date");
    ASSERT_NE(date.DateValue(), nullptr);
    EXPECT_EQ(date.DateValue()->seconds, 1709597350);
    EXPECT_TRUE(reopened.hasBookMark(1));
    EXPECT_FALSE(reopened.bChanged());
}

// Opening a book that never changed and closing it writes nothing.
TEST_F(VELMAnnotationTest, UnchangedBookStaysUntouched) {
    const std::string before = ScratchFolder::ReadFile(m_bookA);
    EXPECT_EQ(Open(m_bookA).saveAnnotation(), 0);
    Close();
    EXPECT_EQ(ScratchFolder::ReadFile(m_bookA), before);
}

// The shared table holds the open book alone: opening B drops A's rows.
TEST_F(VELMAnnotationTest, OpeningAnotherBookLeavesOnlyItsAnnotations) {
    CMKVELMAnnotation& a = Open(m_bookA);
    a.addAnnot(Marks()[0]);
    ASSERT_EQ(a.saveAnnotation(), 0);
    Open(m_bookB);
    EXPECT_EQ(CMKDataBase::sharedDatabase()->nFileID(), 6);
    EXPECT_TRUE(Column("SELECT AnnID FROM FileAnnotationsInfo").empty());
    Open(m_bookA);
    EXPECT_EQ(Column("SELECT FileID FROM FileAnnotationsInfo"), std::vector<std::string>{"5"});
}

// Deleting the last annotation and bookmark removes the part from the book.
TEST_F(VELMAnnotationTest, PartGoesWithTheLastAnnotation) {
    CMKVELMAnnotation& store = Open(m_bookA);
    const auto mark = Marks()[3];
    store.addAnnot(mark);
    store.addBookMark(BookmarkDictionary(2, 0, u"Two"));
    ASSERT_EQ(store.saveAnnotation(), 0);
    Close();

    CMKVELMAnnotation& reopened = Open(m_bookA);
    ASSERT_NE(Part(), "<none>");
    const auto objects = reopened.getAnnObjectsfromPageNumber(1);
    ASSERT_NE(objects, nullptr);
    EXPECT_EQ(reopened.deleteAnnot(objects->annObjects()->at(0)), 1);
    EXPECT_EQ(reopened.deleteBookMark(0), 0);
    EXPECT_EQ(reopened.bookMarkArray().Count(), 0u);
    EXPECT_EQ(reopened.saveAnnotation(), 0);
    EXPECT_EQ(Part(), "<none>");
    Close();
    Open(m_bookA);
    EXPECT_EQ(m_doc->GetExtensionCount(), 0);
    EXPECT_TRUE(Column("SELECT AnnID FROM FileAnnotationsInfo").empty());
}

// A bookmark renamed from the list is saved with its new title; deleting
// the bookmarks of a page removes all of them; by position only the first.
TEST_F(VELMAnnotationTest, BookmarkTitlesAndDeletions) {
    CMKVELMAnnotation& store = Open(m_bookA);
    store.addBookMark(BookmarkDictionary(3, 0, u"First"));
    store.addBookMark(BookmarkDictionary(3, 0, u"Second"));
    store.addBookMark(BookmarkDictionary(4, 7, u"Third"));
    store.addBookMark(BookmarkDictionary(4, 7, u"Fourth"));
    EXPECT_EQ(store.updateBookMarkTitle(u"Renamed", 2), 0);
    EXPECT_EQ(Column("SELECT Content FROM FileAnnotationsInfo WHERE Type = 3 ORDER BY AnnID"),
              (std::vector<std::string>{"First", "Second", "Renamed", "Fourth"}));

    EXPECT_EQ(store.deleteBookMarks(3), 0);
    EXPECT_FALSE(store.hasBookMark(3));
    EXPECT_EQ(store.deleteBookMark(4, 7, 0), 0);
    ASSERT_EQ(store.bookMarkArray().Count(), 1u);
    EXPECT_EQ(store.bookMarkArray().At(0).Get(u"title").AsText(), u"Fourth");
    ASSERT_EQ(store.saveAnnotation(), 0);
    Close();

    CMKVELMAnnotation& reopened = Open(m_bookA);
    ASSERT_EQ(reopened.bookMarkArray().Count(), 1u);
    EXPECT_EQ(reopened.bookMarkArray().At(0).Get(u"title").AsText(), u"Fourth");
    EXPECT_EQ(reopened.deleteBookMark(5), kMKAnnotInvalidArgument);
}

// A dictionary without a row gets one from updateBookMark and names it, so
// that it can be deleted afterwards.
TEST_F(VELMAnnotationTest, UpdateGivesANewRowItsId) {
    CMKVELMAnnotation& store = Open(m_bookA);
    const CValue loose = BookmarkDictionary(8, 0, u"Loose");
    const CValue list = CValue::Array({loose});
    EXPECT_EQ(store.updateBookMark(list), 0);
    EXPECT_TRUE(store.bChanged());
    const int64_t row = loose.Get(u"annID").AsInteger();
    EXPECT_GT(row, 0);
    store.deleteBookmarkFromVELM(loose);
    EXPECT_TRUE(Column("SELECT AnnID FROM FileAnnotationsInfo").empty());
}

// A save that does not reach the file is answered as a failure and keeps
// the store changed; the file keeps what it held.
TEST_F(VELMAnnotationTest, FailedSaveKeepsTheChanges) {
    CMKVELMAnnotation& store = Open(m_bookA);
    store.addAnnot(Marks()[0]);
    ASSERT_EQ(store.saveAnnotation(), 0);
    Close();
    const std::string before = ScratchFolder::ReadFile(m_bookA);

    CMKVELMAnnotation& readOnly = Open(m_bookA, 1000);
    ASSERT_NE(Part(), "<none>");
    readOnly.addAnnot(Marks()[2]);
    EXPECT_EQ(readOnly.saveAnnotation(), kMKReadingDataSaveFailed);
    EXPECT_TRUE(readOnly.bChanged());
    Close();
    EXPECT_EQ(ScratchFolder::ReadFile(m_bookA), before);
}

// Without a table to read (no library database) the save removes nothing:
// the book keeps its reading data.
TEST_F(VELMAnnotationTest, UnreadableTableNeverEmptiesTheBook) {
    CMKVELMAnnotation& store = Open(m_bookA);
    store.addAnnot(Marks()[0]);
    ASSERT_EQ(store.saveAnnotation(), 0);
    Close();
    const std::string before = ScratchFolder::ReadFile(m_bookA);

    CMKDataBase::createDatabase(nullptr, nullptr);
    CMKVELMAnnotation& orphan = Open(m_bookA);
    orphan.setBChanged(true);
    EXPECT_EQ(orphan.saveAnnotation(), kMKReadingDataSaveFailed);
    EXPECT_TRUE(orphan.bChanged());
    Close();
    EXPECT_EQ(ScratchFolder::ReadFile(m_bookA), before);
}

// Without a document there is nothing to read or save.
TEST_F(VELMAnnotationTest, NoDocument) {
    CMKVELMAnnotation store(nullptr, nullptr, nullptr);
    EXPECT_EQ(store.parserExtentionData(), nullptr);
    const std::vector<uint8_t> data{'x'};
    EXPECT_FALSE(store.saveExtentionData(&data));
    EXPECT_FALSE(store.saveExtentionData(nullptr));
}

}  // namespace ORVIA_UNITY_ID
