// The library model with the reading kit itself: recording a VELM book opens
// it only in the kit's light pre-open, which makes no annotation store, so
// the annotation rows of the book being read (the shared table the open
// book's store rebuilds) are left alone by a rescan.
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

namespace ORVIA_UNITY_ID {

namespace {

class BookSrcDataKitTest : public LibraryFixture {
protected:
    void TearDown() override
    {
        model.reset();
        shared.reset();
        OrviaKit::destroy();
        LibraryFixture::TearDown();
    }
    std::shared_ptr<BookDatabase> shared;
    std::unique_ptr<BookSrcData> model;
};

TEST_F(BookSrcDataKitTest, RescanOfAVelmBookKeepsTheOpenBooksAnnotations)
{
    const std::string help = BookSrcData::helpBookPath();
    ASSERT_FALSE(help.empty());
    ASSERT_TRUE(OrviaKit::initialize());
    for (int n = 0; n < 2; ++n) {
        model = std::make_unique<BookSrcData>();
        model->setDatabaseOpener([this] {
            shared = std::make_shared<BookDatabase>(DatabaseFile());
            // The application's database: the kit's annotation table on it.
            shared->handToKit();
            return shared;
        });
        model->initMembers();
    }
    ASSERT_TRUE(shared->isExistsTable("FileAnnotationsInfo"));
    const std::u16string reading = Documents("Reading.velm");
    ASSERT_EQ(pf::CFileManager::Copy(help, pf::ToUTF8(reading)), 0);
    ASSERT_TRUE(model->addLocalBook(reading));
    const int32_t id = shared->getFileIDbyPath(reading);
    ASSERT_GE(id, 0);
    {
        CStoreSession session(shared->connection());
        ASSERT_EQ(session.Exec("INSERT INTO FileAnnotationsInfo (FileID) VALUES (" + std::to_string(id) + ")"), 0);
    }
    const std::u16string scanned = Documents("Scanned.velm");
    ASSERT_EQ(pf::CFileManager::Copy(help, pf::ToUTF8(scanned)), 0);
    EXPECT_TRUE(model->checkBooks());
    const std::shared_ptr<BookBaseFullInfo> record = shared->getFileBaseFullInfoByPath(scanned);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->title(), BookText(u"How to make your library"));
    EXPECT_EQ(record->totalNo(), 3);
    CStoreSession session(shared->connection());
    CStoreStatement rows(session, "SELECT COUNT(*) FROM FileAnnotationsInfo WHERE FileID = " + std::to_string(id));
    ASSERT_TRUE(rows.Next());
    EXPECT_EQ(rows.ColumnInt(0), 1);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
