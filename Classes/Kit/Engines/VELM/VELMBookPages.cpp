/*
 * Opens a VELM book and serves its text, pixels, search hits and contents lines in one of two
 * forms: the fixed pages, read through the engine, or reflow pages, broken from the book's story
 * at the layout's size. open() makes the engine and opens the book, then prepare() does what the
 * intended use needs up front. layOutStory() runs the paginator at most once and stores one range
 * per reflow page in m_ranges; walking, searching and counting reflow pages go by that list.
 * Requested pages count from 1, and a last page of 0 means the end of the book.
 */
#include "Classes/Kit/Engines/VELM/VELMBookPages.h"

#include "Classes/Kit/Engines/VELM/VELMFlow.h"
#include "Classes/Kit/Engines/VELM/VELMFlowOption.h"
#include "Classes/Kit/Engines/VELM/VELMPageDraw.h"
#include "Classes/Kit/Engines/VELM/VELMRenderHold.h"
#include "Engine/Base/EngineResult.h"
#include "Engine/Render/Device/DrawDevice.h"
#include "Engine/VELM/VELMEngine.h"

#include <algorithm>

namespace {

using CMKVELMPagesPage = CMKVELMHeldPage<CMKVELMEngine, IXEKPage>;

// GetText's content order, a line feed after every line.
constexpr int kVelmContentOrder = 1;
constexpr int kVelmWithLineFeeds = 1;
constexpr double kVelmPointsPerInch = 72.0;
constexpr double kVelmMillimetresPerInch = 25.4;

// The font size a reflow page's scale 1 stands for.
constexpr double kReflowBaseFontSize = 16;
// The reader's margins around a reflow page, in pixels: the kit's phone
// margins (10 by 15 points) at the phone's scale 2. A small page keeps at
// least three quarters of each side for text.
constexpr int kReflowMarginX = 20;
constexpr int kReflowMarginY = 30;

// A side of 400 keeps the full margin of 20, as 400 / 8 is 50. A side of 80 gets 80 / 8 = 10 at
// both ends, which leaves 60, three quarters of it.
int ReflowMargin(int margin, int side) { return std::min(margin, side / 8); }

// The story's search: its results past the story's end, past the last
// paragraph, or out of memory end a page's search.
constexpr int kFlowSearchPastEnd = 2;
constexpr int kFlowSearchNoMore = 3;
// The kind of a go-to operation (IXEKActionOperation::GetKind).
constexpr int kGotoOperation = 1;

// The page of the first go-to among the actions, 0 without one.
int32_t FirstGotoPage(const IXEKActions* actions)
{
    if (actions == nullptr)
        return 0;
    for (int a = 0; a < actions->GetActionCount(); ++a) {
        const IXEKAction* action = actions->GetAction(a);
        // A null action fails the loop condition at once, so it is passed over and the next action
        // is tried.
        for (int n = 0; action != nullptr && n < action->GetOperationCount(); ++n) {
            IXEKActionOperation* operation = action->GetOperation(n);
            if (operation == nullptr || operation->GetKind() != kGotoOperation)
                continue;
            // The first go-to decides alone: when it does not give its interface the answer is 0,
            // and no later operation is tried.
            const auto* go = static_cast<IXEKGotoAction*>(operation->QueryInterface(kXEKIIDGotoAction));
            return go != nullptr ? go->GetPageIndex() : 0;
        }
    }
    return 0;
}

// A std::wstring must not be built from a null pointer, so a missing title becomes an empty one.
std::wstring TitleOf(const wchar_t* text) { return text != nullptr ? text : L""; }

// The entry and the entries below it, with the page of each one's first
// go-to ("-" without one). The binding bounds the outline's depth, so the
// recursion is bounded too.
void AddOutlineLines(const IXEKOutlineElem& entry, int level, std::vector<CMKTocLine>& lines)
{
    const int32_t page = FirstGotoPage(entry.GetActions());
    // The entry goes in before its children, so the lines come out in reading order: an entry with
    // two children at level 0 gives the levels 0, 1, 1.
    lines.push_back({level, TitleOf(entry.GetTitle()), page > 0 ? std::to_string(page) : "-"});
    for (int n = 0; n < entry.GetChildCount(); ++n)
        if (const IXEKOutlineElem* child = entry.GetChild(n))
            AddOutlineLines(*child, level + 1, lines);
}

// The reflow page (from 1) that holds the paragraph's start; 0 when none.
int ReflowPageOf(IXEKReflowPaginator& paginator, uint32_t paragraph)
{
    const __EK_FLOWPOSITION position{paragraph, 0};
    int chapter = 0;
    int page = 0;
    if (paginator.FindPage(&position, &chapter, &page) != EngineResult::kOk)
        return 0;
    // FindPage() counts the page within its chapter, and chapters from 0, so the pages of the
    // earlier chapters are added. With chapters of 5 and 7 pages, page 3 of chapter 2 is reflow
    // page 5 + 7 + 3 = 15.
    for (int c = 0; c < chapter; ++c)
        page += paginator.GetChapterPageCount(c);
    return page;
}

bool FlowBefore(const __EK_FLOWPOSITION& a, unsigned paragraph, unsigned element)
{
    // The paragraph decides and the element only breaks a tie: (3, 9) comes before (4, 0). The
    // order is strict, so a position is not before itself, which searchReflowPage() relies on at
    // both ends of a page.
    return a.nParaIndex != paragraph ? a.nParaIndex < paragraph : a.nElemIndex < element;
}

} // namespace

void CMKVELMBookPages::StoryOutlineFree::operator()(XEKStoryOutlineEntry* entries) const
{
    // The entries were allocated by XEKGetStoryOutline(), so they go back through the library's
    // own call and not through delete.
    XEKFreeStoryOutline(entries);
}

CMKVELMBookPages::CMKVELMBookPages(const CMKPagesLayout& layout) : m_layout(layout)
{
    m_reflowDpi = layout.dpiGiven ? layout.dpi : CMKVELMFlow::kDefaultDpi;
    // A font size of 24 gives 24 / 16 = a scale of 1.5. The paginator and the renderer both get
    // this value.
    m_reflowScale = layout.fontSize / kReflowBaseFontSize;
}

CMKVELMBookPages::~CMKVELMBookPages()
{
    // Members are destroyed only after this body has run, so without the reset the outline would
    // be freed after the book it came from was closed.
    m_storyOutline.reset();
    // open() sets the engine after the constructor has finished, so it can still be null here.
    if (m_engine != nullptr)
        m_engine->closeBook();
}

std::unique_ptr<CMKBookPages> CMKVELMBookPages::open(const std::u16string& path,
                                                     const std::optional<std::u16string>& password,
                                                     const CMKPagesLayout& layout, CMKPagesOpen* open)
{
    // Failure is the starting answer, so an early return below only sets what differs from it,
    // such as the need for a password.
    open->result = kMKOpenFailed;
    std::unique_ptr<CMKVELMBookPages> pages(new CMKVELMBookPages(layout));
    pages->m_engine = std::make_shared<CMKVELMEngine>();
    CMKVELMEngine& engine = *pages->m_engine;
    engine.setDocType(kMKDocVELM);
    engine.setIsPreOpenBook(true);
    engine.setKeepsPackage(true);
    engine.setMakesStrategies(false);
    // The open's failure says more than its result.
    engine.openBookfromPath(path, password);
    const CMKVELMOpenFailure& failure = engine.openFailure();
    const std::string& book = layout.bookName;
    switch (failure.step) {
    case CMKVELMOpenFailure::kNone:
        break;
    case CMKVELMOpenFailure::kNoFile:
        open->failure = "the VELM engine cannot make a package file";
        open->code = failure.code;
        return nullptr;
    case CMKVELMOpenFailure::kPackage:
        open->failure = "cannot read " + book + ": the VELM package does not open";
        open->code = failure.code;
        return nullptr;
    case CMKVELMOpenFailure::kNeedsPassword:
        open->result = kMKOpenNeedsPassword;
        return nullptr;
    case CMKVELMOpenFailure::kDocument:
        // A wrong password is answered like a missing one, without a failure text, so that the
        // caller can ask for another.
        if (failure.code == IXEKVELMFile::kWrongPassword) {
            open->result = kMKOpenNeedsPassword;
            return nullptr;
        }
        // A description tells what the package says of itself.
        if (layout.use == EMKPagesUse::kDescription)
            break;
        open->failure = "cannot read " + book + ": the VELM document does not open";
        open->code = failure.code;
        return nullptr;
    }
    if (!pages->prepare(open))
        return nullptr;
    // Set last, so a refusal by prepare() still leaves the result at failed.
    open->result = kMKOpened;
    return pages;
}

bool CMKVELMBookPages::prepare(CMKPagesOpen* open)
{
    IXEKDoc* doc = m_engine->xekDoc();
    // Fixed pages are read one at a time on demand and need nothing here. Without a document there
    // is nothing to prepare either.
    if (!m_layout.reflow || doc == nullptr)
        return true;
    const std::string& book = m_layout.bookName;
    switch (m_layout.use) {
    case EMKPagesUse::kDraw:
        // A size that cannot be drawn is refused before the work of laying out the story. Reading
        // makes no pixels, so it enters below this check.
        if (const std::string refusal = MKPagePixelsRefusal(m_layout.width, m_layout.height); !refusal.empty()) {
            open->failure = "reflow pages are not drawn: " + refusal;
            return false;
        }
        [[fallthrough]];
    case EMKPagesUse::kRead:
        switch (layOutStory()) {
        case EStory::kLaidOut:
            return true;
        case EStory::kNotLaidOut:
            open->failure = "the reflow pages of " + book + " could not be laid out";
            return false;
        default:
            open->failure = book + " has no story to reflow";
            return false;
        }
    case EMKPagesUse::kContents: {
        // The sections of the story come from the story itself.
        IXEKStructureDoc* structure = storyDoc();
        // Only the outline is loaded for the contents; the story is not paginated until
        // storyLines() asks for the reflow page numbers.
        if (structure == nullptr || XEKGetStoryMode(structure) != 0) {
            open->failure = book + " has no story to reflow";
            return false;
        }
        XEKStoryOutlineEntry* entries = nullptr;
        const int loaded = XEKGetStoryOutline(structure, &entries, &m_storyEntries);
        // Ownership is taken before the result is looked at, so whatever a failed load handed over
        // is freed too.
        m_storyOutline.reset(entries);
        if (loaded != EngineResult::kOk) {
            open->failure = "the story of " + book + " does not load";
            open->code = loaded;
            return false;
        }
        return true;
    }
    case EMKPagesUse::kDescription:
        break;
    }
    return true;
}

CMKVELMBookPages::EStory CMKVELMBookPages::layOutStory()
{
    // A failure is remembered like a success: later calls return the same state and do not try
    // again.
    if (m_story != EStory::kUntried)
        return m_story;
    // The state is set to the failure of the coming stage before the stage runs, so each early
    // return leaves the right answer: no story until a filled structure document is found, not
    // laid out until the pages are recorded.
    m_story = EStory::kNoStory;
    IXEKStructureDoc* structure = storyDoc();
    if (structure == nullptr || structure->IsEmpty())
        return m_story;
    // The reader's style settings: every attribute of the book's styles, its
    // font sizes bounded.
    if (IXEKStyleTable* table = structure->GetStyleTable()) {
        table->SetFlags(CMKVELMFlow::kAllAttributes);
        table->SetSizeLimit(CMKVELMFlow::kFontSizeLimit, 1);
    }
    m_story = EStory::kNotLaidOut;
    auto* paginator = static_cast<IXEKReflowPaginator*>(structure->QueryInterface(kXEKReflowPaginatorInterfaceId));
    if (paginator == nullptr)
        return m_story;
    // The pages are broken at the size of the text area inside the margins,
    // where they are drawn.
    paginator->SetPageSize(m_layout.width - 2 * ReflowMargin(kReflowMarginX, m_layout.width),
                           m_layout.height - 2 * ReflowMargin(kReflowMarginY, m_layout.height));
    // walkReflow() hands the same scale and dpi to the renderer. If the two differed, the drawn
    // text would no longer match the page breaks found here.
    paginator->SetFontScale(m_reflowScale);
    paginator->SetDpi(m_reflowDpi);
    if (paginator->Start() != EngineResult::kOk)
        return m_story;
    paginator->Stop();
    // Chapters count from 0, but the pages in a chapter from 1. Appending them in order flattens
    // both levels into one list, in which reflow page n is m_ranges[n - 1].
    for (int chapter = 0, chapters = paginator->GetChapterCount(); chapter < chapters; ++chapter) {
        for (int page = 1, count = paginator->GetChapterPageCount(chapter); page <= count; ++page) {
            ReflowRange range{};
            if (paginator->GetPageRange(chapter, page, &range.start, &range.end) == EngineResult::kOk)
                m_ranges.push_back(range);
        }
    }
    // Set only on success, so storyPaginator() hands out a paginator only when its pages can be
    // asked for.
    m_paginator = paginator;
    m_story = EStory::kLaidOut;
    return m_story;
}

IXEKStructureDoc* CMKVELMBookPages::storyDoc()
{
    // The flag is kept apart from the pointer so that a null answer is remembered as well and the
    // document is asked only once.
    if (!m_structureAsked && m_engine->xekDoc() != nullptr)
        m_structure = m_engine->xekDoc()->GetStructureDoc();
    m_structureAsked = true;
    return m_structure;
}

IXEKReflowPaginator* CMKVELMBookPages::storyPaginator()
{
    // Taken before layOutStory() changes the state, so the notice is given only by the call that
    // first finds the story missing. A story that exists but could not be laid out gives no
    // notice.
    const bool first = m_story == EStory::kUntried;
    if (layOutStory() == EStory::kNoStory && first && storyDoc() != nullptr)
        notice(m_layout.bookName + " has no story to reflow");
    return m_paginator;
}

int CMKVELMBookPages::countedPages() const
{
    // A count of -1 means unknown. This does not start the layout, so reflow pages stay unknown
    // until layOutStory() has succeeded.
    if (m_layout.reflow)
        return m_story == EStory::kLaidOut ? static_cast<int>(m_ranges.size()) : -1;
    return m_engine->xekDoc() != nullptr ? m_engine->totalNumber() : -1;
}

// Text and search read every page once, front to back: a page kept for a
// later visit that never comes only holds memory, and a whole book's pages
// spread over fresh memory cost more than one page's reused in place.
void CMKVELMBookPages::keepOnePage() const { m_engine->xekDoc()->SetPageCacheSize(1); }

CMKWalk CMKVELMBookPages::walk(int first, int last, unsigned what, const std::function<bool(CMKWalkedPage&)>& visit)
{
    if (m_engine->xekDoc() == nullptr) {
        CMKWalk walk;
        walk.failure = "cannot read " + m_layout.bookName + ": the VELM document does not open";
        return walk;
    }
    return m_layout.reflow ? walkReflow(first, last, what, visit) : walkFixed(first, last, what, visit);
}

CMKWalk CMKVELMBookPages::walkFixed(int first, int last, unsigned what,
                                    const std::function<bool(CMKWalkedPage&)>& visit)
{
    CMKWalk walk;
    walk.pages = m_engine->totalNumber();
    // In a book of 10 pages, a request from 0 to 99 becomes 1 to 10, and a last page of 0 becomes
    // 10.
    last = last == 0 ? walk.pages : std::min(last, walk.pages);
    // A walk that draws leaves the document's page cache as it is.
    if (!(what & kMKWalkDraw))
        keepOnePage();
    for (int n = std::max(first, 1); n <= last; ++n) {
        CMKWalkedPage page;
        page.number = n;
        // The page is held for one turn of the loop, so it stays held while the visitor runs and
        // is let go before the next one is read.
        const CMKVELMPagesPage held(m_engine.get(), n);
        std::string why;
        if (!held) {
            why = "cannot be read";
        } else if (what & kMKWalkDraw) {
            MKDrawVelmPage(*held.get(), m_layout.dpi, m_pixels, page.pixels, why);
        }
        if (held && why.empty() && (what & kMKWalkText)) {
            wchar_t* chars = nullptr;
            int length = 0;
            const int result = held->GetText(&chars, &length, kVelmWithLineFeeds, kVelmContentOrder);
            // The last character of the reported length is not part of the kept text, so a length
            // of 1 means an empty page.
            if (result == EngineResult::kOk && chars != nullptr && length > 1)
                page.text.assign(chars, static_cast<size_t>(length - 1));
            // Comes after the text has been copied, and runs when GetText() failed as well.
            held->FreeRecords();
            if (result != EngineResult::kOk)
                why = "cannot be read";
        }
        // A page that fails is still visited, with its failure set and no text, and the walk goes
        // on to the next one.
        if (!why.empty()) {
            page.failure = "page " + std::to_string(n) + " " + why;
            page.text.clear();
        } else if (!page.text.empty() && page.text.back() != L'\n') {
            // Ends the page with a line feed so that pages written one after another do not run
            // together. An empty page stays empty.
            page.text += L'\n';
        }
        const bool more = visit(page);
        // m_pixels remembers how many of its bytes are white, so that a buffer the visitor has
        // whitened need not be filled again. When the visitor did not whiten it, the drawn page is
        // still in there and the count must be 0.
        if (page.failure.empty() && (what & kMKWalkDraw))
            m_pixels.SetWhite(page.whitened
                                  ? static_cast<size_t>(page.pixels.nStride) * static_cast<size_t>(page.pixels.nHeight)
                                  : 0);
        // Tested after the white count is updated, so the count is right for a later walk even
        // when the visitor stops here.
        if (!more)
            break;
    }
    return walk;
}

CMKWalk CMKVELMBookPages::walkReflow(int first, int last, unsigned what,
                                     const std::function<bool(CMKWalkedPage&)>& visit)
{
    CMKWalk walk;
    if (layOutStory() != EStory::kLaidOut) {
        walk.failure = m_story == EStory::kNoStory
                           ? m_layout.bookName + " has no story to reflow"
                           : "the reflow pages of " + m_layout.bookName + " could not be laid out";
        return walk;
    }
    IXEKStructureDoc* structure = storyDoc();
    walk.pages = static_cast<int>(m_ranges.size());
    // Asking past the end is not a failure: the caller gets the page count and no visits, and no
    // pixel memory is reserved.
    if (first > walk.pages)
        return walk;
    last = last == 0 ? walk.pages : std::min(last, walk.pages);
    __EK_BITMAPBUFFER_DEV buffer{};
    if (what & kMKWalkDraw) {
        const int width = m_layout.width, height = m_layout.height;
        // One buffer serves all pages of the walk, at 4 bytes a pixel: 400 by 600 takes 960000
        // bytes with a stride of 1600. The sides are widened before they are multiplied, so the
        // product does not overflow an int.
        unsigned char* memory = m_pixels.Reserve(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
        if (memory == nullptr) {
            walk.failure = "reflow pages are not drawn: out of memory";
            return walk;
        }
        buffer = __EK_BITMAPBUFFER_DEV{width, height, kBitmapFormatOpaque, width * 4, m_reflowDpi, memory};
    }
    const double x = ReflowMargin(kReflowMarginX, m_layout.width), y = ReflowMargin(kReflowMarginY, m_layout.height);
    // This must be the area the paginator was given. For 400 by 600 the box runs from (20, 30) to
    // (380, 570), which is the 360 by 540 that layOutStory() set as the page size.
    const __EK_BOX paint{x, y, m_layout.width - x, m_layout.height - y};
    for (int n = std::max(first, 1); n <= last; ++n) {
        ReflowRange range = m_ranges[static_cast<size_t>(n - 1)];
        CMKWalkedPage page;
        page.number = n;
        if (what & kMKWalkDraw) {
            const size_t bytes = static_cast<size_t>(buffer.nStride) * static_cast<size_t>(buffer.nHeight);
            if (!m_pixels.IsWhite(bytes))
                FillOpaqueWhite(buffer);
            // Cleared before the drawing and not after it, because a failed RenderPage() returns
            // at once and may leave a partly drawn buffer behind.
            m_pixels.SetWhite(0);
            __EK_FLOWRENDEROPTION option = MKVELMFlowRenderOption(&buffer, m_reflowDpi, paint, m_reflowScale, false);
            option.start = range.start;
            __EK_FLOWRENDERRESULT drawn{};
            // A drawing failure ends the whole walk without a visit to this page, unlike
            // unreadable text, which fails only its own page.
            if (const int failed = structure->RenderPage(&option, &drawn); failed != EngineResult::kOk) {
                walk.failure = "the reflow pages of " + m_layout.bookName + " could not be laid out";
                walk.code = failed;
                return walk;
            }
            page.pixels = buffer;
        }
        if (what & kMKWalkText) {
            wchar_t* chars = nullptr;
            int length = 0;
            const int result = structure->GetText(&range.start, &range.end, &chars, &length);
            // The length is taken whole here, while the fixed pages drop the last character of
            // theirs.
            if (result == EngineResult::kOk && chars != nullptr)
                page.text.assign(chars, static_cast<size_t>(length));
            structure->FreeText(chars);
            // The result kFailed counts as a page without text and not as a failure, so such a
            // page is visited with an empty text.
            if (result != EngineResult::kOk && result != EngineResult::kFailed) {
                page.failure = "page " + std::to_string(n) + " cannot be read";
                page.text.clear();
            } else if (!page.text.empty() && page.text.back() != L'\n') {
                page.text += L'\n';
            }
        }
        const bool more = visit(page);
        if (what & kMKWalkDraw)
            m_pixels.SetWhite(page.whitened ? static_cast<size_t>(buffer.nStride) * static_cast<size_t>(buffer.nHeight)
                                            : 0);
        if (!more)
            break;
    }
    return walk;
}

CMKWalk CMKVELMBookPages::search(const CMKSearchRequest& request, const std::function<void(const CMKPageHit&)>& hit,
                                 const std::function<void(const std::string&)>& pageFailed)
{
    CMKWalk walk;
    if (m_engine->xekDoc() == nullptr) {
        walk.failure = "cannot read " + m_layout.bookName + ": the VELM document does not open";
        return walk;
    }
    if (m_layout.reflow && layOutStory() != EStory::kLaidOut) {
        walk.failure = m_story == EStory::kNoStory
                           ? m_layout.bookName + " has no story to reflow"
                           : "the reflow pages of " + m_layout.bookName + " could not be laid out";
        return walk;
    }
    // Not -1 at this point: the document exists, and reflow pages have been laid out.
    walk.pages = countedPages();
    const int last = request.last == 0 ? walk.pages : std::min(request.last, walk.pages);
    if (!m_layout.reflow)
        keepOnePage();
    for (int n = std::max(request.first, 1); n <= last; ++n) {
        const bool searched = m_layout.reflow ? searchReflowPage(n, request, hit) : searchFixedPage(n, request, hit);
        if (!searched) {
            // One unreadable page does not end the search. It is reported at once, and the flag
            // tells the caller afterwards that the hits may be incomplete.
            walk.pageFailed = true;
            pageFailed("page " + std::to_string(n) + " cannot be read");
        }
    }
    return walk;
}

// The page's hits, their rectangles in points with y from 0 at the page's
// top downward negative.
bool CMKVELMBookPages::searchFixedPage(int n, const CMKSearchRequest& request,
                                       const std::function<void(const CMKPageHit&)>& hit)
{
    const CMKVELMPagesPage page(m_engine.get(), n);
    if (!page)
        return false;
    XEKSearchOptions options;
    options.keyword = request.query.c_str();
    options.caseSensitive = request.caseSensitive ? 1 : 0;
    options.wholeWord = request.wholeWord ? 1 : 0;
    options.splitWords = request.splitWords ? 1 : 0;
    options.contextLength = request.context;
    // The unit is taken as millimetres, turned into inches and then into points. A unit of 1 gives
    // 1 / 25.4 * 72, about 2.83 points.
    const double points = page->GetUnit() / kVelmMillimetresPerInch * kVelmPointsPerInch;
    XEKSearchHit* hits = nullptr;
    uint32_t count = 0;
    const int result = page->Search(&options, &hits, &count);
    for (uint32_t i = 0; result == XEKSearchResult::kFound && i < count; ++i) {
        const XEKSearchHit& found = hits[i];
        CMKPageHit match;
        match.page = n;
        for (int32_t r = 0; r < found.rectangleCount; ++r) {
            const XEKTextBox& box = found.rectangles[r];
            // Negating y swaps the order of the edges, so the bottom comes first to keep the
            // smaller value in front. With a unit of 1, a box from top 10 to bottom 20 gets y from
            // about -56.7 to -28.3.
            match.rects.push_back({box.left * points, -box.bottom * points, box.right * points, -box.top * points});
        }
        match.context = found.context != nullptr ? found.context : L"";
        match.matchOffset = found.matchBegin;
        match.matchLength = found.matchLength;
        hit(match);
    }
    // The hits and their context belong to the page's records, so they are freed only after the
    // last hit has been passed on.
    page->FreeRecords();
    // Finding nothing is a successful search; only kFailed makes the page count as unreadable.
    return result != XEKSearchResult::kFailed;
}

// The story's hits whose start lies on the page, paragraph by paragraph from
// the page's first.
bool CMKVELMBookPages::searchReflowPage(int n, const CMKSearchRequest& request,
                                        const std::function<void(const CMKPageHit&)>& hit)
{
    IXEKStructureDoc* structure = storyDoc();
    const auto& [start, end] = m_ranges[static_cast<size_t>(n - 1)];
    __EK_FLOWSEARCHOPTION option{request.query.c_str(), request.caseSensitive, false,
                                 request.wholeWord,     request.splitWords,    request.context};
    // The search starts at the beginning of the page's first paragraph even when the page begins
    // in the middle of it. Hits that lie before the page are dropped below.
    __EK_FLOWPOSITION position{start.nParaIndex, 0};
    while (position.nParaIndex <= end.nParaIndex && position.nParaIndex != 0xFFFFFFFFu) {
        const uint32_t paragraph = position.nParaIndex;
        __EK_FLOWSEARCHRESULT* hits = nullptr;
        int count = 0;
        // The position is passed by address and the loop relies on Search() moving it on to the
        // next paragraph to look at.
        const int found = structure->Search(&option, &position, &hits, &count);
        for (int i = 0; found == 0 && i < count; ++i) {
            const __EK_FLOWSEARCHRESULT& one = hits[i];
            const __EK_FLOWPOSITION at{one.startParagraph, one.startElement};
            // The page's range includes its start but not its end. On a page from (3, 5) to (7,
            // 2), a hit at (3, 4) belongs to an earlier page, (7, 1) counts, and (7, 2) belongs to
            // the next page. A hit that runs over a page break is thus reported once, on the page
            // where it starts.
            if (FlowBefore(at, start.nParaIndex, start.nElemIndex) || !FlowBefore(at, end.nParaIndex, end.nElemIndex))
                continue;
            // Unlike a hit on a fixed page, this one carries no rectangles.
            CMKPageHit match;
            match.page = n;
            match.context = one.context != nullptr ? one.context : L"";
            match.matchOffset = one.offset;
            match.matchLength = one.length;
            hit(match);
        }
        // Freed before the tests below, so that leaving the loop by either break does not leak the
        // hits.
        structure->FreeSearchResults(hits, count);
        if (found == kFlowSearchPastEnd || found == kFlowSearchNoMore || found == EngineResult::kOutOfMemory)
            break;
        // Without progress to a later paragraph the same search would repeat forever.
        if (position.nParaIndex <= paragraph)
            break;
    }
    return true;
}

bool CMKVELMBookPages::tableOfContents(std::vector<CMKTocLine>& lines, std::string* failure)
{
    if (m_engine->xekDoc() == nullptr) {
        if (failure != nullptr)
            *failure = "cannot read " + m_layout.bookName + ": the VELM document does not open";
        return false;
    }
    // A book without entries still succeeds, with no lines added.
    if (m_layout.reflow)
        storyLines(lines);
    else
        outlineLines(lines);
    return true;
}

void CMKVELMBookPages::outlineLines(std::vector<CMKTocLine>& lines) const
{
    IXEKOutline* outline = m_engine->xekDoc()->GetOutline();
    const auto* root = outline != nullptr
                           ? static_cast<IXEKOutlineElem*>(outline->QueryInterface(IXEKOutlineElem::kInterfaceID))
                           : nullptr;
    if (root == nullptr)
        return;
    // The root itself gives no line; its children are the top entries, at level 0.
    for (int n = 0; n < root->GetChildCount(); ++n)
        if (const IXEKOutlineElem* entry = root->GetChild(n))
            AddOutlineLines(*entry, 0, lines);
}

// The story's sections, each with its fixed page and, when the story was
// paginated, its reflow page.
void CMKVELMBookPages::storyLines(std::vector<CMKTocLine>& lines)
{
    // This may lay out the story now. If that fails the paginator is null, and the lines keep only
    // their fixed page.
    IXEKReflowPaginator* paginator = storyPaginator();
    for (int n = 0; n < m_storyEntries; ++n) {
        const XEKStoryOutlineEntry& entry = m_storyOutline[static_cast<size_t>(n)];
        std::string target = entry.page > 0 ? std::to_string(entry.page) : "-";
        if (paginator != nullptr) {
            // An entry without a paragraph has no place in the story to look up, so it gets no
            // reflow page.
            const int reflowPage = entry.hasParagraph ? ReflowPageOf(*paginator, entry.paragraph) : 0;
            // The two page numbers share one string with a tab between them: fixed page 12 and
            // reflow page 34 give 12, a tab and 34, with a dash in place of an unknown one.
            target += "\t" + (reflowPage > 0 ? std::to_string(reflowPage) : std::string("-"));
        }
        lines.push_back({entry.depth, TitleOf(entry.name), std::move(target)});
    }
}
