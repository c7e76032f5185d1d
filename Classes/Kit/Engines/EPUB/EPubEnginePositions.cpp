// Positions and the pagination pass of the EPUB engine.
#include "Classes/Kit/Core/Lock.h"
#include "Classes/Kit/Core/SettingData.h"
#include "Classes/Kit/Engines/EPUB/EPubEngine.h"
#include "Engine/EPUB/EPUBEngine.h"

#include <algorithm>
#include <mutex>

namespace {

// The integers of a list value; entries that are no number are skipped.
std::vector<int64_t> IntegersOf(const pf::CValue& list)
{
    std::vector<int64_t> values;
    // A value that is no array counts as an empty list.
    const size_t count = list.Kind() == pf::EValueKind::kArray ? list.Count() : 0;
    values.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const pf::CValue item = list.At(i);
        if (item.Kind() == pf::EValueKind::kInteger || item.Kind() == pf::EValueKind::kReal ||
            item.Kind() == pf::EValueKind::kText)
            values.push_back(item.AsInteger());
    }
    return values;
}

} // namespace

bool CMKEPubEngine::getPositionfromData(CMKDocPageData* pageData, const pf::CValue& position)
{
    CMKEPubPage* flow = epubFlow();
    if (_nTotalPageNumber == 0 || pageData == nullptr || flow == nullptr)
        return false;
    const bool filled = flow->getPositionfromData(pageData, position);
    position.Set(u"flowScale", pf::CValue::Real(flow->dScale()));
    // The chapter is read from "page" here, while getPosfromPercent and getPosfromPagesInfo keep
    // it in "chapter" and use "page" for the page within it.
    const pf::CValue chapter = position.Get(u"page");
    if (!chapter.IsNull()) {
        if (const std::optional<std::u16string> title = ChapterTitle(static_cast<int32_t>(chapter.AsInteger())))
            position.Set(u"catalogInfo", pf::CValue::Text(*title));
    }
    return filled;
}

// Only the two ends of the book are turned into a chapter and page. For a fraction between them
// just "percent" is written, and the title comes from whatever "chapter" the dictionary already
// held.
bool CMKEPubEngine::getPosfromPercent(float fraction, const pf::CValue& position)
{
    position.Set(u"percent", pf::CValue::Real(fraction));
    if (fraction == 0) {
        position.Set(u"chapter", pf::CValue::Integer(1));
        position.Set(u"page", pf::CValue::Integer(1));
    } else if (fraction == 1) {
        position.Set(u"chapter", pf::CValue::Integer(_nTotalPageNumber));
        position.Set(u"page", pf::CValue::Integer(0));
    }
    const pf::CValue chapter = position.Get(u"chapter");
    if (!chapter.IsNull()) {
        if (const std::optional<std::u16string> title = ChapterTitle(static_cast<int32_t>(chapter.AsInteger())))
            position.Set(u"catalogInfo", pf::CValue::Text(*title));
    }
    return true;
}

void CMKEPubEngine::gotoPosition(CMKDocPageData* pageData, const pf::CValue& position)
{
    CMKEPubPage* flow = epubFlow();
    if (pageData == nullptr || position.IsNull() || _nTotalPageNumber == 0 || _erkBook == nullptr || flow == nullptr)
        return;
    flow->getDocPageDatafrom(pageData, position);
}

// A binary search, so the values must ascend. In {10, 25, 40}, 25 gives 1 and 26 gives 2; 41 gives
// 3, one past the end, which the caller has to hold back. Among equal entries the one the halving
// meets first is taken.
size_t CMKEPubEngine::queryIndex(const std::vector<int64_t>& values, int64_t value)
{
    if (values.empty())
        return 0;
    ptrdiff_t lo = 0, hi = static_cast<ptrdiff_t>(values.size()) - 1;
    while (lo <= hi) {
        const ptrdiff_t mid = (lo + hi) / 2;
        const int64_t at = values[static_cast<size_t>(mid)];
        if (at == value)
            return static_cast<size_t>(mid);
        if (at > value)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return static_cast<size_t>(lo);
}

void CMKEPubEngine::getPosfromPagesInfo(const pf::CValue& pages, const pf::CValue& position)
{
    const std::vector<int64_t> list = IntegersOf(pages);
    CMKEPubPage* flow = epubFlow();
    const std::vector<int64_t>* usable = flow != nullptr ? flow->usableBreakList(list) : nullptr;
    // Without a list the strategy accepts, the position falls back on its percent, or on the start
    // of the book when it has none.
    if (usable == nullptr) {
        const pf::CValue percent = position.Get(u"percent");
        getPosfromPercent(percent.IsNull() ? 0.0f : static_cast<float>(percent.AsReal()), position);
        return;
    }
    // The list holds running totals, so its last entry is the book's page count. It must be at
    // least 1 for the clamp and the division below.
    const int64_t s = usable->back();
    // A page outside the book is its first or last page.
    const pf::CValue asked = position.Get(u"page");
    const int64_t a = std::clamp<int64_t>(asked.IsNull() ? 1 : asked.AsInteger(), 1, s);
    // The first total that reaches the page marks its chapter. With totals {10, 25, 40}, page 18
    // gives index 1: chapter 2, page 18 - 10 = 8, percent 18 / 40 = 0.45.
    const size_t b = std::min(queryIndex(*usable, a), usable->size() - 1);
    float x = static_cast<float>(a) / static_cast<float>(s);
    int64_t page = a;
    // No total stands before the first chapter, so the book page is already the chapter's page.
    // Page 1 is put at percent 0, not 1 / s, to mean the very start.
    if (b == 0) {
        if (a == 1)
            x = 0;
    } else if (b + 1 < usable->size()) {
        page = a - (*usable)[b - 1];
        // A chapter that added no pages repeats the total before it: with {10, 10, 25}, page 10
        // finds index 1 and the difference is 0, which is raised to the first page.
        if (page == 0)
            page = 1;
    } else if (a == usable->back()) {
        x = 1.0f;
    } else {
        page = a - (*usable)[b - 1];
    }
    position.Set(u"page", pf::CValue::Integer(page));
    position.Set(u"chapter", pf::CValue::Integer(static_cast<int64_t>(b) + 1));
    position.Set(u"percent", pf::CValue::Real(x));
    position.Set(u"totalNumber", pf::CValue::Integer(s));
    if (const std::optional<std::u16string> title = ChapterTitle(static_cast<int32_t>(b) + 1))
        position.Set(u"catalogInfo", pf::CValue::Text(*title));
}

// The pass asks anew before each call to the listener instead of keeping the pointer, because a
// close may clear the delegate between two steps. The guard is held for the read only, not during
// the call.
CMKDocEngineDelegate* CMKEPubEngine::PassDelegate()
{
    const std::lock_guard<std::mutex> hold(m_passGuard);
    return delegate();
}

// Counts on a book instance of its own, so the reading strategy's layout is left alone. The
// exchange tests and sets the flag in one step, so of two threads arriving together only one goes
// on.
void CMKEPubEngine::getPagesBreak(const pf::CValue& pages)
{
    (void)pages;
    // One pass at a time per engine.
    if (m_passRunning.exchange(true))
        return;
    // Looked at after m_passRunning is raised, while the close sets m_closing before it waits on
    // m_passRunning. So either this pass sees the close and leaves, or the close sees the pass and
    // waits.
    if (m_closing.load()) {
        m_passRunning.store(false);
        return;
    }
    const std::optional<std::u16string> path = filePath();
    CMKEPubPage* reading = epubFlow();
    IEPKBook* book = nullptr;
    std::shared_ptr<CMKEPubPage> strategy;
    if (path && reading != nullptr) {
        // Opening reads the package: kept apart from other books' layout.
        const std::lock_guard<CMKPlainLock> hold(CMKLock::sharedInstance()->ePUBLock());
        // No status is asked for, so openStatus() keeps the result of the reader's own open.
        openBookfromPath(*path, &book, &strategy, false);
    }
    if (book == nullptr || strategy == nullptr) {
        setEGeneratePageBreak(2);
        m_passRunning.store(false);
        return;
    }
    // A second book is only opened when there is a reading strategy, so reading is not null here.
    // Its scale is used because page counts hold for one text size only.
    const float scale = reading->dScale();
    CMKDocEngineDelegate* listener = PassDelegate();
    std::vector<int64_t> list;
    const bool exists = listener != nullptr && listener->isPageBreakExists(scale);
    if (!exists) {
        strategy->setDScale(scale);
        setEGeneratePageBreak(0);
        if ((listener = PassDelegate()) != nullptr)
            listener->startingProcessPages();
        list = CountPages(book, strategy.get());
    }
    {
        // The strategy was built on the book pointer, so it goes first.
        const std::lock_guard<CMKPlainLock> hold(CMKLock::sharedInstance()->ePUBLock());
        strategy.reset();
        ReleaseEPKBook(book);
    }
    setEGeneratePageBreak(2);
    // An existing count is reported as such even if the setting was cleared meanwhile. Otherwise a
    // cleared setting replaces the list, so a partial one is not saved as the book's.
    if (exists)
        list = {kBreakExists};
    else if (!CMKSettingData::sharedSetting()->bEnablePagesBreak())
        list = {kBreakCancelled};
    if ((listener = PassDelegate()) != nullptr)
        listener->savePagesBreakInfo(list);
    // This must stay the last step: once the flag falls, a waiting close goes on and the engine
    // may be destroyed.
    m_passRunning.store(false);
}

// Gives the running page total after each chapter: chapters of 10, 15 and 15 pages make {10, 25,
// 40}, the form getPosfromPagesInfo searches. The lock is taken afresh for each chapter, so other
// EPUB layout can run in between.
std::vector<int64_t> CMKEPubEngine::CountPages(IEPKBook* book, CMKEPubPage* strategy)
{
    const std::shared_ptr<CMKSettingData> settings = CMKSettingData::sharedSetting();
    const int32_t count = strategy->nTotalNumber();
    std::vector<int64_t> list;
    int64_t total = 0;
    for (int32_t i = 1; i <= count && settings->bEnablePagesBreak(); ++i) {
        setEGeneratePageBreak(1);
        {
            // The pass's layout takes only the EPUB lock: it never waits for
            // the render lock while holding it.
            const std::lock_guard<CMKPlainLock> hold(CMKLock::sharedInstance()->ePUBLock());
            // The count depends on the layout, so the chapter is laid out at the settings' page
            // size before it is counted.
            if (!strategy->isChapterParsed(i))
                strategy->setParsedChapter(i, settings->pageSize());
            if (IEPKChapter* chapter = book->GetChapter(i)) {
                int pages = 0;
                // A failed count adds nothing but still gets its entry, so the entries after it
                // stay in step with their chapters.
                if (chapter->CountPages(&pages) != 0)
                    pages = 0;
                total += std::max(pages, 0);
                list.push_back(total);
            }
        }
        // Called outside the lock, so a slow listener holds up no layout. The progress is in
        // chapters, not pages: 3 of 12 gives 0.25.
        if (CMKDocEngineDelegate* listener = PassDelegate())
            listener->processingPages(static_cast<float>(i) / static_cast<float>(count));
    }
    return list;
}
