// A hostile content stream read for its text: the input is the content of a
// page whose resources hold a simple font, a composite font with vertical
// writing and a form that shows text. The page is run for its text page and
// in the text and marked-content mode; then its text is taken in content
// order and inside the page, a flow selection is made across the page and a
// search runs for a pattern taken from the input's last bytes. Thousands of
// glyphs at one point, zero-size or NaN matrices and forms that reach
// themselves must end in bounded time and memory.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "Engine/PDF/Graphics/TextList.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"
#include "fuzz/PdfObjectsFile.h"
#include "support/pdf/MemoryFileOp.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr size_t kPatternBytes = 4;

// A one-page file around the content, with its cross-reference table.
std::string Fixture(const std::string& content)
{
    std::string widths;
    for (int c = 32; c <= 126; ++c)
        widths += std::to_string(250 + 5 * c) + " ";
    const std::string form = "BT /F1 9 Tf 5 5 Td (form) Tj ET /Fm Do";
    const std::vector<std::string> objects = {
        "<</Type/Catalog/Pages 2 0 R>>",
        "<</Type/Pages/Count 1/Kids[3 0 R]>>",
        "<</Type/Page/Parent 2 0 R/MediaBox[0 0 200 100]/Contents 4 0 R"
        "/Resources<</Font<</F1 5 0 R/F2 6 0 R>>/XObject<</Fm 7 0 R>>>>>>",
        "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream",
        "<</Type/Font/Subtype/Type1/BaseFont/Helvetica/FirstChar 32/LastChar 126/Widths[" + widths +
            "]/Encoding<</BaseEncoding/WinAnsiEncoding/Differences[147/fi/fl]>>>>",
        "<</Type/Font/Subtype/Type0/BaseFont/Test/Encoding/Identity-V/DescendantFonts[<</Type/Font"
        "/Subtype/CIDFontType2/BaseFont/Test/CIDSystemInfo<</Registry(Adobe)/Ordering(GB1)/Supplement 2>>"
        "/DW 1000/W[1 [500 600] 3 10 700]>>]>>",
        "<</Type/XObject/Subtype/Form/BBox[0 0 200 100]/Resources<</Font<</F1 5 0 R>>/XObject<</Fm 7 0 R>>>>"
        "/Length " +
            std::to_string(form.size()) + ">>stream\n" + form + "\nendstream",
    };
    return PdfObjectsFile(objects);
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();
    const std::string content(reinterpret_cast<const char*>(data), size);
    const std::string file = Fixture(content);
    MemoryFileOp op(std::vector<uint8_t>(file.begin(), file.end()));
    CDPKDoc document;
    FUZZ_CHECK(document.OpenFromFileOp(&op, 0, 0) == 1);
    IDPKPage* face = document.GetPage(1);
    FUZZ_CHECK(face != nullptr);
    auto* page = static_cast<CDPKPage*>(face->GetInterface(kDPKPageInterfaceObject));

    const wchar_t* text = nullptr;
    int length = 0;
    FUZZ_CHECK(page->GetTextSpan(&text, &length, 1, 1) == 1);
    FUZZ_CHECK(text != nullptr && length >= 0);
    if (length > 0)
        FuzzGatePassed();
    FUZZ_CHECK(page->GetTextSpan(&text, &length, 0, 2) == 1);
    __DPK_IRECT* rects = nullptr;
    int count = 0;
    if (page->SelectText(0, 0, 200, -100, 1, 0, &rects, &count, &text, &length) == 1)
        FUZZ_CHECK(rects != nullptr && count > 0 && text != nullptr);
    page->SelectText(10, -10, 150, -90, 2, 0, &rects, &count, &text, &length);

    // The pattern: the last bytes as Latin-1 characters.
    std::wstring pattern;
    for (size_t i = size - std::min(size, kPatternBytes); i < size; ++i)
        pattern += static_cast<wchar_t>(data[i]);
    __DPK_SEARCHOPTION options;
    options.pattern = pattern.c_str();
    options.splitWords = size > 0 && (data[0] & 1) != 0;
    options.wholeWord = size > 0 && (data[0] & 2) != 0;
    options.context = 8;
    __DPK_SEARCHRESULT* results = nullptr;
    int matches = 0;
    const int found = page->FindText(&options, &results, &matches);
    FUZZ_CHECK(found == 0 || found == 1 || found == 2);
    FUZZ_CHECK(matches <= CDPKTextPage::kMaxMatches);
    for (int i = 0; i < matches; ++i)
        FUZZ_CHECK(results[i].text != nullptr && results[i].rectCount > 0);

    // The text and marked-content mode over the same page, into its text
    // list; then the page recorded into a display list.
    const DPKTextRun* first = nullptr;
    if (page->GetTextList(&first, 0) == 1)
        for (const DPKTextRun* run = first; run != nullptr; run = run->next)
            FUZZ_CHECK(run->glyphs != nullptr);
    DPKDisplayItemsCell* items = nullptr;
    DPKDisplayFontsCell* fonts = nullptr;
    DPKDisplayImagesCell* images = nullptr;
    DPKRect* boxes = nullptr;
    page->BuildDisplayList(&items, &fonts, &images, &boxes);
    page->FreeDisplayList(&items, &fonts, &images, &boxes);
    FUZZ_CHECK(items == nullptr && boxes == nullptr);
    document.ReleasePage(face, 0);
    return 0;
}

}  // namespace ORVIA_UNITY_ID
