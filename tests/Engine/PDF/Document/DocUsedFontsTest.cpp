// The document's list of used fonts, collected page by page.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Engine/PDF/Core/EngineGlobals.h"
#include "Engine/PDF/Document/Doc.h"
#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfPagesFile.h"

namespace ORVIA_UNITY_ID {

namespace {

const char* const kResources = "<</Font<</F1 9 0 R/F2 10 0 R>>>>";

class DocUsedFontsTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DPKInit(nullptr), 0);
        std::vector<PdfTestPage> pages = {
            {"BT /F1 12 Tf (a) Tj ET"}, {"BT /F1 12 Tf (b) Tj /F2 12 Tf (c) Tj ET"}, {"BT /F2 12 Tf (d) Tj ET"}};
        for (PdfTestPage& page : pages)
            page.resources = kResources;
        folder.WriteFile(
            "fonts.pdf",
            PdfPagesFile(pages, "",
                         {{9, "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>"},
                          {10, "<</Type/Font/Subtype/Type1/BaseFont/Times-Roman/Encoding/WinAnsiEncoding>>"}}));
        document = std::make_unique<CDPKDoc>();
        const std::wstring path = folder.WideJoin("fonts.pdf");
        ASSERT_EQ(document->Open(path.c_str(), nullptr, 0), 1);
    }
    void TearDown() override
    {
        document.reset();
        DPKDestroy();
    }

    struct Call {
        int result = -1;
        std::vector<std::wstring> names;
        bool array = false;
    };
    Call Used(int number)
    {
        Call call;
        DPKUsedFontEntry* entries = nullptr;
        int count = -1;
        call.result = document->GetUsedFonts(number, &entries, &count);
        call.array = entries != nullptr;
        for (int i = 0; entries != nullptr && i < count; ++i)
            call.names.emplace_back(entries[i].name != nullptr ? entries[i].name : L"");
        document->FreeUsedFonts(entries, count);
        return call;
    }

    ScratchFolder folder;
    std::unique_ptr<CDPKDoc> document;
};

// Each page adds only the fonts no earlier page used (by their lookup names:
// Times-Roman under its own name); once the last page was
// collected only page 1 hands the list out again, whole.
TEST_F(DocUsedFontsTest, PagesInOrderThenTheWholeListAgain)
{
    const struct {
        int page;
        int result;
        std::vector<std::wstring> names;
    } steps[] = {
        {1, 1, {L"Helvetica"}},
        {2, 2, {L"Times-Roman"}},
        {3, 2, {}},
        {2, 1, {}},
        {1, 2, {L"Helvetica", L"Times-Roman"}},
    };
    for (const auto& step : steps) {
        const Call call = Used(step.page);
        EXPECT_EQ(call.result, step.result) << "page " << step.page;
        EXPECT_EQ(call.names, step.names) << "page " << step.page;
        EXPECT_EQ(call.array, !step.names.empty()) << "page " << step.page;
    }
}

TEST_F(DocUsedFontsTest, MissingPageAndCallerArray)
{
    EXPECT_EQ(Used(0).result, 0);
    EXPECT_EQ(Used(4).result, 0);
    // A caller that already holds an array gets the count but no new array,
    // and the entries count as handed out.
    DPKUsedFontEntry held[1];
    DPKUsedFontEntry* entries = held;
    int count = -1;
    EXPECT_EQ(document->GetUsedFonts(1, &entries, &count), 1);
    EXPECT_EQ(entries, held);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(Used(2).names, std::vector<std::wstring>{L"Times-Roman"});
    document->FreeUsedFonts(nullptr, 3);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
