/*
 * Opens a PDF through the kit's engine and walks its pages in order, drawing them, reading their
 * text or searching them. Each page is held for one turn of a loop, and document calls run under
 * CMKPDFDocHold, which serialises them with other threads. Drawn pages share one pixel block, so a
 * visitor must finish with a page's pixels before the walk goes on. The engine is opened in open
 * and closed in the destructor.
 */
#include "Classes/Kit/Engines/PDF/PDFBookPages.h"

#include "Classes/Kit/Core/PDFDocHold.h"
#include "Classes/Kit/Core/PDFHeldPage.h"
#include "Engine/PDF/PDFEngine.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr double kPdfPointsPerInch = 72.0;

std::string OpenFailureText(DPKOpenFailure failure)
{
    switch (failure) {
    case DPKOpenFailure::kTooLarge:
        return "the file is 2 GiB or larger";
    case DPKOpenFailure::kNoHeader:
        return "no \"%PDF-\" header with a version in its first 1024 bytes";
    case DPKOpenFailure::kNoCatalog:
        return "no catalog with a usable page tree";
    default:
        return "damaged or unsupported cross-reference, trailer or encryption";
    }
}

std::string PageCount(int pages) { return std::to_string(pages) + (pages == 1 ? " page" : " pages"); }

} // namespace

std::unique_ptr<CMKBookPages> CMKPDFBookPages::open(const std::u16string& path,
                                                    const std::optional<std::u16string>& password,
                                                    const CMKPagesLayout& layout, CMKPagesOpen* open)
{
    // The result starts as a failure, so the returns below set it only where they have something
    // else to say.
    open->result = kMKOpenFailed;
    // The object owns the engine from here on, so a failing return closes the half-opened book
    // through the destructor.
    std::unique_ptr<CMKPDFBookPages> pages(new CMKPDFBookPages(layout));
    pages->m_engine = std::make_shared<CMKPDFEngine>();
    CMKPDFEngine& engine = *pages->m_engine;
    engine.setDocType(kMKDocPDF);
    // Opened as a book looked at, not read: no annotation store and no
    // position to keep; the fonts are set below as a reading open sets them.
    engine.setIsPreOpenBook(true);
    const int32_t result = engine.openBookfromPath(path, password);
    if (result == kMKOpened) {
        engine.setOpenDefaultFonts();
        open->result = kMKOpened;
        return pages;
    }
    // A failed open leaves the document in the engine, which is what lets the reason be read from
    // it here. No document at all means it was never made.
    IDPKDoc* document = engine.pdfDoc();
    if (document == nullptr) {
        open->failure = "out of memory";
        return nullptr;
    }
    // The engine answers kMKOpenNeedsPassword only when no password was given. A wrong one comes
    // back as a plain failure, so the document is asked whether it is protected.
    if (result == kMKOpenNeedsPassword || document->IsPasswordProtected() != 0) {
        open->result = kMKOpenNeedsPassword;
        return nullptr;
    }
    open->failure = "cannot read " + layout.bookName + ": " + OpenFailureText(DPKLastOpenFailure(*document));
    return nullptr;
}

CMKPDFBookPages::~CMKPDFBookPages()
{
    // Closed explicitly rather than by dropping the pointer, so the book ends here even if the
    // engine is still shared.
    if (m_engine != nullptr)
        m_engine->closeBook();
}

int CMKPDFBookPages::countedPages() const
{
    IDPKDoc* document = m_engine->pdfDoc();
    if (document == nullptr)
        return 0;
    const CMKPDFDocHold serial;
    return std::max(document->GetPageCount(), 0);
}

std::string CMKPDFBookPages::draw(const CMKPDFHeldPage& page, __EK_BITMAPBUFFER_DEV& pixels)
{
    const CMKPDFDocHold serial;
    IDPKPage& engine = *page.Page();
    // The visible box turned by the page's rotation; a unit of the page is
    // UserUnit points long, so it spans UserUnit times dpi / 72 pixels.
    DPKRect box;
    engine.GetBox(kDPKBoxVisibleSize, &box);
    // With a page unit of one point and 144 dpi this is 2 pixels per unit, so a box 612 units wide
    // gives 1224 pixels.
    const double pixelsPerUnit = engine.GetUserScale() * kPdfPointsPerInch * m_layout.dpi / kPdfPointsPerInch;
    // A fraction of a pixel counts as one.
    const double w = std::ceil((box.right - box.left) * pixelsPerUnit - 1e-6);
    const double h = std::ceil((box.top - box.bottom) * pixelsPerUnit - 1e-6);
    // Written as a negated test so that a NaN size is refused too.
    if (!(w >= 1 && h >= 1))
        return "is not drawn: its visible box is empty";
    // Asked while the sizes are still doubles, before the casts to int and the byte count rely on
    // them.
    if (std::string refused = MKPagePixelsRefusal(w, h); !refused.empty())
        return "is not drawn: " + refused;
    const int width = static_cast<int>(w);
    const int height = static_cast<int>(h);
    const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
    // The memory belongs to m_pixels and is reused by the next page; pixels merely points into it.
    unsigned char* memory = m_pixels.Reserve(bytes);
    if (memory == nullptr)
        return "is not drawn: out of memory";
    pixels = __EK_BITMAPBUFFER_DEV{width, height, kBitmapFormatOpaque, width * 4, static_cast<int>(kPdfPointsPerInch),
                                   memory};
    DPKRenderRequest request;
    request.page = page.Number();
    request.target = &pixels;
    request.left = box.left;
    request.bottom = box.bottom;
    request.right = box.right;
    request.top = box.top;
    request.xScale = request.yScale = pixelsPerUnit;
    request.greyTarget = m_layout.grey ? 1 : 0;
    // The engine clears the page as it sets it up: one pass over the pixels
    // instead of a clear here and its opaque pass there. Pixels the last
    // page's writer left white need no clear, only the engine's read-only
    // check that they are opaque.
    request.whiteTarget = m_pixels.IsWhite(bytes) ? 0 : 1;
    // The white mark is withdrawn after IsWhite has been read and before the engine draws, so a
    // render that fails halfway also leaves the block marked as used.
    m_pixels.SetWhite(0);
    if (!page.Render(request))
        return "could not be drawn";
    return {};
}

CMKWalk CMKPDFBookPages::walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit)
{
    CMKWalk walk;
    walk.pages = countedPages();
    // A last page of 0 means the end of the book, and a larger one is cut to it: in a 10-page
    // book, both 0 and 50 end at 10. A first page below 1 starts at 1.
    const int to = last == 0 ? walk.pages : std::min(last, walk.pages);
    CMKPDFFixed* fixed = m_engine->pdfFixed();
    for (int n = std::max(first, 1); n <= to; ++n) {
        CMKWalkedPage page;
        page.number = n;
        // Held for this page alone: its data goes once the document's page
        // cache moves past it.
        const std::shared_ptr<const CMKPDFHeldPage> held = fixed != nullptr ? fixed->holdPage(n, false) : nullptr;
        if (held == nullptr) {
            page.failure = "page " + std::to_string(n) + " cannot be read";
        } else {
            // A page that could not be drawn keeps that reason and its text is not read.
            if (what & kMKWalkDraw) {
                if (std::string why = draw(*held, page.pixels); !why.empty())
                    page.failure = "page " + std::to_string(n) + " " + why;
            }
            if ((what & kMKWalkText) && page.failure.empty()) {
                const CMKPDFDocHold serial;
                page.text = held->Text();
                // Text that is not empty ends in exactly one added newline or its own, so pages
                // written one after another do not run together.
                if (!page.text.empty() && page.text.back() != L'\n')
                    page.text += L'\n';
                // The page's text analysis is dropped: a long book keeps
                // one page's worth.
                held->Page()->ReleaseCaches();
            }
        }
        // The visitor gets failed pages as well, with the reason in failure, and runs without this
        // loop's document lock.
        const bool more = visit(page);
        // If the visitor left the pixels white, the block is marked for the next draw. This comes
        // before the break, so the mark also holds for a later walk. Stride times height is the
        // byte count draw reserved: 4896 * 1584 = 7755264 for a page of 1224 by 1584 pixels.
        if (page.whitened)
            m_pixels.SetWhite(static_cast<size_t>(page.pixels.nStride) * static_cast<size_t>(page.pixels.nHeight));
        if (!more)
            break;
    }
    return walk;
}

CMKWalk CMKPDFBookPages::search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                                const std::function<void(const std::string&)>& pageFailed)
{
    CMKWalk walk;
    walk.pages = countedPages();
    // A start beyond the last page fails the whole search. A book without pages passes this test
    // and simply finds nothing.
    if (request.first > walk.pages && walk.pages > 0) {
        walk.failure = m_layout.bookName + " has only " + PageCount(walk.pages);
        return walk;
    }
    const int to = request.last == 0 ? walk.pages : std::min(request.last, walk.pages);
    __DPK_SEARCHOPTION options;
    // The option borrows the query's characters, so the request must stay unchanged until the loop
    // ends.
    options.pattern = request.query.c_str();
    options.caseSensitive = request.caseSensitive ? 1 : 0;
    options.wholeWord = request.wholeWord ? 1 : 0;
    options.splitWords = request.splitWords ? 1 : 0;
    options.context = request.context;
    CMKPDFFixed* fixed = m_engine->pdfFixed();
    for (int n = std::max(request.first, 1); n <= to; ++n) {
        const std::shared_ptr<const CMKPDFHeldPage> held = fixed != nullptr ? fixed->holdPage(n, false) : nullptr;
        if (held == nullptr) {
            // An unreadable page is reported and passed over; the pages after it are still
            // searched.
            walk.pageFailed = true;
            pageFailed("page " + std::to_string(n) + " cannot be read");
            continue;
        }
        // Matches are copied here under the lock and before ReleaseCaches, so nothing handed to
        // the callback points into the engine's results.
        std::vector<CMKPageHit> hits;
        {
            const CMKPDFDocHold serial;
            __DPK_SEARCHRESULT* results = nullptr;
            int count = 0;
            if (held->Find(options, &results, &count)) {
                for (int i = 0; i < count; ++i) {
                    const __DPK_SEARCHRESULT& match = results[i];
                    CMKPageHit found;
                    found.page = n;
                    for (int r = 0; r < match.rectCount; ++r)
                        found.rects.push_back(
                            {match.rects[r].left, match.rects[r].bottom, match.rects[r].right, match.rects[r].top});
                    found.context = match.text != nullptr ? match.text : L"";
                    found.matchOffset = match.matchOffset;
                    found.matchLength = match.matchLength;
                    hits.push_back(std::move(found));
                }
            }
            held->Page()->ReleaseCaches();
        }
        // The callbacks run after the lock is gone, so a slow one does not hold up renders on
        // other threads.
        for (const CMKPageHit& found : hits)
            hit(found);
    }
    return walk;
}

namespace {

// Entries under parent at a level, depth first. The outline bounds its
// depth, so the recursion is bounded too.
void OutlineLevel(IDPKOutline& outline, int parent, int level, std::vector<CMKTocLine>& lines)
{
    __DPK_OUTLINEINFO info{};
    // The info block is both result and cursor: its serial names the item whose next sibling is
    // asked for. A chapter with one section, followed by another chapter, gives levels 0, 1, 0.
    for (int found = outline.GetRelatedItem(parent, &info, kDPKOutlineFirstChild); found != 0;
         found = outline.GetRelatedItem(info.serial, &info, kDPKOutlineNextSibling)) {
        const int page = outline.GetChildPage(info.serial);
        // An entry whose page is 0 or less has no destination to show and gets "-".
        lines.push_back(
            CMKTocLine{level, info.title != nullptr ? info.title : L"", page > 0 ? std::to_string(page) : "-"});
        if (info.hasChildren != 0) {
            const __DPK_OUTLINEINFO self = info;
            OutlineLevel(outline, self.serial, level + 1, lines);
            info = self;
        }
    }
}

} // namespace

bool CMKPDFBookPages::tableOfContents(std::vector<CMKTocLine>& lines, std::string*)
{
    IDPKDoc* document = m_engine->pdfDoc();
    // One hold covers the whole outline, unlike the catalog's walk, which takes the lock for each
    // call.
    const CMKPDFDocHold serial;
    // Serial 0 stands for the root, so the first entries are its children. A book without an
    // outline adds no lines and still counts as a success.
    if (IDPKOutline* outline = document != nullptr ? document->GetOutlineRoot() : nullptr)
        OutlineLevel(*outline, 0, 0, lines);
    return true;
}
