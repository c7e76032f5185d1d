/*
 * Serves the pages of one chapter by number, by position, by link or by fraction. A page request
 * prepares the chapter once, extends the layout only as far as it needs, and then turns the page
 * record into a document page through the page builder. Records keep what the layout placed, so a
 * page that was freed can be built again without laying out anew. Handing a page back puts its
 * record in a cache aged by a use counter. Dropping the layout frees idle pages but sets
 * handed-out ones aside until they come back. Page requests take the book's write lock, and the
 * private helpers do not lock for themselves.
 */
#include "Engine/EPUB/Book/Chapter.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cwchar>

#include "Engine/EPUB/Book/Book.h"
#include "Engine/EPUB/Book/PageBuilder.h"
#include "Engine/EPUB/Layout/Layout.h"
#include "Engine/EPUB/Package.h"
#include "Engine/EPUB/Style/ContentRecords.h"
#include "Engine/VELM/Document/IXEKBuiltPages.h"
#include "Engine/VELM/Document/IXEKDoc.h"
#include "Engine/VELM/Structure/HtmlChapterSource.h"
#include "Engine/VELM/Document/Page.h"
#include "Engine/VELM/Document/PageElement.h"

namespace {

using EngineResult::Location;
using EngineResult::Propagate;
// The codes tell apart the step that failed. Those for a bad page number, another chapter or a
// missing position are returned directly, while those that follow a failed inner call go to
// Propagate together with that call's status.
constexpr int kFile = EngineResult::LocationFile::kEpubChapter;
constexpr int kPositionPage = Location(kFile, 54);
constexpr int kLinkResolve = Location(kFile, 74);
constexpr int kLinkPage = Location(kFile, 77);
constexpr int kPercentPosition = Location(kFile, 100);
constexpr int kPercentPage = Location(kFile, 103);
constexpr int kPageZero = Location(kFile, 121);
constexpr int kPagePastEnd = Location(kFile, 151);
constexpr int kPageFromEnd = Location(kFile, 157);
constexpr int kSizes = Location(kFile, 187);
constexpr int kCount = Location(kFile, 200);
constexpr int kLinkPositionFailed = Location(kFile, 212);
constexpr int kOtherChapter = Location(kFile, 245);
constexpr int kNoParsedContent = Location(kFile, 254);
constexpr int kNoPageAtPosition = Location(kFile, 277);
constexpr int kPrepare = Location(kFile, 374);


// Pages are laid out at least this many beyond those laid out already.
constexpr int kLayoutBatch = 8;

} // namespace

CEPKChapter::CEPKChapter(CEPKBook* book, int number) : m_book(book), m_number(number) {}

// The layout goes first because that moves pages still handed out into m_orphans, which the loop
// then frees. Page pointers held outside are therefore no longer valid once the chapter is
// destroyed.
CEPKChapter::~CEPKChapter()
{
    ReleaseChapterLayout();
    for (CXEKPage* page : m_orphans)
        FreePage(page);
    m_orphans.clear();
}

// Only ever adds records. Each is allocated separately, so the raw pointers in m_cache stay good
// when the vector grows.
bool CEPKChapter::EnsurePages(int n)
{
    if (n < 1)
        return false;
    while (static_cast<int>(m_pages.size()) < n)
        m_pages.push_back(std::make_unique<EPKPageRecord>());
    return true;
}

// Page numbers start at 1: page 1 is m_pages[0], and 0 or a number past the last record gives
// null.
EPKPageRecord* CEPKChapter::Record(int n)
{
    if (n < 1 || n > static_cast<int>(m_pages.size()))
        return nullptr;
    return m_pages[static_cast<size_t>(n - 1)].get();
}

// Rebuilds reading text from the text runs in placement order. A new line starts where the first
// baseline of a run differs from the last baseline of the run before it; images and other objects
// are passed over.
std::wstring CEPKChapter::PlacedText(int n)
{
    std::wstring text;
    const EPKPageRecord* record = Record(n);
    if (record == nullptr)
        return text;
    bool started = false;
    bool joined = false;
    double lastY = 0;
    for (const EPKPlacedItem& item : record->items) {
        if (item.object == nullptr || item.object->kind != EPKPageObjectKind::kText)
            continue;
        const auto& run = static_cast<const EPKTextObject&>(*item.object);
        // Origins hold x and y in turn, so a run needs at least two values for its baseline to be
        // read.
        if (run.text == nullptr || run.placed < 1 || run.origins.size() < 2)
            continue;
        if (run.item < 0) {
            // A hyphen of the line breaking: the next line goes on the word.
            joined = true;
            continue;
        }
        // With baselines 100 and 114 a line break goes in, with 100 and 100.005 it does not. After
        // a breaking hyphen none goes in either, so "exam", hyphen, "ple" reads "example". The
        // first run never gets a break before it.
        if (started && std::fabs(run.origins[1] - lastY) > 0.01 && !joined)
            text.push_back(L'\n');
        joined = false;
        text.append(run.text, static_cast<size_t>(run.placed));
        // The last value is the y of the run's final origin, which the next run is compared with.
        lastY = run.origins[run.origins.size() - 1];
        started = true;
    }
    return text;
}

// Does its work only from the unprepared state. On failure the state is left alone, so the next
// request tries again.
int CEPKChapter::Prepare()
{
    if (m_state != kNotPrepared)
        return EngineResult::kOk;
    const int status = m_book->PrepareChapter(m_number, m_pageBox, nullptr);
    if (status != EngineResult::kOk)
        return Propagate(status, kPrepare);
    m_state = kPartial;
    m_laidOut = 0;
    return EngineResult::kOk;
}

// Lays out further; a 0 for stopPage or itemLimit sets no limit of that kind. A return of 0 from
// ContinueLayout means the chapter is finished, and the page count then comes from the layout
// itself. Otherwise the chapter stays partial with the count reached so far.
void CEPKChapter::Continue(int stopPage, int itemLimit)
{
    int laidOut = m_laidOut;
    if (m_book->ContinueLayout(m_number, stopPage, itemLimit, &laidOut) == 0) {
        m_state = kComplete;
        const EPKChapterLayout* layout = m_book->Layout()->Chapter(m_number);
        m_laidOut = layout != nullptr ? layout->pageCount : laidOut;
    } else {
        m_laidOut = laidOut;
    }
}

// On failure only status and pageCount are written and the other fields keep what the caller had
// in them. The page count is -1 until the whole chapter is laid out, since a partial count would
// look final.
void CEPKChapter::Fill(EPKPageInfo* info, int status, const __EKFLOWPOSITION* position, int page)
{
    if (info == nullptr)
        return;
    info->status = status;
    info->pageCount = m_state == kComplete ? m_laidOut : -1;
    if (status != EngineResult::kOk)
        return;
    info->pageNumber = page;
    info->position = position != nullptr ? *position : __EKFLOWPOSITION();
    info->fraction = 0;
    if (position != nullptr)
        m_book->Layout()->PercentOfPosition(m_number, *position, info->fraction);
}

// Lets a request report its status and return null in one statement; info may be null.
CXEKPage* CEPKChapter::Fail(EPKPageInfo* info, int status)
{
    Fill(info, status, nullptr, 0);
    return nullptr;
}

// Positive numbers count from the front and negative ones from the end, so -1 is the last page.
// Zero is refused before any layout work is done.
CXEKPage* CEPKChapter::GetPage(int n, EPKPageInfo* info)
{
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    if (n == 0)
        return Fail(info, kPageZero);
    if (const int status = Prepare(); status != EngineResult::kOk)
        return Fail(info, status);
    // Counting from the end needs the whole chapter. Going forward, at least a batch is added:
    // with 8 pages laid out, asking for page 9 lays out to 16, and asking for page 20 lays out to
    // 20.
    if (m_state == kPartial) {
        if (n < 0)
            Continue(0, 0);
        else if (n > m_laidOut)
            Continue(std::max(n, m_laidOut + kLayoutBatch), 0);
    }
    const int count = m_laidOut;
    if (n < 0) {
        if (m_state != kComplete || n < -count)
            return Fail(info, kPageFromEnd);
        // With 12 pages, -1 becomes 12 and -12 becomes 1; -13 was refused just above.
        n = count + n + 1;
    }
    if (n > count)
        return Fail(info, kPagePastEnd);
    CXEKPage* page = MakePage(n);
    if (page == nullptr)
        return Fail(info, EngineResult::kFailed);
    __EKFLOWPOSITION position;
    // A page whose position is not known is still returned, with a default position and fraction
    // 0.
    const bool known = m_book->Layout()->PositionOfPage(m_number, n, position);
    Fill(info, EngineResult::kOk, known ? &position : nullptr, n);
    return page;
}

// Expects the lock held and the chapter prepared. On success it fills info itself; on failure it
// only sets status, and the caller writes info through Fail.
CXEKPage* CEPKChapter::FindPageAtPosition(const __EKFLOWPOSITION& position, EPKPageInfo* info, int* status)
{
    // The layout has to pass the item at the position, hence the limit of one more: item 41 gives
    // 42. INT_MAX is kept as it is, because adding one would overflow.
    if (m_state == kPartial)
        Continue(0, position.lMainIndex < INT_MAX ? position.lMainIndex + 1 : INT_MAX);
    int page = 0;
    if (!m_book->Layout()->PageOfPosition(m_number, position, page) || page < 1 || page > RecordCount()) {
        *status = kNoPageAtPosition;
        return nullptr;
    }
    CXEKPage* made = MakePage(page);
    if (made == nullptr) {
        *status = EngineResult::kFailed;
        return nullptr;
    }
    *status = EngineResult::kOk;
    Fill(info, EngineResult::kOk, &position, page);
    return made;
}

CXEKPage* CEPKChapter::GetPageAtPosition(const __EKFLOWPOSITION* position, EPKPageInfo* info)
{
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    if (position == nullptr)
        return Fail(info, EngineResult::kInvalidArgument);
    if (const int status = Prepare(); status != EngineResult::kOk)
        return Fail(info, status);
    int status = EngineResult::kOk;
    CXEKPage* page = FindPageAtPosition(*position, info, &status);
    return page != nullptr ? page : Fail(info, Propagate(status, kPositionPage));
}

// Takes either a full internal link or a bare element id. The position starts as the default one
// and stays so when the link has no anchor or the id is not in the chapter; both count as success.
// Prepares the chapter as a side effect, which GetPageAtLink relies on before it looks for the
// page.
int CEPKChapter::ResolveLinkPosition(const wchar_t* link, __EKFLOWPOSITION& position)
{
    position = __EKFLOWPOSITION();
    if (link == nullptr)
        return EngineResult::kInvalidArgument;
    if (const int status = Prepare(); status != EngineResult::kOk)
        return status;
    const wchar_t* anchor = link;
    const size_t scheme = std::wcslen(kEPKInternalScheme);
    if (std::wcsncmp(link, kEPKInternalScheme, scheme) == 0) {
        int chapter = 0;
        m_book->ResolveLink(link, &chapter);
        // A full link has to lead to this chapter, since its anchor is looked up in this chapter's
        // ids only.
        if (chapter != m_number)
            return kOtherChapter;
        const wchar_t* hash = std::wcschr(link + scheme, L'#');
        anchor = hash != nullptr ? hash + 1 : L"";
    }
    if (*anchor == 0)
        return EngineResult::kOk;
    const EPKChapterContent* content = m_book->Package()->ChapterContent(m_number);
    if (content == nullptr)
        return kNoParsedContent;
    auto found = content->idMap.find(CWideString(anchor));
    if (found != content->idMap.end())
        position.lMainIndex = found->second;
    return EngineResult::kOk;
}

CXEKPage* CEPKChapter::GetPageAtLink(const wchar_t* link, EPKPageInfo* info)
{
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    __EKFLOWPOSITION position;
    if (const int status = ResolveLinkPosition(link, position); status != EngineResult::kOk)
        return Fail(info, Propagate(status, kLinkResolve));
    int status = EngineResult::kOk;
    CXEKPage* page = FindPageAtPosition(position, info, &status);
    return page != nullptr ? page : Fail(info, Propagate(status, kLinkPage));
}

CXEKPage* CEPKChapter::GetPageAtPercent(double fraction, EPKPageInfo* info)
{
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    if (const int status = Prepare(); status != EngineResult::kOk)
        return Fail(info, status);
    __EKFLOWPOSITION position;
    if (!m_book->Layout()->PositionAtPercent(m_number, fraction, position))
        return Fail(info, kPercentPosition);
    int status = EngineResult::kOk;
    CXEKPage* page = FindPageAtPosition(position, info, &status);
    return page != nullptr ? page : Fail(info, Propagate(status, kPercentPage));
}

int CEPKChapter::GetLinkPosition(const wchar_t* link, EPKLinkPosition* out)
{
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    __EKFLOWPOSITION position;
    const int status = ResolveLinkPosition(link, position);
    if (status != EngineResult::kOk)
        return Propagate(status, kLinkPositionFailed);
    if (out != nullptr) {
        out->position = position;
        out->fraction = 0;
        m_book->Layout()->PercentOfPosition(m_number, position, out->fraction);
    }
    return EngineResult::kOk;
}

int CEPKChapter::CountPages(int* count)
{
    if (count != nullptr)
        *count = 0;
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    int pages = 0;
    const int status = m_book->PrepareChapter(m_number, m_pageBox, &pages);
    // The count ran over the chapter's own records: they go, with every page
    // built from them, whatever state the chapter was in.
    m_state = kPartial;
    // The partial state set just above gets past the early return for an unprepared chapter
    // without records, so the layout and display store are reset in that case too. The chapter
    // ends unprepared, and the next page request lays it out afresh.
    ReleaseChapterLayout();
    if (status != EngineResult::kOk)
        return Propagate(status, kCount);
    if (count != nullptr)
        *count = pages;
    return EngineResult::kOk;
}

int CEPKChapter::LayOutAll(int* count)
{
    if (count != nullptr)
        *count = 0;
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    if (const int status = Prepare(); status != EngineResult::kOk)
        return status;
    if (m_state == kPartial)
        Continue(0, 0);
    if (count != nullptr)
        *count = m_laidOut;
    return EngineResult::kOk;
}

int CEPKChapter::GetSizeInfo(EPKChapterSizeInfo* out)
{
    // A total of 0 stands for sizes not computed yet. If it is still 0 afterwards, the fraction is
    // given as 0 rather than dividing by it; a size of 250 in a total of 1000 gives 0.25.
    if (m_book->TotalChapterSize() == 0) {
        const int status = m_book->ComputeChapterSizes();
        if (status != EngineResult::kOk)
            return Propagate(status, kSizes);
    }
    if (out != nullptr) {
        out->size = m_size;
        out->fraction = m_book->TotalChapterSize() > 0 ? static_cast<double>(m_size) / m_book->TotalChapterSize() : 0;
    }
    return EngineResult::kOk;
}

// Builds the page on first use and returns the same one until it is freed. Each call marks the
// record as handed out and gives it a newer stamp, which keeps it from being trimmed.
CXEKPage* CEPKChapter::MakePage(int n)
{
    EPKPageRecord* record = Record(n);
    if (record == nullptr)
        return nullptr;
    if (record->page == nullptr) {
        CEPKPageBuilder builder(m_book, this);
        if (!builder.CreateVelmPage(*record))
            return nullptr;
        if (record->layer != nullptr && record->resources != nullptr)
            builder.Build(*record, n);
    }
    record->released = false;
    ++m_useCounter;
    record->stamp = m_useCounter;
    return record->page;
}

void CEPKChapter::FreePage(CXEKPage* page)
{
    IXEKDoc* doc = m_book->GetDocument();
    IXEKBuiltPages* pages = m_book->BuiltPages();
    if (page == nullptr || doc == nullptr || pages == nullptr)
        return;
    // A built page exists only in memory: nothing is lost when it goes, so
    // it counts as unchanged and the document may unload it.
    if (CXEKPageElement* element = page->EnsureElement())
        element->ClearModified();
    page->unsavedChanges = 0;
    doc->ReleasePage(page);
    // The index and the slot check are read before the unload, as the page must not be touched
    // after it. The slot is removed only if this page occupied it, otherwise another page would
    // lose its place.
    const uint32_t index = page->GetPageIndex();
    const bool inPlace = pages->GetLoadedPage(index) == page;
    IXEKHtmlChapterSource* source = m_book->ChapterSource();
    if (source == nullptr || source->UnloadPage(page) != EngineResult::kOk || !inPlace)
        return;
    // The page is gone; its place leaves the document too (later pages move
    // down by one and learn their new index): paging a whole book would
    // otherwise leave a slot, a path and a page-map entry per page made.
    pages->RemovePageSlot(index);
}

// Clears all three pointers together so that MakePage sees an unbuilt record; the placed items
// stay for the rebuild.
void CEPKChapter::FreeVelmPage(EPKPageRecord& record)
{
    FreePage(record.page);
    record.page = nullptr;
    record.layer = nullptr;
    record.resources = nullptr;
}

// Frees released pages whose stamp is at least size uses old: with size 3 and the counter at 10,
// stamp 7 goes and stamp 8 stays. A record handed out again stays listed and may be listed twice
// after its next release; once its page is freed, the leftover entry is dropped by the null test.
void CEPKChapter::TrimCache(unsigned size)
{
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        EPKPageRecord* record = *it;
        if (record->page == nullptr) {
            it = m_cache.erase(it);
        } else if (record->released && static_cast<long long>(record->stamp) + size <= m_useCounter) {
            FreeVelmPage(*record);
            it = m_cache.erase(it);
        } else {
            ++it;
        }
    }
}

void CEPKChapter::ReleasePage(IXEKPage* handed)
{
    CXEKPage* page = static_cast<CXEKPage*>(handed);
    if (page == nullptr)
        return;
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    // Set-aside pages have no record any more, so they are looked for first and freed at once,
    // without caching.
    auto orphan = std::find(m_orphans.begin(), m_orphans.end(), page);
    if (orphan != m_orphans.end()) {
        m_orphans.erase(orphan);
        FreePage(page);
        return;
    }
    EPKPageRecord* record = nullptr;
    for (const auto& candidate : m_pages) {
        if (candidate->page == page) {
            record = candidate.get();
            break;
        }
    }
    if (record == nullptr)
        return;
    const unsigned size = m_book->Settings().LayoutParam().pageCacheSize;
    if (size == 0) {
        FreeVelmPage(*record);
        record->released = true;
        return;
    }
    // A page given back twice is not listed a second time.
    if (record->released)
        return;
    // Trimming comes before the record is marked released, so the page just given back survives
    // this pass even if its stamp is old.
    TrimCache(size);
    record->released = true;
    m_cache.push_back(record);
}

void CEPKChapter::ReleaseLayout(int keepParsed)
{
    CRWLockGuard hold(m_book->Lock(), CRWLockGuard::kWrite);
    ReleaseChapterLayout();
    if (keepParsed == 0)
        m_book->Package()->ReleaseParsedChapter(m_number);
}

// Returns the chapter to the unprepared state. The cache holds raw pointers into m_pages, so both
// are emptied together, and the use counter can restart because no stamped record is left.
void CEPKChapter::ReleaseChapterLayout()
{
    if (m_state == kNotPrepared && m_pages.empty())
        return;
    for (auto it = m_pages.rbegin(); it != m_pages.rend(); ++it) {
        EPKPageRecord& record = **it;
        // A page the kit still holds stays valid until it gives it back.
        if (record.page != nullptr && !record.released)
            m_orphans.push_back(record.page);
        else
            FreePage(record.page);
    }
    m_pages.clear();
    m_laidOut = 0;
    m_useCounter = 0;
    m_cache.clear();
    ClearDisplayStore(m_store);
    if (EPKRecordLists* links = m_book->ChapterLinks(m_number))
        ClearRecordLists(*links);
    if (m_book->Layout() != nullptr)
        m_book->Layout()->ResetChapter(m_number, true);
    m_state = kNotPrepared;
}
