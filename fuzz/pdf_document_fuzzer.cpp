// A hostile PDF file opened as a document through memory file callbacks:
// its page count, document information and optional content, and every
// page's boxes, rotation and unit (up to 2,000 pages), each page loaded for
// interpretation and given back. Memory must stay bounded by the input: a
// page count or Count larger than the objects the file declares is refused
// before anything is sized by it.
#include <algorithm>
#include <vector>

#include "Engine/PDF/Document/Doc.h"
#include "Engine/PDF/Document/Page.h"
#include "fuzz/FuzzTarget.h"
#include "fuzz/PdfEngineStart.h"
#include "support/pdf/MemoryFileOp.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kMaxPages = 2000;

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartPdfEngineOnce();
    MemoryFileOp file(std::vector<uint8_t>(data, data + size));
    CDPKDoc document;
    if (document.OpenFromFileOp(&file, 0, 0) != 1)
        return 0;
    FuzzGatePassed();
    const DPKDocInfo* info = nullptr;
    document.GetDocInfo(&info);
    const CDPKOptionalContent& layers = document.OptionalContent();
    DPKOCMembership membership;
    for (int i = 0; i < layers.GetOCGroupCount(); ++i)
        membership.groups.push_back(layers.GroupAt(i));
    for (int policy = kDPKOCAllOn; policy <= kDPKOCAllOff; ++policy) {
        membership.policy = policy;
        layers.IsOCMembershipVisible(membership);
    }
    document.SetCacheLimit(3);
    const int pages = std::min(document.GetPageCount(), kMaxPages);
    for (int n = 1; n <= pages; ++n) {
        IDPKPage* page = document.GetPage(n);
        if (page == nullptr)
            continue;
        DPKRect box;
        for (int kind = kDPKBoxMediaRelative; kind <= kDPKBoxVisible; ++kind)
            page->GetBox(kind, &box);
        double length = 1;
        page->GetRotation();
        page->UnscaleLength(&length);
        static_cast<CDPKPage*>(page->GetInterface(kDPKPageInterfaceObject))->Load();
        document.ReleasePage(page, 0);
        document.Catalog()->GetCachedMediaBox(n - 1);
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
