// The calls of the PDF face a reader makes beside the interfaces: the cause
// of a failed open, the layers and an annotation's Subtype name, each asked
// through IDPKDoc alone.
#include "Engine/PDF/PDFEngine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/common/ScratchFolder.h"
#include "support/pdf/PdfPagesFile.h"

namespace ORVIA_UNITY_ID {

namespace {

// Brackets each test with DPKInit and DPKDestroy and gives it one new document. TearDown deletes
// the document before it shuts the engine down, and the scratch folder is a member, so it goes
// last, after the document that was opened from it.
class PDFEngineTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(DPKInit(nullptr), kDPKOk);
        ASSERT_EQ(DPKNewDocument(&document), kDPKOk);
    }
    void TearDown() override
    {
        DPKDeleteDocument(&document);
        DPKDestroy();
    }
    // Passes the bytes through a file on disk because the document opens by path. The tests read
    // the answer as 1 for an opened file and 0 for a failed one.
    int Open(const std::string& bytes)
    {
        folder.WriteFile("book.pdf", bytes);
        const std::wstring path = folder.WideJoin("book.pdf");
        return document->Open(path.c_str(), nullptr, 0);
    }

    ScratchFolder folder;
    IDPKDoc* document = nullptr;
};

TEST_F(PDFEngineTest, LastOpenFailureTellsWhy)
{
    const struct {
        std::string bytes;
        DPKOpenFailure failure;
    } cases[] = {
        {"not a PDF file at all", DPKOpenFailure::kNoHeader},
        {"%PDF-1.4\ngarbage without objects\n", DPKOpenFailure::kDamaged},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Open(c.bytes), 0);
        EXPECT_EQ(DPKLastOpenFailure(*document), c.failure) << c.bytes;
        // Each case starts with a new document, so a cause left by the case before cannot satisfy
        // the check. The last one made here also serves the successful open below.
        DPKDeleteDocument(&document);
        ASSERT_EQ(DPKNewDocument(&document), kDPKOk);
    }
    ASSERT_EQ(Open(PdfPagesFile({PdfTestPage{}})), 1);
    EXPECT_EQ(DPKLastOpenFailure(*document), DPKOpenFailure::kNone);
}

TEST_F(PDFEngineTest, LayersInTheirOrderWithTheirState)
{
    // The two layer objects take the first free number after a one-page file's own objects and the
    // one after it.
    const int first = PdfPagesFirstFree(1);
    const std::string a = std::to_string(first) + " 0 R";
    const std::string b = std::to_string(first + 1) + " 0 R";
    // OCGs sets the order, Notes then Grid. The default configuration names only the second in
    // OFF, so Notes must come out on and Grid off.
    const std::string catalog = "/OCProperties<</OCGs[" + a + " " + b + "]/D<</OFF[" + b + "]>>>>";
    ASSERT_EQ(Open(PdfPagesFile({PdfTestPage{}}, catalog,
                                {{first, "<</Type/OCG/Name(Notes)>>"}, {first + 1, "<</Type/OCG/Name(Grid)>>"}})),
              1);
    ASSERT_EQ(DPKGetLayerCount(*document), 2);
    DPKLayerInfo layer;
    ASSERT_TRUE(DPKGetLayer(*document, 0, &layer));
    EXPECT_EQ(std::wstring(layer.name), L"Notes");
    EXPECT_TRUE(layer.on);
    ASSERT_TRUE(DPKGetLayer(*document, 1, &layer));
    EXPECT_EQ(std::wstring(layer.name), L"Grid");
    EXPECT_FALSE(layer.on);
    // Valid indexes run from 0 to the count less one, so with two layers both 2 and -1 are
    // refused.
    EXPECT_FALSE(DPKGetLayer(*document, 2, &layer));
    EXPECT_FALSE(DPKGetLayer(*document, -1, &layer));
}

TEST_F(PDFEngineTest, SubtypeNameOfKindsAndOfOthers)
{
    PdfTestPage page;
    page.entries = "/Annots[<</Subtype/Highlight/Rect[0 0 10 10]>> <</Subtype/Widget/Rect[0 0 10 10]>> "
                   "<</Subtype/3D/Rect[0 0 10 10]>>]";
    ASSERT_EQ(Open(PdfPagesFile({page})), 1);
    // Pages count from 1, while layers and annotations count from 0.
    IDPKPage* first = document->GetPage(1);
    ASSERT_NE(first, nullptr);
    IDPKAnnotList* list = first->GetAnnotList();
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> names = {"Highlight", "Widget", "3D"};
    ASSERT_EQ(list->GetCount(), static_cast<int>(names.size()));
    for (size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(DPKAnnotSubtypeName(*list->GetAt(static_cast<unsigned>(i))), names[i]) << i;
    document->ReleasePage(first, 0);
}

} // namespace

}  // namespace ORVIA_UNITY_ID
