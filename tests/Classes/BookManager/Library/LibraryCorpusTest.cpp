// The library model over real books through the reading kit itself: a scan
// records title, page count and cover of corpus PDF and EPUB books and of a
// text file, and a PDF protected by a password gets the PDF-tinted default
// cover with the lock badge. Skipped without the corpus.
#include "Classes/BookManager/Library/BookSrcData.h"
#include "Classes/Kit/Scene/OrviaKit.h"
#include "Classes/Kit/Scene/OrviaKitDoc.h"
#include "support/common/Corpus.h"
#include "support/pdf/QpdfFixture.h"
#include "tests/support/views/LibraryModelFixture.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace ORVIA_UNITY_ID {

namespace {

class LibraryCorpusTest : public LibraryFixture {
protected:
    void TearDown() override
    {
        model.reset();
        shared.reset();
        OrviaKit::destroy();
        LibraryFixture::TearDown();
    }
    BookSrcData& Start()
    {
        for (int n = 0; n < 2; ++n) {
            model.reset();
            shared.reset();
            model = std::make_unique<BookSrcData>();
            model->setDatabaseOpener([this] {
                shared = std::make_shared<BookDatabase>(DatabaseFile());
                return shared;
            });
            model->initMembers();
        }
        return *model;
    }
    std::u16string Link(const std::string& source, const std::string& name)
    {
        const std::string target = folder.Join("Documents/" + name);
        EXPECT_EQ(::symlink(source.c_str(), target.c_str()), 0);
        return pf::FromUTF8(target);
    }

    std::shared_ptr<BookDatabase> shared;
    std::unique_ptr<BookSrcData> model;
};

TEST_F(LibraryCorpusTest, ScanRecordsRealBooks)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(lshort, "lshort-zh-cn.pdf");
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(gri, "gri.pdf");
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(epub, "live-manual.en.epub");
    ASSERT_TRUE(OrviaKit::initialize());
    const std::u16string pdf = Link(lshort, "lshort-zh-cn.pdf");
    const std::u16string plain = Link(gri, "gri.pdf");
    const std::u16string book = Link(epub, "live-manual.en.epub");
    const std::u16string text = pf::FromUTF8(folder.Join("Documents/river.txt"));
    ASSERT_EQ(pf::CFileManager::Copy(std::string(ORVIA_SOURCE_DIR) + "/Resource/Sample/sample.txt", pf::ToUTF8(text)), 0);
    // qpdf's default revision 6 is not read by the engine; revision 5 is.
    const std::u16string locked = pf::FromUTF8(folder.Join("Documents/locked.pdf"));
    ASSERT_EQ(RunQpdf({"--encrypt", "u", "o", "256", "--force-R5", "--", gri, pf::ToUTF8(locked)}), 0);

    BookSrcData& library = Start();
    EXPECT_TRUE(library.checkBooks());

    auto record = [&](const std::u16string& path) { return shared->getFileBaseFullInfoByPath(path); };
    ASSERT_TRUE(record(pdf));
    EXPECT_EQ(record(pdf)->title(), BookText(u"The Short Introduction to LaTeX2e (Chinese Simplified)"));
    EXPECT_EQ(record(pdf)->totalNo(), 139);
    ASSERT_TRUE(record(plain));
    EXPECT_EQ(record(plain)->title(), BookText(u"gri"));
    EXPECT_EQ(record(plain)->totalNo(), 285);
    for (const std::u16string& path : {pdf, plain}) {
        // The first page at the shelf's size: 240 x 320 pixels at most.
        const pf::CImage cover = BookCover(path);
        ASSERT_TRUE(cover);
        EXPECT_LE(cover.PixelWidth(), 240);
        EXPECT_LE(cover.PixelHeight(), 320);
        EXPECT_TRUE(cover.PixelWidth() == 240 || cover.PixelHeight() == 320);
    }

    ASSERT_TRUE(record(text));
    EXPECT_EQ(record(text)->title(), BookText(u"river"));
    EXPECT_GE(record(text)->totalNo().value_or(0), 1);
    EXPECT_EQ(KindOfCover(BookCover(text)), ECoverKind::kDefault);

    ASSERT_TRUE(record(locked));
    EXPECT_EQ(record(locked)->title(), BookText(u"locked"));
    EXPECT_EQ(record(locked)->totalNo(), 1);
    const pf::CImage badge = BookCover(locked);
    EXPECT_EQ(KindOfCover(badge), ECoverKind::kDefaultLocked);
    const pf::CColor255 tint = badge.PixelAt(300, 700);
    EXPECT_GT(tint.blue, tint.green);
    // The right password completes the record and keeps the badge.
    EXPECT_EQ(library.openBookPre(locked, u"u"), 0);
    EXPECT_EQ(record(locked)->totalNo(), 285);
    EXPECT_EQ(KindOfCover(BookCover(locked)), ECoverKind::kDefaultLocked);

    // EPUB books are read once the kit has their engine.
    std::unique_ptr<OrviaKitDoc> probe = OrviaKitDoc::create();
    if (probe->open(book, 3) == kMKSceneNoEngine)
        GTEST_SKIP() << "the kit has no EPUB engine yet";
    probe->close();
    ASSERT_TRUE(record(book));
    EXPECT_NE(record(book)->title(), BookText(u"live-manual"));
    EXPECT_GT(record(book)->totalNo().value_or(0), 1);
    EXPECT_TRUE(BookCover(book));
}

} // namespace

}  // namespace ORVIA_UNITY_ID
