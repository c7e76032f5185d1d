// Real documents recorded page by page: every page of the documents below
// runs in the recording mode into a display list and a graphics list, and in
// the graphics-only mode into a graphics list.
#include <gtest/gtest.h>

#include <string>

#include "Engine/PDF/Content/ContentInterpreter.h"
#include "Engine/PDF/Content/DisplayList.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/GraphicsList.h"
#include "Engine/PDF/Resource/ResourceCache.h"
#include "support/common/Corpus.h"
#include "support/pdf/PdfEngineScope.h"

namespace ORVIA_UNITY_ID {

namespace {

class RecordCorpusTest : public ::testing::TestWithParam<const char*> {};

TEST_P(RecordCorpusTest, EveryPageRecords)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, GetParam());
    // Declared before the document, so that it is destroyed after it: the engine stays up for as
    // long as the document lives.
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
    const int pages = document.GetPageCount();
    ASSERT_GT(pages, 0);
    int pagesWithItems = 0;
    long items = 0;
    long paths = 0;
    // Pages are numbered from 1, so the last one is the count itself.
    for (int n = 1; n <= pages; ++n) {
        IDPKPage* page = document.GetPage(n);
        ASSERT_NE(page, nullptr) << n;
        auto* content = static_cast<CDPKPage*>(page->GetInterface(0));
        ASSERT_TRUE(content->Load() == 1) << "page " << n;
        CDPKDisplayList display;
        CDPKGraphicsList graphics;
        {
            // The interpreter is given pointers to both lists. They are declared outside its
            // block, so they outlive it and are read only once it is gone.
            CDPKContentInterpreter interpreter;
            interpreter.SetDisplayList(&display);
            interpreter.SetGraphicsList(&graphics);
            EXPECT_EQ(interpreter.RunPage(content, DPK_MODE_RECORD), 1) << "page " << n;
        }
        // Every path item is a painted path of the graphics list, in order.
        const DPKGraphicsPath* painted = graphics.GetFirstPath();
        for (const DPKDisplayItem* item : display.GetItems()) {
            ASSERT_NE(item->style, nullptr) << "page " << n;
            // Items of other kinds are checked for a style only and leave the graphics cursor
            // where it is.
            if (item->kind != kDPKItemPath)
                continue;
            // A path with no painting style has no display item, so it is stepped over. With
            // graphics paths filled, none, stroked and two path items, the first item meets the
            // filled path and the second the stroked one.
            while (painted != nullptr && painted->styleKind == kDPKStyleNone)
                painted = painted->next;
            // Running out here means that the display list holds more path items than the graphics
            // list has painted paths.
            ASSERT_NE(painted, nullptr) << "page " << n;
            EXPECT_EQ(static_cast<const DPKPathItem*>(item)->styleKind, painted->styleKind);
            painted = painted->next;
            ++paths;
        }
        items += display.ItemCount();
        pagesWithItems += display.ItemCount() > 0 ? 1 : 0;
        // The second run of the same page has no display list set, and its result is judged by the
        // return value alone.
        CDPKGraphicsList only;
        {
            CDPKContentInterpreter interpreter;
            interpreter.SetGraphicsList(&only);
            EXPECT_EQ(interpreter.RunPage(content, DPK_MODE_GRAPHICS), 1) << "page " << n;
        }
        document.ReleasePage(page, 0);
    }
    RecordProperty("items", std::to_string(items));
    std::printf("%s: %d pages, %d with items, %ld items, %ld paths\n", GetParam(), pages, pagesWithItems, items, paths);
    // The checks inside the loop run only for path items, so a document that recorded none would
    // otherwise pass unnoticed.
    EXPECT_GT(paths, 0);
}

INSTANTIATE_TEST_SUITE_P(Corpus, RecordCorpusTest, ::testing::Values("gri.pdf", "ctex-faq.pdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             // The hyphen of ctex-faq cannot stand in a gtest name, hence the
                             // fixed text. Any document other than gri.pdf gets this same name,
                             // and names must be unique, so a third one needs its own case.
                             return name.substr(0, name.find('.')) == "gri" ? std::string("gri")
                                                                            : std::string("ctex_faq");
                         });

} // namespace

// ctex-faq.pdf shows its text in Type 3 fonts: rendering every page runs
// their glyph procedures once per glyph and keeps the drawing for replay.
TEST(RecordCorpusType3, GlyphProceduresRunAndAreKept)
{
    ORVIA_CORPUS_DOCUMENT_OR_SKIP(path, "ctex-faq.pdf");
    PdfEngineScope engine(ORVIA_PDF_RESOURCE_ROOT);
    CDPKDoc document;
    const std::wstring wide(path.begin(), path.end());
    ASSERT_EQ(document.Open(wide.c_str(), nullptr, 0), 1);
    // Taken from the pages but read after the last one is released, while the document is still
    // open.
    CDPKResourceCache* cache = nullptr;
    int afterFirstPage = 0;
    for (int n = 1; n <= document.GetPageCount(); ++n) {
        IDPKPage* page = document.GetPage(n);
        ASSERT_NE(page, nullptr) << n;
        auto* content = static_cast<CDPKPage*>(page->GetInterface(0));
        EXPECT_EQ(content->Interpret(DPK_MODE_RENDER), 1) << "page " << n;
        cache = content->SharedResources();
        // Kept apart because the cache goes on filling: the count at the end no longer tells what
        // page 1 added.
        if (n == 1)
            afterFirstPage = cache->GetType3GlyphCount();
        document.ReleasePage(page, 0);
    }
    ASSERT_NE(cache, nullptr);
    std::printf("ctex-faq.pdf: %d Type 3 glyphs after page 1, %d after all pages\n", afterFirstPage,
                cache->GetType3GlyphCount());
    EXPECT_GT(afterFirstPage, 0);
    // Growth past the first page's count shows that glyphs of later pages were kept too.
    EXPECT_GT(cache->GetType3GlyphCount(), afterFirstPage);
}

}  // namespace ORVIA_UNITY_ID
