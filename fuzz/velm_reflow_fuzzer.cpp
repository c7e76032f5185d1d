// Reflow pages over hostile books: the input is a flags line, then the body
// of one page's resource part, the body of its content and a StructureRoot
// part, apart by "\n@@\n". The book is built around them (the page takes
// the ID after the highest of its parts: 1000 in the seeds), opened as the reading kit opens it, and read in
// reflow mode 0 (mode 1, paragraphs derived from the page text, without a
// StructureRoot): three pages forward and back on 100x100, the line, range,
// hit-test and fixed-page queries of each with the object image of its first
// element, page and paragraph HTML, stepping, text and search, and a
// paginator pass joined before the next input.
#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "Engine/Render/Device/BitmapBuffer.h"
#include "Engine/VELM/Document/Doc.h"
#include "Engine/VELM/Document/PageDistiller.h"
#include "Engine/VELM/Document/VELMFile.h"
#include "Engine/VELM/Structure/ReflowPaginator.h"
#include "Engine/VELM/Structure/StructureDoc.h"
#include "fuzz/FuzzTarget.h"
#include "support/velm/VelmBytesStream.h"
#include "tools/gen/books/VelmBook.h"

namespace ORVIA_UNITY_ID {

namespace {

// The match is exact: four characters, newline, two at signs, newline. The entry function steps
// over it by its strlen, so the text can change here alone, but the seeds split on it too.
const char kSeparator[] = "\n@@\n";
constexpr int kSide = 100;

// The lambda runs on the first call only, so one directory serves all inputs of the process; the
// process ID in its name keeps fuzzers running side by side apart.
const std::string& WorkParent()
{
    static const std::string parent = [] {
        const std::string made =
            std::filesystem::temp_directory_path().string() + "/orvia-velm-reflow-fuzz-" + std::to_string(getpid());
        std::filesystem::create_directories(made);
        return made;
    }();
    return parent;
}

// Drive calls this after each successful render, forward or from a recorded start. Each result is
// checked only when its call returned 0, while the frees run either way, so the out pointers must
// start as null.
void QueryPage(CXEKStructureDoc& doc, const __EK_FLOWRENDERRESULT& result)
{
    const int lines = static_cast<int>(result.nRowCount);
    for (int i = 0; i < lines; ++i) {
        __EK_BOX box;
        __EK_FLOWPOSITION start{};
        int count = 0;
        __EK_FLOWELEMINFO* elements = nullptr;
        if (doc.GetLineInfo(i, &box, &start, &count, &elements) == 0)
            FUZZ_CHECK(count == 0 || elements != nullptr);
        doc.FreeLineInfo(elements);
        __EK_POS point{box.left + 1, (box.top + box.bottom) / 2};
        // Starting at -1 makes a call that reports success without writing a line fail the check
        // below. The check also accepts a line equal to the row count, one past the last index.
        int line = -1;
        if (doc.GetLineIndexAt(&point, &line) == 0)
            FUZZ_CHECK(line >= 0 && line <= lines);
    }
    __EK_POS from{1, 1}, to{kSide - 1, kSide - 1};
    __EK_FLOWPOSITION a{}, b{};
    doc.HitTestLine(&from, &to, &a, &b);
    __EK_FLOWPOSITION start = result.posStart, end = result.posEnd;
    __EK_BOX* rects = nullptr;
    int count = 0;
    for (int kind = 0; kind < 3; ++kind) {
        if (doc.GetRangeRectsOfKind(&start, &end, kind, &rects, &count) == 0)
            FUZZ_CHECK(count > 0 && rects != nullptr);
        doc.FreeRects(rects);
        // Cleared before the next kind, or a call that fails without setting the pointer could
        // hand the freed array to FreeRects again.
        rects = nullptr;
    }
    wchar_t* text = nullptr;
    int length = 0;
    // wcslen stops at the first null, so length may be larger than it but not smaller.
    if (doc.GetText(&start, &end, &text, &length) == 0)
        FUZZ_CHECK(text != nullptr && static_cast<int>(std::wcslen(text)) <= length);
    doc.FreeText(text);
    // The page's first element on its fixed page and back; the object it
    // shows as an image at a small scale.
    int pageIndex = 0;
    __EK_GREFELEMPOS reference;
    if (doc.GetPointOfPosition(&start, &pageIndex, &reference) == 0) {
        FUZZ_CHECK(pageIndex >= 1);
        __EK_FLOWPOSITION back{};
        // The way back need not be exact: it may land on an earlier paragraph than the one it came
        // from, but not on a later one.
        if (doc.GetPositionOfElement(pageIndex, &reference, &back) == 0)
            FUZZ_CHECK(back.nParaIndex <= start.nParaIndex);
        // Zeroed first, because FreeImageData below also runs when the export failed.
        __EK_FLOWIMAGEDATA image{};
        if (doc.ExportObjectImage(pageIndex, reference.objectId, 0.05, &image) == 0)
            FUZZ_CHECK(image.data != nullptr && image.size > 0);
        CXEKStructureDoc::FreeImageData(&image);
    }
    __EK_FLOWPOSITION named{};
    doc.GetPositionOfNamedObject(1, L"a", &named);
}

// The HTML of the fixed page and of the first paragraphs.
void QueryHtml(CXEKStructureDoc& doc)
{
    wchar_t* html = nullptr;
    if (doc.GetPageHTML(1, &html) == 0)
        FUZZ_CHECK(html != nullptr);
    doc.FreeHTML(html);
    const unsigned from = 0, to = 4;
    // Reset so that a failed second call does not pass the page's freed string to
    // FreeParagraphsHTML.
    html = nullptr;
    if (doc.GetParagraphsHTML(&from, &to, &html) == 0)
        FUZZ_CHECK(html != nullptr);
    doc.FreeParagraphsHTML(html);
}

// The forward pass records where each page starts, the second pass renders again from those
// starts, and the text queries follow. The variable at outlives the first loop, since FindPage
// takes it at the end.
void Drive(CXEKStructureDoc& doc, unsigned flags)
{
    // Both passes draw into this one buffer: 100 pixels of 4 bytes make a stride of 400, so kSide,
    // the stride and the vector's size must change together.
    std::vector<uint32_t> pixels(kSide * kSide, 0xFFFFFFFFu);
    __EK_BITMAPBUFFER_DEV buffer{kSide, kSide, kBitmapFormatOpaque, kSide * 4, 96,
                                 reinterpret_cast<unsigned char*>(pixels.data())};
    __EK_FLOWPOSITION at{0, 0};
    std::vector<__EK_FLOWPOSITION> starts;
    for (int n = 0; n < 3; ++n) {
        __EK_FLOWRENDEROPTION option{};
        option.targetKind = 1;
        option.target = &buffer;
        option.dpi = 96;
        option.paintBox = {0, 0, kSide, kSide};
        option.start = at;
        option.direction = 2;
        // The flags are bits: 5 (4 + 1) gives the overhang of 65536, scale 1.0 and a measuring
        // pass. Bits 8, 16 and 32 go to the search option below.
        option.overhang = (flags & 1) != 0 ? 65536.0 : 5.0;
        option.scale = (flags & 2) != 0 ? 1.5 : 1.0;
        option.renderFlags = 14;
        option.textGamma.gamma = 1.0;
        option.measureOnly = (flags & 4) != 0;
        __EK_FLOWRENDERRESULT result{};
        if (doc.RenderPage(&option, &result) != 0)
            break;
        QueryPage(doc, result);
        starts.push_back(result.posStart);
        // Leaving here keeps at on the start of the last page rendered; after three full pages it
        // is the end of the third.
        if (result.bDocEnd || result.nRowCount == 0)
            break;
        at = result.posEnd;
    }
    for (const __EK_FLOWPOSITION& start : starts) {
        __EK_FLOWPAGEREQUEST request{};
        request.targetKind = 1;
        request.target = &buffer;
        request.dpi = 96;
        request.paintBox = {0, 0, kSide, kSide};
        request.positionA = start;
        request.mode = 1;
        request.cutFraction = 1.0;
        // Fixed at 1.0 whatever the flags say, so with flag 2 set these pages are laid out at
        // another scale than the one their starts came from.
        request.scale = 1.0;
        request.textGamma = 1.0;
        __EK_FLOWRENDERRESULT result{};
        if (doc.RenderPageFrom(&request, &result) == 0)
            QueryPage(doc, result);
    }
    QueryHtml(doc);
    __EK_FLOWPOSITION step{0, 0};
    // The cap ends the walk even if the document keeps giving positions. The walk back starts from
    // where this one stopped.
    for (int i = 0; i < 64 && doc.GetNextPosition(&step) == 0; ++i) {
    }
    for (int i = 0; i < 64 && doc.GetPrevPosition(&step) == 0; ++i) {
    }
    __EK_FLOWSEARCHOPTION option{L"a b", (flags & 8) != 0, false, (flags & 16) != 0, (flags & 32) != 0, 3};
    __EK_FLOWPOSITION pos{0, 0};
    // Position is carried from call to call, and the hits are freed before the code is looked at;
    // a code of 2 or more ends the search early.
    for (int i = 0; i < 16; ++i) {
        __EK_FLOWSEARCHRESULT* hits = nullptr;
        int count = 0;
        const int found = doc.Search(&option, &pos, &hits, &count);
        doc.FreeSearchResults(hits, count);
        if (found >= 2)
            break;
    }
    if (CXEKReflowPaginator* paginator = doc.EnsurePaginator()) {
        paginator->SetPageSize(kSide, kSide);
        // Stop is called only for a Start that succeeded; the two lookups after it run in either
        // case.
        if (paginator->Start() == 0)
            paginator->Stop();
        int chapter = 0, page = 0;
        paginator->LocatePage(1, &chapter, &page);
        paginator->FindPage(&at, &chapter, &page);
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    // Without a separator left, the rest becomes the last part. For "a\n@@\nb" the cut is at 1 and
    // the next part starts at 1 + 4 = 5. A fourth part also ends at a separator, and what follows
    // it is dropped.
    for (size_t at = 0; parts.size() < 4;) {
        const size_t cut = input.find(kSeparator, at);
        parts.push_back(input.substr(at, cut == std::string::npos ? std::string::npos : cut - at));
        if (cut == std::string::npos)
            break;
        at = cut + std::strlen(kSeparator);
    }
    // Missing parts become empty strings, so the indexes 0 to 3 below are valid for any input.
    parts.resize(4);
    unsigned flags = 0;
    // Any other character counts as the digit 0, so "1x" reads as 10; long numbers wrap, as the
    // type is unsigned.
    for (char c : parts[0])
        flags = flags * 10 + static_cast<unsigned>(c >= '0' && c <= '9' ? c - '0' : 0);
    VelmBookSpec spec;
    spec.documents[0].content.pages.resize(1);
    spec.documents[0].content.pages[0].res = parts[1];
    spec.documents[0].content.pages[0].content = parts[2];
    spec.documents[0].content.structureRoot = parts[3];
    std::vector<uint8_t> bytes;
    if (BuildVelmBook(spec, bytes) != 0)
        return 0;
    // Both calls return the same static string, which is what makes begin and end a valid pair.
    const std::wstring work(WorkParent().begin(), WorkParent().end());
    CXEKVELMFile file(CWideString(L"/nonexistent-resources/"), CWideString((work + L"/").c_str()), CWideString());
    VelmBytesStream stream(bytes);
    if (file.OpenStream(&stream, 0) != 0)
        return 0;
    IXEKDoc* opened = nullptr;
    if (file.OpenDocument(&opened, 0, nullptr) == 0 && opened != nullptr) {
        auto* doc = static_cast<CXEKDoc*>(opened->QueryInterface(kXEKInterfaceObject));
        if (CXEKStructureDoc* structure = doc != nullptr ? doc->GetStructureDocObject() : nullptr) {
            FuzzGatePassed();
            Drive(*structure, flags);
        }
        // Closed after Drive, which works on an object obtained from this document, and also when
        // there was no structure document.
        file.CloseDocument(opened);
    }
    file.Close();
    return 0;
}

}  // namespace ORVIA_UNITY_ID
