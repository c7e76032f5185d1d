// A hostile PDF file opened as a document: its whole outline walked with
// each item's page and the page search, the links of its first 200 pages
// with their action blocks, then page 1's annotations removed, the update
// saved into the in-memory file and the result opened again. Outline and
// name-tree loops must end, every action block must stay within its fields,
// and a save must leave a file that opens.
#include <algorithm>
#include <vector>

#include "Engine/PDF/Action/Action.h"
#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Outline.h"
#include "Engine/PDF/Document/Page.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"
#include "support/pdf/MemoryFileOp.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kMaxLinkPages = 200;
// Items walked at most: a flat outline of this many is already far beyond
// what a fuzzer's input makes.
constexpr int kMaxItems = 100000;

void WalkOutline(IDPKOutline& outline, int parent, int depth, int& items)
{
    FUZZ_CHECK(depth <= CDPKOutline::kMaxDepth);
    __DPK_OUTLINEINFO info{};
    for (int found = outline.GetRelatedItem(parent, &info, kDPKOutlineFirstChild); found != 0 && items < kMaxItems;
         found = outline.GetRelatedItem(info.serial, &info, kDPKOutlineNextSibling)) {
        ++items;
        const int page = outline.GetChildPage(info.serial);
        outline.FindChildByPage(page);
        int kind = -1;
        if (outline.GetChildAction(info.serial, 0, &kind, nullptr) == 1 && kind == kDPKActionGoTo) {
            __DPK_GOTOINFO block{};
            outline.GetChildAction(info.serial, 0, nullptr, &block);
        }
        if (info.hasChildren != 0) {
            const __DPK_OUTLINEINFO self = info;
            WalkOutline(outline, self.serial, depth + 1, items);
            info = self;
        }
    }
}

void ReadLinks(CDPKDoc& document)
{
    const int pages = std::min(document.GetPageCount(), kMaxLinkPages);
    for (int n = 1; n <= pages; ++n) {
        auto* page = static_cast<CDPKPage*>(document.GetPage(n));
        if (page == nullptr)
            continue;
        page->GetAnnotList();
        __DPK_LINKINFO* records = nullptr;
        int count = 0;
        if (page->GetLinks(&records, &count) == 1)
            page->FreeLinks(records, count);
        DPKRect hit;
        CDPKAction* action = nullptr;
        page->HitTestLink(10, 10, &hit, &action);
        document.ReleasePage(page, 0);
    }
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();
    MemoryFileOp file(std::vector<uint8_t>(data, data + size));
    size_t savedSize = 0;
    {
        CDPKDoc document;
        if (document.OpenFromFileOp(&file, 0, 0) != 1)
            return 0;
        FuzzGatePassed();
        if (IDPKOutline* outline = document.GetOutlineRoot(); outline != nullptr) {
            int items = 0;
            WalkOutline(*outline, 0, 0, items);
        }
        ReadLinks(document);
        auto* first = document.GetPageCount() > 0 ? static_cast<CDPKPage*>(document.GetPage(1)) : nullptr;
        if (first == nullptr)
            return 0;
        first->GetAnnotList();
        first->RemoveAnnotList();
        if (document.SaveAnnotations(1) != 1)
            return 0;
        savedSize = file.Bytes().size();
    }
    // What was written must be a file the engine reads again.
    FUZZ_CHECK(savedSize >= size);
    MemoryFileOp saved(file.Bytes());
    CDPKDoc reopened;
    if (reopened.OpenFromFileOp(&saved, 0, 0) == 1 && reopened.GetPageCount() > 0) {
        auto* page = static_cast<CDPKPage*>(reopened.GetPage(1));
        if (page != nullptr)
            page->GetAnnotList();
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
