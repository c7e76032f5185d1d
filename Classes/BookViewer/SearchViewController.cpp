/*
 * Drives a full-text search as a chain of steps and shows the hits in a table. Starting a search
 * resets the state and calls doSearching, which queues one step through searchDocument; the step
 * lets the delegate search and appends its hits, and done leads back to doSearching until the end,
 * a full page or a pause stops the chain. m_lock guards the state shared with the queue's thread,
 * and a generation number rejects steps of an older search. The table reads the m_shown copies,
 * which ReloadTable refreshes on the main thread. ResetParamsLocked has to come before
 * searchTextWithStr.
 */
#include "Classes/BookViewer/SearchViewController.h"

#include "Classes/AppShell/Global/ORStatistics.h"
#include "Classes/BookViewer/ReadingControlsStyle.h"
#include "Classes/BookViewer/SearchViewCell.h"
#include "Classes/BookViewer/SearchingCell.h"
#include "Classes/Settings/SettingUtilities.h"
#include "Platform/Foundation/Dispatch.h"
#include "Platform/Foundation/Format.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Graphics/TextLayout.h"
#include "Platform/Views/Application.h"
#include "Platform/Views/Navigation.h"

#include <algorithm>
#include <cmath>

using readingcontrols::IsTablet;
using readingcontrols::Localized;

namespace {

constexpr double kTabletWidth = SearchViewController::kPopoverWidth;
// Row heights added to the measured excerpt.
constexpr double kPhoneRowExtra = 90;
constexpr double kTabletTallRowExtra = 120;
constexpr double kTabletRowExtra = 100;
constexpr double kTabletTallExcerpt = 100;
// Grouped-row positions.
constexpr int32_t kSingle = 0;
constexpr int32_t kTop = 1;
constexpr int32_t kBottom = 2;
constexpr int32_t kMiddle = 3;

// The step whose thread is running now: the search screen it runs for, so
// a wait for the queue from inside a step is recognised.
thread_local const SearchViewController* t_stepFor = nullptr;

// Besides the ASCII blanks, the ideographic space U+3000 and the no-break space U+00A0 count as
// white space.
bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == 0x3000 || c == 0xA0; }

// A missing value counts as false here, whereas searchDocument takes a missing "isEnd" as the end
// of the search.
bool IsTrue(const pf::CValue& v) { return !v.IsNull() && v.AsBool(); }

} // namespace

SearchViewController::SearchViewController()
{
    // "isEnd" is left out, so searchDocument queues nothing until initSearchingPara has set it to
    // false.
    m_searchParam = pf::CValue::Dictionary();
    m_searchParam.Set(u"mincount", pf::CValue::Integer(1));
}

SearchViewController::~SearchViewController()
{
    // Steps hold the screen only while they run; the queue's end waits for
    // the one running.
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bContinueSearch = false;
    }
    if (!m_searchQueue)
        return;
    m_searchQueue->CancelAll();
    // The move leaves m_searchQueue null, so destroying the member waits for nothing here. The
    // empty lambda merely carries the queue to the other thread, where letting go of it does the
    // waiting.
    if (t_stepFor == this) {
        // The last hold on the screen went with a step of its own queue:
        // the queue, which waits for that step, ends on another thread.
        pf::DetachThread([queue = std::shared_ptr<pf::COperationQueue>(std::move(m_searchQueue))] {});
    }
}

std::shared_ptr<SearchViewController> SearchViewController::init() { return std::make_shared<SearchViewController>(); }

// ---- texts ----

std::u16string SearchViewController::CutSearchText(const std::u16string& text)
{
    // The limit counts UTF-16 units. When the last unit kept is the first half of a surrogate
    // pair, it is dropped too, so the result has kLongestSearch - 1 units and never ends in half a
    // character cut by the limit.
    if (text.size() <= kLongestSearch)
        return text;
    size_t n = kLongestSearch;
    const char16_t last = text[n - 1];
    if (last >= 0xD800 && last <= 0xDBFF)
        --n;
    return text.substr(0, n);
}

// For docType 3 the percent is shown as it stands, so 25 gives "25%", even when a page is present.
// Other types prefer the page and otherwise take the percent as a fraction: 0.256 becomes
// "25.60%", and a value that is not finite becomes "0.00%". With neither page nor percent the text
// is empty.
std::u16string SearchViewController::PageText(const pf::CValue& hit, int32_t docType)
{
    const pf::CValue page = hit.Get(u"page");
    const pf::CValue percent = hit.Get(u"percent");
    const bool epub = docType == 3;
    if (!page.IsNull()) {
        if (epub)
            return pf::Format(u"%@%%", {percent.AsText()});
        return pf::Format(u"%@%@%@", {Localized(u"STRING_PAGE_PRE"), page.AsText(), Localized(u"STRING_PAGE_END")});
    }
    if (percent.IsNull())
        return {};
    if (epub)
        return pf::Format(u"%@%%", {percent.AsText()});
    const double value = percent.AsReal() * 100;
    return pf::Format(u"%@%%", {pf::Format(u"%.2f", {std::isfinite(value) ? value : 0.0})});
}

std::u16string SearchViewController::PositionText(const pf::CValue& hit)
{
    // title points into info, so info has to stay a named local for as long as title is read.
    const pf::CValue info = hit.Get(u"catalogInfo");
    const std::u16string* title = info.TextValue();
    return title && !title->empty() ? *title : Localized(u"STRING_NO_CATALOG");
}

// The count comes first while more can be loaded, followed by the invitation to load it; once the
// search has ended, the finish text comes first and the count after it.
std::u16string SearchViewController::StatusText(size_t count, bool hasMore)
{
    const std::u16string counted =
        pf::Format(u"%@%d%@", {Localized(u"STRING_SEARCH_COUNT"), static_cast<long long>(count),
                               Localized(u"STRING_SEARCH_COUNT_END")});
    if (hasMore)
        return counted + pf::Format(u", %@", {Localized(u"STRING_SEARCH_FOR_MORE")});
    return pf::Format(u"%@, %@", {Localized(u"STRING_SEARCH_FINISH"), counted});
}

// ---- state ----

std::u16string SearchViewController::searchStr() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_searchStr;
}

// The copy is made under the lock, so the caller's dictionary stays apart from the one that later
// Set calls change.
pf::CValue SearchViewController::searchParam() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_searchParam.Copy();
}

size_t SearchViewController::resultCount() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_searchResults.size();
}

std::vector<pf::CValue> SearchViewController::searchResults() const
{
    const std::lock_guard<std::mutex> hold(m_lock);
    return m_searchResults;
}

// Each use defines a getter that reads the member of the same name with the m_ prefix under
// m_lock, because the flags are also written from the queue's thread.
#define ORVIA_LOCKED_FLAG(name)                                                                                        \
    bool SearchViewController::name() const                                                                            \
    {                                                                                                                  \
        const std::lock_guard<std::mutex> hold(m_lock);                                                                \
        return m_##name;                                                                                               \
    }
ORVIA_LOCKED_FLAG(bNeedReloadTable)
ORVIA_LOCKED_FLAG(bContinueSearch)
ORVIA_LOCKED_FLAG(bHasSearched)
ORVIA_LOCKED_FLAG(bIsSearching)
ORVIA_LOCKED_FLAG(bHasMore)
#undef ORVIA_LOCKED_FLAG

void SearchViewController::waitForSteps()
{
    if (m_searchQueue && t_stepFor != this)
        m_searchQueue->WaitUntilAllFinished();
}

// ---- the search cycle ----

void SearchViewController::CancelQueue(bool wait)
{
    // Callers must not hold m_lock: a running step takes it before it can finish, so a wait with
    // the lock held would never end. With wait false, a step may still be running on return.
    if (!m_searchQueue)
        return;
    m_searchQueue->CancelAll();
    // Inside a step the queue would wait for itself.
    if (wait && t_stepFor != this)
        m_searchQueue->WaitUntilAllFinished();
}

// Empties the list and makes the parameters ready for a first step. The text and "mincount" are
// left as they are, since ResetParamsLocked sets those.
void SearchViewController::initSearchingPara()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bContinueSearch = m_bHasSearched = m_bIsSearching = m_bHasMore = false;
        m_searchResults.clear();
        m_nResultCount = 0;
        // The key has to be present and false, or searchDocument refuses to queue a step.
        m_searchParam.Set(u"isEnd", pf::CValue::Boolean(false));
        // A step begun before this point now carries an old number, so searchDocumentOperation
        // drops its hits and done does not continue its chain.
        ++m_generation;
    }
    ReloadTable();
}

// The flags are raised only after the reset, which clears them. m_bNeedReloadTable and
// m_bContinueSearch must be set before doSearching, which would otherwise stop at once. The reload
// in between lets the table show its "searching" row before the first step is queued.
void SearchViewController::doNewSearching()
{
    initSearchingPara();
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bNeedReloadTable = m_bContinueSearch = m_bHasSearched = m_bIsSearching = m_bHasMore = true;
    }
    ReloadTable();
    doSearching();
}

// Decides whether one more step is queued. It is called when a search starts, when more is asked
// for, and by done after a step, so it may run on the main thread or on the queue's.
void SearchViewController::doSearching()
{
    bool reload = false;
    {
        std::unique_lock<std::mutex> hold(m_lock);
        // Cleared first and raised again by searchDocument when it really queues a step, so that
        // each way of stopping leaves it false.
        m_bIsSearching = false;
        if (!m_bNeedReloadTable)
            return;
        const size_t n = m_searchResults.size();
        // The table is reloaded only when the last step changed the number of hits; a step that
        // found nothing causes no reload here.
        if (n != m_nResultCount) {
            reload = true;
            m_nResultCount = n;
        }
        // After a pause m_bHasMore keeps its former value, so the status row can still offer to go
        // on.
        bool stop = !m_bContinueSearch;
        if (!stop) {
            m_bHasMore = !IsTrue(m_searchParam.Get(u"isEnd"));
            // A full page: the status row offers more.
            const int64_t mincount = m_searchParam.Get(u"mincount").AsInteger();
            // The comparison is strict: with "mincount" 1, exactly kResultsPerPage hits still lead
            // to another step and one hit more stops the chain. doSearchingMore raises "mincount"
            // to 2, which doubles the limit.
            stop = static_cast<double>(n) > static_cast<double>(mincount) * kResultsPerPage;
        }
        if (stop) {
            // The lock goes before the reload is posted, because ReloadTable takes m_lock itself
            // and a std::mutex cannot be locked twice by one thread.
            hold.unlock();
            if (reload)
                QueueReload();
            return;
        }
    }
    if (reload)
        QueueReload();
    if (const auto d = Delegate())
        d->willSearch();
    // Called without the lock, since searchDocument takes it. The queued step may already run on
    // its own thread when the lines below read the parameters.
    const bool queued = searchDocument();
    bool ended = false;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        const pf::CValue isEnd = m_searchParam.Get(u"isEnd");
        // Same test as in searchDocument: a missing "isEnd" means that nothing more can be
        // searched. The reload then brings the final status row.
        m_bHasMore = !(isEnd.IsNull() || isEnd.AsBool());
        ended = !m_bHasMore;
    }
    if (ended)
        QueueReload();
    // With no step queued, done will not be called to send this notice, so it is sent from here.
    if (!queued) {
        if (const auto d = Delegate())
            d->searchloopDone();
    }
}

// Queues one step and returns true, or returns false and queues nothing when the parameters are no
// dictionary or "isEnd" is missing or true.
bool SearchViewController::searchDocument()
{
    std::shared_ptr<SearchingOperation> operation;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        const pf::CValue isEnd = m_searchParam.Get(u"isEnd");
        if (m_searchParam.Kind() != pf::EValueKind::kDictionary || isEnd.IsNull() || isEnd.AsBool())
            return false;
        m_bIsSearching = true;
        const uint64_t generation = m_generation;
        // The operation gets only weak holds, so a step waiting in the queue does not keep a
        // closed screen alive. If the screen is gone when the target runs, it returns true without
        // searching.
        const std::weak_ptr<SearchViewController> weak =
            std::static_pointer_cast<SearchViewController>(shared_from_this());
        operation = SearchingOperation::initWithTarget(
            weak,
            [weak, generation](const pf::CValue& params) {
                const auto self = weak.lock();
                return self ? self->searchDocumentOperation(params, generation) : true;
            },
            m_searchParam);
        // done compares this number with m_generation to tell whether the step still belongs to
        // the current search.
        operation->generation = generation;
        operation->delegate = weak;
    }
    // The queue is one thread wide, so steps run one after another. It is made here when a search
    // starts before initSearchView has built it.
    if (!m_searchQueue)
        m_searchQueue = std::make_unique<pf::COperationQueue>(pf::COperationQueue::EMode::kThreads, 1);
    // The bare pointer is only compared, never followed: it marks the thread as running a step of
    // this screen and keeps nothing alive.
    const SearchViewController* self = this;
    m_searchQueue->Add([operation, self](pf::COperation& queued) {
        if (queued.IsCancelled())
            operation->cancel();
        // Set around the whole of main, which covers whatever main calls. CancelQueue,
        // waitForSteps and the destructor compare it with this to avoid waiting for the step they
        // are called from.
        t_stepFor = self;
        operation->main();
        t_stepFor = nullptr;
    });
    return true;
}

bool SearchViewController::searchDocumentOperation(const pf::CValue&, uint64_t generation)
{
    // The kit works on a copy of the parameters, outside the lock; what it
    // wrote comes back under the lock unless a new search began meanwhile.
    pf::CValue step;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // This first check spares an outdated step the delegate's search; the second one, after
        // the search, catches a new search begun while the delegate was working.
        if (generation != m_generation)
            return true;
        step = m_searchParam.Copy();
    }
    // step also carries the "searchResultsArray" of the step before, because the parameters are
    // taken over whole below. The delegate therefore has to write that key anew in each step, even
    // when nothing was found, or the old hits would be added again.
    if (const auto d = Delegate())
        d->searchingFor(step);
    const pf::CValue hits = step.Get(u"searchResultsArray");
    const std::lock_guard<std::mutex> hold(m_lock);
    if (generation != m_generation)
        return true;
    // The reader may have asked for more while the step ran.
    step.Set(u"mincount", m_searchParam.Get(u"mincount"));
    // This hands on "isEnd", which doSearching checks next, and whatever else the delegate wrote,
    // so the next step starts from where this one stopped.
    m_searchParam = step;
    if (const pf::CArray* items = hits.ArrayItems()) {
        // A hit is a dictionary; anything else the kit gave is skipped.
        for (const pf::CValue& hit : *items) {
            if (hit.Kind() == pf::EValueKind::kDictionary)
                m_searchResults.push_back(hit);
        }
    }
    return true;
}

// Carries the chain on after a step. For an outdated step it sends no notice and queues nothing,
// because the newer search has a chain of its own and a second one would run beside it. The lock
// is released first, as doSearching locks again.
void SearchViewController::done(SearchingOperation& operation)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (operation.generation != m_generation)
            return;
    }
    if (const auto d = Delegate())
        d->searchloopDone();
    doSearching();
}

// Raises the limit by one page and resumes the chain. The generation and the hits stay, so new
// hits are added after those already listed, and m_bContinueSearch has to be set again because a
// pause may have cleared it.
void SearchViewController::doSearchingMore()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bNeedReloadTable = true;
        m_bContinueSearch = true;
        m_searchParam.Set(u"mincount", pf::CValue::Integer(m_searchParam.Get(u"mincount").AsInteger() + 1));
    }
    ReloadTable();
    doSearching();
}

// Does not wait for a running step. The generation is unchanged, so that step may still add its
// hits; doSearching then finds m_bContinueSearch false and queues no other. The hits and
// parameters stay, which lets doSearchingMore go on from the same place.
void SearchViewController::pauseSearching()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bContinueSearch = false;
    }
    CancelQueue(false);
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bIsSearching = false;
    }
    ReloadTable();
}

// Unlike pauseSearching, this throws the hits away. It waits for the running step before the
// reset, unless it is called from inside that step, in which case the new generation makes the
// step's hits void.
void SearchViewController::stopSearching()
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bContinueSearch = false;
    }
    CancelQueue(true);
    if (m_tableView && pf::IsMainThread())
        m_tableView->SetBackgroundColor(std::nullopt);
    initSearchingPara();
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    // This may run on the queue's thread, so the view is hidden by a task on the main thread; the
    // weak hold lets the screen go before that task runs.
    pf::PostToMain([weak] {
        if (const auto self = weak.lock())
            static_cast<SearchViewController&>(*self).hideBackgroundView();
    });
}

void SearchViewController::hideBackgroundView()
{
    if (m_backgroundImageView)
        m_backgroundImageView->SetHidden(true);
}

// The caller must hold m_lock. The fresh dictionary has no "isEnd", so no step can be queued until
// initSearchingPara adds it. With newList false the old hits stay until that same call clears
// them.
void SearchViewController::ResetParamsLocked(const std::u16string& text, bool newList)
{
    if (m_searchParam.Count() > 0) {
        m_searchParam = pf::CValue::Dictionary();
        m_searchParam.Set(u"mincount", pf::CValue::Integer(1));
    }
    m_searchStr = text;
    m_searchParam.Set(u"title", pf::CValue::Text(text));
    if (newList)
        m_searchResults.clear();
}

// Starts a search for a text given by the caller. It works before the views are built, since the
// text is kept in m_searchStr, from which initSearchView reads it later.
void SearchViewController::selectionSearchClicked(const std::u16string& text)
{
    if (text.empty())
        return;
    if (m_backgroundImageView)
        m_backgroundImageView->SetHidden(false);
    const std::u16string cut = CutSearchText(text);
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        ResetParamsLocked(cut, true);
    }
    searchTextWithStr(cut);
}

// text only fills the search bar. The search itself reads "title" from the parameters, so
// ResetParamsLocked must already have stored the same text there.
void SearchViewController::searchTextWithStr(const std::u16string& text)
{
    if (m_searchBar) {
        m_searchBar->SetText(text);
        m_searchBar->ResignFirstResponder();
    }
    if (const auto d = Delegate())
        d->beginSearch();
    doNewSearching();
}

// ---- the search bar ----

void SearchViewController::SearchButtonClicked(pf::CSearchBar& bar)
{
    // The delegate hears stopSearch before the wait, because CancelQueue(true) blocks this thread
    // until the running step has returned.
    if (m_searchQueue && m_searchQueue->Count() > 0) {
        if (const auto d = Delegate())
            d->stopSearch();
        CancelQueue(true);
    }
    if (m_backgroundImageView)
        m_backgroundImageView->SetHidden(false);
    const std::u16string& typed = bar.Text();
    if (typed.empty())
        return;
    const std::u16string text = CutSearchText(typed);
    std::u16string searched;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        const bool same = text == m_searchStr;
        ResetParamsLocked(text, !same);
        // Copied while the lock is held, because m_searchStr may not be read without it.
        searched = m_searchStr;
    }
    bar.ResignFirstResponder();
    searchTextWithStr(searched);
    recordSearchEvent(docType, kFromSearchButton);
}

void SearchViewController::recordSearchEvent(int32_t type, int label)
{
    // The search events by document type: VELM, PDF, TXT, EPUB.
    static constexpr int kSearchEvents[4] = {19, 16, 13, 23};
    // The range check keeps the type inside the four-entry table: type 3 sends event 23, and type
    // 4 or -1 sends none.
    if (type >= 0 && type <= 3)
        ORStatistics::event(kSearchEvents[type], label);
}

void SearchViewController::CancelButtonClicked(pf::CSearchBar&)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bContinueSearch = false;
    }
    CancelQueue(false);
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // With no hits and m_bHasSearched false, NumberOfRows gives 0, so the status row
        // disappears together with the hits.
        m_searchResults.clear();
        m_bHasSearched = false;
        m_bIsSearching = false;
    }
    ReloadTable();
}

void SearchViewController::TextDidChange(pf::CSearchBar&, const std::u16string& text)
{
    // An emptied bar only stops the chain: hits already found stay in the list.
    if (text.empty()) {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bContinueSearch = false;
    } else {
        // first and last close in on the text without its outer white space. " abc" gives 1 and 4
        // of 4 units and goes on to clear the list; "abc" gives 0 and 3 and returns below; two
        // spaces give first equal to last and return as well.
        size_t first = 0, last = text.size();
        while (first < last && IsSpace(text[first]))
            ++first;
        while (last > first && IsSpace(text[last - 1]))
            --last;
        // Only white space around other characters discards the results.
        if (first == last || (first == 0 && last == text.size()))
            return;
        CancelQueue(false);
        const std::lock_guard<std::mutex> hold(m_lock);
        m_searchResults.clear();
        m_bHasSearched = false;
    }
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bIsSearching = false;
    }
    ReloadTable();
}

// ---- the table ----

void SearchViewController::QueueReload()
{
    const std::weak_ptr<pf::CViewController> weak = weak_from_this();
    pf::PostToMain([weak] {
        if (const auto self = weak.lock())
            static_cast<SearchViewController&>(*self).ReloadTable();
    });
}

void SearchViewController::ReloadTable()
{
    // The table and what it shows belong to the main thread.
    if (!pf::IsMainThread()) {
        QueueReload();
        return;
    }
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        // A list that shrank or was replaced is measured again.
        const bool sameList = m_searchResults.size() >= m_shown.size() &&
                              std::equal(m_shown.begin(), m_shown.end(), m_searchResults.begin(),
                                         [](const pf::CValue& a, const pf::CValue& b) {
                                             return a.DictionaryEntries() == b.DictionaryEntries();
                                         });
        // The size is compared first because std::equal would otherwise read past the end of a
        // shorter list. With 5 hits shown and 8 found, the first 5 alike, the 5 measured heights
        // are kept.
        if (!sameList)
            m_heights.clear();
        // The table methods read these copies without the lock. A step may add hits at any moment,
        // and the row count must keep matching the rows until the next reload.
        m_shown = m_searchResults;
        m_shownHasSearched = m_bHasSearched;
        m_shownIsSearching = m_bIsSearching;
        m_shownHasMore = m_bHasMore;
    }
    if (m_tableView)
        m_tableView->ReloadData();
}

// One row more than the hits once a search has begun: 12 hits give 13 rows, the last being the
// searching or status row. The count is capped before the cast so that it fits an int.
int SearchViewController::NumberOfRows(pf::CTableView&, int)
{
    const size_t rows = m_shown.size() + (m_shownHasSearched ? 1 : 0);
    return static_cast<int>(std::min<size_t>(rows, INT32_MAX));
}

std::shared_ptr<pf::CTableViewCell> SearchViewController::CellForRow(pf::CTableView& table, const pf::CIndexPath& path)
{
    const auto row = static_cast<size_t>(std::max(path.row, 0));
    const bool phone = !IsTablet();
    if (row < m_shown.size()) {
        const pf::CValue& hit = m_shown[row];
        auto cell = std::dynamic_pointer_cast<SearchViewCell>(table.DequeueReusableCell(SearchViewCell::kIdentifier));
        if (!cell)
            cell = SearchViewCell::initWithStyle();
        const pf::CValue content = hit.Get(u"contentText");
        const std::u16string* text = content.TextValue();
        cell->setStr(text ? *text : std::u16string(), hit.Get(u"matchbegin").AsInteger(),
                     hit.Get(u"matchlength").AsInteger(), kExcerptWidth);
        cell->positionLabel().SetText(PositionText(hit));
        // A hit without page or percent shows no page rather than the one
        // a reused row showed before.
        cell->pageLabel().SetText(PageText(hit, docType));
        // The last hit is kMiddle, not kBottom, because the searching or status row closes the
        // group: two hits give top, middle, bottom.
        cell->setPosition(row == 0 ? kTop : kMiddle);
        if (phone)
            cell->backgroundView().SetNeedsDisplay();
        cell->SetBackgroundColor(std::nullopt);
        return cell;
    }
    // Without hits the closing row stands alone in its group and takes the kSingle position.
    const bool only = m_shown.empty();
    if (m_shownIsSearching) {
        auto cell = std::dynamic_pointer_cast<SearchingCell>(table.DequeueReusableCell(SearchingCell::kIdentifier));
        if (!cell)
            cell = SearchingCell::initWithStyle();
        cell->TextLabel().SetText(Localized(u"STRING_SEARCHING"));
        cell->TextLabel().SetTextAlignment(pf::ETextAlignment::kLeft);
        cell->selectionStyle = PublicSettingsCell::ESelectionStyle::kNone;
        cell->setPosition(only ? kSingle : kBottom);
        if (phone)
            cell->backgroundView().SetNeedsDisplay();
        cell->SetBackgroundColor(std::nullopt);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<PublicSettingsCell>(table.DequeueReusableCell(kResultCellIdentifier));
    if (!cell)
        cell = PublicSettingsCell::initWithStyle(pf::ETableViewCellStyle::kDefault, kResultCellIdentifier);
    cell->TextLabel().SetTextAlignment(pf::ETextAlignment::kCenter);
    cell->TextLabel().SetNumberOfLines(0);
    cell->TextLabel().SetText(StatusText(m_shown.size(), m_shownHasMore));
    cell->selectionStyle = PublicSettingsCell::ESelectionStyle::kNone;
    cell->setPosition(only ? kSingle : kBottom);
    if (phone)
        cell->backgroundView().SetNeedsDisplay();
    cell->SetBackgroundColor(std::nullopt);
    return cell;
}

double SearchViewController::HeightForRow(pf::CTableView&, const pf::CIndexPath& path)
{
    const auto row = static_cast<size_t>(std::max(path.row, 0));
    if (row >= m_shown.size())
        return kStatusRowHeight;
    // Each excerpt is measured once per list: a reload after every step
    // measures only the new hits.
    if (m_heights.size() < m_shown.size())
        m_heights.resize(m_shown.size(), -1);
    // -1 marks a row not yet measured. An excerpt 30 high gives 120 on the phone and 130 on the
    // tablet; one 110 high gives 200 and 230, since the tablet adds the taller extra only above
    // 100.
    if (m_heights[row] < 0) {
        pf::CTextStyle style;
        style.font = pf::CFont::BoldSystemFont(SearchViewCell::kExcerptFontSize);
        style.lineBreak = pf::ELineBreakMode::kWordWrap;
        const pf::CValue content = m_shown[row].Get(u"contentText");
        const std::u16string* text = content.TextValue();
        const double measured =
            text ? pf::MeasureText(*text, style, pf::MakeSize(kExcerptWidth, kExcerptHeightLimit)).size.height : 0;
        double extra = kPhoneRowExtra;
        if (IsTablet())
            extra = measured > kTabletTallExcerpt ? kTabletTallRowExtra : kTabletRowExtra;
        m_heights[row] = measured + extra;
    }
    return m_heights[row];
}

void SearchViewController::DidSelectRow(pf::CTableView&, const pf::CIndexPath& path)
{
    const auto row = static_cast<size_t>(std::max(path.row, 0));
    if (row < m_shown.size()) {
        // Copied, not referenced: pauseSearching reloads the table and replaces m_shown, which
        // would leave a reference dangling before the delegate gets the hit.
        const pf::CValue hit = m_shown[row];
        {
            const std::lock_guard<std::mutex> hold(m_lock);
            m_bContinueSearch = false;
        }
        pauseSearching();
        if (const auto d = Delegate())
            d->didSelectResult(hit);
        // The phone's search screen closes after a choice, while on the tablet it stays open with
        // its list.
        if (!IsTablet()) {
            pf::CNotificationCenter::Default().Post(kOrientationNotification);
            DismissScreen();
        }
        return;
    }
    // Below the hits lies the status row. The live flag is read here rather than the shown copy,
    // so a tap after the search has ended starts nothing.
    if (bHasMore())
        doSearchingMore();
}

void SearchViewController::DidScroll(pf::CScrollView&)
{
    // Scrolling puts the keyboard away only when there are hits to look at.
    if (!m_shown.empty() && m_searchBar)
        m_searchBar->ResignFirstResponder();
}

// ---- the screen ----

void SearchViewController::LoadView()
{
    const pf::CDeviceFacts device = pf::CurrentDevice();
    const pf::CRect frame =
        IsTablet() ? pf::MakeRect(0, 0, kTabletWidth, 60) : pf::MakeRect(0, 0, device.screenWidth, device.screenHeight);
    SetView(pf::CView::Create(frame));
}

// Needs a loaded view, which is dereferenced at once, and a screen owned by a shared_ptr, as init
// makes it, for shared_from_this. Both layouts create m_searchBar and m_tableView, which the lines
// after them use unchecked.
void SearchViewController::initSearchView()
{
    pf::CView& view = *View();
    if (IsTablet())
        InitForTablet(view);
    else
        InitForPhone(view);
    m_searchBar->SetPlaceholder(Localized(u"STRING_SEARCH_PLACEHOLDER"));
    m_searchBar->SetBackgroundColor(std::nullopt);
    if (readingcontrols::IsOverlayMode())
        m_searchBar->SetTintColor(pf::MakeColor(0, 0, 0, 0));
    else
        m_searchBar->SetBackgroundHidden(true);
    m_searchBar->SetDelegate(std::static_pointer_cast<SearchViewController>(shared_from_this()));
    m_tableView->SetDataSource(std::static_pointer_cast<SearchViewController>(shared_from_this()));
    m_tableView->SetTableDelegate(std::static_pointer_cast<SearchViewController>(shared_from_this()));
    m_tableView->SetBackgroundColor(std::nullopt);
    std::u16string text;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bHasMore = m_bHasSearched = m_bIsSearching = false;
        m_bNeedReloadTable = true;
        if (m_searchParam.Kind() != pf::EValueKind::kDictionary) {
            m_searchParam = pf::CValue::Dictionary();
            m_searchParam.Set(u"mincount", pf::CValue::Integer(1));
        }
        // A text set before the views existed is put back into the parameters; the keyboard is
        // raised below only when there is none.
        if (!m_searchStr.empty())
            m_searchParam.Set(u"title", pf::CValue::Text(m_searchStr));
        text = m_searchStr;
    }
    if (!m_searchQueue)
        m_searchQueue = std::make_unique<pf::COperationQueue>(pf::COperationQueue::EMode::kThreads, 1);
    // The starting value with which WillRotateToInterfaceOrientation compares the new orientation.
    m_orientation = static_cast<int>(pf::CApplication::Shared().StatusBarOrientation());
    view.BringSubviewToFront(m_searchBar.get());
    if (text.empty())
        m_searchBar->BecomeFirstResponder();
}

void SearchViewController::InitForTablet(pf::CView& view)
{
    SetTitle(Localized(u"STRING_READING_ANNOTATION_TOOL_SEARCH"));
    auto back = std::make_shared<pf::CImageView>(pf::CImage::Named("BookView_SettingScreen.png").Stretchable(7, 7));
    back->SetFrame(pf::MakeRect(0, 0, kTabletWidth, 60));
    view.AddSubview(back);
    view.SetBackgroundColor(std::nullopt);
    m_searchBar = pf::CSearchBar::Create(pf::MakeRect(10, 10, 250, 44));
    m_backgroundImageView =
        std::make_shared<pf::CImageView>(pf::CImage::Named("BookView_TableViewBackground.png").Stretchable(10, 10));
    m_backgroundImageView->SetFrame(pf::MakeRect(0, 54, kTabletWidth, 289));
    m_backgroundImageView->SetUserInteractionEnabled(true);
    // Hidden until a search starts. InitForPhone makes no such view, so the pointer stays null
    // there and its users check it.
    m_backgroundImageView->SetHidden(true);
    m_tableView = pf::CTableView::Create(pf::MakeRect(0, 0, kTabletWidth, 275), pf::ETableViewStyle::kGrouped);
    m_backgroundImageView->AddSubview(m_tableView);
    view.AddSubview(m_backgroundImageView);
    view.AddSubview(m_searchBar);
}

void SearchViewController::InitForPhone(pf::CView& view)
{
    const double height = view.Bounds().size.height;
    const SettingUtilities& look = SettingUtilities::sharedInstance();
    view.AddSubview(look.getBackgroundImageViewForiPhone(float(height)));
    auto title = look.getSettingTitleLabel();
    title->SetText(Localized(u"STRING_BOOKMANAGER_SEARCH_PLACEHOLDER"));
    view.AddSubview(title);
    auto back = look.getSettingButton();
    const std::weak_ptr<void> owner = weak_from_this();
    back->AddTarget(owner, pf::kControlEventTouchUpInside, [this](pf::CControl&) { backToPrevious(); });
    view.AddSubview(back);
    const bool overlay = readingcontrols::IsOverlayMode();
    auto strip = std::make_shared<pf::CImageView>(pf::CImage::Named("BookView_NaviagtionView.png").Stretchable(10, 10));
    strip->SetBackgroundColor(std::nullopt);
    const unsigned stretch = pf::kAutoresizingFlexibleLeftMargin | pf::kAutoresizingFlexibleRightMargin |
                             pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleBottomMargin;
    strip->SetAutoresizingMask(stretch);
    strip->SetFrame(overlay ? pf::MakeRect(4, 69, 314, 40) : pf::MakeRect(4, 49, 314, 40));
    view.AddSubview(strip);
    m_searchBar = pf::CSearchBar::Create(overlay ? pf::MakeRect(10, 66, 300, 44) : pf::MakeRect(35, 46, 250, 44));
    m_searchBar->SetAutoresizingMask(stretch);
    const double top = overlay ? 110 : 90;
    // The maximum keeps the height from going negative in a view lower than 90. Outside overlay
    // mode, a view 480 high gets a table from 90 down to its bottom edge, 390 high.
    m_tableView =
        pf::CTableView::Create(pf::MakeRect(0, top, 320, std::max(0.0, height - 90)), pf::ETableViewStyle::kGrouped);
    m_tableView->SetAutoresizingMask(pf::kAutoresizingFlexibleWidth | pf::kAutoresizingFlexibleHeight);
    view.AddSubview(m_tableView);
    view.AddSubview(m_searchBar);
}

void SearchViewController::ViewWillAppear(bool)
{
    if (IsTablet())
        return;
    bool empty = false;
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bNeedReloadTable = true;
        empty = m_searchResults.empty();
    }
    if (m_searchBar) {
        // With hits on show, the keyboard stays down so that it does not cover them, except on
        // platforms below kPlatform5.
        if (empty || readingcontrols::PlatformNumber() < readingcontrols::kPlatform5)
            m_searchBar->BecomeFirstResponder();
        else
            m_searchBar->ResignFirstResponder();
    }
    ReloadTable();
}

// Ends the chain as pauseSearching does, without waiting for the running step. The hits are kept,
// and ViewWillAppear looks at them when the screen returns.
void SearchViewController::ViewWillDisappear(bool)
{
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bContinueSearch = false;
    }
    CancelQueue(false);
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        m_bIsSearching = false;
    }
    ReloadTable();
}

void SearchViewController::WillRotateToInterfaceOrientation(pf::EInterfaceOrientation orientation, double)
{
    if (IsTablet())
        return;
    const int to = static_cast<int>(orientation);
    // For types other than 3 the hits stay valid, so the search is merely paused, even when the
    // orientation is the same. For type 3, stopSearching waits first, so no step is running when
    // the delegate hears rotateSearching.
    if (docType != 3) {
        pauseSearching();
    } else if (to != m_orientation) {
        // An EPUB book is laid out again for the new size: its hits'
        // places no longer hold.
        stopSearching();
        if (const auto d = Delegate())
            d->rotateSearching(to);
    }
    m_orientation = to;
}

void SearchViewController::backToPrevious()
{
    if (!IsTablet()) {
        // The notification goes out kBackToReadDelay later, while the dismissal below starts at
        // once; DidSelectRow posts the same notification without a delay.
        if (pf::CRunLoop* loop = pf::MainRunLoop())
            loop->PerformAfter(
                kBackToReadDelay, this, "backToRead", [this] { backToRead(); }, weak_from_this());
    }
    DismissScreen();
}

void SearchViewController::DismissScreen()
{
    // The phone presents the screen inside a navigation controller: that
    // one goes.
    pf::CViewController* shown = NavigationController();
    (shown != nullptr ? shown : this)->DismissViewController(true);
}

void SearchViewController::backToRead() { pf::CNotificationCenter::Default().Post(kOrientationNotification); }
