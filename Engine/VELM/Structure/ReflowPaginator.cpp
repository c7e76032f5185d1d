/*
 * Breaks reflowed text into chapters and pages on a worker thread and answers page queries from
 * the result. Start launches a pass that first lays out the chapters already known, then goes on
 * from the end of the last one until no further chapter can be made. Each page is measured from
 * the position where the previous one ended, and its start and end are appended to its chapter.
 * The chapter list is shared with the querying threads under a read-write lock, and a chapter's
 * pages count only once it is marked complete. Changing the geometry stops the pass and empties
 * the pages, so Start has to be called again afterwards.
 */
#include "Engine/VELM/Structure/ReflowPaginator.h"

#include <algorithm>
#include <new>

#include "Engine/VELM/Document/PageHolder.h"
#include "Engine/VELM/Structure/ReflowTextLayout.h"
#include "Engine/VELM/Structure/Story.h"
#include "Engine/VELM/Structure/StructureDoc.h"

namespace {

// Page size and font scale have to exceed this before anything is laid out.
constexpr double kReflowPaginatorTolerance = 0.0001;
// Marks "no paragraph": it bounds the paragraph loop and is compared with the index
// PositionOfOffset hands back.
constexpr uint32_t kReflowPaginatorAllBits = 0xFFFFFFFFu;

// A missing paragraph, one without items and a negative length all count as 0, so the sum of
// covered characters never shrinks because of them.
int64_t ReflowPaginatorLengthOf(IXEKReflowParagraph* paragraph)
{
    return paragraph != nullptr && paragraph->GetItems() != nullptr ? std::max<int32_t>(paragraph->GetTotalLength(), 0)
                                                                    : 0;
}

} // namespace

CXEKReflowPaginator::CXEKReflowPaginator(CXEKStructureDoc* doc) : m_doc(doc) { CRWLock::Create(&m_lock); }

CXEKReflowPaginator::~CXEKReflowPaginator()
{
    // The worker uses both the lock and the chapters, so it has to be gone before either is
    // destroyed.
    CancelAndJoin();
    CRWLock::Destroy(&m_lock);
    for (XEKChapterPages* chapter : m_chapters)
        delete chapter;
}

// Ids not handled here are passed on to the document, so without a document only the paginator's
// own interface is found. The casts matter: a void pointer must hold the address of the very
// interface the caller will cast it back to.
void* CXEKReflowPaginator::QueryInterface(int id)
{
    if (id == kXEKReflowPaginatorInterfaceId)
        return static_cast<IXEKReflowPaginator*>(this);
    if (m_doc == nullptr)
        return nullptr;
    if (id == kXEKStructureDocInterfaceId)
        return static_cast<IXEKStructureDoc*>(m_doc);
    return m_doc->QueryInterface(id);
}

void CXEKReflowPaginator::GetPageSize(double* width, double* height) const
{
    if (width != nullptr)
        *width = m_width;
    if (height != nullptr)
        *height = m_height;
}

// The settings change only once a running pass has stopped: the worker
// reads them throughout its pass.
void CXEKReflowPaginator::SetPageSize(double width, double height)
{
    CancelAndJoin();
    m_width = width;
    m_height = height;
    Reset();
}

void CXEKReflowPaginator::SetFontScale(double scale)
{
    CancelAndJoin();
    m_fontScale = scale;
    Reset();
}

void CXEKReflowPaginator::SetDpi(int dpi)
{
    CancelAndJoin();
    m_dpi = dpi;
    Reset();
}

// Raises the cancel flag, which the worker looks at after each measured page, and waits for the
// thread to end. A worker that has ended by itself still counts as running until it is joined here
// or in Stop. The flag stays raised, so Reset and Start clear it. It must not be reached from a
// listener call made on the worker, which would then be joining itself.
void CXEKReflowPaginator::CancelAndJoin()
{
    if (!m_running)
        return;
    m_cancel = true;
    ThreadJoin(m_thread);
    m_thread = 0;
    m_running = false;
}

// Empties the pages but keeps the chapters with their start paragraphs and paragraph counts, from
// which the next pass continues. The setters have already joined the worker, so the join here then
// returns at once.
void CXEKReflowPaginator::Reset()
{
    CancelAndJoin();
    m_cancel = false;
    {
        CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
        for (XEKChapterPages* chapter : m_chapters) {
            chapter->pages.clear();
            chapter->complete = 0;
        }
    }
    // Outside the lock: a listener may well ask for the counts.
    if (m_listener != nullptr)
        m_listener->OnReset();
}

int CXEKReflowPaginator::Start()
{
    CancelAndJoin();
    // Both flags must be set before the thread exists, since the worker reads one and sets the
    // other.
    m_cancel = false;
    m_finished = false;
    ThreadHandle thread = 0;
    if (m_doc != nullptr)
        thread = ThreadCreate(&CXEKReflowPaginator::ThreadMain, this);
    if (thread == 0) {
        if (m_listener != nullptr)
            m_listener->OnStopped();
        m_finished = true;
        return EngineResult::kFailed;
    }
    m_thread = thread;
    m_running = true;
    return EngineResult::kOk;
}

// Waits for the pass to run to its end without raising the cancel flag; CancelAndJoin is the one
// that cuts a pass short. Fails if there is no thread to join.
int CXEKReflowPaginator::Stop()
{
    if (!m_running)
        return EngineResult::kFailed;
    const int joined = ThreadJoin(m_thread);
    m_thread = 0;
    m_running = false;
    return joined != 0 ? EngineResult::kFailed : EngineResult::kOk;
}

void* CXEKReflowPaginator::ThreadMain(void* argument)
{
    static_cast<CXEKReflowPaginator*>(argument)->Run();
    return nullptr;
}

// Records the index of the first paragraph of each section, counted over the whole story: sections
// of 3 and 4 items give 0 and 3. This is done once, and the list stays empty for a document whose
// mode is not 0, so that only a paragraph's own break or the story's end closes a chapter there.
void CXEKReflowPaginator::CollectSectionStarts()
{
    if (m_sectionsKnown)
        return;
    m_sectionsKnown = true;
    m_sectionStarts.clear();
    if (m_doc->GetMode() != 0 || m_doc->EnsureLoaded() != EngineResult::kOk || m_doc->story == nullptr)
        return;
    uint32_t count = 0;
    std::vector<CXEKStructItem*> items;
    for (const CXEKSection* section : *m_doc->story) {
        if (section == nullptr)
            continue;
        m_sectionStarts.push_back(count);
        items.clear();
        XEKCollectSectionItems(*section, items);
        count += static_cast<uint32_t>(items.size());
    }
}

bool CXEKReflowPaginator::EndsChapter(uint32_t paragraph)
{
    IXEKReflowParagraph* reflow = m_doc->GetContent() != nullptr ? m_doc->GetContent()->GetReflowParagraph(paragraph)
                                                                  : nullptr;
    if (reflow != nullptr && reflow->EndsWithBreak())
        return true;
    // The paragraph is the last of its section if the next one starts another: with starts 0 and
    // 3, paragraph 2 ends a chapter. The starts never decrease, as the binary search requires; an
    // empty section merely repeats a value.
    return std::binary_search(m_sectionStarts.begin(), m_sectionStarts.end(), paragraph + 1);
}

// Lays out one chapter from its start paragraph and returns 1 only when its end was reached. The
// budget is the number of characters to collect per page and is handed back to the caller
// adjusted. Zero covers unusable settings, nothing to lay out, a failed measurement, lack of
// memory and a cancel alike, and Run tells the cancel apart by the flag.
int CXEKReflowPaginator::PaginateChapter(XEKChapterPages& chapter, int index, CXEKPageHolder& pages,
                                         int64_t& budget)
{
    // The comparisons are written negated so that a NaN is refused too.
    if (!m_doc->EnsureTextLayout() || !(m_fontScale > kReflowPaginatorTolerance) || m_dpi < 1 || !(m_width > kReflowPaginatorTolerance) ||
        !(m_height > kReflowPaginatorTolerance))
        return 0;
    // The pass takes the text layout over: the page state of the document
    // goes.
    m_doc->ForgetPage();
    CXEKTextLayout& layout = *m_doc->GetTextLayout();
    layout.SetResolution(m_dpi);
    layout.SetSize(m_width, m_height);
    layout.SetZoom(m_fontScale);
    __EK_FLOWPOSITION position{static_cast<uint32_t>(chapter.startParagraph), 0};
    if (m_listener != nullptr)
        m_listener->OnChapterStart(index);
    XEKHtmlItemList items;
    int result = 0;
    for (;;) {
        // Paragraphs from the position until the budget is covered, the
        // chapter ends or the story does.
        uint32_t last = position.nParaIndex;
        bool hardBreak = false;
        bool storyEnded = false;
        int64_t covered = 0;
        for (uint32_t i = position.nParaIndex; i != kReflowPaginatorAllBits; ++i) {
            IXEKReflowParagraph* paragraph = m_doc->GetLaidOutParagraph(&pages, i);
            if (paragraph == nullptr) {
                storyEnded = true;
                break;
            }
            last = i;
            // The first paragraph counts only from the page's start: with 40 characters and a
            // start at offset 10 it adds 30.
            covered += ReflowPaginatorLengthOf(paragraph) - (i == position.nParaIndex ? position.nElemIndex : 0);
            if (EndsChapter(i)) {
                hardBreak = true;
                break;
            }
            if (covered >= budget)
                break;
        }
        m_doc->PinParagraphs(position.nParaIndex, last);
        const int64_t count = m_doc->CollectItems(&pages, position.nParaIndex, last, items, nullptr, nullptr);
        if (items.empty())
            break;
        XEKPreloadItems(&pages, items);
        int32_t end = 0;
        int32_t textEnded = 0;
        if (layout.MeasurePage(&pages, &items, static_cast<int32_t>(position.nElemIndex), &end, &textEnded) !=
            CXEKTextLayout::kOk)
            break;
        // The page is full if it closed before the collected text ran out. A page that is not full
        // is final only when the chapter or the story has no more text to give; otherwise it has
        // to be measured again with more.
        const bool full = textEnded == 0;
        if (full || hardBreak || storyEnded) {
            __EK_FLOWPOSITION next{};
            // The end is an offset counted from the beginning of the page's first paragraph, so it
            // is turned back into a paragraph and an offset within it. When no paragraph lies
            // there, the position just past the last one stands for the story's end.
            m_doc->PositionOfOffset(&pages, position.nParaIndex, end, &next);
            if (next.nParaIndex == kReflowPaginatorAllBits)
                next = {m_doc->GetContent()->GetCount(), 0};
            // A page that ends where the chapter ends, full or not, ends it.
            const bool chapterEnds = !full || ((hardBreak || storyEnded) && next.nParaIndex > last);
            if (next.nParaIndex == position.nParaIndex && next.nElemIndex <= position.nElemIndex && !chapterEnds)
                break; // nothing fitted: no progress to be made
            try {
                // Queries may read this chapter during a repeated pass, so the list grows under
                // the write lock, while the listener is called after it is released.
                CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
                chapter.pages.push_back({static_cast<int32_t>(position.nParaIndex),
                                         static_cast<int32_t>(position.nElemIndex),
                                         static_cast<int32_t>(next.nParaIndex), static_cast<int32_t>(next.nElemIndex)});
            } catch (const std::bad_alloc&) {
                break;
            }
            // The next page may hold more than this one (fewer pictures,
            // fuller lines): what a page fits and half as much again is
            // collected, so that a page is seldom laid out twice for want of
            // text. The layout stops where the page is full, so the text
            // collected past it changes no break. Only a full page tells
            // what a page holds: the short last page of a chapter would
            // leave the next chapter's first page to be laid out again and
            // again while the budget grows back.
            if (full) {
                // A page from offset 100 to 500 fitted 400 characters, so the next one collects
                // 600. The floor of 1 keeps the budget positive.
                const int64_t fitted = std::max<int64_t>(int64_t(end) - position.nElemIndex, 1);
                budget = fitted + fitted / 2;
            }
            position = next;
            if (m_listener != nullptr)
                m_listener->OnPage(index, static_cast<int>(chapter.pages.size()));
            if (chapterEnds) {
                // The next chapter begins at this sum: a start of 4 and an end at paragraph 8 give
                // 4 paragraphs, and the next chapter starts at 8.
                chapter.paragraphCount = static_cast<int32_t>(next.nParaIndex) - chapter.startParagraph;
                {
                    CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
                    chapter.complete = 1;
                }
                if (m_listener != nullptr)
                    m_listener->OnChapterDone(index);
                result = 1;
                break;
            }
        } else {
            // Nothing is recorded and the same position is tried again with more text: 300
            // collected characters raise the budget to 600. The second term makes it grow even
            // when the count is 0, so the loop cannot repeat unchanged.
            budget = std::max<int64_t>(2 * count, budget + 1);
        }
        if (m_cancel) {
            if (m_listener != nullptr)
                m_listener->OnStopped();
            break;
        }
    }
    m_doc->ForgetPage();
    return result;
}

void CXEKReflowPaginator::Run()
{
    // Start creates the thread only when there is a document, so the pointer is not tested here.
    CXEKPageHolder pages(m_doc->GetOwner());
    // The characters collected for a page, carried from chapter to chapter
    // so that a chapter's first page starts from what the last page held.
    int64_t budget = 1;
    // EndsChapter searches this list, so it must be filled before the first chapter is laid out.
    CollectSectionStarts();
    size_t known = 0;
    {
        CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
        known = m_chapters.size();
    }
    // Chapters found before: laid out again for the new geometry.
    for (size_t i = 0; i < known; ++i) {
        // Read without the lock, because during a pass only this thread alters the list itself.
        XEKChapterPages* chapter = m_chapters[i];
        {
            CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
            chapter->pages.clear();
            chapter->complete = 0;
        }
        // A chapter that fails stays incomplete: it reports no pages rather
        // than a part of them.
        if (PaginateChapter(*chapter, static_cast<int>(i), pages, budget) == 0 && m_cancel)
            return;
        // A cancel noticed between pages was reported by PaginateChapter and has already returned
        // above. This catches one that came as the chapter was completed.
        if (m_cancel) {
            if (m_listener != nullptr)
                m_listener->OnStopped();
            return;
        }
    }
    // Then on to the chapters not found yet.
    while (!m_discovered) {
        int32_t start = 0;
        if (known > 0) {
            const XEKChapterPages* previous = m_chapters[known - 1];
            start = previous->startParagraph + previous->paragraphCount;
        }
        auto* chapter = new (std::nothrow) XEKChapterPages();
        if (chapter == nullptr) {
            if (m_listener != nullptr)
                m_listener->OnStopped();
            return;
        }
        // The chapter belongs to this function until it is in the list, so each failure before
        // that deletes it, and queries never see it half built.
        chapter->startParagraph = start;
        if (PaginateChapter(*chapter, static_cast<int>(known), pages, budget) == 0) {
            delete chapter;
            if (m_cancel)
                return;
            // Without a cancel, a chapter that cannot be made ends the search, and later passes
            // only lay out the known ones again.
            m_discovered = true;
            break;
        }
        try {
            CRWLockGuard hold(m_lock, CRWLockGuard::kWrite);
            m_chapters.push_back(chapter);
        } catch (const std::bad_alloc&) {
            delete chapter;
            if (m_listener != nullptr)
                m_listener->OnStopped();
            return;
        }
        ++known;
        if (m_cancel) {
            if (m_listener != nullptr)
                m_listener->OnStopped();
            return;
        }
    }
    // Set before the call, so that the listener can already ask for the totals from within it.
    m_finished = true;
    if (m_listener != nullptr)
        m_listener->OnFinished(-1);
}

// Reports 0 until the pass has finished, since the number still grows while chapters are being
// found.
int CXEKReflowPaginator::GetChapterCount()
{
    if (!m_finished)
        return 0;
    CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    return static_cast<int>(m_chapters.size());
}

// Unlike the totals, this answers during a pass, as soon as the listed chapter is complete.
int CXEKReflowPaginator::GetChapterPageCount(int chapter)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    if (chapter < 0 || static_cast<size_t>(chapter) >= m_chapters.size())
        return 0;
    const XEKChapterPages* pages = m_chapters[static_cast<size_t>(chapter)];
    return pages->complete ? static_cast<int>(pages->pages.size()) : 0;
}

int CXEKReflowPaginator::GetTotalPageCount()
{
    if (!m_finished)
        return 0;
    CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    int total = 0;
    for (const XEKChapterPages* chapter : m_chapters)
        if (chapter->complete)
            total += static_cast<int>(chapter->pages.size());
    return total;
}

// Turns a page number counted from 1 over the whole story into a chapter index from 0 and a page
// from 1 within it. With chapters of 3 and 5 pages, page 4 passes the first chapter (0 + 3 < 4)
// and gives chapter 1, page 1. A number past the last page is an invalid argument.
int CXEKReflowPaginator::LocatePage(int page, int* chapter, int* pageInChapter)
{
    if (!m_finished)
        return EngineResult::kFailed;
    if (chapter == nullptr || pageInChapter == nullptr || page < 1)
        return EngineResult::kInvalidArgument;
    CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    int sum = 0;
    for (size_t i = 0; i < m_chapters.size(); ++i) {
        const int count = m_chapters[i]->complete ? static_cast<int>(m_chapters[i]->pages.size()) : 0;
        if (sum + count >= page) {
            *chapter = static_cast<int>(i);
            *pageInChapter = page - sum;
            return EngineResult::kOk;
        }
        sum += count;
    }
    return EngineResult::kInvalidArgument;
}

// Pages count from 1 here. The end is where the following page starts, so it is not part of the
// range.
int CXEKReflowPaginator::GetPageRange(int chapter, int page, __EK_FLOWPOSITION* start, __EK_FLOWPOSITION* end)
{
    CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    if (chapter < 0 || static_cast<size_t>(chapter) >= m_chapters.size() || start == nullptr || end == nullptr)
        return EngineResult::kFailed;
    const XEKChapterPages* pages = m_chapters[static_cast<size_t>(chapter)];
    if (!pages->complete || page < 1 || static_cast<size_t>(page) > pages->pages.size())
        return EngineResult::kFailed;
    const XEKReflowPageRange& range = pages->pages[static_cast<size_t>(page - 1)];
    *start = {static_cast<uint32_t>(range.startParagraph), static_cast<uint32_t>(range.startOffset)};
    *end = {static_cast<uint32_t>(range.endParagraph), static_cast<uint32_t>(range.endOffset)};
    return EngineResult::kOk;
}

int CXEKReflowPaginator::FindPage(const __EK_FLOWPOSITION* position, int* chapter, int* page)
{
    if (position == nullptr || chapter == nullptr || page == nullptr)
        return EngineResult::kFailed;
    // Orders by paragraph first and by offset only within the same one: (2, 90) comes before (3,
    // 0). The 64-bit values let the signed page fields and the unsigned position be compared
    // without wrapping.
    auto before = [](int64_t pa, int64_t oa, int64_t pb, int64_t ob) { return pa != pb ? pa < pb : oa < ob; };
    const int64_t p = position->nParaIndex;
    const int64_t o = position->nElemIndex;
    CRWLockGuard hold(m_lock, CRWLockGuard::kRead);
    for (size_t i = 0; i < m_chapters.size(); ++i) {
        const XEKChapterPages* pages = m_chapters[i];
        if (!pages->complete || pages->pages.empty())
            continue;
        const XEKReflowPageRange& first = pages->pages.front();
        const XEKReflowPageRange& last = pages->pages.back();
        // Ranges include their start but not their end, so a position on a page boundary belongs
        // to the later page, and one at a chapter's end to the next chapter.
        if (before(p, o, first.startParagraph, first.startOffset) || !before(p, o, last.endParagraph, last.endOffset))
            continue;
        for (size_t k = 0; k < pages->pages.size(); ++k) {
            const XEKReflowPageRange& range = pages->pages[k];
            if (!before(p, o, range.startParagraph, range.startOffset) &&
                before(p, o, range.endParagraph, range.endOffset)) {
                *chapter = static_cast<int>(i);
                *page = static_cast<int>(k) + 1;
                return EngineResult::kOk;
            }
        }
        // Chapters follow one another without overlap, so no later one can hold a position that
        // falls within this one.
        return EngineResult::kFailed;
    }
    return EngineResult::kFailed;
}
