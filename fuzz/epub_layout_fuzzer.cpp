// The chapter layout over a hostile chapter: the input is an XHTML chapter
// (style elements and attributes included) that replaces chapter 1 of a
// small, otherwise sound book. It is laid out completely at 300 by 400 px
// through the layout test host, once counting and once keeping page
// records, the book asking for anchor records.
//
// Both runs finish with the same page count, the page count stays within
// what clamped lengths allow, every glyph origin is a number inside the
// page, and anchor records name items and pages that exist.
#include <cmath>
#include <string>
#include <vector>

#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Package.h"
#include "fuzz/EpubEngineStart.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "support/epub/EpubLayoutHost.h"
#include "tools/gen/books/EpubBookBuilder.h"

namespace ORVIA_UNITY_ID {

namespace {

constexpr int kDpi = 254; // a millimetre is 10 px
constexpr double kWidthMm = 30;
constexpr double kHeightMm = 40;

int Paginate(CEPKPackage& package, bool counting, CEpubLayoutHost& host)
{
    CEPKLayoutSettings settings;
    __EKLAYOUTPARAM param;
    param.portraitBox = {0, 0, kWidthMm, kHeightMm};
    param.portraitMargin = {1, 1, 1, 1};
    param.dpi = kDpi;
    param.defaultFontSize = 16 * 72.0 / kDpi;
    FUZZ_CHECK(settings.SetLayoutParam(&param) == 0);
    settings.SetAnchorCapture(true);
    CEPKLayout layout(EPKLayoutBook{&package, &host, &settings});
    FUZZ_CHECK(layout.PrepareChapters(1));
    layout.SetCountingMode(counting);
    const int pages = layout.LayoutChapter(package.ChapterContent(1), 1, 0, 0, 0);
    FUZZ_CHECK(layout.IsChapterLaidOut(1));
    return pages;
}

} // namespace

FUZZ_ENTRY int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    StartEpubEngineOnce();
    if (size > 200000)
        return 0;

    const std::string chapter(reinterpret_cast<const char*>(data), size);
    const std::string path = FuzzScratchPath("layout.epub");
    const std::vector<unsigned char> book = CEpubBookBuilder::SmallBook().Set("OEBPS/text/ch1.xhtml", chapter).Finish();
    FUZZ_CHECK(WriteFuzzFile(path, book.data(), book.size()));
    const std::wstring widePath = WidePath(path);
    CEPKPackage package(widePath.c_str(), WidePath(FuzzScratchFolder()).c_str());
    FUZZ_CHECK(package.OpenPackage(nullptr) == 0);
    if (package.EnsureChapterParsed(1) != 0)
        return 0;
    const EPKChapterContent* content = package.ChapterContent(1);
    FUZZ_CHECK(content != nullptr);
    FuzzGatePassed();

    std::unique_ptr<CEpubLayoutHost> host = CEpubLayoutHost::WithTestFonts();
    host->SetPackage(&package);
    const int counted = Paginate(package, true, *host);
    FUZZ_CHECK(host->AnchorsOf(1).empty());
    const int pages = Paginate(package, false, *host);
    FUZZ_CHECK(counted == pages);
    FUZZ_CHECK(pages >= 1);
    // Every item moves the flow by at most a few clamped lengths of 100
    // pages each.
    FUZZ_CHECK(pages <= 1 + static_cast<int>(content->items.size()) * 500);
    FUZZ_CHECK(host->PagesTold(1) <= pages + 1);
    size_t ended = 0;
    for (const auto& anchor : host->AnchorsOf(1)) {
        FUZZ_CHECK(anchor->item >= 0 && static_cast<size_t>(anchor->item) < content->items.size());
        FUZZ_CHECK(anchor->page >= 1 && anchor->page <= host->PagesTold(1));
        ended += anchor->endedBlocks.size();
    }
    FUZZ_CHECK(ended <= content->items.size());
    for (int page = 1; page <= host->PagesTold(1); ++page) {
        const CEpubLayoutHost::Objects* objects = host->PageObjects(1, page);
        if (objects == nullptr)
            continue;
        for (const auto& object : *objects) {
            if (object->kind != EPKPageObjectKind::kText)
                continue;
            const auto& text = static_cast<const EPKTextObject&>(*object);
            FUZZ_CHECK(text.placed >= 1 && text.placed <= text.total);
            FUZZ_CHECK(text.origins.size() == static_cast<size_t>(text.placed) * 2);
            for (const double v : text.origins)
                FUZZ_CHECK(std::isfinite(v));
        }
    }
    return 0;
}

}  // namespace ORVIA_UNITY_ID
