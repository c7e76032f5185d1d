// The interpretation runs of a page: which product each run leaves and how
// the content-interpreted state moves.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Render/RenderCache.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfPagesFile.h"

namespace ORVIA_UNITY_ID {

namespace {

class PageRunsTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(DPKInit(nullptr), 0); }
    void TearDown() override
    {
        document.reset();
        DPKDestroy();
    }

    CDPKPage* OpenPage(const PdfTestPage& page)
    {
        folder.WriteFile("runs.pdf", PdfPagesFile({page}));
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("runs.pdf");
        EXPECT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
        return static_cast<CDPKPage*>(document->GetPage(1)->GetInterface(kDPKPageInterfaceObject));
    }

    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

// A page that cannot be loaded yields nothing, and every run marks it
// interpreted so that drawing does not try again.
TEST_F(PageRunsTest, UnloadablePageIsMarkedInterpreted)
{
    using Run = int (CDPKPage::*)();
    const struct {
        const char* name;
        Run run;
    } runs[] = {
        {"render", nullptr},
        {"record", &CDPKPage::RecordDisplayList},
        {"fonts", &CDPKPage::CollectFonts},
    };
    for (const auto& r : runs) {
        // Contents that are neither a stream nor an array (the later entry
        // wins).
        PdfTestPage page{"0 0 10 10 re f"};
        page.entries = "/Contents 7";
        CDPKPage* object = OpenPage(page);
        EXPECT_EQ(r.run != nullptr ? (object->*r.run)() : object->Interpret(DPK_MODE_RENDER), 0) << r.name;
        EXPECT_TRUE(object->IsContentInterpreted()) << r.name;
        document.reset();
    }
}

// A text run leaves the rendering state alone; the first rendering run
// interprets and puts the page content into the render cache.
TEST_F(PageRunsTest, TextRunDoesNotCountAsRendering)
{
    CDPKPage* page = OpenPage({"0 0 10 10 re f 20 20 10 10 re f"});
    EXPECT_EQ(page->Interpret(DPK_MODE_TEXT), 1);
    EXPECT_FALSE(page->IsContentInterpreted());
    int count = -1;
    EXPECT_EQ(page->GetImages(nullptr, &count), 0);
    EXPECT_EQ(page->Interpret(DPK_MODE_RENDER), 1);
    EXPECT_TRUE(page->IsContentInterpreted());
    ASSERT_NE(page->GetRenderCache(), nullptr);
    ASSERT_EQ(page->GetRenderCache()->GetEntryCount(), 1);
    EXPECT_EQ(page->GetRenderCache()->GetEntry(0)->Count(), 2);
    EXPECT_EQ(page->GetRenderCache()->GetItemCount(), 2);
    // Again: nothing runs, the cache is flattened again.
    EXPECT_EQ(page->Interpret(DPK_MODE_RENDER), 0);
    EXPECT_EQ(page->GetRenderCache()->GetEntryCount(), 1);
    EXPECT_EQ(page->GetImages(nullptr, &count), 1);
    EXPECT_EQ(count, 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
